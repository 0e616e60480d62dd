// The user's temporary directory on Windows without TMPDIR: "tarnex" in the
// system's temporary folder, made closed to other users; when that name is
// taken by something else, a fresh private folder beside it.
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/platform_compat.h"

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on
#endif

namespace {

#if defined(_WIN32)
// The directory's access list lets in no one but its owner and the system.
bool OnlyOwnerAndSystem(const std::string& dir) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(dir.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool ok = dacl != nullptr && dacl->AceCount > 0;
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        ok = GetAce(dacl, i, reinterpret_cast<void**>(&ace));
        if (ok && ace->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            PSID who = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
            ok = EqualSid(who, owner) || IsWellKnownSid(who, WinLocalSystemSid);
        }
    }
    LocalFree(sd);
    return ok;
}
#endif

TEST(UserTempDir, IsAPrivateFolderInTheSystemsTemporaryFolder) {
    if (!kOnWindows) GTEST_SKIP() << "Windows only: Linux has its own directory below /tmp";
#if defined(_WIN32)
    tarnex_test::PrivateTempDir scratch;  // restores TMPDIR afterwards
    unsetenv("TMPDIR");
    std::string base = scratch.path();
    for (char& c : base)
        if (c == '/') c = '\\';
    // The system's temporary folder follows TMP (then TEMP).
    const char* oldTmp = std::getenv("TMP");
    const std::string keepTmp = oldTmp ? oldTmp : "";
    setenv("TMP", base.c_str(), 1);

    const std::string dir = plat::TempDir();
    EXPECT_EQ(dir, base + "tarnex\\");
    EXPECT_TRUE(OnlyOwnerAndSystem(base + "tarnex"));
    EXPECT_EQ(plat::TempDir(), dir) << "the second call finds the same folder";

    // A file in the folder's place is no private folder: a fresh one beside
    // it serves this run, and the log it holds says so.
    const std::string other = base + "other\\";
    CreateDirectoryA(other.c_str(), nullptr);
    std::ofstream(other + "tarnex") << "not a directory";
    setenv("TMP", other.c_str(), 1);
    const std::string fresh = plat::TempDir();
    EXPECT_EQ(fresh.rfind(other + "tarnex-", 0), 0u) << fresh;
    EXPECT_TRUE(!fresh.empty() && OnlyOwnerAndSystem(fresh.substr(0, fresh.size() - 1)));
    EXPECT_EQ(plat::TempDir(), fresh) << "the same one for the whole run";
    EXPECT_NE(tarnex_test::ReadFile(fresh + "ErrorLog.txt").find("Temporary directory"),
              std::string::npos);

    if (oldTmp)
        setenv("TMP", keepTmp.c_str(), 1);
    else
        unsetenv("TMP");
#endif
}

}  // namespace

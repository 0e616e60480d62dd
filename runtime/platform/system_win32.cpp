// Program path, private temporary directory, current directory and the small
// file operations of the run-time, on Win32.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/internal.h"
#include "platform/platform.h"

// windows.h after the platform's own headers, whose names its macros would
// otherwise rename (CreateWindow, MessageBox, DeleteFile, SC_CLOSE ...).
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on
#undef DeleteFile

namespace plat {

std::string ProgramPath() {
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) return "";
    return std::string(buf, n);
}

namespace {

// The SID of the user this process runs as (owned by the returned buffer).
std::unique_ptr<char[]> CurrentUserSid() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buf(size ? new char[size] : nullptr);
    if (!buf || !GetTokenInformation(token, TokenUser, buf.get(), size, &size)) buf.reset();
    CloseHandle(token);
    return buf;
}

PSID SidOf(const std::unique_ptr<char[]>& tokenUser) {
    return reinterpret_cast<TOKEN_USER*>(tokenUser.get())->User.Sid;
}

// Creates dir owned by the user (not the Administrators group that an
// elevated program's new objects would get), with a protected access list
// that lets in the user alone and the system account; an existing name is
// left as it is.
void CreatePrivateDir(const std::string& dir, PSID user) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(user, &text)) return;
    const std::string sid = text;
    const std::string sddl = "O:" + sid + "D:P(A;OICI;FA;;;" + sid + ")(A;OICI;FA;;;SY)";
    LocalFree(text);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &sa.lpSecurityDescriptor, nullptr))
        return;
    CreateDirectoryA(dir.c_str(), &sa);
    LocalFree(sa.lpSecurityDescriptor);
}

// True when dir is a real directory (no junction or link), owned by the user,
// whose access list grants nothing to anyone but the user and the system.
bool IsPrivateDir(const std::string& dir, PSID user) {
    const DWORD attr = GetFileAttributesA(dir.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY) ||
        (attr & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(dir.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool ok = owner && EqualSid(owner, user) && dacl;
    PSID system = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) {
            ok = false;
        } else if (ace->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            PSID who = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
            ok = EqualSid(who, user) || (system && EqualSid(who, system));
        }
    }
    if (system) FreeSid(system);
    LocalFree(sd);
    return ok;
}

}  // namespace

namespace {

void (*g_tempDirNotice)(const char* line) = nullptr;

// The directory this run uses, for one value of TMPDIR and of the system's
// temporary folder.
struct Chosen {
    bool valid = false;
    std::string key;
    std::string dir;  // ends with '\\'; empty when none could be had
};
Chosen g_chosen;

// "tarnex" in base (created when absent) when it is a private folder of the
// user's; else a fresh private folder for this run beside it, said once.
std::string PrivateDirIn(const std::string& base, PSID user) {
    const std::string d = base + "tarnex";
    CreatePrivateDir(d, user);
    if (IsPrivateDir(d, user)) return d + "\\";
    for (unsigned i = 0; i < 100; ++i) {
        const std::string fresh = d + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(GetTickCount() + i);
        CreatePrivateDir(fresh, user);
        if (!IsPrivateDir(fresh, user)) continue;
        const std::string note = "Temporary directory " + d +
                                 " is not a private folder of this user; using " + fresh +
                                 " for this run";
        g_chosen.dir = fresh + "\\";  // so that the notice's own log entry lands in it
        if (g_tempDirNotice)
            g_tempDirNotice(note.c_str());
        else
            std::fprintf(stderr, "%s\n", note.c_str());
        return fresh + "\\";
    }
    return "";
}

}  // namespace

void SetTempDirNotice(void (*notice)(const char* line)) {
    g_tempDirNotice = notice;
}

bool OwnedByCurrentUser(const char* path) {
    std::unique_ptr<char[]> user = CurrentUserSid();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!user || GetNamedSecurityInfoA(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                       nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    const bool ours = owner && EqualSid(owner, SidOf(user));
    LocalFree(sd);
    return ours;
}

std::string TempDir() {
    // TMPDIR, when it names a folder, is the user's own choice and used as it
    // is; else the folder "tarnex" in the system's temporary folder.
    const char* env = std::getenv("TMPDIR");
    if (env && *env) {
        const DWORD attr = GetFileAttributesA(env);
        if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
            std::string d = env;
            if (d.back() != '/' && d.back() != '\\') d += '\\';
            return d;
        }
    }
    char base[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n >= sizeof base) return "";
    const std::string key = std::string(base, n);
    std::unique_ptr<char[]> user = CurrentUserSid();
    if (!user) return "";
    if (g_chosen.valid && g_chosen.key == key && !g_chosen.dir.empty() &&
        IsPrivateDir(g_chosen.dir.substr(0, g_chosen.dir.size() - 1), SidOf(user)))
        return g_chosen.dir;
    g_chosen.valid = true;
    g_chosen.key = key;
    g_chosen.dir.clear();
    g_chosen.dir = PrivateDirIn(key, SidOf(user));
    return g_chosen.dir;
}

std::string GetCurrentDir() {
    char buf[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    if (n == 0 || n >= sizeof buf) return "";
    return std::string(buf, n);
}

bool SetCurrentDir(const char* path) {
    return path && *path && SetCurrentDirectoryA(path);
}

bool DeleteFile(const char* path) {
    const DWORD attr = GetFileAttributesA(path);
    if (attr == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    if ((attr & FILE_ATTRIBUTE_DIRECTORY) && !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return DeleteFileA(path) != 0;
}

}  // namespace plat

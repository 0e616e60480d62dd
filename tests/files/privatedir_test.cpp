// The private temporary directory under hostile conditions: TMPDIR pointing
// at a folder others can write, the per-user directory below it replaced by a
// link, another user's directory, one open to others or a plain file, and
// files planted at the predictable names of the error log and of an archive
// entry's temporary copy. The run-time works in a directory of its own, says
// once when it had to make a fresh one, and touches nothing outside it.
// POSIX owners, modes, links and a shared /tmp: the Windows temporary folder
// has its own test (tests/frame/tempdir_test.cpp).
#if !defined(_WIN32)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnex/files.h>
#include <tarnex/frame.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../tools/shoeboxwriter.h"
#include "files/hkfilesystem.h"
#include "files_fixture.h"
#include "platform/platform.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using filetest::ListNames;
using filetest::ReadFile;
using filetest::WriteAll;

namespace {

constexpr uid_t kNobody = 65534;

struct Mode {
    bool link, dir, ours;
    mode_t mode;
};

class PrivateDir : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        m_hadOld = std::getenv("TMPDIR") != nullptr;
        m_shared = tarnex_test::FreshDir();
        ASSERT_EQ(chmod(m_shared.c_str(), 01777), 0);  // like /tmp
        m_victim = tarnex_test::FreshDir();
        m_work = tarnex_test::FreshDir();
        setenv("TMPDIR", m_shared.c_str(), 1);
        m_perUser = m_shared + "tarnex-" + std::to_string(geteuid());
    }
    void TearDown() override {
        SETSHOEBOX("", "");
        RestoreTmpdir();
    }
    void RestoreTmpdir() {
        if (m_hadOld)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Checks that dir is private and directly below the shared folder.
    void ExpectPrivateBelowShared(const std::string& dir) {
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(dir.back(), '/');
        EXPECT_EQ(dir.rfind(m_shared, 0), 0u) << dir;
        EXPECT_EQ(dir.find('/', m_shared.size()), dir.size() - 1) << dir;
        struct stat st;
        ASSERT_EQ(lstat(dir.substr(0, dir.size() - 1).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    std::string m_shared, m_victim, m_work, m_perUser, m_old;
    bool m_hadOld = false;
};

// A per-user directory that cannot be used gives a fresh one for the run,
// said once in the error log that it then holds; the bad one is left alone.
TEST_F(PrivateDir, AnUnusablePerUserDirectoryGivesAFreshOneSaidOnce) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        bool needsRoot;
        bool fresh;       // a fresh directory instead of the per-user one
        const char* why;  // what the log line says of the per-user one
    } cases[] = {
        {"absent", false, false, ""},
        {"a link to a directory", false, true, "a link"},
        {"another user's", true, true, "another user's"},
        {"open to others", false, true, "open to others"},
        {"a plain file", false, true, "not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;  // reported by the skip below
        RestoreTmpdir();                     // the fresh folder beside the others, not inside
        m_shared = tarnex_test::FreshDir();
        ASSERT_EQ(chmod(m_shared.c_str(), 01777), 0);
        setenv("TMPDIR", m_shared.c_str(), 1);
        m_perUser = m_shared + "tarnex-" + std::to_string(geteuid());
        const std::string name = c.name;
        if (name == "a link to a directory") {
            ASSERT_EQ(symlink(m_victim.c_str(), m_perUser.c_str()), 0);
        } else if (name == "another user's") {
            ASSERT_EQ(mkdir(m_perUser.c_str(), 0700), 0);
            ASSERT_EQ(chown(m_perUser.c_str(), kNobody, kNobody), 0);
        } else if (name == "open to others") {
            ASSERT_EQ(mkdir(m_perUser.c_str(), 0700), 0);
            ASSERT_EQ(chmod(m_perUser.c_str(), 0777), 0);
        } else if (name == "a plain file") {
            WriteAll(m_perUser, "plain");
        }
        const std::string dir = plat::TempDir();
        ExpectPrivateBelowShared(dir);
        EXPECT_EQ(dir == m_perUser + "/", !c.fresh) << dir;
        EXPECT_EQ(plat::TempDir(), dir) << "the same directory for the run";
        LogLine("first");
        LogLine("second");
        std::vector<std::string> lines = tarnex_test::LogLines(ReadFile(dir + "ErrorLog.txt"));
        if (c.fresh) {
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_NE(lines[0].find(m_perUser), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(dir.substr(0, dir.size() - 1)), std::string::npos);
        } else {
            ASSERT_EQ(lines.size(), 2u);
        }
        EXPECT_EQ(lines.back(), "second");
        EXPECT_TRUE(ListNames(m_victim).empty()) << "nothing reached the link's target";
        if (name == "a plain file") {
            EXPECT_EQ(ReadFile(m_perUser), "plain");
        }
        for (const std::string& entry : ListNames(m_shared))
            EXPECT_EQ(entry.rfind("tarnex-", 0), 0u) << "written into the shared folder: " << entry;
    }
    if (!root) GTEST_SKIP() << "another user's directory needs root to plant; the rest was checked";
}

// A private TMPDIR is used as it is, as before.
TEST_F(PrivateDir, APrivateTmpdirIsUsedAsItIs) {
    tarnex_test::PrivateTempDir own;
    EXPECT_EQ(plat::TempDir(), own.path());
    LogLine("here");
    EXPECT_EQ(ReadFile(own.ErrorLogPath()), "here\r\n");
}

// Links and files planted in the shared folder at the names the run-time
// would use there (the error log, an archive entry's temporary copy) neither
// block a lookup nor redirect a write.
TEST_F(PrivateDir, PlantedNamesInASharedTmpdirChangeNothing) {
    const std::string work = m_work;
    std::vector<std::uint8_t> archive;
    const std::string text = "from the archive";
    ASSERT_TRUE(BuildShoeBox({{"conf.ini", {text.begin(), text.end()}}}, false, &archive));
    WriteAll(work + "data.pak", archive);
    // Find the temporary copy's name as a lookup makes it, in a private TMPDIR.
    std::string copyName;
    {
        tarnex_test::PrivateTempDir probe;
        SETSHOEBOX((work + "data.pak").c_str(), "");
        char out[kMaxPath];
        ASSERT_TRUE(__g_ShoeBox_Data.FindFile("conf.ini", out));
        copyName = std::string(out).substr(probe.path().size());
        SETSHOEBOX("", "");
    }
    setenv("TMPDIR", m_shared.c_str(), 1);
    WriteAll(m_victim + "target", "keep");
    ASSERT_EQ(symlink((m_victim + "target").c_str(), (m_shared + "ErrorLog.txt").c_str()), 0);
    WriteAll(m_shared + copyName, "planted");
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((m_shared + copyName).c_str(), kNobody, kNobody), 0);
    }

    LogLine("logged");
    SETSHOEBOX((work + "data.pak").c_str(), "");
    char out[kMaxPath];
    ASSERT_TRUE(__g_ShoeBox_Data.FindFile("conf.ini", out)) << "the lookup was blocked";
    EXPECT_EQ(ReadFile(out), text);
    ExpectPrivateBelowShared(std::string(out).substr(0, std::string(out).rfind('/') + 1));
    EXPECT_EQ(ReadFile(m_victim + "target"), "keep");
    EXPECT_EQ(ReadFile(m_shared + copyName), "planted");
    EXPECT_EQ(ReadFile(plat::TempDir() + "ErrorLog.txt"), "logged\r\n");
}

}  // namespace
#endif

// Interrupted replacements: a process killed while it writes a settings file
// or an archive back leaves only temporaries of a recognisable name, and the
// next write of the file (for settings files also the next program that
// loads it) removes those whose writer no longer lives, and nothing else.
// Killed processes (signals, fork) and other users' files (chown): POSIX only.
#if !defined(_WIN32)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tarnex/files.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "platform/fs.h"

using namespace __TARNEX__;
using filetest::ListNames;
using filetest::ReadFile;
using filetest::WriteAll;

namespace {

constexpr uid_t kNobody = 65534;

// The entries of dir named like a replacement's temporary of base.
int Temporaries(const std::string& dir, const std::string& base) {
    int n = 0;
    for (const std::string& name : ListNames(dir)) n += name.rfind(base + ".tmp-", 0) == 0 ? 1 : 0;
    return n;
}

// A process id that no longer lives: a child that has ended and been reaped.
pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// Starts body in a child and kills it after a random few milliseconds.
template <typename F>
void KillMidway(F body, std::mt19937& random, int maxMs) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    usleep(1000 * (1 + random() % maxMs));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

class Interrupted : public filetest::FilesTest {};

TEST_F(Interrupted, OnlyStaleTemporariesOfTheSameFileAreRemoved) {
    WriteAll(work + "s.ini", "old\r\n");
    pid_t living = fork();  // a writer that is still at work
    if (living == 0) {
        pause();
        _exit(0);
    }
    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(living);
    struct Entry {
        std::string name;
        bool link;
        bool removed;
    } entries[] = {
        {"s.ini.tmp-" + dead + "-a1B2c3", false, true},
        {"s.ini.tmp-" + alive + "-a1B2c3", false, false},     // its writer lives
        {"s.ini.tmp-" + dead + "-a1B2c", false, false},       // not the pattern
        {"s.ini.tmp-" + dead + "-a1B2c3.bak", false, false},  // not the pattern
        {"s.ini.a1B2c3", false, false},                       // a name of the user's
        {"t.ini.tmp-" + dead + "-a1B2c3", false, false},      // another file's
        {"s.ini.tmp-" + dead + "-linkss", true, false},       // a link is never followed
    };
    WriteAll(work + "victim", "keep");
    for (const Entry& e : entries) {
        if (e.link)
            ASSERT_EQ(symlink("victim", (work + e.name).c_str()), 0);
        else
            WriteAll(work + e.name, "x");
    }
    ASSERT_TRUE(plat::ReplaceFileContents((work + "s.ini").c_str(), "new\r\n", 5));
    for (const Entry& e : entries) EXPECT_EQ(filetest::Exists(work + e.name), !e.removed) << e.name;
    EXPECT_EQ(ReadFile(work + "s.ini"), "new\r\n");
    EXPECT_EQ(ReadFile(work + "victim"), "keep");
    kill(living, SIGKILL);
    waitpid(living, nullptr, 0);
}

TEST_F(Interrupted, AnotherUsersTemporaryStays) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    const std::string name = "s.ini.tmp-" + std::to_string(DeadPid()) + "-nobody";
    WriteAll(work + name, "x");
    ASSERT_EQ(chown((work + name).c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(plat::ReplaceFileContents((work + "s.ini").c_str(), "new\r\n", 5));
    EXPECT_TRUE(filetest::Exists(work + name));
}

TEST_F(Interrupted, SettingsWritesKilledMidwayLeaveAWholeFileAndNoTemporaries) {
    WriteAll(work + "s.ini", "value first\r\n");
    std::mt19937 random(16);
    int leftBehind = 0;
    for (int round = 0; round < 40; ++round) {
        KillMidway(
            [] {
                for (int i = 0;; ++i) {
                    PUTFILE("s.ini", 0, ("value " + std::to_string(i)).c_str());
                    __g_FastFile.FillBuffer(nullptr);  // written back
                }
            },
            random, 20);
        leftBehind += Temporaries(work, "s.ini");
        // The next program to load the file.
        pid_t next = fork();
        if (next == 0) {
            WyStr v;
            GETFILE("s.ini", 0, v);
            _exit(std::string(v.c_str()).rfind("value ", 0) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(next, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "torn in round " << round;
        ASSERT_EQ(Temporaries(work, "s.ini"), 0) << "round " << round;
    }
    EXPECT_GT(leftBehind, 0) << "no kill came in the middle of a write";
}

TEST_F(Interrupted, ArchivesPackedKilledMidwayAreCleanedByTheNextPack) {
    const std::string tool = std::string(TARNEX_BUILD_DIR) + "/tools/tarnexpak";
    if (!filetest::Exists(tool)) GTEST_SKIP() << "tool not built";
    std::mt19937 random(7);
    std::string big(4 << 20, '\0');
    for (char& c : big) c = static_cast<char>(random());
    WriteAll(work + "big.bin", big);
    const std::string pack = "'" + tool + "' pack data.pak big.bin >/dev/null 2>&1";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    for (int round = 0; round < 15; ++round) {
        KillMidway([&] { execl("/bin/sh", "sh", "-c", ("exec " + pack).c_str(), nullptr); }, random,
                   60);
        ASSERT_EQ(std::system(pack.c_str()), 0);
        ASSERT_EQ(Temporaries(work, "data.pak"), 0) << "round " << round;
    }
    const std::string list = "'" + tool + "' list data.pak >/dev/null 2>&1";
    EXPECT_EQ(std::system(list.c_str()), 0) << "the archive is whole";
}

}  // namespace
#endif

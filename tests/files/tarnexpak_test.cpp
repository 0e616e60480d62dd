// The archive tool end to end: what it packs, the run-time finds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnex/files.h>

#include <cstdlib>
#include <string>

#include "files/hkfilesystem.h"
#include "files_fixture.h"
#include "support/platform_compat.h"

using namespace __TARNEX__;
using filetest::ReadFile;
using filetest::WriteFile;

namespace {

class TarnexPakTest : public filetest::FilesTest {
protected:
    int Run(const std::string& args) {
        const std::string tool = tarnex_test::BuildProgram("tools/tarnexpak");
        // The tool's path is quoted but args go to the shell as they are, so a caller must quote a
        // path that needs it.
        return tarnex_test::RunShell(tarnex_test::ShellQuote(tool) + " " + args +
                                     " >out.txt 2>err.txt");
    }
};

TEST_F(TarnexPakTest, PackedFilesAndFoldersAreFoundByTheRunTime) {
    if (!filetest::Exists(tarnex_test::BuildProgram("tools/tarnexpak")))
        GTEST_SKIP() << "tool not built";
    mkdir("obj", 0700);
    mkdir("obj/deep", 0700);
    WriteFile(work + "obj/hero.ddd", "HERO");
    WriteFile(work + "obj/deep/rock.bmp", std::string(70000, 'r'));
    WriteFile(work + "smalfont.bmp", "FONT");
    // The second round packs over the same pack.pak with -e and must read back the same. The
    // folder "elsewhere" exists by then, and the failure of its mkdir is ignored.
    for (const char* flag : {"", "-e "}) {
        SCOPED_TRACE(flag);
        ASSERT_EQ(Run(std::string("pack ") + flag + "pack.pak ./obj/ smalfont.bmp"), 0)
            << ReadFile("err.txt");
        ASSERT_EQ(Run("list pack.pak"), 0);
        const std::string listing = ReadFile(work + "out.txt");
        EXPECT_NE(listing.find(" 70000 "), std::string::npos) << listing;
        // The line end after the name shows that the listing stops there; the "./" and the last
        // slash of the argument do not get into the entry name.
        EXPECT_NE(listing.find(std::string("obj/deep/rock.bmp") + kTextLineEnd), std::string::npos)
            << listing;

        mkdir("elsewhere", 0700);
        SETCURRENTDIR("elsewhere");  // no loose files here: the archive must serve them
        SETSHOEBOX("../pack.pak", "");
        // The request ends in "obj/hero.ddd" when case is ignored, so the extra "game/" in front
        // does no harm.
        EXPECT_EQ(ReadFile(ResolveDataFile("game/OBJ/Hero.ddd").c_str()), "HERO");
        EXPECT_EQ(ReadFile(ResolveDataFile("obj/deep/rock.bmp").c_str()), std::string(70000, 'r'));
        EXPECT_EQ(ReadFile(ResolveDataFile("smalfont.bmp").c_str()), "FONT");
        SETSHOEBOX("", "");
        // Back to work, where the relative names pack.pak and copy.bmp of the next command belong.
        SETCURRENTDIR("..");

        ASSERT_EQ(Run("extract pack.pak obj/deep/rock.bmp copy.bmp"), 0);
        EXPECT_EQ(ReadFile(work + "copy.bmp"), std::string(70000, 'r'));
    }
}

TEST_F(TarnexPakTest, RefusesWhatTheFormatCannotHold) {
    if (!filetest::Exists(tarnex_test::BuildProgram("tools/tarnexpak")))
        GTEST_SKIP() << "tool not built";
    mkdir("d", 0700);
    WriteFile(work + "d/a.txt", "a");
    // The entry name comes to 2 + 200 + 1 + 60 = 263 characters, over the limit of 255, though
    // each part is short enough for the file system.
    const std::string deep = "d/" + std::string(200, 'x');
    mkdir(deep.c_str(), 0700);
    WriteFile(work + deep + "/" + std::string(60, 'y'), "y");
    // Three bytes cannot even hold the 4-byte trailer.
    WriteFile(work + "bad.pak", "xyz");
    struct Case {
        const char* what;
        std::string args;
    } cases[] = {
        {"the same entry twice", "pack p.pak d/a.txt ./d/a.txt"},
        {"a path above the current directory", "pack p.pak ../x"},
        {"a missing file", "pack p.pak nothing.txt"},
        {"an entry name over 255 characters", "pack p.pak " + deep},
        {"too few arguments", "pack p.pak"},
        {"an entry that is not there", "extract bad.pak a.txt -"},
        {"a damaged archive", "list bad.pak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(Run(c.args), 0);
    }
    // None of the refused pack commands may leave an archive behind, not even a partial one.
    EXPECT_FALSE(filetest::Exists(work + "p.pak"));
}

TEST_F(TarnexPakTest, AbsolutePathsAreStoredBelowTheCurrentDirectoryOrRefused) {
    TARNEX_SKIP_ON_WINDOWS("the test gives the tool POSIX absolute paths through the shell");
    if (!filetest::Exists(tarnex_test::BuildProgram("tools/tarnexpak")))
        GTEST_SKIP() << "tool not built";
    mkdir("obj", 0700);
    WriteFile(work + "obj/hero.ddd", "HERO");
    ASSERT_EQ(Run("pack p.pak '" + work + "obj/hero.ddd'"), 0) << ReadFile("err.txt");
    ASSERT_EQ(Run("list p.pak"), 0);
    // The blank before "obj" and the line end after the name show that the part of the path above
    // the current directory was removed.
    EXPECT_NE(ReadFile(work + "out.txt").find(" obj/hero.ddd\n"), std::string::npos)
        << ReadFile(work + "out.txt");

    mkdir("inner", 0700);
    SETCURRENTDIR("inner");  // obj/ now lies outside the current directory
    // The tool now runs in inner, so err.txt and q.pak are looked for there and not in work.
    EXPECT_EQ(Run("pack q.pak '" + work + "obj/hero.ddd'"), 1);
    EXPECT_NE(ReadFile("err.txt").find("give paths below the current directory"), std::string::npos)
        << ReadFile("err.txt");
    EXPECT_FALSE(filetest::Exists("q.pak"));
    SETCURRENTDIR("..");
}

TEST_F(TarnexPakTest, ExtractOfANameNoEntryEndsSuggestsTheEntriesEndingInIt) {
    if (!filetest::Exists(tarnex_test::BuildProgram("tools/tarnexpak")))
        GTEST_SKIP() << "tool not built";
    mkdir("obj", 0700);
    mkdir("old", 0700);
    WriteFile(work + "obj/hero.ddd", "HERO");
    WriteFile(work + "old/Hero.ddd", "OLD");
    WriteFile(work + "obj/rock.ddd", "ROCK");
    ASSERT_EQ(Run("pack p.pak obj old"), 0) << ReadFile("err.txt");
    struct Case {
        const char* name;
        const char* said;
    } cases[] = {
        {"hero.ddd", "no entry for hero.ddd; entries ending in it: obj/hero.ddd, old/Hero.ddd"},
        {"cave.ddd", "no entry for cave.ddd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "hero.ddd" is shorter than both entries that end in it, so it matches neither, and the
        // tool names them instead, ignoring case. No entry ends in "cave.ddd", so that message
        // stops after the name.
        EXPECT_EQ(Run(std::string("extract p.pak ") + c.name + " -"), 1);
        EXPECT_EQ(ReadFile("err.txt"), std::string("tarnexpak: p.pak: ") + c.said + kTextLineEnd);
    }
}

}  // namespace

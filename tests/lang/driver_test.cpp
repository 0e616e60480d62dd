// tarnexc, the driver: check, build, run and emit as a user calls them, the
// rebuild of changed units only, and what it says when the C++ step, a NATIVE
// file or the run-time fails. Programs run headless (TARNEX_UNATTENDED=1).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
using tarnex_test::CommandOutput;
using tarnex_test::FreshDir;
using tarnex_test::ReadFile;
using tarnex_test::WriteFile;

namespace {

// The build folder macro is a string literal, so the path is joined at compile time. Tests that
// need a tarnexc in another place copy this file and pass the copy's path to Tarnexc.
const std::string kTarnexc = TARNEX_BUILD_DIR "/lang/tarnexc";

// The two streams stay apart because the tests check which one a message goes to. A status still
// at -1 means no exit status was stored.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs `tarnexc ARGS` in folder `dir`, with `env` (shell assignments) before it.
Outcome Tarnexc(const std::string& dir, const std::string& args, const std::string& env = "",
                const std::string& program = kTarnexc) {
    Outcome o;
    // Callers pass `dir` with its final slash, so this names a hidden file inside the test's own
    // folder. Each call writes over it.
    const std::string errFile = dir + ".tarnexc-stderr";
    // `args` goes in unquoted so that the shell splits it into words, and `env` follows the fixed
    // assignments so that it can override them. The folder stands in single quotes and so must not
    // hold one itself. TMPDIR keeps temporary files inside the test's folder.
    o.out =
        CommandOutput("cd '" + dir + "' && env TARNEX_UNATTENDED=1 SDL_AUDIODRIVER=dummy TMPDIR='" +
                          dir + "' " + env + " '" + program + "' " + args + " 2>'" + errFile + "'",
                      &o.status);
    o.err = ReadFile(errFile);
    return o;
}

// A final newline adds no empty line at the end, but an empty line in the middle is kept:
// "1\r\n\n2\n" gives "1", "" and "2", and empty text gives no lines. The carriage return goes so
// that expected values hold for both kinds of line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // After a last line without a newline, `start` is one past the size, which ends the loop.
        start = end + 1;
    }
    return lines;
}

// This form of last_write_time throws when the file is missing, so a file that was not built fails
// the test instead of comparing as some default time.
fs::file_time_type TimeOf(const std::string& path) {
    return fs::last_write_time(path);
}

// A program of two files: the main file calls a function of the included one.
void WriteTwoFileProgram(const std::string& dir, const std::string& factor) {
    // Only lib.tbas depends on `factor`. A second call with another factor writes main.tbas again
    // with the same text but a new file time, so a build that went by the times of sources would
    // compile too much. The program writes 4 * factor: 8 for "2", 12 for "3".
    WriteFile(dir + "main.tbas",
              "INCLUDE \"lib.tbas\"\n"
              "PUTFILE \"out.txt\", 0, Scale(4)\n");
    WriteFile(dir + "lib.tbas",
              "FUNCTION Scale(x)\n"
              "    RETURN x * " +
                  factor +
                  "\n"
                  "ENDFUNCTION\n");
}

// Each row is checked and then built in one folder. The position in the second row is line and
// column counted from 1: in `x = y + 1` the unknown `y` stands at column 5.
TEST(Driver, CheckGivesTheMessagesOnStandardErrorAndExitsOneOnErrors) {
    struct Row {
        const char* source;
        int status;
        const char* message;  // a part of standard error; "" for none at all
    } rows[] = {
        {"LOCAL x\nx = 7 / 2\nPUTFILE \"out.txt\", 0, x\n", 0, ""},
        {"LOCAL x\nx = y + 1\n", 1, "main.tbas:2:5: error: "},
        {"LOCAL t$\nt$ = 3\n", 1, "main.tbas:2:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        // A new folder for each row, since the build of the row without errors leaves files that
        // would break the next row's checks for absence.
        std::string dir = FreshDir();
        WriteFile(dir + "main.tbas", row.source);
        Outcome check = Tarnexc(dir, "check main.tbas");
        EXPECT_EQ(check.status, row.status);
        EXPECT_EQ(check.out, "");
        // An empty string is found in every text, so a search for it would prove nothing; the row
        // without a message compares the whole stream instead.
        if (*row.message)
            EXPECT_NE(check.err.find(row.message), std::string::npos) << check.err;
        else
            EXPECT_EQ(check.err, "");
        // This has to come before the build below, which creates the folder when the source has no
        // errors.
        EXPECT_FALSE(fs::exists(dir + "build")) << "check only reads";

        // build gives the same messages and never starts the C++ step.
        Outcome build = Tarnexc(dir, "build main.tbas");
        EXPECT_EQ(build.status, row.status);
        if (row.status != 0) {
            EXPECT_EQ(build.err, check.err);
            EXPECT_FALSE(fs::exists(dir + "build"));
            EXPECT_FALSE(fs::exists(dir + "main"));
        }
    }
}

// The command line itself is well formed, so the status is 1, as for errors in a source, and not
// the 2 of a usage error.
TEST(Driver, CheckOfAFileThatIsNotThereFails) {
    std::string dir = FreshDir();
    Outcome o = Tarnexc(dir, "check missing.tbas");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "tarnexc: cannot read missing.tbas: no such file\n");
}

TEST(Driver, RunBuildsAndStartsTheProgramInItsFolderWithItsArguments) {
    std::string dir = FreshDir();
    fs::create_directories(dir + "game");
    WriteFile(dir + "game/main.tbas",
              "PUTFILE \"out.txt\", 0, 7 / 2\n"
              "PUTFILE \"out.txt\", 1, GETCOMMANDLINE$()\n");
    // The words after `--` belong to the program, which gets them back as one text joined by a
    // space.
    Outcome o = Tarnexc(dir, "run game/main.tbas -- alpha beta");
    ASSERT_EQ(o.status, 0) << o.err;
    // `build` reports on standard output, but under `run` the same report moves to standard error,
    // so that the program's output can be piped.
    EXPECT_EQ(o.out.find("built"), std::string::npos) << "standard output is the program's";
    EXPECT_NE(o.err.find("built game/main (1 unit, 1 compiled)"), std::string::npos) << o.err;
    // The program writes to a relative path while tarnexc was started one folder up, so finding
    // the file in game/ shows which folder the program ran in. The value 3.5 also shows that `/`
    // does not cut to a whole number.
    ASSERT_EQ(Lines(ReadFile(dir + "game/out.txt")),
              (std::vector<std::string>{"3.5", "alpha beta"}));
    EXPECT_TRUE(fs::exists(dir + "game/main")) << "the program goes beside its main source";
}

TEST(Driver, RunPassesAFatalErrorsStatusOnWithItsSourceLine) {
    std::string dir = FreshDir();
    WriteFile(dir + "main.tbas",
              "LOCAL a\n"
              "PUTFILE \"out.txt\", 0, 1\n"
              "READ a\n");
    Outcome o = Tarnexc(dir, "run main.tbas");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("main.tbas:3: error 7"), std::string::npos) << o.err;
    EXPECT_EQ(Lines(ReadFile(dir + "out.txt")), std::vector<std::string>{"1"});
}

// The steps share one folder and each relies on what the one before left there, so their order
// matters. File times show what was written again, and the counts in the report show what was
// compiled.
TEST(Driver, BuildCompilesOnlyWhatChanged) {
    std::string dir = FreshDir();
    WriteTwoFileProgram(dir, "2");
    Outcome first = Tarnexc(dir, "build main.tbas");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "built ./main (2 units, 2 compiled)\n");
    EXPECT_EQ(first.err, "");
    const std::string debug = dir + "build/debug/";
    for (const char* f : {"main.cpp", "lib.cpp", "program.h", "main.o", "lib.o"})
        EXPECT_TRUE(fs::exists(debug + f)) << f;
    // These times are the reference for the later steps; the units' and objects' names come from
    // their sources.
    auto mainUnit = TimeOf(debug + "main.cpp"), mainObject = TimeOf(debug + "main.o");
    auto program = TimeOf(dir + "main");

    Outcome again = Tarnexc(dir, "build main.tbas");
    EXPECT_EQ(again.out, "built ./main (2 units, 0 compiled)\n");
    EXPECT_EQ(TimeOf(debug + "main.cpp"), mainUnit) << "an unchanged unit is not written again";
    EXPECT_EQ(TimeOf(debug + "main.o"), mainObject);
    EXPECT_EQ(TimeOf(dir + "main"), program) << "nothing changed: no link";

    // Both sources are written again but only lib.tbas has new text, hence one compiled unit and
    // an untouched main.o.
    WriteTwoFileProgram(dir, "3");
    Outcome edited = Tarnexc(dir, "build main.tbas");
    EXPECT_EQ(edited.out, "built ./main (2 units, 1 compiled)\n");
    EXPECT_EQ(TimeOf(debug + "main.o"), mainObject);
    int status = -1;
    // The program is started directly, without tarnexc, so that nothing can rebuild it first. The
    // result 4 * 3 = 12 shows that the new lib.o was linked in.
    CommandOutput("cd '" + dir + "' && TARNEX_UNATTENDED=1 TMPDIR='" + dir + "' ./main 2>/dev/null",
                  &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Lines(ReadFile(dir + "out.txt")), std::vector<std::string>{"12"});

    // A new function changes the program's header: the unit that includes it
    // but did not change itself is compiled again too.
    WriteFile(dir + "lib.tbas",
              ReadFile(dir + "lib.tbas") + "FUNCTION Unused(x)\n    RETURN x\nENDFUNCTION\n");
    EXPECT_EQ(Tarnexc(dir, "build main.tbas").out, "built ./main (2 units, 2 compiled)\n");
    EXPECT_EQ(TimeOf(debug + "main.cpp"), mainUnit);

    // A release build has a folder of its own and leaves the development build as it was.
    Outcome release = Tarnexc(dir, "build main.tbas --release -o fast");
    EXPECT_EQ(release.out, "built ./fast (2 units, 2 compiled)\n");
    EXPECT_TRUE(fs::exists(dir + "build/release/main.o"));
    EXPECT_TRUE(fs::exists(dir + "fast"));
    // Nothing to compile here means that the release build replaced neither the development
    // objects nor their record.
    EXPECT_EQ(Tarnexc(dir, "build main.tbas").out, "built ./main (2 units, 0 compiled)\n");
}

TEST(Driver, UsageErrorsAreOneLineAndExitTwo) {
    std::string dir = FreshDir();
    // A valid source is present, so a row that names it can fail only for its arguments.
    WriteFile(dir + "main.tbas", "END\n");
    for (const char* args :
         {"", "frob main.tbas", "build", "build main.tbas other.tbas", "build main.tbas --fast",
          "emit main.tbas", "build main.tbas --target amiga", "check main.tbas -- x",
          "build main.tbas -o", "build main.tbas -j zero", "check main.tbas -o x"}) {
        SCOPED_TRACE(args);
        Outcome o = Tarnexc(dir, args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        ASSERT_EQ(Lines(o.err).size(), 1u) << o.err;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(o.err.rfind("tarnexc: ", 0), 0u) << o.err;
    }
    EXPECT_FALSE(fs::exists(dir + "build"));

    Outcome help = Tarnexc(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tarnexc", 0), 0u);
    Outcome version = Tarnexc(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tarnexc ", 0), 0u);
}

TEST(Driver, EmitWritesTheUnitsTheHeaderAndACMakeProjectOnThePackage) {
    std::string dir = FreshDir();
    WriteTwoFileProgram(dir, "2");
    Outcome o = Tarnexc(dir, "emit main.tbas out");
    ASSERT_EQ(o.status, 0) << o.err;
    // Joining the streams checks in one step that both are empty.
    EXPECT_EQ(o.out + o.err, "");
    for (const char* f : {"main.cpp", "lib.cpp", "program.h"})
        EXPECT_TRUE(fs::exists(dir + "out/" + f)) << f;
    std::string cmake = ReadFile(dir + "out/CMakeLists.txt");
    for (const char* part :
         {"find_package(Tarnex REQUIRED)", "main.cpp", "lib.cpp", "Tarnex::tarnex"})
        EXPECT_NE(cmake.find(part), std::string::npos) << part << " in\n" << cmake;
    EXPECT_FALSE(fs::exists(dir + "build")) << "emit compiles nothing";
    EXPECT_EQ(cmake.find("program.h"), std::string::npos) << "the header is no source";
    // The development build's units track source lines; the release build's do not.
    EXPECT_NE(ReadFile(dir + "out/lib.cpp").find("__g_debugline"), std::string::npos);
    ASSERT_EQ(Tarnexc(dir, "emit main.tbas rel --release").status, 0);
    EXPECT_EQ(ReadFile(dir + "rel/lib.cpp").find("__g_debugline"), std::string::npos);
}

TEST(Driver, ANativeFileIsCompiledAndLinkedAndItsOwnErrorsAreShown) {
    std::string dir = FreshDir();
    WriteFile(dir + "main.tbas",
              "NATIVE \"helper.cpp\" FUNCTION Helper(x)\n"
              "PUTFILE \"out.txt\", 0, Helper(20)\n");
    // The helper takes its step from a header of its own, so the result depends on three files: 20
    // + 1 = 21 here, and 20 + 2 = 22 once the header changes. Its definition must sit in the
    // namespace the program's header declares it in.
    WriteFile(dir + "helper.cpp",
              "#include \"program.h\"\n"
              "#include \"helper.h\"\n"
              "namespace __TARNEX__ {\n"
              "double Helper(double x) { return x + kStep; }\n"
              "}\n");
    WriteFile(dir + "helper.h", "constexpr double kStep = 1;\n");
    Outcome built = Tarnexc(dir, "run main.tbas");
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.err.find("(1 unit, 1 native file, 2 compiled)"), std::string::npos)
        << built.err;
    EXPECT_EQ(Lines(ReadFile(dir + "out.txt")), std::vector<std::string>{"21"});

    // A header the NATIVE file includes is one of its inputs.
    WriteFile(dir + "helper.h", "constexpr double kStep = 2;\n");
    // Neither main.tbas nor helper.cpp has changed, so the one file compiled is the native one,
    // through its include.
    Outcome header = Tarnexc(dir, "run main.tbas");
    EXPECT_NE(header.err.find("(1 unit, 1 native file, 1 compiled)"), std::string::npos)
        << header.err;
    EXPECT_EQ(Lines(ReadFile(dir + "out.txt")), std::vector<std::string>{"22"});

    // Errors in a NATIVE file are the user's own to correct, so the compiler's messages are passed
    // on, unlike those for an emitted unit.
    WriteFile(dir + "helper.cpp", "double Helper(double x) { return x + ; }\n");
    Outcome broken = Tarnexc(dir, "build main.tbas");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("helper.cpp:1:"), std::string::npos)
        << "the C++ compiler's own messages\n"
        << broken.err;
    EXPECT_NE(broken.err.find("tarnexc: the NATIVE file helper.cpp does not compile"),
              std::string::npos)
        << broken.err;
    EXPECT_EQ(broken.err.find("internal error"), std::string::npos);
}

TEST(Driver, AUnitTheCompilerRefusesIsAnInternalErrorWithItsLogKept) {
    std::string dir = FreshDir();
    WriteTwoFileProgram(dir, "2");
    WriteFile(dir + "refuse.sh", "#!/bin/sh\necho 'raw C++ complaint' >&2\nexit 1\n");
    chmod((dir + "refuse.sh").c_str(), 0755);
    // With one job the units are compiled one after another, so the refused unit named in the
    // message is predictable.
    Outcome o = Tarnexc(dir, "build main.tbas -j 1", "CXX='" + dir + "refuse.sh'");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(
        o.err.find(
            "tarnexc: internal error: the C++ compiler refused build/debug/main.cpp (kept for "
            "the report); its messages are in build/debug/main.log\n"),
        std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("raw C++ complaint"), std::string::npos)
        << "never the C++ messages themselves";
    EXPECT_NE(ReadFile(dir + "build/debug/main.log").find("raw C++ complaint"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir + "build/debug/main.cpp"));
    EXPECT_FALSE(fs::exists(dir + "main"));

    // A refused unit is compiled again by the next build.
    Outcome next = Tarnexc(dir, "build main.tbas");
    EXPECT_EQ(next.out, "built ./main (2 units, 2 compiled)\n") << next.err;
}

TEST(Driver, AMissingRunTimeOrCompilerIsOneClearLine) {
    std::string dir = FreshDir();
    WriteFile(dir + "main.tbas", "END\n");
    // A tarnexc outside both the build tree and an install finds only what
    // pkg-config finds: here nothing.
    fs::create_directories(dir + "elsewhere/bin");
    fs::create_directories(dir + "empty");
    fs::copy_file(kTarnexc, dir + "elsewhere/bin/tarnexc");
    // `line` is the start of the only line expected. The last row's is short because either of two
    // causes may be reported, depending on the machine.
    struct Row {
        std::string env, program, args, line;
    } rows[] = {
        {"PKG_CONFIG=/nonexistent/pkg-config", kTarnexc, "",
         "tarnexc: cannot find the Tarnex run-time: /nonexistent/pkg-config is not installed"},
        {"PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR='" + dir + "empty'", dir + "elsewhere/bin/tarnexc", "",
         "tarnexc: cannot find the Tarnex run-time: pkg-config finds no tarnex.pc"},
        {"CXX=/nonexistent/c++", kTarnexc, "",
         "tarnexc: cannot find the C++ compiler /nonexistent/c++"},
        // Without the cross compiler or without the Windows run-time.
        {"TARNEX_WINDOWS_BUILD='" + dir + "empty'", kTarnexc, " --target windows",
         "tarnexc: cannot "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.env + row.args);
        Outcome o = Tarnexc(dir, "build main.tbas" + row.args, row.env, row.program);
        EXPECT_EQ(o.status, 1);
        ASSERT_EQ(Lines(o.err).size(), 1u) << o.err;
        // The start is compared rather than the whole line, so text after it may vary.
        EXPECT_EQ(o.err.rfind(row.line, 0), 0u) << o.err;
        EXPECT_FALSE(fs::exists(dir + "main"));
    }
}

TEST(Driver, AnInstalledTarnexcFindsTheRunTimeInItsPrefix) {
    std::string dir = FreshDir();
    WriteFile(dir + "main.tbas", "PUTFILE \"out.txt\", 0, 5\n");
    fs::create_directories(dir + "prefix/bin");
    // A bin folder beside lib/pkgconfig is the layout by which the copied tarnexc finds its
    // run-time; the .pc file is renamed because the lookup is for `tarnex`.
    fs::create_directories(dir + "prefix/lib/pkgconfig");
    fs::copy_file(kTarnexc, dir + "prefix/bin/tarnexc");
    // The build tree's run-time stands in for an installed one.
    fs::copy_file(TARNEX_BUILD_DIR "/lang/pkgconfig/tarnex-uninstalled.pc",
                  dir + "prefix/lib/pkgconfig/tarnex.pc");
    // PKG_CONFIG_PATH is emptied so that a setting of the caller's cannot supply the run-time in
    // place of the prefix.
    Outcome o = Tarnexc(dir, "run main.tbas", "PKG_CONFIG_PATH=", dir + "prefix/bin/tarnexc");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Lines(ReadFile(dir + "out.txt")), std::vector<std::string>{"5"});
}

}  // namespace

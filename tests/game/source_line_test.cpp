// A development build of the game names the source line of a run-time error:
// the game's Tarnex BASIC source, copied with one array index planted out of
// range on a line that runs in the first frame, built by `tarnexc build`
// (development) and run beside the game's assets. Its standard error must
// name that file and line, show the line, and the program end with status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string kTarnexc = tarnex_test::BuildProgram("lang/tarnexc");
const std::string kAssets = std::string(TARNEX_BUILD_DIR) + "/game";
const std::string kGameSource = std::string(TARNEX_TEST_DIR) + "/../../game";

// Replaces `from` by `to` in the one line of the file that holds it; that
// line's number (from 1) and its new text, or 0 when no line holds it.
int Plant(const std::string& path, const std::string& from, const std::string& to,
          std::string& planted) {
    std::ifstream in(path);
    std::ostringstream out;
    std::string line;
    int number = 0, at = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t pos = line.find(from);
        if (pos != std::string::npos && at == 0) {
            line.replace(pos, from.size(), to);
            planted = line;
            at = number;
        }
        out << line << "\n";
    }
    in.close();
    std::ofstream(path, std::ios::trunc) << out.str();
    return at;
}

TEST(SourceLine, ADevelopmentBuildNamesTheLineOfAnIndexOutOfRange) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!fs::exists(kTarnexc)) GTEST_SKIP() << "no tarnexc in this build";
    if (!fs::exists(kAssets + "/obj")) GTEST_SKIP() << "the game's assets are not built";

    struct Row {
        const char* file;
        const char* from;  // a text on one line of the file, and what it becomes
        const char* to;
        const char* error;  // the message after "FILE:LINE: "
    } rows[] = {
        // A statement of a function the main loop calls through another file.
        {"drawing.tbas", "LOCAL row = ply_typ(i, 2)", "LOCAL row = ply_typ(i, 4)",
         "error 9: array index (0, 4) outside the array's size (1, 4)"},
        // An IF condition inside a FOR loop: the condition names its own line.
        {"world.tbas", "IF X_COLLISIONAABB(obj_typ(i, 0),", "IF X_COLLISIONAABB(obj_typ(i, 7),",
         "error 9: array index (0, 7) outside the array's size (4, 4)"},
    };
    tarnex_test::PrivateTempDir tmp;
    const std::string dir = tmp.path();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // A fresh copy of the whole source each time; the build folder stays,
        // so the second build compiles the changed unit only.
        for (const auto& entry : fs::directory_iterator(kGameSource)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".tbas" || ext == ".cpp" || ext == ".h")
                fs::copy_file(entry.path(), dir + entry.path().filename().string(),
                              fs::copy_options::overwrite_existing);
        }
        fs::copy(kAssets + "/obj", dir + "obj",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(kAssets + "/smalfont.bmp", dir + "smalfont.bmp",
                      fs::copy_options::overwrite_existing);
        std::string planted;
        const int line = Plant(dir + row.file, row.from, row.to, planted);
        ASSERT_GT(line, 0) << "no line of " << row.file << " holds " << row.from;

        using namespace tarnex_test;
        const std::string log = dir + "build.txt";
        ASSERT_EQ(RunShell(ShellCd(dir) + ShellQuote(kTarnexc) + " build pokkel3d.tbas > " +
                           ShellQuote(log) + " 2>&1"),
                  0)
            << ReadFile(log);

        std::ofstream(dir + "script.txt") << "20 quit\n";
        const std::string err = dir + "stderr.txt";
        const int status = RunShell(ShellCd(dir) + ShellEnv("TARNEX_UNATTENDED", "1") +
                                    ShellEnv("TARNEX_SCRIPT", dir + "script.txt") +
                                    ShellEnv("SDL_AUDIODRIVER", "dummy") + "./pokkel3d > " +
                                    ShellQuote(dir + "stdout.txt") + " 2> " + ShellQuote(err));
        EXPECT_EQ(status, 1);
        const std::string text = ReadFile(err);
        const std::string position = std::string(row.file) + ":" + std::to_string(line) + ": ";
        EXPECT_NE(text.find(position + row.error + "\n"), std::string::npos) << text;
        // Then the line as written (its leading blanks may be trimmed).
        std::string shown = planted.substr(planted.find_first_not_of(' '));
        EXPECT_NE(text.find(shown), std::string::npos) << text;
    }
}

}  // namespace

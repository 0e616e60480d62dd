// The server driven by a real client: Neovim's built-in LSP client, headless,
// on a source file with a mistake (tests/lsp/nvim_client.lua).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/fixtures.h"
#include "support/tempdir.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(LspNeovim, DiagnosticsCompletionAndHoverThroughItsClient) {
    int status = -1;
    std::string nvim = tarnex_test::CommandOutput("command -v nvim", &status);
    if (status != 0 || nvim.empty()) GTEST_SKIP() << "nvim is not installed (Debian: neovim)";

    const std::string dir = tarnex_test::FreshDir();
    const std::string file = dir + "game.tbas";
    tarnex_test::WriteFile(file,
                           "GLOBAL score\n"
                           "FUNCTION Add(n)\n"
                           "  RETURN n + scroe\n"
                           "ENDFUNCTION\n"
                           "sc");
    const std::string result = dir + "result.txt";
    // Neovim's own files (its log, state) go into the test's folder, not the home.
    std::string xdg;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        xdg += std::string(v) + "='" + dir + "' ";
    const std::string command = "cd '" + dir + "' && " + xdg + "TARNEX_LSP_CMD='" +
                                TARNEXC_PROGRAM + " lsp' TARNEX_LSP_FILE='" + file +
                                "' TARNEX_LSP_RESULT='" + result +
                                "' timeout 90 nvim --headless -u NONE -i NONE -n -c 'luafile " +
                                TARNEX_TEST_DIR "/nvim_client.lua' </dev/null 2>&1";
    std::string printed = tarnex_test::CommandOutput(command, &status);
    std::vector<std::string> got = Lines(tarnex_test::ReadFile(result));
    ASSERT_FALSE(got.empty()) << "nvim wrote nothing (status " << status << "): " << printed;
    std::string all;  // what a failure shows: the completion list only counted
    int items = 0;
    for (const std::string& l : got) {
        if (l.rfind("completion ", 0) == 0)
            ++items;
        else
            all += l + "\n";
    }
    all += std::to_string(items) + " completion items\n";

    EXPECT_FALSE(HasLine(got, "lua error")) << all;
    EXPECT_TRUE(HasLine(got, "diagnostics arrived: true")) << all;
    // The misspelt name, where it is written (0-based line and column), an error.
    EXPECT_TRUE(HasLine(got, "diagnostic 2:13 1 scroe is not declared")) << all;
    EXPECT_NE(all.find("help: did you mean `score`?"), std::string::npos) << all;
    // The completion list holds the program's names and the commands.
    EXPECT_TRUE(HasLine(got, "completion score 6")) << all;
    EXPECT_TRUE(HasLine(got, "completion Add 3")) << all;
    EXPECT_TRUE(HasLine(got, "completion PRINT 3")) << all;
    EXPECT_TRUE(HasLine(got, "hover ```tarnex | GLOBAL score")) << all;
    EXPECT_TRUE(HasLine(got, "cleared after the edit: true")) << all;
}

}  // namespace

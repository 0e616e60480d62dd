// The server as the programs editors start: `tarnexc lsp` and tarnex-lsp, on
// real standard input and output.
#include <gtest/gtest.h>

#include "lsp_support.h"
#include "support/fixtures.h"
#include "support/tempdir.h"

namespace {

TEST(LspProgram, BothCommandsServeOnStandardInputAndOutput) {
    const std::string dir = tarnex_test::FreshDir();
    const std::string input = dir + "input";
    // The whole conversation is written to a file beforehand and becomes the server's standard
    // input, so nothing waits for a reply. Shutdown comes before exit because the rows that serve
    // expect status 0.
    lsptest::WriteSource(
        input, lsptest::Frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") +
                   lsptest::Frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})") +
                   lsptest::Frame(R"({"jsonrpc":"2.0","method":"exit"})"));
    struct Row {
        std::string command;
        int status;
        bool serves;
    } rows[] = {
        {std::string(TARNEXC_PROGRAM) + " lsp", 0, true},
        {std::string(TARNEXC_PROGRAM) + " lsp --stdio", 0, true},
        {TARNEX_LSP_PROGRAM, 0, true},
        {std::string(TARNEXC_PROGRAM) + " lsp main.tbas", 2, false},
    };
    for (const Row& r : rows) {
        int status = -1;
        // Standard error is dropped so that `out` holds only protocol bytes; a log line mixed in
        // could break the check that the output starts with a header.
        std::string out =
            tarnex_test::CommandOutput(r.command + " <" + input + " 2>/dev/null", &status);
        EXPECT_EQ(status, r.status) << r.command;
        // The row with a stray file argument gets the same valid input, yet must end with status 2
        // and leave initialize unanswered.
        EXPECT_EQ(out.find("\"capabilities\"") != std::string::npos, r.serves)
            << r.command << ": " << out;
        if (r.serves) {
            EXPECT_EQ(out.rfind("Content-Length: ", 0), 0u) << r.command;
        }
    }
}

}  // namespace

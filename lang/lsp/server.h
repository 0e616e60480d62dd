// server.h — the language server of Tarnex BASIC: LSP over a pair of streams
// (standard input and output for `tarnexc lsp`).
//
//   RunLanguageServer   reads Content-Length framed JSON-RPC messages from `in`
//                       and answers on `out` until `exit` or the end of input;
//                       returns 0 after shutdown + exit, 1 otherwise
//
// Documents are synchronised whole (every change sends the full text). After
// each open and change, the diagnostics of every file of the program are
// published. A malformed message is answered with a parse error and the
// server goes on; an unknown request gets "method not found".
#pragma once

#include <iosfwd>

namespace tbas::lsp {

int RunLanguageServer(std::istream& in, std::ostream& out);

}  // namespace tbas::lsp

namespace tbas {
using lsp::RunLanguageServer;
}  // namespace tbas

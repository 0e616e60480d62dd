// tarnex-lsp: the language server of Tarnex BASIC on standard input and output
// (the same as `tarnexc lsp`).
#include <iostream>

#include "lsp/server.h"

int main() {
    std::ios::sync_with_stdio(false);
    return tbas::RunLanguageServer(std::cin, std::cout);
}

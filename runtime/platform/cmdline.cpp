#include "platform/cmdline.h"

namespace plat {

std::string BuildCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
        if (i) line += ' ';
        if (a.find_first_of(" \t") != std::string::npos || a.empty())
            line += '"' + a + '"';
        else
            line += a;
    }
    return line;
}

std::string ArgumentsOf(const char* commandLine) {
    const char* p = commandLine ? commandLine : "";
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

}  // namespace plat

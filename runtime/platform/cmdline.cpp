/*
 * Joins argv into one command line, cuts the program's name off such a line, and splits a line
 * into words by the Windows quoting rules. The functions share no state, and the two parsers read
 * the text in one forward pass, taking a null line as empty. Both treat the program's name apart
 * from the arguments, because backslashes in it are literal.
 */
#include "platform/cmdline.h"

#include <vector>

#include "platform/fs.h"

namespace plat {

std::string BuildCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
        if (i) line += ' ';
        // An empty argument is quoted too, or it would vanish between two blanks.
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

std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> words;
    const char* p = commandLine ? commandLine : "";
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*p)) ++p;
    if (!*p) return words;
    std::string word;
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) word += *p;
        if (*p) ++p;
    } else {
        for (; *p && !blank(*p); ++p) word += *p;
    }
    words.push_back(word);
    for (;;) {
        while (blank(*p)) ++p;
        if (!*p) return words;
        word.clear();
        bool quoted = false;
        while (*p && (quoted || !blank(*p))) {
            if (*p == '\\') {
                std::size_t n = 0;
                while (p[n] == '\\') ++n;
                if (p[n] == '"') {
                    // Three backslashes before a quote give one backslash and a plain quote; two
                    // give one backslash and leave the quote to toggle quoting on the next pass.
                    word.append(n / 2, '\\');
                    p += n;
                    if (n % 2) {
                        word += '"';
                        ++p;
                    }
                } else {
                    word.append(n, '\\');
                    p += n;
                }
                continue;
            }
            if (*p == '"') {
                if (quoted && p[1] == '"') {
                    word += '"';
                    p += 2;
                } else {
                    // The toggling quote adds no character, so an argument of just "" ends as an
                    // empty word.
                    quoted = !quoted;
                    ++p;
                }
                continue;
            }
            word += *p++;
        }
        words.push_back(word);
    }
}

}  // namespace plat

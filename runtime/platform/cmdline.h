// cmdline.h — the Windows command-line rules the program entry follows.
#pragma once

#include <string>

namespace plat {

// The whole command line: each argument as it is, one blank between them;
// an argument holding a blank or a tab is put in double quotes.
std::string BuildCommandLine(int argc, char** argv);
// The part after the program's name and the blanks behind it. A program name
// starting with a double quote runs to the next double quote.
std::string ArgumentsOf(const char* commandLine);

}  // namespace plat

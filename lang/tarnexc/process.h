// process.h — the programs tarnexc starts: the C++ compiler, pkg-config, the
// built game.
//
//   Run          one program to its end, its output into a file or captured
//   RunAll       many programs at once, up to a number of jobs
//   FindProgram  a program on PATH (or a path as given)
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnexc {

struct ProcessResult {
    int status = -1;     // the exit status; 128 + n for a signal n; -1: could not start
    std::string output;  // standard output and error, when captured
};

struct ProcessOptions {
    std::string outputFile;          // standard output and error go here (made or emptied)
    bool capture = false;            // else they are captured into ProcessResult::output
    bool captureStdoutOnly = false;  // capture standard output; standard error as ours
    std::string directory;           // the working directory, empty: ours
};

ProcessResult Run(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs tasks on up to `jobs` threads; each task starts its own process.
void RunAll(std::vector<std::function<void()>> tasks, unsigned jobs);

// The full path of program `name` (as given when it holds a '/'), or "" when
// there is none that can be run.
std::string FindProgram(const std::string& name);

// A command-line value such as $CXX split into words at blanks.
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace tarnexc

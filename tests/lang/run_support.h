// Building a Tarnex BASIC program with tarnexc and running it headless, for
// the run-and-compare tests.
//
//   SourceFiles     the program's files: name (relative to its folder) -> text
//   BuildAndRun     writes them into a fresh folder, builds main.tbas, runs it
//                   there with TARNEX_UNATTENDED=1 and a private TMPDIR
//   SettingsLines   the lines of a file PUTFILE wrote (CR LF each)
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnex_test {

using SourceFiles = std::vector<std::pair<std::string, std::string>>;

struct ProgramRun {
    bool built = false;
    std::string buildLog;  // what tarnexc printed (both streams)
    int status = -1;       // the program's exit status
    std::string stdErr;    // the program's standard error
    std::string dir;       // the program's folder, ending with '/'
};

ProgramRun BuildAndRun(const SourceFiles& files, bool release = false);

std::vector<std::string> SettingsLines(const std::string& path);

}  // namespace tarnex_test

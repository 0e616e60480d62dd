// build.h — the C++ steps of a build: the generated files written into the
// build folder, each unit compiled when it changed, the program linked.
//
//   BuildRequest   the emitted program, the toolchain, the folders and names
//   BuildProgram   writes, compiles (in parallel), links; reports on stderr
//   WriteIfChanged a file written only when its text differs (its time stays)
//
// A unit is compiled again only when its text, a file it includes (from the
// compiler's dependency list) or the compile line changed: <unit>.stamp holds
// a hash of the line and of every input. The link is skipped likewise.
#pragma once

#include <string>
#include <vector>

#include "front/frontend.h"
#include "tarnexc/toolchain.h"

namespace tarnexc {

struct BuildRequest {
    const tbas::EmittedProgram* program = nullptr;
    Toolchain toolchain;
    bool release = false;
    std::string buildDir;                  // build/debug/ beside the main source
    std::string output;                    // the program's path (NAME or NAME-windows/NAME.exe)
    std::vector<std::string> sourceNames;  // the file table: file i + 1 is sourceNames[i]
    unsigned jobs = 0;                     // 0: one per core
};

struct BuildResult {
    bool ok = false;
    int units = 0;     // generated units
    int natives = 0;   // NATIVE files
    int compiled = 0;  // of both, compiled this time
};

// Builds the program; failures are reported on standard error.
BuildResult BuildProgram(const BuildRequest& request);

// Writes text as the whole file unless it already holds exactly that; makes
// the folders on the way. False when it cannot be written.
bool WriteIfChanged(const std::string& path, const std::string& text);

// A path as the user should see it: relative to the current folder when below it.
std::string Shown(const std::string& path);

}  // namespace tarnexc

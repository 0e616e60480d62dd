// toolchain.h — the C++ compiler and the run-time a program is built with.
//
//   Toolchain      the compiler's words, the run-time's compile and link flags,
//                  the files whose change relinks, the DLLs a Windows program needs
//   FindToolchain  for this machine ($CXX or c++, pkg-config's tarnex) or for
//                  Windows (MinGW-w64 and a Windows build of the run-time)
//
// The run-time's tarnex.pc is looked for (a) in the build tree when tarnexc
// runs from it, (b) in <prefix>/lib/pkgconfig beside an installed
// <prefix>/bin/tarnexc, (c) wherever PKG_CONFIG_PATH leads.
#pragma once

#include <string>
#include <vector>

namespace tarnexc {

enum class Target { Native, Windows };

struct Toolchain {
    Target target = Target::Native;
    std::vector<std::string> cxx;           // the compiler, with words of its own ($CXX)
    std::vector<std::string> cflags;        // the run-time's compile flags
    std::vector<std::string> ldflags;       // what the link line needs after the objects
    std::vector<std::string> runtimeFiles;  // a change of these relinks (libtarnex.a)
    std::vector<std::string> dlls;          // Windows: copied beside the program
};

// False with a one-line reason (without "tarnexc: ") when the compiler or the
// run-time cannot be found.
bool FindToolchain(Target target, Toolchain& toolchain, std::string& error);

// The folder the running tarnexc is in.
std::string SelfDirectory();

}  // namespace tarnexc

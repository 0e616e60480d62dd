// tarnexc — the Tarnex BASIC compiler: check, build, run and emit programs.
//
//   tarnexc check FILE.tbas                 the front end only: messages, exit 1 on errors
//   tarnexc build FILE.tbas [options]       the program beside its main source
//   tarnexc run FILE.tbas [options] [-- ARGS]  build, then start it in its folder
//   tarnexc emit FILE.tbas DIR [--release]  the C++ and a CMakeLists.txt for own builds
//   tarnexc lsp                             the language server for editors (stdin/stdout)
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "front/frontend.h"
#include "lsp/server.h"
#include "tarnexc/build.h"
#include "tarnexc/process.h"
#include "tarnexc/toolchain.h"

#ifndef TARNEXC_VERSION
// Reads the command line and carries out one command, whose return value becomes the exit status.
// The commands for programs share Analyse, which prints the messages and gives null on errors:
// check stops there, emit writes the C++ with a CMakeLists.txt, and build goes on through the
// toolchain to BuildProgram. The run command is a build whose process is then replaced by the
// program. The lsp command is taken out before ParseArgs, which does not know it.
#define TARNEXC_VERSION "0"
#endif

namespace fs = std::filesystem;
using namespace tarnexc;

namespace {

const char* kHelp =
    "usage: tarnexc COMMAND FILE.tbas [options]\n"
    "\n"
    "Compiles a Tarnex BASIC program (its main file and every file it includes)\n"
    "to C++ and builds it against the Tarnex run-time.\n"
    "\n"
    "commands:\n"
    "  check FILE.tbas             read and check the program; messages on standard error\n"
    "  build FILE.tbas             build the program beside its main source\n"
    "  run FILE.tbas [-- ARGS]     build, then start the program in its folder with ARGS\n"
    "  emit FILE.tbas DIR          write the C++ and a CMakeLists.txt (find_package(Tarnex)) into "
    "DIR\n"
    "  lsp                         the language server for editors (LSP on standard input and\n"
    "                              output)\n"
    "\n"
    "options:\n"
    "  --release                   optimised, without source positions (default: a development\n"
    "                              build, -O0 -g, with the source line of a run-time error)\n"
    "  -o NAME                     the program's name (default: the main file's, without .tbas);\n"
    "                              a name with a '/' is a path from the current folder\n"
    "  --target windows            cross-build NAME-windows/NAME.exe and its DLLs (MinGW-w64)\n"
    "  -j N                        at most N compiler jobs at once (default: one per core)\n"
    "  --help, --version\n"
    "\n"
    "The C++ goes into build/debug/ (or build/release/) beside the main source; a unit is\n"
    "compiled again only when it changed. The compiler is $CXX or c++; the run-time's flags\n"
    "come from pkg-config's tarnex (this build tree's, the installed one beside bin/, or\n"
    "PKG_CONFIG_PATH's). Exit status: 0 done, 1 errors in the program or the build, 2 usage.\n";

// Ends the process with status 2, so callers need no return after it. Problems in the program or
// the build return 1 instead.
[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr, "tarnexc: %s (see `tarnexc --help`)\n", problem.c_str());
    std::exit(2);
}

// What ParseArgs hands on. After its checks positional[0] is the main file, and for emit
// positional[1] is the folder. An empty output or a jobs of 0 means that the default is chosen
// later.
struct Options {
    std::string command;
    std::vector<std::string> positional;
    bool release = false;
    std::string output;
    Target target = Target::Native;
    unsigned jobs = 0;
    std::vector<std::string> programArgs;
};

// Options may stand before or after the command, as in "--release build a.tbas", so which option
// suits which command is checked only after the loop.
Options ParseArgs(int argc, char** argv) {
    Options o;
    bool programArgs = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Behind "--" every word belongs to the program, even "--help" or a second "--".
        if (programArgs) {
            o.programArgs.push_back(a);
            continue;
        }
        // Takes the next word and moves i past it, so the loop does not see it again. The word is
        // taken as it is, even when it starts with '-'.
        auto value = [&](const std::string& name) {
            if (i + 1 >= argc) Usage(name + " needs a value");
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (a == "--version") {
            std::printf("tarnexc %s\n", TARNEXC_VERSION);
            std::exit(0);
        } else if (a == "--release") {
            o.release = true;
        } else if (a == "-o") {
            o.output = value("-o");
            if (o.output.empty()) Usage("-o needs a name");
        } else if (a == "--target" || a.compare(0, 9, "--target=") == 0) {
            // Both "--target windows" and "--target=windows" are accepted; 9 is the length of
            // "--target=".
            std::string t = a == "--target" ? value("--target") : a.substr(9);
            if (t == "windows")
                o.target = Target::Windows;
            else if (t == "native" || t == "linux")
                o.target = Target::Native;
            else
                Usage("unknown target '" + t + "': the targets are linux and windows");
        } else if (a == "-j" || (a.compare(0, 2, "-j") == 0 && a.size() > 2)) {
            // Accepts "-j 8" and "-j8". A word such as "-jobs" also lands here and is refused
            // because "obs" is no number.
            std::string n = a == "-j" ? value("-j") : a.substr(2);
            char* end = nullptr;
            long jobs = std::strtol(n.c_str(), &end, 10);
            // A rest after the digits, as in "8x", leaves end before the terminator. A number too
            // large for long comes back as the largest long and fails the upper limit, so the cast
            // below cannot lose anything.
            if (n.empty() || *end || jobs < 1 || jobs > 1024) Usage("-j needs a number of jobs");
            o.jobs = static_cast<unsigned>(jobs);
        } else if (a == "--") {
            programArgs = true;
        } else if (a.size() > 1 && a[0] == '-') {
            Usage("unknown option '" + a + "'");
        } else if (o.command.empty()) {
            // The first word that is no option is the command and the later ones are positional. A
            // lone "-" counts as such a word too.
            o.command = a;
        } else {
            o.positional.push_back(a);
        }
    }
    if (o.command.empty()) Usage("no command given: check, build, run or emit");
    const std::string& c = o.command;
    if (c != "check" && c != "build" && c != "run" && c != "emit")
        Usage("unknown command '" + c + "'");
    // The number of positional words wanted. It is also the index of the first one too many: in
    // "build a.tbas b.tbas" that is positional[1], which the message names.
    std::size_t want = c == "emit" ? 2 : 1;
    if (o.positional.size() < want)
        Usage(c == "emit" ? "emit needs a main file and a folder" : c + " needs a main file");
    if (o.positional.size() > want)
        Usage("one main file only: '" + o.positional[want] + "' is too many");
    if (programArgs && c != "run") Usage("'--' is for run only");
    if (c != "build" && c != "run" && c != "emit" && o.release)
        Usage("--release is for build, run and emit");
    if (c != "build" && c != "run" && !o.output.empty()) Usage("-o is for build and run");
    if (c != "build" && o.target == Target::Windows) Usage("--target windows is for build");
    return o;
}

// The program's name: the main file's without .tbas.
std::string ProgramName(const std::string& mainPath) {
    // "games/pong.tbas" gives "pong". A name without the ending stays whole, and so does a file
    // called just ".tbas", which would otherwise leave nothing.
    std::string name = fs::path(mainPath).filename().string();
    const std::string ext = ".tbas";
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        name.resize(name.size() - ext.size());
    return name;
}

// Reads and checks the program; prints its messages. Null when it has errors.
std::unique_ptr<tbas::Program> Analyse(const std::string& mainPath) {
    std::error_code ec;
    // Tested before the front end runs, so that a folder and a missing file get different
    // messages.
    if (!fs::is_regular_file(mainPath, ec)) {
        std::fprintf(stderr, "tarnexc: cannot read %s: %s\n", mainPath.c_str(),
                     fs::exists(mainPath, ec) ? "not a file" : "no such file");
        return nullptr;
    }
    std::unique_ptr<tbas::Program> program = tbas::Analyse(mainPath);
    // Messages that are not errors are printed as well, and the program is still returned.
    if (!program->diags.All().empty()) {
        std::string text = program->diags.Render(program->sources);
        std::fputs(text.c_str(), stderr);
    }
    if (program->diags.HasErrors()) return nullptr;
    return program;
}

std::vector<std::string> SourceNames(const tbas::Program& program) {
    std::vector<std::string> names;
    // The files are numbered from 1 but the vector from 0, so file i is names[i - 1], as
    // BuildRequest expects.
    for (int i = 1; i <= program.sources.Count(); ++i)
        names.push_back(program.sources.File(i).Display());
    return names;
}

// Case counts, and ".tbas" alone is refused. Whatever passes here is shortened by ProgramName, so
// the default program name differs from the source's.
bool EndsWithTbas(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".tbas") == 0;
}

// The CMakeLists.txt of an emitted program, on the installed run-time's package.
std::string EmittedCMakeLists(const std::string& name, const tbas::EmittedProgram& emitted,
                              const std::string& dir) {
    // A name for the CMake project and target from letters, digits and underscores: "my-game"
    // gives "my_game". The cast is needed because isalnum is undefined for negative values.
    std::string project;
    for (char c : name)
        project += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    // "3d" becomes "p3d" and an empty name "p". The program file keeps its real name through
    // OUTPUT_NAME below.
    if (project.empty() || std::isdigit(static_cast<unsigned char>(project[0])))
        project = "p" + project;
    std::string text = "# Made by tarnexc: the program " + name +
                       " from its Tarnex BASIC sources, on the installed run-time.\n"
                       "cmake_minimum_required(VERSION 3.18)\n"
                       "project(" +
                       project +
                       " LANGUAGES CXX)\n"
                       "set(CMAKE_CXX_STANDARD 17)\n"
                       "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n"
                       "find_package(Tarnex REQUIRED)\n"
                       "add_executable(" +
                       project;
    for (const auto& unit : emitted.units) text += "\n  " + unit.name;
    std::error_code ec;
    fs::path absDir = fs::absolute(dir, ec).lexically_normal();
    for (const auto& native : emitted.natives) {
        // NATIVE files are not copied but named relative to the emitted folder: with the folder
        // out and io.cpp beside it, the entry ends in "/../io.cpp". Moving the folder alone would
        // break these entries.
        fs::path abs = fs::absolute(native, ec).lexically_normal();
        text +=
            "\n  ${CMAKE_CURRENT_SOURCE_DIR}/" + abs.lexically_relative(absDir).generic_string();
    }
    // The emitted folder is an include folder, so that a NATIVE file kept elsewhere can include
    // the program's header.
    text +=
        ")\n"
        "set_target_properties(" +
        project + " PROPERTIES OUTPUT_NAME \"" + name +
        "\")\n"
        "target_include_directories(" +
        project +
        " PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})\n"
        "target_link_libraries(" +
        project + " PRIVATE Tarnex::tarnex)\n";
    return text;
}

// Looks for no toolchain, so it works on a machine without a C++ compiler.
int Emit(const Options& o) {
    const std::string& mainPath = o.positional[0];
    const std::string& dir = o.positional[1];
    auto program = Analyse(mainPath);
    if (!program) return 1;
    tbas::EmitOptions eo;
    eo.debug = !o.release;
    tbas::EmittedProgram emitted = tbas::Emit(*program, eo);
    // The first write also makes the folder. After a failed write the later ones are skipped, and
    // those already done stay.
    bool ok = WriteIfChanged(dir + "/" + emitted.header.name, emitted.header.text);
    for (const auto& unit : emitted.units)
        ok = ok && WriteIfChanged(dir + "/" + unit.name, unit.text);
    ok = ok && WriteIfChanged(dir + "/CMakeLists.txt",
                              EmittedCMakeLists(ProgramName(mainPath), emitted, dir));
    if (!ok) {
        std::fprintf(stderr, "tarnexc: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

// Returns the exit status. With programPath set, as for run, it also gives the program's absolute
// path, which is written only on success.
int Build(const Options& o, std::string* programPath) {
    const std::string& mainPath = o.positional[0];
    // A wrong ending is a usage error, so it ends the process with 2 before anything is read.
    if (!EndsWithTbas(mainPath)) Usage("the main file's name must end in .tbas: " + mainPath);
    auto program = Analyse(mainPath);
    if (!program) return 1;

    Toolchain tc;
    std::string error;
    // Comes after the analysis, so errors in the program are reported even where no toolchain is
    // found.
    if (!FindToolchain(o.target, tc, error)) {
        std::fprintf(stderr, "tarnexc: %s\n", error.c_str());
        return 1;
    }
    tbas::EmitOptions eo;
    eo.debug = !o.release;
    tbas::EmittedProgram emitted = tbas::Emit(*program, eo);
    if (emitted.units.empty()) {
        std::fprintf(stderr, "tarnexc: internal error: the program gave no C++\n");
        return 1;
    }

    // Empty when the main file is named without a folder; base / name is then just the name, in
    // the current folder.
    fs::path base = fs::path(mainPath).parent_path();
    std::string name = o.output.empty() ? ProgramName(mainPath) : o.output;
    // A plain name goes beside the main source, a path is taken as given.
    fs::path out = name.find('/') != std::string::npos ? fs::path(name) : base / name;
    if (o.target == Target::Windows) {
        // The output "games/pong" becomes "games/pong-windows/pong.exe", which gives the program a
        // folder of its own for the DLLs.
        std::string stem = out.filename().string();
        out = out.parent_path() / (stem + "-windows") / (stem + ".exe");
    }
    std::error_code ec;
    // Compares the files themselves, not the spelling, so another path or a link to the source is
    // noticed as well. When the output does not exist yet the call gives false and the build goes
    // on.
    if (fs::equivalent(out, mainPath, ec)) {
        std::fprintf(stderr, "tarnexc: the program would overwrite its source %s\n",
                     mainPath.c_str());
        return 1;
    }
    // One folder for each pair of target and mode, such as "windows-release", so switching between
    // them does not throw away the objects of the other.
    std::string modeDir = std::string(o.target == Target::Windows ? "windows-" : "") +
                          (o.release ? "release" : "debug");

    BuildRequest request;
    // Only a pointer is handed over; emitted has to live until BuildProgram returns.
    request.program = &emitted;
    request.toolchain = tc;
    request.release = o.release;
    request.buildDir = (base / "build" / modeDir).string();
    request.output = out.string();
    request.sourceNames = SourceNames(*program);
    request.jobs = o.jobs;
    BuildResult r = BuildProgram(request);
    if (!r.ok) return 1;

    std::string shown = Shown(out.string());
    // A bare name would be searched for in PATH by a shell; "./pong" can be typed as shown.
    if (shown.find('/') == std::string::npos) shown = "./" + shown;
    std::string natives = r.natives ? ", " + std::to_string(r.natives) + " native" +
                                          (r.natives > 1 ? " files" : " file")
                                    : "";
    // For run the line goes to standard error, so that standard output carries only what the
    // program writes.
    std::FILE* where = programPath ? stderr : stdout;
    std::fprintf(where, "built %s (%d unit%s%s, %d compiled)\n", shown.c_str(), r.units,
                 r.units == 1 ? "" : "s", natives.c_str(), r.compiled);
    // Absolute because RunProgram changes the folder before it starts the program; a relative path
    // would then point elsewhere.
    if (programPath) *programPath = fs::absolute(out, ec).string();
    return 0;
}

int RunProgram(const Options& o) {
    std::string exe;
    int status = Build(o, &exe);
    if (status != 0) return status;
    // execv replaces the process without flushing the stdio buffers, so text still waiting in them
    // would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // The program starts in its own folder, where its assets are.
    std::string dir = fs::path(exe).parent_path().string();
    if (chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "tarnexc: cannot enter %s\n", dir.c_str());
        return 1;
    }
    // argv[0] is the program's path, and the list must end in a null pointer. The pointers lead
    // into exe and o.programArgs, neither of which may change before execv.
    std::vector<char*> args{const_cast<char*>(exe.c_str())};
    for (const auto& a : o.programArgs) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Returns only when the start failed. Otherwise the program takes over this process, and its
    // exit status becomes that of tarnexc run.
    execv(exe.c_str(), args.data());
    std::fprintf(stderr, "tarnexc: cannot start %s: %s\n", exe.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Recognised only as the first word; after an option, lsp reaches ParseArgs and is refused as
    // an unknown command.
    if (argc >= 2 && std::strcmp(argv[1], "lsp") == 0) {
        // `--stdio` is what some editors add; the server has no other transport.
        if (argc > 3 || (argc == 3 && std::strcmp(argv[2], "--stdio") != 0))
            Usage("lsp takes no arguments");
        // Has to come before the first use of the streams. From here on cin and cout have buffers
        // of their own, so C stdio output must not be mixed with the server's.
        std::ios::sync_with_stdio(false);
        return tbas::RunLanguageServer(std::cin, std::cout);
    }
    Options o = ParseArgs(argc, argv);
    if (o.command == "check") return Analyse(o.positional[0]) ? 0 : 1;
    if (o.command == "emit") return Emit(o);
    if (o.command == "run") return RunProgram(o);
    // Only build is left, since ParseArgs accepts no other command. Without a programPath the
    // result line goes to standard output.
    return Build(o, nullptr);
}

// toolchain.cpp — finding the C++ compiler and the run-time's flags.
#include "tarnexc/toolchain.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "front/frontend.h"
#include "tarnexc/process.h"

namespace fs = std::filesystem;

namespace tarnexc {

namespace {

// Works out which compiler to call and which flags, libraries and files a build needs, for this
// machine or for Windows. FindToolchain clears the result and hands it to FindNative or
// FindWindows, which fill it step by step and stop with a message at the first thing they miss.
// Both run pkg-config through Run and steer it with environment variables that ScopedEnv sets for
// the time of the calls. SelfDirectory tells whether tarnexc runs from its build tree, which
// decides the folders tried.
bool IsDir(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}
// The error_code overload turns a failed lookup into false instead of an exception; the same holds
// for SamePath.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
// Compares the file system entries, not the spelling, so a path through a symbolic link still
// matches.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// An unset variable and an empty one look the same to the callers, which then use their defaults.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Sets (or, for nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
public:
    // Changes the environment of the whole process, which is how Run passes the value on to a
    // child. Only the pointer to the name is kept, so the name must outlive the object.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty m_old means the variable was not set before, which differs from set to "", so
        // it is removed again.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::string FirstLine(const std::string& text) {
    // Leading blank lines are skipped, so "\n  a b \r\nc" gives "a b".
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The compiler: the words of `variable` (when set) or the first of `defaults` found.
bool FindCompiler(const char* variable, const std::vector<std::string>& defaults,
                  std::vector<std::string>& cxx, std::string& error) {
    std::vector<std::string> words =
        variable ? SplitWords(Env(variable)) : std::vector<std::string>{};
    if (!words.empty()) {
        // Only the first word has to be a program; the others are its options, as in CXX="g++
        // -m32". A variable holding nothing but blanks yields no words and falls through to the
        // defaults.
        if (FindProgram(words[0]).empty()) {
            error = std::string("cannot find the C++ compiler ") + words[0] + " (from " + variable +
                    ")";
            return false;
        }
        cxx = words;
        return true;
    }
    for (const auto& name : defaults) {
        if (!FindProgram(name).empty()) {
            cxx = {name};
            return true;
        }
    }
    error = "cannot find the C++ compiler " + defaults.back();
    return false;
}

// The pkg-config program: $PKG_CONFIG or pkg-config.
std::string PkgConfigProgram() {
    std::string p = Env("PKG_CONFIG");
    return p.empty() ? "pkg-config" : p;
}

// The folders of a tarnex.pc that come before PKG_CONFIG_PATH: this build
// tree's, when tarnexc runs from it, and the installed one beside bin/.
std::vector<std::string> OwnPkgConfigDirs() {
    std::vector<std::string> dirs;
    std::string self = SelfDirectory();
#ifdef TARNEXC_BINARY_DIR
    if (SamePath(self, TARNEXC_BINARY_DIR) && IsDir(TARNEXC_BUILD_DIR "/lang/pkgconfig"))
        dirs.push_back(TARNEXC_BUILD_DIR "/lang/pkgconfig");
#endif
#ifndef TARNEXC_INSTALL_LIBDIR
#define TARNEXC_INSTALL_LIBDIR "lib"
#endif
    // From /opt/t/bin with "lib" this is /opt/t/bin/../lib/pkgconfig, which lexically_normal
    // shortens to /opt/t/lib/pkgconfig.
    std::string installed = self + "/../" TARNEXC_INSTALL_LIBDIR "/pkgconfig";
    if (IsFile(installed + "/tarnex.pc"))
        dirs.push_back(fs::path(installed).lexically_normal().string());
    return dirs;
}

bool FindNative(Toolchain& tc, std::string& error) {
    if (!FindCompiler("CXX", {"c++"}, tc.cxx, error)) return false;
    std::string pkg = PkgConfigProgram();
    if (FindProgram(pkg).empty()) {
        error = "cannot find the Tarnex run-time: " + pkg + " is not installed";
        return false;
    }
    // pkg-config takes the first match along this list, so tarnexc's own folders win over the
    // user's: "/own" and "/user" join to "/own:/user".
    std::string path;
    for (const auto& d : OwnPkgConfigDirs()) path += (path.empty() ? "" : ":") + d;
    std::string user = Env("PKG_CONFIG_PATH");
    if (!user.empty()) path += (path.empty() ? "" : ":") + user;
    // Stays in force until the function returns, so all three pkg-config calls below search the
    // same folders.
    ScopedEnv env("PKG_CONFIG_PATH", path);

    ProcessOptions capture;
    capture.capture = true;
    ProcessResult flags = Run({pkg, "--cflags", "tarnex"}, capture);
    if (flags.status != 0) {
        std::string why = FirstLine(flags.output);
        // An empty reason covers a pkg-config that failed without a word, so the message still
        // tells the user what to do.
        if (why.find("Package tarnex was not found") != std::string::npos || why.empty())
            why =
                "pkg-config finds no tarnex.pc (install the run-time, or set PKG_CONFIG_PATH to "
                "the folder of its tarnex.pc)";
        else
            why = "pkg-config: " + why;
        error = "cannot find the Tarnex run-time: " + why;
        return false;
    }
    // Standard error is kept out of the libdir answer, as its first line is taken as a path.
    ProcessOptions outOnly;
    outOnly.captureStdoutOnly = true;
    ProcessResult libs = Run({pkg, "--libs", "tarnex"}, capture);
    ProcessResult libdir = Run({pkg, "--variable=libdir", "tarnex"}, outOnly);
    if (libs.status != 0) {
        error = "cannot find the Tarnex run-time: pkg-config: " + FirstLine(libs.output);
        return false;
    }
    tc.cflags = SplitWords(flags.output);
    tc.ldflags = SplitWords(libs.output);
    std::string dir = FirstLine(libdir.output);
    // Without a libdir the check is skipped and runtimeFiles stays empty.
    if (!dir.empty()) {
        if (!IsFile(dir + "/libtarnex.a")) {
            error = "cannot find the Tarnex run-time: its tarnex.pc names " + dir +
                    ", which holds no libtarnex.a";
            return false;
        }
        tc.runtimeFiles.push_back(dir + "/libtarnex.a");
    }
    return true;
}

// One value of a CMakeCache.txt ("NAME:TYPE=value"), "" when absent.
std::string CacheValue(const std::string& cacheText, const std::string& name) {
    std::istringstream in(cacheText);
    std::string line;
    while (std::getline(in, line)) {
        // Comparing the colon too keeps a longer name with the same beginning from matching.
        // "NAME:PATH=/a=b" gives "/a=b", since the value starts after the first '='.
        if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
        std::size_t eq = line.find('=');
        if (eq != std::string::npos) return line.substr(eq + 1);
    }
    return "";
}

// The folder of the run-time built for Windows: $TARNEX_WINDOWS_BUILD, or
// build-windows/ of this source tree when tarnexc runs from its build tree.
std::string WindowsBuildDir() {
    std::string env = Env("TARNEX_WINDOWS_BUILD");
    if (!env.empty()) return env;
#ifdef TARNEXC_BINARY_DIR
    if (SamePath(SelfDirectory(), TARNEXC_BINARY_DIR)) return TARNEXC_SOURCE_DIR "/build-windows";
#endif
    return "";
}

bool FindWindows(Toolchain& tc, std::string& error) {
    if (!FindCompiler(nullptr, {"x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-g++"}, tc.cxx,
                      error)) {
        error =
            "cannot cross-build for Windows: the MinGW-w64 compiler x86_64-w64-mingw32-g++ is "
            "not installed";
        return false;
    }
    std::string dir = WindowsBuildDir();
    // A cache that cannot be read becomes "" and is refused below like a missing one.
    std::string cache = dir.empty() ? "" : tbas::ReadFromDisk(dir + "/CMakeCache.txt").value_or("");
    std::string lib = dir + "/runtime/libtarnex.a";
    if (dir.empty() || cache.empty() || !IsFile(lib)) {
        error =
            "cannot find the Tarnex run-time built for Windows: " +
            (dir.empty() ? std::string("set TARNEX_WINDOWS_BUILD to the folder of its build")
                         : dir +
                               " holds no runtime/libtarnex.a (make it with scripts/build-windows, "
                               "or set TARNEX_WINDOWS_BUILD)");
        return false;
    }
    // The cache of the Windows build tells where its sources and its libraries are, so the headers
    // used belong to the same tree as the library.
    std::string source = CacheValue(cache, "CMAKE_HOME_DIRECTORY");
    std::string prefix = CacheValue(cache, "TARNEX_WIN_PREFIX");
    if (source.empty() || prefix.empty()) {
        error = "cannot find the Tarnex run-time built for Windows: " + dir +
                "/CMakeCache.txt names no source tree or no TARNEX_WIN_PREFIX";
        return false;
    }
    tc.cflags = {"-I" + source + "/runtime/include", "-D__USE_MINGW_ANSI_STDIO=1",
                 "-D_USE_MATH_DEFINES"};

    std::string pkg = PkgConfigProgram();
    ProcessResult libs;
    {
        // PKG_CONFIG_LIBDIR replaces pkg-config's built-in folders, but PKG_CONFIG_PATH would
        // still be searched before it. It is unset so that this machine's libraries are not picked
        // up for a Windows link. Both variables are restored at the end of the block.
        ScopedEnv libdir("PKG_CONFIG_LIBDIR", prefix + "/lib/pkgconfig");
        ScopedEnv path("PKG_CONFIG_PATH", std::nullopt);
        ProcessOptions capture;
        capture.capture = true;
        libs = Run({pkg, "--libs", "sdl2", "SDL2_mixer", "lzo2", "libenet"}, capture);
    }
    if (libs.status != 0) {
        error = "cannot find the Windows libraries of the run-time in " + prefix +
                " (scripts/windows-deps makes them): " + FirstLine(libs.output);
        return false;
    }
    // The linker resolves static libraries from left to right, so libtarnex.a comes before the
    // libraries it uses, and the system libraries come last.
    tc.ldflags = {lib};
    // SDL's own program entry stays out: the run-time has its main().
    for (const auto& w : SplitWords(libs.output))
        if (w != "-lmingw32" && w != "-lSDL2main" && w != "-mwindows" && w != "-Dmain=SDL_main")
            tc.ldflags.push_back(w);
    // The loop above drops -mwindows from pkg-config's answer, so it appears once here whether or
    // not pkg-config named it.
    for (const char* l :
         {"-lopengl32", "-lcomdlg32", "-lole32", "-lmfuuid", "-liphlpapi", "-lws2_32", "-lwinmm",
          "-static-libgcc", "-static-libstdc++", "-mwindows"})
        tc.ldflags.push_back(l);
    tc.runtimeFiles = {lib};
    for (const char* dll : {"SDL2.dll", "SDL2_mixer.dll", "libwinpthread-1.dll"}) {
        std::string found;
        // The first folder holding the DLL wins, the prefix before the system's MinGW-w64 folder.
        for (const std::string& d : {prefix + "/bin", std::string("/usr/x86_64-w64-mingw32/lib")})
            if (found.empty() && IsFile(d + "/" + dll)) found = d + "/" + dll;
        if (found.empty()) {
            error = std::string("cannot find ") + dll + " of the Windows run-time (looked in " +
                    prefix + "/bin)";
            return false;
        }
        tc.dlls.push_back(found);
    }
    return true;
}

}  // namespace

std::string SelfDirectory() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current directory stands in for the program's folder.
    if (ec) return ".";
    return self.parent_path().string();
}

bool FindToolchain(Target target, Toolchain& toolchain, std::string& error) {
    // Nothing from an earlier call survives. After a false return the fields found before the
    // failure may already be filled, so callers should use the result only on true.
    toolchain = Toolchain{};
    toolchain.target = target;
    return target == Target::Windows ? FindWindows(toolchain, error) : FindNative(toolchain, error);
}

}  // namespace tarnexc

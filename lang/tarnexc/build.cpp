// build.cpp — writing, compiling and linking a program's C++.
#include "tarnexc/build.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "front/frontend.h"
#include "tarnexc/process.h"

namespace fs = std::filesystem;

namespace tarnexc {

namespace {

// Turns an emitted program into an executable while repeating only the steps whose inputs changed.
// BuildProgram writes the generated text, fills one Compile record for each source, asks UpToDate
// which are stale, runs those in parallel and then links. A step's stamp is removed before its
// command starts and written only after it succeeds, so an interrupted step counts as not done.
// One ContentHashes serves the whole build, so a file that may have changed during it must be
// forgotten before its hash is recorded.
constexpr const char* kStampMagic = "tarnexc-stamp 1";

// FNV-1a, 64 bits: enough to tell a changed input from an unchanged one.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const std::string& s) {
        // The unsigned char matters: a negative plain char would be sign-extended and flip the
        // upper bits of h. The product wraps modulo 2^64, which is well defined for unsigned
        // types.
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xffu) * 1099511628211ull;  // a separator: "ab","c" differs from "a","bc"
    }
    std::string Hex() const {
        // 16 digits and the terminator. The zero padding gives a fixed width without blanks, which
        // the stamp format relies on when it splits a line at its first blank.
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }
};

// The front end's reader of the disk (regular files only).
bool ReadFile(const std::string& path, std::string& text) {
    std::optional<std::string> read = tbas::ReadFromDisk(path);
    if (!read) return false;
    text = std::move(*read);
    return true;
}

// An empty text still gives 16 digits, so an empty hash can stand for a file that cannot be read.
std::string HashText(const std::string& text) {
    Hasher h;
    h.Add(text);
    return h.Hex();
}

// Hashes of file contents, each file read once a build.
class ContentHashes {
public:
    // "" when the file cannot be read.
    std::string Of(const std::string& path) {
        {
            // The lock is not held while the file is read. Two callers that miss the same path
            // both read it, and the later store stays. A failed read is remembered too, as an
            // empty hash.
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_known.find(path);
            if (it != m_known.end()) return it->second;
        }
        std::string text, hash;
        if (ReadFile(path, text)) hash = HashText(text);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_known[path] = hash;
        return hash;
    }
    void Forget(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_known.erase(path);
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_known;
};

// A file named in a stamp by its size and time only (large archives).
std::string SizeAndTime(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";
    return std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// The inputs a Make-style dependency file names ("obj: a b \\\n c"; "\ " is a blank).
std::vector<std::string> ReadDepFile(const std::string& path) {
    std::string text;
    std::vector<std::string> deps;
    if (!ReadFile(path, text)) return deps;
    std::size_t colon = text.find(": ");
    if (colon == std::string::npos) return deps;
    std::string word;
    // Ends the current word. Empty words are dropped, so a run of blanks or a continued line adds
    // no input.
    auto flush = [&] {
        if (!word.empty()) deps.push_back(word);
        word.clear();
    };
    for (std::size_t i = colon + 2; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
            flush();
            // Skips the line end after the backslash. Of a "\r\n" pair only the '\r' is skipped
            // here; the '\n' then counts as an ordinary blank.
            ++i;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == ' ') {
            word += ' ';
            ++i;
        } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '$') {
            word += '$';
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            flush();
            if (c == '\n' && i + 1 < text.size() && text[i + 1] == '\n')
                break;  // phony targets follow
        } else if (c == ':' &&
                   (i + 1 == text.size() || text[i + 1] == '\n' || text[i + 1] == ' ')) {
            word.clear();  // "header.h:" of a phony target
            break;
        } else {
            word += c;
        }
    }
    // The last word, when the text ends without a newline.
    flush();
    return deps;
}

// A stamp: the hash of the command line, then "hash path" for every input.
struct Stamp {
    std::string line;
    std::vector<std::pair<std::string, std::string>> inputs;  // hash, path
};

// Refuses a file whose first line is not the magic text, so changing kStampMagic makes every older
// stamp stale. On false the stamp may be partly filled and must not be used.
bool ReadStamp(const std::string& path, Stamp& stamp) {
    std::string text;
    if (!ReadFile(path, text)) return false;
    std::istringstream in(text);
    std::string l;
    if (!std::getline(in, l) || l != kStampMagic) return false;
    if (!std::getline(in, l) || l.compare(0, 5, "line ") != 0) return false;
    stamp.line = l.substr(5);
    while (std::getline(in, l)) {
        // Only the first blank separates, so "<hash> my file.cpp" keeps the blank in its path. An
        // empty hash leaves the line starting with the blank and reads back as empty.
        std::size_t sp = l.find(' ');
        if (sp == std::string::npos) return false;
        stamp.inputs.emplace_back(l.substr(0, sp), l.substr(sp + 1));
    }
    return true;
}

void WriteStamp(const std::string& path, const Stamp& stamp) {
    std::string text = std::string(kStampMagic) + "\nline " + stamp.line + "\n";
    for (const auto& [hash, input] : stamp.inputs) text += hash + " " + input + "\n";
    WriteIfChanged(path, text);
}

// Purely textual: "src/../a.h" and "a.h" become the same key for ContentHashes and the stamps, but
// symbolic links are not resolved. When the path cannot be made absolute it is normalised as
// given.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The hash of a command line, with the compiler's own identity (its size and time).
std::string LineHash(const std::vector<std::string>& argv) {
    // A compiler replaced under the same name changes the hash, so everything built with it is
    // built again. The order of the words counts as well.
    Hasher h;
    for (const auto& a : argv) h.Add(a);
    if (!argv.empty()) h.Add(SizeAndTime(FindProgram(argv[0])));
    return h.Hex();
}

// One compile step. The add lambda in BuildProgram fills the paths, argv and lineHash, UpToDate
// decides needed, and the task that runs the compiler stores result, which has a meaning only when
// needed is true.
struct Compile {
    std::string source, object, depfile, stamp, log;
    bool native = false;
    std::vector<std::string> argv;
    std::string lineHash;
    bool needed = true;
    ProcessResult result;
};

// The cheap tests come first; the inputs are hashed only when the object exists and the command
// line is the recorded one. One input with another hash is enough to compile again.
bool UpToDate(const Compile& c, ContentHashes& hashes) {
    Stamp stamp;
    if (!Exists(c.object) || !ReadStamp(c.stamp, stamp) || stamp.line != c.lineHash) return false;
    // A stamp without inputs proves nothing, so it counts as stale.
    if (stamp.inputs.empty()) return false;
    for (const auto& [hash, input] : stamp.inputs)
        if (hashes.Of(input) != hash) return false;
    return true;
}

// To be called after a successful compile, when the dependency file describes that run, and after
// the inputs were forgotten in hashes.
void RecordInputs(const Compile& c, ContentHashes& hashes) {
    Stamp stamp;
    stamp.line = c.lineHash;
    std::vector<std::string> deps = ReadDepFile(c.depfile);
    bool hasSource = false;
    for (const auto& d : deps) hasSource = hasSource || Absolute(d) == c.source;
    // Without a usable dependency file the source itself is still recorded, so the stamp is never
    // without inputs.
    if (!hasSource) deps.insert(deps.begin(), c.source);
    for (const auto& d : deps) {
        std::string abs = Absolute(d);
        stamp.inputs.emplace_back(hashes.Of(abs), abs);
    }
    WriteStamp(c.stamp, stamp);
}

// "lib/io.cpp" gives "io" and "a.b.cpp" gives "a.b". A name whose only dot comes first, such as
// ".io", stays whole instead of becoming empty.
std::string Stem(const std::string& name) {
    std::string s = fs::path(name).filename().string();
    std::size_t dot = s.rfind('.');
    return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

// Unlike Stem this keeps the folders: "sub/u.cpp" gives "sub/u". In "v1.2/u" the last dot belongs
// to the folder, so the name is returned unchanged.
std::string WithoutExtension(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

void Print(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

}  // namespace

bool WriteIfChanged(const std::string& path, const std::string& text) {
    std::string old;
    if (ReadFile(path, old) && old == text) return true;
    // The error of making the folders is not looked at, since opening the file then fails and the
    // result tells it.
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test flushes the buffer, so a write that fails only then, as on a full
    // disk, still gives false.
    out.close();
    return static_cast<bool>(out);
}

std::string Shown(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec).lexically_normal();
    fs::path cwd = fs::current_path(ec);
    fs::path rel = abs.lexically_relative(cwd);
    // From /home/p the path /home/p/build/x is shown as build/x, while /tmp/x would start with
    // ".." and is shown whole.
    if (ec || rel.empty() || *rel.begin() == "..") return abs.string();
    return rel.string();
}

// Every early return leaves ok false; it becomes true only after the last step. The counts may
// already be filled by then.
BuildResult BuildProgram(const BuildRequest& request) {
    BuildResult result;
    const tbas::EmittedProgram& program = *request.program;
    const Toolchain& tc = request.toolchain;
    const std::string dir = Absolute(request.buildDir);
    ContentHashes hashes;

    // The generated files; a file whose text did not change keeps its time.
    std::string table;
    // File numbers start at 1, so the first name gets the line "1 <name>".
    for (std::size_t i = 0; i < request.sourceNames.size(); ++i)
        table += std::to_string(i + 1) + " " + request.sourceNames[i] + "\n";
    bool written = WriteIfChanged(dir + "/" + program.header.name, program.header.text) &&
                   WriteIfChanged(dir + "/files.txt", table);
    for (const auto& unit : program.units)
        written = written && WriteIfChanged(dir + "/" + unit.name, unit.text);
    if (!written) {
        Print("tarnexc: cannot write the program's C++ into " + Shown(dir) + "\n");
        return result;
    }

    // These flags are part of argv and so of the line hash; a change of mode makes a unit stale.
    std::vector<std::string> mode =
        request.release ? std::vector<std::string>{"-O2"} : std::vector<std::string>{"-O0", "-g"};
    std::vector<Compile> compiles;
    auto add = [&](const std::string& source, const std::string& base, bool native) {
        Compile c;
        c.source = Absolute(source);
        c.object = dir + "/" + base + ".o";
        c.depfile = dir + "/" + base + ".d";
        c.stamp = dir + "/" + base + ".stamp";
        c.log = dir + "/" + base + ".log";
        c.native = native;
        c.argv = tc.cxx;
        c.argv.push_back("-std=c++17");
        c.argv.insert(c.argv.end(), mode.begin(), mode.end());
        c.argv.insert(c.argv.end(), tc.cflags.begin(), tc.cflags.end());
        // A NATIVE file may include the program's header.
        if (native) c.argv.push_back("-I" + dir);
        // -MMD makes the compiler list the files it includes as it compiles, leaving out system
        // headers, and -MF says where; RecordInputs reads that list.
        for (const char* a : {"-c", "-MMD", "-MF"}) c.argv.push_back(a);
        c.argv.push_back(c.depfile);
        c.argv.push_back(c.source);
        c.argv.push_back("-o");
        c.argv.push_back(c.object);
        c.lineHash = LineHash(c.argv);
        compiles.push_back(std::move(c));
    };
    for (const auto& unit : program.units)
        add(dir + "/" + unit.name, WithoutExtension(unit.name), false);
    std::map<std::string, int> nativeStems;
    for (const auto& native : program.natives) {
        std::string stem = Stem(native);
        // Natives a/io.cpp and b/io.cpp share a stem and become native/io and native/io-2. The
        // numbers follow the order of program.natives.
        int n = ++nativeStems[stem];
        add(native, "native/" + stem + (n > 1 ? "-" + std::to_string(n) : ""), true);
    }
    result.units = static_cast<int>(program.units.size());
    result.natives = static_cast<int>(program.natives.size());

    std::vector<std::function<void()>> tasks;
    for (auto& c : compiles) {
        c.needed = !UpToDate(c, hashes);
        if (!c.needed) continue;
        ++result.compiled;
        // Holds a reference into compiles, so that vector must not grow from here until RunAll is
        // done. Each task writes only its own record and needs no lock.
        tasks.push_back([&c] {
            std::error_code ec;
            fs::create_directories(fs::path(c.object).parent_path(), ec);
            // The old stamp goes first: if the build is stopped midway, the next one finds none
            // and compiles this source again.
            fs::remove(c.stamp, ec);
            ProcessOptions options;
            options.outputFile = c.log;
            c.result = Run(c.argv, options);
        });
    }
    // hardware_concurrency may give 0 when the number is unknown; one job is used then.
    unsigned jobs = request.jobs ? request.jobs : std::thread::hardware_concurrency();
    RunAll(std::move(tasks), jobs ? jobs : 1);

    // The loop goes on after a refused source, so each one is reported and the successful ones get
    // their stamps; the next build need not repeat those.
    bool failed = false;
    for (auto& c : compiles) {
        if (!c.needed) continue;
        if (c.result.status == 0) {
            // The inputs as they are now: a file the compiler read may have
            // been rewritten meanwhile only by someone else.
            for (const auto& d : ReadDepFile(c.depfile)) hashes.Forget(Absolute(d));
            hashes.Forget(c.source);
            RecordInputs(c, hashes);
            continue;
        }
        failed = true;
        std::error_code ec;
        // Nothing of an earlier or half-finished object is left for a later build to take as
        // current.
        fs::remove(c.object, ec);
        if (c.result.status < 0) {
            Print("tarnexc: cannot run the C++ compiler " + tc.cxx[0] + "\n");
            // The compiler could not be started at all, so the same message for the other sources
            // would add nothing.
            break;
        }
        if (c.native) {
            std::string log;
            ReadFile(c.log, log);
            Print(log);
            Print("tarnexc: the NATIVE file " + Shown(c.source) +
                  " does not compile (the C++ compiler's "
                  "messages are above)\n");
        } else {
            Print("tarnexc: internal error: the C++ compiler refused " + Shown(c.source) +
                  " (kept for the report); its messages are in " + Shown(c.log) + "\n");
        }
    }
    if (failed) return result;

    // The link, skipped when its line, the objects and the run-time are as before.
    std::vector<std::string> link = tc.cxx;
    for (const auto& c : compiles) link.push_back(c.object);
    std::string output = Absolute(request.output);
    link.push_back("-o");
    link.push_back(output);
    // The libraries come after the objects because a linker takes from a static archive only what
    // the files before it still need.
    link.insert(link.end(), tc.ldflags.begin(), tc.ldflags.end());
    Stamp linkStamp;
    linkStamp.line = LineHash(link);
    for (const auto& c : compiles) linkStamp.inputs.emplace_back(hashes.Of(c.object), c.object);
    for (const auto& f : tc.runtimeFiles) linkStamp.inputs.emplace_back(SizeAndTime(f), f);
    std::string linkStampPath = dir + "/program.link.stamp";
    std::string linkLog = dir + "/program.link.log";
    Stamp old;
    // The tests run from left to right, so old is compared only after it was read in full. The
    // inputs are compared in order too, and a reordered list links again.
    bool linkNeeded = result.compiled > 0 || !Exists(output) || !ReadStamp(linkStampPath, old) ||
                      old.line != linkStamp.line || old.inputs != linkStamp.inputs;
    if (linkNeeded) {
        std::error_code ec;
        // As with a compile, a link that fails or is interrupted leaves no stamp behind.
        fs::remove(linkStampPath, ec);
        fs::create_directories(fs::path(output).parent_path(), ec);
        ProcessOptions options;
        options.outputFile = linkLog;
        ProcessResult r = Run(link, options);
        if (r.status != 0) {
            if (r.status < 0) {
                Print("tarnexc: cannot run the C++ compiler " + tc.cxx[0] + "\n");
            } else if (!program.natives.empty()) {
                std::string log;
                ReadFile(linkLog, log);
                Print(log);
                Print(
                    "tarnexc: the program does not link (the linker's messages are above; a NATIVE "
                    "file may lack a function it declares)\n");
            } else {
                Print(
                    "tarnexc: internal error: the C++ linker refused the program (its objects are "
                    "kept "
                    "in " +
                    Shown(dir) + " for the report); its messages are in " + Shown(linkLog) + "\n");
            }
            return result;
        }
        WriteStamp(linkStampPath, linkStamp);
    }
    // Done even when the link was skipped, so a DLL that was deleted or replaced is restored; one
    // with the same contents is left alone.
    for (const auto& dll : tc.dlls) {
        std::string text;
        if (!ReadFile(dll, text) ||
            !WriteIfChanged((fs::path(output).parent_path() / fs::path(dll).filename()).string(),
                            text)) {
            Print("tarnexc: cannot copy " + dll + " beside the program\n");
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace tarnexc

// tarnexpak — builds, lists and unpacks the run-time's packed archives.
//
//   tarnexpak pack [-e] ARCHIVE PATH...   pack files and folders (folders recursively);
//                                         -e counts every offset from the archive's end
//   tarnexpak list ARCHIVE                one line per entry: size, packed size, name
//   tarnexpak extract ARCHIVE NAME OUT    unpack the entry the run-time would find for
//                                         NAME into OUT ("-": standard output)
//
// PATHs lie below the current directory (an absolute one is stored relative to
// it). When no entry ends NAME, extract names the entries whose names end in it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/hkcompression.h"
#include "files/hkfilesystem.h"
#include "files/shoeboxformat.h"
#include "platform/fs.h"
#include "shoeboxwriter.h"

using namespace __TARNEX__;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: tarnexpak pack [-e] ARCHIVE PATH...\n"
                 "       tarnexpak list ARCHIVE\n"
                 "       tarnexpak extract ARCHIVE NAME OUT\n");
    return 2;
}

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>* out) {
    HkFileSystem f;
    if (!f.OpenRead(path.c_str())) return false;
    const std::int64_t n = f.Length();
    if (n < 0 || n > 0x7FFFFFFF) return false;
    out->resize(static_cast<std::size_t>(n));
    return n == 0 || f.Read(out->data(), n);
}

// The entry name of a path given on the command line: '/' separators, no
// leading "/" or "./", no "." parts; empty when it holds "..".
std::string EntryNameOf(const std::string& path) {
    std::string name, part;
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    p += '/';
    for (char c : p) {
        if (c != '/') {
            part += c;
            continue;
        }
        if (part == "..") return "";
        if (!part.empty() && part != ".") name += (name.empty() ? "" : "/") + part;
        part.clear();
    }
    return name;
}

// Rewrites an absolute path as the path below the current directory that it
// names; false when it lies outside the current directory.
bool BelowCurrentDirectory(std::string* path) {
    namespace fs = std::filesystem;
    const fs::path p(*path);
    if (!p.is_absolute()) return true;
    std::error_code ec;
    const fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
    const fs::path there = fs::weakly_canonical(p, ec);
    if (ec) return false;
    const fs::path rel = there.lexically_relative(here);
    if (rel.empty() || *rel.begin() == "..") return false;
    *path = rel.generic_string();
    return true;
}

bool Collect(const std::string& path, const std::string& name, std::vector<ShoeBoxInput>* out) {
    std::vector<plat::DirEntry> entries;
    if (plat::ListDirectory(path.c_str(), &entries)) {
        std::sort(entries.begin(), entries.end(),
                  [](const plat::DirEntry& a, const plat::DirEntry& b) { return a.name < b.name; });
        for (const plat::DirEntry& e : entries) {
            if (e.name == "." || e.name == "..") continue;
            if (!Collect(path + "/" + e.name, name.empty() ? e.name : name + "/" + e.name, out))
                return false;
        }
        return true;
    }
    ShoeBoxInput in;
    in.name = name;
    if (name.empty() || name.size() > static_cast<std::size_t>(kShoeBoxMaxName)) {
        std::fprintf(stderr, "tarnexpak: %s: entry name must hold 1 to %d characters\n",
                     path.c_str(), kShoeBoxMaxName);
        return false;
    }
    if (!ReadWhole(path, &in.data)) {
        std::fprintf(stderr, "tarnexpak: %s: not a readable file\n", path.c_str());
        return false;
    }
    out->push_back(std::move(in));
    return true;
}

int Pack(int argc, char** argv) {
    int i = 0;
    bool fromEnd = false;
    if (i < argc && std::strcmp(argv[i], "-e") == 0) {
        fromEnd = true;
        ++i;
    }
    if (argc - i < 2) return Usage();
    const std::string archivePath = argv[i++];
    std::vector<ShoeBoxInput> inputs;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        while (arg.size() > 1 && arg.back() == '/') arg.pop_back();
        // An absolute path inside the current directory is stored relative to it.
        if (!BelowCurrentDirectory(&arg)) {
            std::fprintf(stderr, "tarnexpak: %s: give paths below the current directory\n",
                         argv[i]);
            return 1;
        }
        const std::string name = EntryNameOf(arg);
        if (name.empty() && arg != ".") {
            std::fprintf(stderr, "tarnexpak: %s: give paths below the current directory\n",
                         argv[i]);
            return 1;
        }
        if (!Collect(arg, name, &inputs)) return 1;
    }
    // Lookups take the first entry that ends a request, ignoring case: a later
    // entry of the same name could never be found.
    for (std::size_t a = 0; a < inputs.size(); ++a)
        for (std::size_t b = a + 1; b < inputs.size(); ++b)
            if (inputs[a].name.size() == inputs[b].name.size() &&
                EntryMatches(inputs[a].name, inputs[b].name.c_str())) {
                std::fprintf(stderr, "tarnexpak: %s and %s name the same entry\n",
                             inputs[a].name.c_str(), inputs[b].name.c_str());
                return 1;
            }
    std::vector<std::uint8_t> archive;
    if (!BuildShoeBox(inputs, fromEnd, &archive)) {
        std::fprintf(stderr, "tarnexpak: the archive would exceed the format's limits\n");
        return 1;
    }
    if (!plat::ReplaceFileContents(archivePath.c_str(), archive.data(), archive.size())) {
        std::fprintf(stderr, "tarnexpak: %s: cannot write\n", archivePath.c_str());
        return 1;
    }
    std::printf("%zu entries, %zu bytes\n", inputs.size(), archive.size());
    return 0;
}

// Unpacks e; false when it does not unpack whole.
bool Unpack(const std::vector<std::uint8_t>& archive, const ShoeBoxEntry& e, HkCompression* c) {
    if (!e.inside || e.packedSize < kPackHeaderSize) return false;
    c->UnPack(archive.data() + e.start, e.packedSize);
    return c->UnPackedWhole();
}

int List(const char* path) {
    std::vector<std::uint8_t> archive;
    if (!ReadWhole(path, &archive)) {
        std::fprintf(stderr, "tarnexpak: %s: not a readable file\n", path);
        return 1;
    }
    ShoeBoxMemorySource src(archive.data(), archive.size());
    bool damaged = false;
    ShoeBoxStatus st = WalkShoeBox(src, [&](const ShoeBoxEntry& e) {
        HkCompression c;
        const bool ok = Unpack(archive, e, &c);
        damaged |= !ok;
        if (ok)
            std::printf("%10d %10d %s\n", c.OutputSize(), e.packedSize, e.name.c_str());
        else
            std::printf("%10s %10d %s\n", "damaged", e.packedSize, e.name.c_str());
        return false;
    });
    if (st != ShoeBoxStatus::Ok)
        std::fprintf(stderr, "tarnexpak: %s: %s\n", path, ShoeBoxStatusText(st));
    return st == ShoeBoxStatus::Ok && !damaged ? 0 : 1;
}

int Extract(const char* path, const char* name, const char* outPath) {
    std::vector<std::uint8_t> archive;
    if (!ReadWhole(path, &archive)) {
        std::fprintf(stderr, "tarnexpak: %s: not a readable file\n", path);
        return 1;
    }
    ShoeBoxMemorySource src(archive.data(), archive.size());
    ShoeBoxEntry found{};
    if (!FindShoeBoxEntry(src, name, &found)) {
        // A lookup finds an entry whose name ends the requested one; the
        // entries whose names end in the request are what was likely meant.
        std::string near;
        WalkShoeBox(src, [&](const ShoeBoxEntry& e) {
            const std::size_t n = std::strlen(name);
            if (n > 0 && e.name.size() > n && EntryMatches(e.name.substr(e.name.size() - n), name))
                near += (near.empty() ? "" : ", ") + e.name;
            return false;
        });
        std::fprintf(stderr, "tarnexpak: %s: no entry for %s%s%s\n", path, name,
                     near.empty() ? "" : "; entries ending in it: ", near.c_str());
        return 1;
    }
    HkCompression c;
    if (!Unpack(archive, found, &c)) {
        std::fprintf(stderr, "tarnexpak: %s: entry %s is damaged\n", path, found.name.c_str());
        return 1;
    }
    if (std::strcmp(outPath, "-") == 0) {
        return std::fwrite(c.Output(), 1, static_cast<std::size_t>(c.OutputSize()), stdout) ==
                       static_cast<std::size_t>(c.OutputSize())
                   ? 0
                   : 1;
    }
    HkFileSystem out;
    if (!out.OpenWrite(outPath) || !out.Write(c.Output(), c.OutputSize())) {
        std::fprintf(stderr, "tarnexpak: %s: cannot write\n", outPath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "pack") return Pack(argc - 2, argv + 2);
    if (cmd == "list" && argc == 3) return List(argv[2]);
    if (cmd == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4]);
    return Usage();
}

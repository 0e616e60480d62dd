// Fuzzes the archive reader: the directory walk and unpacking in memory, and
// the full lookup from a file into the temporary directory.
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/hkcompression.h"
#include "files/hkfilesystem.h"
#include "files/shoeboxformat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

std::string g_dir;  // a private directory for the archive and its temporary files

void Setup() {
    if (!g_dir.empty()) return;
    g_dir = tarnex_test::FreshDir();  // removed when the fuzzer ends
    setenv("TMPDIR", g_dir.c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup();
    ShoeBoxMemorySource src(data, size);
    std::string firstName;
    int visited = 0;
    WalkShoeBox(src, [&](const ShoeBoxEntry& e) {
        if (visited++ == 0) firstName = e.name;
        assert(!e.name.empty() && e.name.size() <= 255);
        const std::string leaf = SanitisedEntryName(e.name, 200);
        assert(!leaf.empty() && leaf.size() <= 200 &&
               leaf.find_first_of("/\\") == std::string::npos);
        if (e.inside && e.packedSize >= kPackHeaderSize) {
            HkCompression c;
            c.UnPack(data + e.start, e.packedSize);
        }
        return visited > 64;
    });

    const std::string archive = g_dir + "archive.pak";
    FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    HkShoeBox box;
    box.SetPath(archive.c_str());
    char out[kMaxPath];
    const std::string request = "req/" + std::string(firstName.c_str());  // up to any NUL
    if (box.FindFile(request.c_str(), out)) {
        assert(std::strncmp(out, g_dir.c_str(), g_dir.size()) == 0);
        assert(std::strchr(out + g_dir.size(), '/') == nullptr);
    }
    box.Clear();
    return 0;
}

// Archive lookups against plain file reads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tools/shoeboxwriter.h"
#include "files/hkfilesystem.h"
#include "platform/platform.h"

using namespace __TARNEX__;

namespace {

// Compares HkFileSystem reading a 10 MB file with HkShoeBox finding and unpacking the same data,
// and times name lookups in an archive of many entries. Asset makes the bytes, Write stores them
// plain or packed under Scratch, and ReadWhole reads both kinds back, so the gap between the two
// 10 MB rows is the archive's share. A failed step aborts the program instead of giving a false
// time.
constexpr std::size_t k10MB = 10 * 1024 * 1024;

// A scratch directory that is the current and the temporary directory.
const std::string& Scratch() {
    static const std::string dir = [] {
        std::string templ = plat::TempDir() + "bench-files-XXXXXX";
        // mkdtemp fills in the six X in place, so it needs a writable string. TempDir is asked
        // before TMPDIR changes below, so the new directory goes inside the earlier one.
        if (!mkdtemp(templ.data())) std::abort();
        std::string d = templ + "/";
        setenv("TMPDIR", d.c_str(), 1);
        plat::SetCurrentDir(d.c_str());
        return d;
    }();
    return dir;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

// Game-like data: text records with varying numbers (LZO packs it about 3:1).
std::vector<std::uint8_t> Asset(std::size_t size) {
    std::vector<std::uint8_t> v;
    // The last record can run past size before the loop sees it; the spare room avoids a
    // reallocation, and resize cuts the tail off.
    v.reserve(size + 64);
    std::uint32_t x = 12345;
    char line[64];
    while (v.size() < size) {
        // Unsigned overflow wraps, and the fixed start makes the same bytes in each run.
        x = x * 1103515245u + 12345u;
        int n =
            std::snprintf(line, sizeof line, "v %u %u %u\n", x >> 22, (x >> 12) & 1023, x & 4095);
        v.insert(v.end(), line, line + n);
    }
    v.resize(size);
    return v;
}

std::int64_t ReadWhole(const char* path, std::vector<std::uint8_t>& buf) {
    HkFileSystem f;
    if (!f.OpenRead(path)) std::abort();
    const std::int64_t n = f.Length();
    // After the first call with the same buffer this keeps its storage, so later iterations time
    // no allocation.
    buf.resize(static_cast<std::size_t>(n));
    if (!f.Read(buf.data(), n)) std::abort();
    return n;
}

void BM_PlainRead10MB(benchmark::State& state) {
    const std::string path = Scratch() + "plain.bin";
    Write(path, Asset(k10MB));
    std::vector<std::uint8_t> buf;
    for (auto _ : state) benchmark::DoNotOptimize(ReadWhole(path.c_str(), buf));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k10MB);
}
BENCHMARK(BM_PlainRead10MB)->Unit(benchmark::kMillisecond);

// Lookup, unpack into the temporary file, and the loader's read of it.
void BM_ArchiveLookup10MB(benchmark::State& state) {
    std::vector<std::uint8_t> archive;
    if (!BuildShoeBox({{"big.bin", Asset(k10MB)}}, false, &archive)) std::abort();
    Write(Scratch() + "big.pak", archive);
    HkShoeBox box;
    box.SetPath((Scratch() + "big.pak").c_str());
    std::vector<std::uint8_t> buf;
    char out[kMaxPath];
    for (auto _ : state) {
        if (!box.FindFile("big.bin", out)) std::abort();
        benchmark::DoNotOptimize(ReadWhole(out, buf));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k10MB);
    state.counters["packed_MB"] = static_cast<double>(archive.size()) / (1024 * 1024);
}
BENCHMARK(BM_ArchiveLookup10MB)->Unit(benchmark::kMillisecond);

// FindFile of entry number Arg in an archive of 1000 small entries.
void BM_FindFileOf1000(benchmark::State& state) {
    // Static, so the 1000 entries are packed once and serve both arguments.
    static const bool built = [] {
        std::vector<ShoeBoxInput> entries;
        for (int i = 0; i < 1000; ++i)
            entries.push_back({"obj/entry" + std::to_string(i) + ".bmp", Asset(2048)});
        std::vector<std::uint8_t> archive;
        if (!BuildShoeBox(entries, false, &archive)) std::abort();
        Write(Scratch() + "many.pak", archive);
        return true;
    }();
    (void)built;
    HkShoeBox box;
    box.SetPath((Scratch() + "many.pak").c_str());
    // The stored names begin with obj/, the one asked for with game/obj/; a lookup that failed
    // over this would abort.
    const std::string name = "game/obj/entry" + std::to_string(state.range(0)) + ".bmp";
    char out[kMaxPath];
    for (auto _ : state)
        if (!box.FindFile(name.c_str(), out)) std::abort();
}
BENCHMARK(BM_FindFileOf1000)->Arg(0)->Arg(999)->Unit(benchmark::kMicrosecond);

}  // namespace

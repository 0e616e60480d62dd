// Mesh loading, preparation and the collision primitives.
#include <benchmark/benchmark.h>
#include <tarnex/gfx3d.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "gfx3d/iridel3d.h"
#include "gfx3d/meshobject.h"
#include "math3d/collision.h"

using namespace __TARNEX__;

namespace {

// A one-frame triangle list of n random triangles, packed.
void RandomList(MeshObjectX& m, int triangles) {
    // The fixed seed gives the same mesh in each run, so times can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-50, 50);
    m.m_frames.Add(POLY_FRAME());
    for (int i = 0; i < triangles * 3; ++i) {
        const float x = pos(rng), y = pos(rng), z = pos(rng);
        POLY_NODE n = MakeNode(x, y, z, x / 100, z / 100, kWhite);
        // MakeNode is given no normal, so one along y is set by hand.
        n.normal[1] = 1;
        m.m_frames[0].m_nodes.Add(n);
    }
    m.Compress();
}

// 100 strips of 200 vertices over a height field: 20 000 vertices.
void Terrain(MeshObjectX& m) {
    m.m_frames.Add(POLY_FRAME());
    for (int r = 0; r < 100; ++r) {
        m.m_frames[0].m_nodes.Add(MakeNode(0, 0, 0, 0, 0, kMarkerStrip));
        // The 200 vertices come in pairs, k choosing row r or r + 1. The height depends on x and r
        // + k alone, so neighbouring strips meet: at x = 0, r = 0 with k = 1 and r = 1 with k = 0
        // both give 13 % 11 = 2.
        for (int x = 0; x < 100; ++x)
            for (int k = 0; k < 2; ++k)
                m.m_frames[0].m_nodes.Add(
                    MakeNode(static_cast<float>(x), static_cast<float>((x * 7 + (r + k) * 13) % 11),
                             static_cast<float>(r + k), x / 100.0f, (r + k) / 100.0f, kWhite));
    }
    m.Compress();
}

// Owns a mesh file in the temporary directory: the constructor builds and saves it, the destructor
// removes it. The size is taken after Save, as the loading rows count their throughput in file
// bytes.
struct BigFile {
    std::string path;
    std::size_t bytes;
    BigFile() {
        MeshObjectX m;
        RandomList(m, 100000);
        path = (std::filesystem::temp_directory_path() / "bench_meshes_100k.ddd").string();
        m.Save(path.c_str());
        bytes = std::filesystem::file_size(path);
    }
    ~BigFile() { std::filesystem::remove(path); }
};

const BigFile& File() {
    // Made at the first use and shared by the loading rows, so the 100 000 triangles are packed
    // and saved once; the file goes when the program ends.
    static BigFile f;
    return f;
}

// The floor for the loading rows: the same file read with no decoding. The buffer is sized before
// the loop, so its allocation isn't timed.
void BM_ReadBytes100kTriangles(benchmark::State& state) {
    const BigFile& f = File();
    std::vector<char> buffer(f.bytes);
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.path.c_str(), "rb");
        std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_ReadBytes100kTriangles)->Unit(benchmark::kMillisecond);

void BM_Load100kTriangles(benchmark::State& state) {
    const BigFile& f = File();
    MeshObjectX m;
    for (auto _ : state) benchmark::DoNotOptimize(m.Load(f.path.c_str(), false));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_Load100kTriangles)->Unit(benchmark::kMillisecond);

// The decoding alone: the same bytes already in memory.
void BM_LoadFromMemory100kTriangles(benchmark::State& state) {
    const BigFile& f = File();
    std::vector<std::uint8_t> bytes(f.bytes);
    std::FILE* file = std::fopen(f.path.c_str(), "rb");
    // The length is checked before the loop, since a short read would time the decoding of a
    // cut-off mesh.
    const bool read = file && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file) std::fclose(file);
    if (!read) {
        state.SkipWithError("cannot read the mesh file back");
        return;
    }
    MeshObjectX m;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.LoadFromMemory(bytes.data(), bytes.size(), false));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_LoadFromMemory100kTriangles)->Unit(benchmark::kMillisecond);

// Loading and building every list at once: what the first draw adds.
void BM_LoadAndPrepare100kTriangles(benchmark::State& state) {
    const BigFile& f = File();
    MeshObjectX m;
    for (auto _ : state) {
        m.Load(f.path.c_str(), false);
        m.PrepareTriangles();
        m.CalcMaxRadius();
    }
}
BENCHMARK(BM_LoadAndPrepare100kTriangles)->Unit(benchmark::kMillisecond);

// The command: load into a slot and prepare (the triangle lists wait for
// the first draw or query).
void BM_LoadObj100kTriangles(benchmark::State& state) {
    const BigFile& f = File();
    // Made outside the loop, so building the string isn't timed.
    const WyStr name(f.path.c_str());
    for (auto _ : state) X_LOADOBJ(name, 1);
    benchmark::DoNotOptimize(iridel3D.m_meshes[1].m_frames.Count());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_LoadObj100kTriangles)->Unit(benchmark::kMillisecond);

void BM_PrepareTriangles20kVertices(benchmark::State& state) {
    MeshObjectX m;
    Terrain(m);
    for (auto _ : state) m.PrepareTriangles();
    // Items are packed vertices here, not triangles.
    state.SetItemsProcessed(state.iterations() * m.m_frames[0].m_packed.Count());
}
BENCHMARK(BM_PrepareTriangles20kVertices)->Unit(benchmark::kMicrosecond);

void BM_AutoNormals20kVertices(benchmark::State& state) {
    // The two registered arguments, 0 and 1, differ just in this flag.
    const bool weld = state.range(0) != 0;
    MeshObjectX m;
    Terrain(m);
    for (auto _ : state) {
        // Each pass must start alike, so what the last one left in the done mark, the tangents and
        // the binormals is zeroed. This loop over the vertices falls inside the timed part.
        m.m_normalsDone = 0;
        for (PACKED_VERTEX& p : m.m_frames[0].m_packed) p.tangent = p.binormal = 0;
        m.AutoNormalsAfterCompression(true, weld, true);
    }
    state.SetItemsProcessed(state.iterations() * m.m_frames[0].m_packed.Count());
}
BENCHMARK(BM_AutoNormals20kVertices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct Triangles {
    std::vector<float> corners;  // 9 floats per triangle
    Triangles() {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-1, 1);
        // 1024 triangles of nine floats, 9216 in all, with their corners in the cube from -1 to 1.
        corners.resize(1024 * 9);
        for (float& c : corners) c = d(rng);
    }
};

void BM_RayTriangle(benchmark::State& state) {
    Triangles t;
    // A vertical segment from y = 2 down to -2, longer than the cube of triangles is high, so none
    // is missed because the segment ends early.
    const float p1[3] = {0.1f, 2, 0.05f}, p2[3] = {0.1f, -2, 0.05f};
    float sum = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < t.corners.size(); i += 9)
            sum +=
                IntersectTriangleAndRay(reinterpret_cast<const float(*)[3]>(&t.corners[i]), p1, p2);
    // The sum is kept so that the calls can't be dropped as unused.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RayTriangle);

void BM_BoxTriangle(benchmark::State& state) {
    Triangles t;
    // A centre and three axes at right angles, in the order x, z, y, as the collision bench hands
    // them to its scan.
    const float c[3] = {0.2f, 0.1f, 0}, a1[3] = {0.3f, 0, 0}, a2[3] = {0, 0, 0.3f},
                a3[3] = {0, 0.5f, 0};
    int hits = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < t.corners.size(); i += 9)
            hits += IntersectCuboidAndTriangle(c, a1, a2, a3, &t.corners[i], &t.corners[i + 3],
                                               &t.corners[i + 6]);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_BoxTriangle);

}  // namespace

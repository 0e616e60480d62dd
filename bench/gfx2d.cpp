// 2D drawing speed on this machine's OpenGL (llvmpipe under Xvfb):
//   Bunnymark/N     N keyed 64 x 64 sprites per frame; sprites_in_33ms is how
//                   many fit in one 30 Hz frame at the measured rate
//   Sprites/S/N     N keyed S x S SPRITEs per frame
//   PlainGL/S/N     the same quads drawn by a plain OpenGL loop: one texture
//                   bound once, the same sampling, blending and alpha test, the
//                   corners written into one client array per frame and drawn
//                   with one glDrawArrays; Sprites' count over this one's is
//                   the run-time's share of what the driver can do
//   PrintChars/N    N characters per frame in lines of 80 (8 x 8 font)
//   LoadSprite1024  LOADSPRITE of a 1024 x 1024 24-bit BMP
// Each frame ends with glFinish, so the time is the drawing's own.
#include <benchmark/benchmark.h>
#include <tarnex/gfx2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "gl/glext.h"
#include "platform/platform.h"

using namespace __TARNEX__;

namespace {

constexpr int kW = 640, kH = 480;

// A w x h 24-bit BMP file whose pixel (x, y) from the top is colour(x, y).
template <class F>
std::string WriteBmp(const std::string& name, int w, int h, F colour) {
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> f(54 + stride * h, 0);
    auto put = [&](std::size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put(2, unsigned(f.size()));
    put(10, 54);
    put(14, 40);
    put(18, unsigned(w));
    put(22, unsigned(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned c = colour(x, y);
            unsigned char* p = &f[54 + stride * (h - 1 - y) + 3 * x];
            p[0] = (c >> 16) & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
        }
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(f.data()), f.size());
    return path;
}

bool OpenRenderer() {
    if (Iridel.IsActive()) return true;
    setenv("TARNEX_UNATTENDED", "1", 1);
    if (!plat::CreateWindow("gfx2d bench", 0, 0, kW, kH)) return false;
    plat::ShowWindow();
    static char token;
    Iridel.Init(&token, kW, kH, 0, 1000);
    Iridel.DoWindowed();
    // A keyed 64 x 64 sprite (a disc) and an 8 x 8-cell font.
    const std::string bunny = WriteBmp("tarnex-bench-bunny.bmp", 64, 64, [](int x, int y) {
        const int dx = x - 32, dy = y - 32;
        return dx * dx + dy * dy < 900 ? 0x30A0F0u : 0x8000FFu;
    });
    LOADSPRITE(bunny.c_str(), 1);
    const std::string small = WriteBmp("tarnex-bench-bunny32.bmp", 32, 32, [](int x, int y) {
        const int dx = x - 16, dy = y - 16;
        return dx * dx + dy * dy < 225 ? 0x30A0F0u : 0x8000FFu;
    });
    LOADSPRITE(small.c_str(), 3);
    const std::string font = WriteBmp("tarnex-bench-font.bmp", 128, 64,
                                      [](int x, int y) { return ((x ^ y) & 1) ? 0xFFFFFFu : 0u; });
    LOADFONT(font.c_str(), 0);
    return true;
}

// n sprite positions inside the window, the same in every run.
std::vector<std::pair<int, int>> Positions(int n, int size) {
    std::vector<std::pair<int, int>> pos(n);
    unsigned seed = 12345;
    for (auto& p : pos) {
        seed = seed * 1103515245u + 12345u;
        p.first = int(seed >> 8) % (kW - size);
        seed = seed * 1103515245u + 12345u;
        p.second = int(seed >> 8) % (kH - size);
    }
    return pos;
}

// Times draw() as one frame (cleared first, finished last) and reports the
// milliseconds per frame and how many of n items fit in one 30 Hz frame.
template <class F>
void TimeFrames(benchmark::State& state, int n, const char* perFrame, F draw) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        glFinish();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    const double msPerFrame = total / double(state.iterations());
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters[perFrame] = n * 33.3 / msPerFrame;
}

void Bunnymark(benchmark::State& state) {
    if (!OpenRenderer()) return state.SkipWithError("no window");
    const int n = static_cast<int>(state.range(0));
    const auto pos = Positions(n, 64);
    TimeFrames(state, n, "sprites_in_33ms", [&] {
        for (const auto& p : pos) SPRITE(1, p.first, p.second);
    });
}
BENCHMARK(Bunnymark)->Arg(0)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(
    benchmark::kMillisecond);

int SlotOfSize(int size) {
    return size == 32 ? 3 : 1;
}

void Sprites(benchmark::State& state) {
    if (!OpenRenderer()) return state.SkipWithError("no window");
    const int size = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const int slot = SlotOfSize(size);
    const auto pos = Positions(n, size);
    TimeFrames(state, n, "sprites_in_33ms", [&] {
        for (const auto& p : pos) SPRITE(slot, p.first, p.second);
    });
}

void PlainGL(benchmark::State& state) {
    if (!OpenRenderer()) return state.SkipWithError("no window");
    const int size = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const int slot = SlotOfSize(size);
    const auto pos = Positions(n, size);
    const float s = float(Iridel.m_imgW[slot]) / float(Iridel.m_texW[slot]);
    const float t = float(Iridel.m_imgH[slot]) / float(Iridel.m_texH[slot]);
    std::vector<float> corners(std::size_t(n) * 16);
    // The state SPRITE draws with: unit 1 off, the sprite's texture on unit 0
    // sampling its nearest texel (what the linear filter gives an unscaled
    // sprite at whole pixels), blending off, alpha test on, colour white.
    if (glActiveTextureArb) {
        glActiveTextureArb(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        glActiveTextureArb(GL_TEXTURE0_ARB);
    }
    const GLuint name = Iridel.m_texNames[slot][0];
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glColor4f(1, 1, 1, 1);
    TimeFrames(state, n, "sprites_in_33ms", [&] {
        float* c = corners.data();
        for (const auto& p : pos) {
            const float x0 = float(p.first), x1 = x0 + size;
            const float y0 = -float(p.second), y1 = y0 - size;
            const float quad[16] = {0, 0, x0, y1, s, 0, x1, y1, s, t, x1, y0, 0, t, x0, y0};
            std::copy(quad, quad + 16, c);
            c += 16;
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), corners.data());
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), corners.data() + 2);
        glDrawArrays(GL_QUADS, 0, n * 4);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    });
    // Bound and set here, not through the renderer: the filter back to what
    // the renderer holds it at.
    if (Iridel.m_nearestName[slot] != name) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    Iridel.ForgetTextureState();
}

// Sprite size, then sprites per frame: about one 30 Hz frame's worth.
void SpriteRows(benchmark::internal::Benchmark* b) {
    b->Args({64, 2000})->Args({32, 8000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(Sprites)->Apply(SpriteRows);
BENCHMARK(PlainGL)->Apply(SpriteRows);

void PrintChars(benchmark::State& state) {
    if (!OpenRenderer()) return state.SkipWithError("no window");
    const int n = static_cast<int>(state.range(0));
    const std::string line(80, 'W');
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        for (int done = 0, row = 0; done < n; done += 80, ++row)
            PRINT(line.substr(0, std::min(80, n - done)).c_str(), 0, (row * 8) % kH);
        glFinish();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    const double msPerFrame = total / double(state.iterations());
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["chars_in_33ms"] = n * 33.0 / msPerFrame;
}
BENCHMARK(PrintChars)->Arg(800)->Arg(4800)->Unit(benchmark::kMillisecond);

void LoadSprite1024(benchmark::State& state) {
    if (!OpenRenderer()) return state.SkipWithError("no window");
    const std::string big = WriteBmp("tarnex-bench-1024.bmp", 1024, 1024, [](int x, int y) {
        return unsigned(x * 7 + y * 13) & 0xFFFFFFu;
    });
    for (auto _ : state) {
        LOADSPRITE(big.c_str(), 2);
        glFinish();
    }
}
BENCHMARK(LoadSprite1024)->Unit(benchmark::kMillisecond);

}  // namespace

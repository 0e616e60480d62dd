// 2D drawing speed on this machine's OpenGL (llvmpipe under Xvfb):
//   Bunnymark/N     N keyed 64 x 64 sprites per frame; sprites_in_33ms is how
//                   many fit in one 30 Hz frame at the measured rate
//   PrintChars/N    N characters per frame in lines of 80 (8 x 8 font)
//   LoadSprite1024  LOADSPRITE of a 1024 x 1024 24-bit BMP
// Each frame ends with glFinish, so the time is the drawing's own.
#include <benchmark/benchmark.h>
#include <tarnex/gfx2d.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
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
    const std::string font = WriteBmp("tarnex-bench-font.bmp", 128, 64,
                                      [](int x, int y) { return ((x ^ y) & 1) ? 0xFFFFFFu : 0u; });
    LOADFONT(font.c_str(), 0);
    return true;
}

void Bunnymark(benchmark::State& state) {
    if (!OpenRenderer()) return state.SkipWithError("no window");
    const int n = static_cast<int>(state.range(0));
    std::vector<std::pair<int, int>> pos(n);
    unsigned seed = 12345;
    for (auto& p : pos) {
        seed = seed * 1103515245u + 12345u;
        p.first = int(seed >> 8) % (kW - 64);
        seed = seed * 1103515245u + 12345u;
        p.second = int(seed >> 8) % (kH - 64);
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& p : pos) SPRITE(1, p.first, p.second);
        glFinish();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    const double msPerFrame = total / double(state.iterations());
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["sprites_in_33ms"] = n * 33.0 / msPerFrame;
}
BENCHMARK(Bunnymark)->Arg(0)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(
    benchmark::kMillisecond);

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

// example_support.h — what the examples share besides the run-time: the
// small files they write for themselves at start (a picture, a sound), so
// that nothing binary is kept with them, and a 3D vector.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>

namespace example {

inline void Put16(std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
}
inline void Put32(std::ofstream& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A 24-bit BMP of a yellow ball, size pixels square; the corners hold the transparent colour
// (red 255, green 0, blue 128), which LOADSPRITE leaves out.
inline void WriteBall(const char* file, int size) {
    std::ofstream out(file, std::ios::binary);
    const int rowBytes = size * 3;  // a multiple of 4 already
    out << "BM";
    Put32(out, 54 + rowBytes * size);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, size);
    Put32(out, size);  // positive: the bottom row first
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const bool inside = dx * dx + dy * dy < r * r;
            out.put(static_cast<char>(inside ? 0x20 : 0x80));  // blue
            out.put(static_cast<char>(inside ? 0xD0 : 0x00));  // green
            out.put(static_cast<char>(inside ? 0xF0 : 0xFF));  // red
        }
}

// A tenth of a second of an 880 Hz tone, 16-bit mono.
inline void WriteBeep(const char* file) {
    const int rate = 22050, samples = rate / 10;
    std::ofstream out(file, std::ios::binary);
    out << "RIFF";
    Put32(out, 36 + samples * 2);
    out << "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, rate);
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out << "data";
    Put32(out, samples * 2);
    for (int i = 0; i < samples; ++i)
        Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                       6000 * std::sin(i * 2 * 3.14159265 * 880 / rate))));
}

// A 3D vector for the camera's arithmetic.
struct Vec {
    double x, y, z;
};
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec Unit(Vec a) {
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return a * (1 / l);
}

}  // namespace example

// ddd.h — the DDD mesh file: constants of the format, in one place.
//
// Little-endian, no padding:
//   header   magic u32, version f64, frame count F, colour count C,
//            texture-pair count T (i32 each)
//   tables   C colours (u32), T pairs (u, v) of floats
//   frames   F records: vertex count N (i32), offset 3 f32, scale 3 f32,
//            N vertices of 5 bytes (x, y, z, normal index, colour index)
//
// The reader accepts exactly this and nothing more: every count is checked
// against the bytes left, every colour index against C, every normal index
// against the table, every frame against frame 0's layout (same vertex count,
// same group markers at the same positions), T against N, offsets and scales
// must be finite, and no byte may follow the last frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace __TARNEX__ {

constexpr std::uint32_t kDDDMagic = 0x00C6B317u;
constexpr double kDDDVersion = 1.02;
constexpr std::size_t kDDDHeaderSize = 24;
constexpr std::size_t kDDDColourSize = 4;
constexpr std::size_t kDDDTexPairSize = 8;
constexpr std::size_t kDDDFrameHeaderSize = 28;
constexpr std::size_t kDDDVertexSize = 5;
constexpr int kDDDMaxNormalIndex = 161;

}  // namespace __TARNEX__

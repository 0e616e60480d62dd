// Builders of small meshes and DDD files for the mesh tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx3d/meshobject.h"

namespace meshtest {

// A DDD file in memory, field by field; Bytes() lays it out as the format says.
struct DDDFile {
    struct Vertex {
        std::uint8_t x, y, z, normal, colour;
    };
    struct Frame {
        std::int32_t count = -1;  // -1: the number of vertices
        float offset[3] = {0, 0, 0};
        float scale[3] = {1, 1, 1};
        std::vector<Vertex> vertices;
    };
    std::uint32_t magic = 0x00C6B317u;
    double version = 1.02;
    std::int32_t frameCount = -1, colourCount = -1, pairCount = -1;  // -1: from the vectors
    std::vector<std::uint32_t> colours;
    std::vector<float> pairs;  // u0, v0, u1, v1, ...
    std::vector<Frame> frames;
    std::vector<std::uint8_t> trailing;

    std::vector<std::uint8_t> Bytes() const;
};

// Writes bytes to a file at path.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Two frames of a strip marker and four vertices, two colours, texture pairs.
DDDFile SmallAnimatedFile();

// Appends a node to frame 0's node list (one frame made when there is none).
void AddNode(__TARNEX__::MeshObject& m, float x, float y, float z, std::uint32_t colour,
             float u = 0, float v = 0);
// A mesh built straight in packed form: one frame, unit scale, offset 0,
// vertex i at (x[i], 0, 0), colours as given (markers included), one texture
// pair per position.
void MakePackedStream(__TARNEX__::MeshObject& m, const std::vector<std::uint32_t>& colours,
                      const std::vector<std::uint8_t>& colourIndex);

}  // namespace meshtest

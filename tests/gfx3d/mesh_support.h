// Builders of small meshes and DDD files for the mesh tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx3d/meshobject.h"
#include "support/fixtures.h"

namespace meshtest {

using tarnex_test::DDDFile;
using tarnex_test::SmallAnimatedFile;
using tarnex_test::WriteFile;

// Appends a node to frame 0's node list (one frame made when there is none).
void AddNode(__TARNEX__::MeshObject& m, float x, float y, float z, std::uint32_t colour,
             float u = 0, float v = 0);
// A mesh built straight in packed form: one frame, unit scale, offset 0,
// vertex i at (x[i], 0, 0), colours as given (markers included), one texture
// pair per position.
void MakePackedStream(__TARNEX__::MeshObject& m, const std::vector<std::uint32_t>& colours,
                      const std::vector<std::uint8_t>& colourIndex);

}  // namespace meshtest

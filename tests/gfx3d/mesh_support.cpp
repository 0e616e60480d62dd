/*
 * Builds small meshes for the tests, either node by node, to be packed later by Compress, or
 * straight in packed form with a colour table and texture pairs.
 */
#include "mesh_support.h"

namespace meshtest {

void AddNode(__TARNEX__::MeshObject& m, float x, float y, float z, std::uint32_t colour, float u,
             float v) {
    if (m.m_frames.Count() == 0) m.m_frames.Add(__TARNEX__::POLY_FRAME());
    m.m_frames[0].m_nodes.Add(__TARNEX__::MakeNode(x, y, z, u, v, colour));
}

void MakePackedStream(__TARNEX__::MeshObject& m, const std::vector<std::uint32_t>& colours,
                      const std::vector<std::uint8_t>& colourIndex) {
    m.Clear(true);
    for (std::uint32_t c : colours) m.m_colours.Add(c);
    __TARNEX__::POLY_FRAME f;
    f.m_scale[0] = f.m_scale[1] = f.m_scale[2] = 1;
    for (std::size_t i = 0; i < colourIndex.size(); ++i) {
        // The position is stored in one byte, so x equals the stream index only up to 255.
        f.m_packed.Add({static_cast<std::uint8_t>(i), 0, 0, 0, 0, 0, colourIndex[i]});
        m.m_texU.Add(static_cast<float>(i));
        m.m_texV.Add(0);
    }
    m.m_frames.Add(std::move(f));
}

}  // namespace meshtest

// libFuzzer harness of the DDD reader: whatever the bytes, the reader either
// refuses them (leaving the object empty) or gives a mesh that every
// preparation step can run on and that writes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx3d/meshobject.h"

using namespace __TARNEX__;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MeshObjectX m;
    if (!m.LoadFromMemory(data, size, true)) {
        if (m.m_frames.Count() || m.m_colours.Count() || m.m_texU.Count()) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> back;
    m.SaveToMemory(&back);
    if (back.size() != size || !std::equal(back.begin(), back.end(), data)) std::abort();
    m.PrepareTriangles();
    m.CalcMaxRadius();
    m.AutoNormalsAfterCompression(true, true, true);
    m.m_normalsDone = 0;
    m.AutoNormalsAfterCompression(true, false, false);
    return 0;
}

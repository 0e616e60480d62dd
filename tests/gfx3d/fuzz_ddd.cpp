// libFuzzer harness of the DDD reader: whatever the bytes, the reader either
// refuses them (leaving the object empty) or gives a mesh that every
// preparation step can run on and that writes back to the same bytes; the
// bounding spheres made before the triangle lists are those made from them,
// and the collision tree answers a few queries as the scan does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx3d/collisionscan.h"
#include "gfx3d/meshobject.h"

using namespace __TARNEX__;

namespace {

void SameQueries(MeshObjectX& m) {
    for (std::int32_t fi = 0; fi < m.m_frames.Count(); ++fi) {
        const POLY_FRAME& f = m.m_frames[fi];
        const std::int32_t n = f.m_triangles.Count() / 3;
        CollisionTree tree;
        tree.Build(f.m_triangles.Data(), n);
        if (!tree.Usable()) continue;
        const float* c = f.m_centre;
        const float r = f.m_radius / 3;
        for (int axis = 0; axis < 3; ++axis) {
            float end[3] = {c[0], c[1], c[2]};
            end[axis] += 1.0f;
            if (TreeCoversLine(tree, c, end) &&
                TreeLine(tree, c, end) != ScanLine(f.m_triangles.Data(), n, c, end))
                std::abort();
        }
        const float a1[3] = {r, 0, 0}, a2[3] = {0, 0, r}, a3[3] = {0, r, 0};
        if (TreeCoversBox(tree, c, a1, a2, a3) &&
            TreeBox(tree, c, a1, a2, a3) != ScanBox(f.m_triangles.Data(), n, c, a1, a2, a3))
            std::abort();
        if (TreeCoversSphere(tree, c, r) &&
            TreeSphere(tree, c, r) != ScanSphere(f.m_triangles.Data(), n, c, r))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MeshObjectX m;
    if (!m.LoadFromMemory(data, size, true)) {
        if (m.m_frames.Count() || m.m_colours.Count() || m.m_texU.Count()) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> back;
    m.SaveToMemory(&back);
    if (back.size() != size || !std::equal(back.begin(), back.end(), data)) std::abort();
    m.PrepareTrianglesWhenUsed();
    m.CalcMaxRadius();
    std::vector<float> spheres;
    for (const POLY_FRAME& f : m.m_frames)
        spheres.insert(spheres.end(), {f.m_radius, f.m_centre[0], f.m_centre[1], f.m_centre[2]});
    m.PrepareTriangles();
    m.CalcMaxRadius();
    for (std::int32_t fi = 0; fi < m.m_frames.Count(); ++fi) {
        const POLY_FRAME& f = m.m_frames[fi];
        const float now[4] = {f.m_radius, f.m_centre[0], f.m_centre[1], f.m_centre[2]};
        if (std::memcmp(now, &spheres[4 * std::size_t(fi)], sizeof now) != 0) std::abort();
    }
    SameQueries(m);
    m.AutoNormalsAfterCompression(true, true, true);
    m.m_normalsDone = 0;
    m.AutoNormalsAfterCompression(true, false, false);
    return 0;
}

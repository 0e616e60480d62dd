#include "mesh_support.h"

#include <cstring>
#include <fstream>

namespace meshtest {

namespace {

void Put(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);  // the test machines are little-endian
}

}  // namespace

std::vector<std::uint8_t> DDDFile::Bytes() const {
    std::vector<std::uint8_t> out;
    std::int32_t f =
        frameCount >= 0 || frameCount < -1 ? frameCount : static_cast<std::int32_t>(frames.size());
    std::int32_t c = colourCount >= 0 || colourCount < -1
                         ? colourCount
                         : static_cast<std::int32_t>(colours.size());
    std::int32_t t =
        pairCount >= 0 || pairCount < -1 ? pairCount : static_cast<std::int32_t>(pairs.size() / 2);
    Put(out, &magic, 4);
    Put(out, &version, 8);
    Put(out, &f, 4);
    Put(out, &c, 4);
    Put(out, &t, 4);
    for (std::uint32_t col : colours) Put(out, &col, 4);
    for (float p : pairs) Put(out, &p, 4);
    for (const Frame& fr : frames) {
        std::int32_t n = fr.count >= 0 || fr.count < -1
                             ? fr.count
                             : static_cast<std::int32_t>(fr.vertices.size());
        Put(out, &n, 4);
        Put(out, fr.offset, 12);
        Put(out, fr.scale, 12);
        for (const Vertex& v : fr.vertices) Put(out, &v, 5);
    }
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

DDDFile SmallAnimatedFile() {
    DDDFile d;
    d.colours = {0xFFFFFFFEu, 0x000000FFu, 0x00FFFFFFu};
    d.pairs = {0, 0, 0.25f, 0.5f, 1, 0, 0.75f, 1, 1, 1};
    DDDFile::Frame a;
    a.offset[0] = 1;
    a.scale[0] = 0.5f;
    a.vertices = {{0, 0, 0, 0, 0},
                  {1, 2, 3, 5, 1},
                  {10, 0, 4, 104, 2},
                  {0, 10, 0, 161, 1},
                  {255, 255, 255, 7, 2}};
    DDDFile::Frame b = a;
    b.offset[2] = -2;
    b.scale[1] = 2;
    b.vertices[1].x = 40;
    b.vertices[3].colour = 2;
    d.frames = {a, b};
    return d;
}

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
        f.m_packed.Add({static_cast<std::uint8_t>(i), 0, 0, 0, 0, 0, colourIndex[i]});
        m.m_texU.Add(static_cast<float>(i));
        m.m_texV.Add(0);
    }
    m.m_frames.Add(std::move(f));
}

}  // namespace meshtest

// dddinfo — prints what a DDD mesh file holds: counts, colour table, and per
// frame its vertices, bounds, bounding sphere and triangle groups.
//
//   dddinfo [-v] file.ddd...
//
// Colours are shown as RRGGBB (the order obj2ddd -colour takes).
// -v also lists every group of every frame. Exit status 1 when a file is
// refused (the reason is printed), 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx3d/iridel3d.h"
#include "gfx3d/meshobject.h"

using namespace __TARNEX__;

namespace {

// Any value other than the three known markers comes out as "reserved", so an unfamiliar marker
// still prints.
const char* KindName(std::uint32_t marker) {
    switch (marker) {
        case kMarkerList:
            return "list";
        case kMarkerStrip:
            return "strip";
        case kMarkerFan:
            return "fan";
        default:
            return "reserved";
    }
}

// A colour 0x00BBGGRR as RRGGBB, the order obj2ddd -colour takes.
unsigned RGB(std::uint32_t c) {
    // Swaps the lowest and third bytes and keeps the middle one: 0x00302010 gives 0x102030. The
    // top byte is dropped.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A list uses three vertices per triangle and ignores a remainder, so 7 vertices give 2. Other
// kinds, reserved ones included, add one triangle per vertex after the second, so 5 give 3; the
// test keeps short groups from going negative.
int TrianglesOf(std::uint32_t kind, int vertices) {
    if (kind == kMarkerList) return vertices / 3;
    return vertices >= 3 ? vertices - 2 : 0;
}

// A run of vertices of one kind. The marker that starts it is not counted, and first is the
// position in m_packed just after that marker.
struct Group {
    std::uint32_t kind;
    int first, vertices;
};

// Splits a frame at its markers in one pass. Three vertices, a strip marker and four vertices give
// a list from 0 with 3 and a strip from 4 with 4.
std::vector<Group> Groups(const MeshObject& m, const POLY_FRAME& f) {
    std::vector<Group> out;
    // Vertices ahead of the first marker form a list, without needing a marker of their own.
    Group g{kMarkerList, 0, 0};
    bool open = false;
    for (std::int32_t i = 0; i < f.m_packed.Count(); ++i) {
        // A marker is a packed entry like a vertex; only the colour table value it points to tells
        // them apart.
        std::uint32_t c = m.m_colours[f.m_packed[i].colour];
        if (c >= kMarkerFan) {
            // With nothing open, as when a frame starts with a marker, no empty list is stored.
            // Two markers in a row do store a group of 0 vertices.
            if (open) out.push_back(g);
            g = Group{c, i + 1, 0};
            open = true;
        } else {
            ++g.vertices;
            open = true;
        }
    }
    // No marker closes the last group, so it is stored here; an empty frame yields none.
    if (open) out.push_back(g);
    return out;
}

int Print(const char* path, bool verbose) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::printf("%s: cannot be opened\n", path);
        return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    MeshObjectX m;
    std::string why;
    // Exactly what X_LOADOBJ refuses.
    if (!m.LoadFromMemory(bytes.data(), bytes.size(), false, &why) ||
        !Iridel3D::Drawable(m, &why)) {
        std::printf("%s: refused: %s\n", path, why.c_str());
        return 1;
    }
    m.PrepareTriangles();
    m.CalcMaxRadius();
    std::printf("%s: %zu bytes, %d frames, %d colours, %d texture pairs%s\n", path, bytes.size(),
                m.m_frames.Count(), m.m_colours.Count(), m.m_texU.Count(),
                m.m_coloringNeeded ? ", coloured" : "");
    std::printf("  colours:");
    for (std::uint32_t c : m.m_colours) {
        if (c >= kMarkerFan)
            std::printf(" [%s]", KindName(c));
        else
            std::printf(" %06X", RGB(c));
    }
    std::printf("\n");
    for (std::int32_t fi = 0; fi < m.m_frames.Count(); ++fi) {
        const POLY_FRAME& f = m.m_frames[fi];
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        // Until a vertex is taken, the zeros in lo and hi are placeholders. The first one
        // overwrites both, otherwise a mesh spanning 5 to 9 would show a lower bound of 0.
        bool any = false;
        for (std::int32_t i = 0; i < f.m_packed.Count(); ++i) {
            POLY_NODE n;
            BuildNode(m, f, i, &n);
            if (n.colour >= kFirstReserved) continue;
            for (int a = 0; a < 3; ++a) {
                if (!any || n.pos[a] < lo[a]) lo[a] = n.pos[a];
                if (!any || n.pos[a] > hi[a]) hi[a] = n.pos[a];
            }
            any = true;
        }
        std::vector<Group> groups = Groups(m, f);
        std::printf("  frame %d: %d vertices, %d triangles, %zu groups\n", fi, f.m_packed.Count(),
                    f.m_triangles.Count() / 3, groups.size());
        std::printf("    offset (%g, %g, %g), scale (%g, %g, %g)\n", f.m_offset[0], f.m_offset[1],
                    f.m_offset[2], f.m_scale[0], f.m_scale[1], f.m_scale[2]);
        if (any)
            std::printf("    bounds (%g, %g, %g) .. (%g, %g, %g)\n", lo[0], lo[1], lo[2], hi[0],
                        hi[1], hi[2]);
        std::printf("    sphere centre (%g, %g, %g), radius %g\n", f.m_centre[0], f.m_centre[1],
                    f.m_centre[2], f.m_radius);
        if (verbose)
            for (const Group& g : groups)
                std::printf("    %s from position %d: %d vertices, %d triangles\n",
                            KindName(g.kind), g.first, g.vertices, TrianglesOf(g.kind, g.vertices));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    int first = 1;
    // The option is recognised only as the first argument; later on, "-v" is taken as a file name.
    if (first < argc && std::strcmp(argv[first], "-v") == 0) {
        verbose = true;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: dddinfo [-v] file.ddd...\n");
        return 2;
    }
    // One refused file sets the status for the whole run, but the files after it are still
    // printed.
    int status = 0;
    for (int i = first; i < argc; ++i)
        if (Print(argv[i], verbose) != 0) status = 1;
    return status;
}

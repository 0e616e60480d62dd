// Meshes built vertex by vertex (X_OBJSTART ... X_OBJEND) and the wire
// sphere of the debug drawing.
#include <tarnex/gfx3d.h>

#include "gfx3d/iridel3d.h"
#include "gfx3d/scenestate.h"
#include "gl/gl.h"

namespace __TARNEX__ {

namespace {

// Maps the kind to the colour value that marks a group: 0 is a triangle list, 2 a fan, and any
// other number a strip. The X_ commands pass 1 and so build strips.
std::uint32_t GroupMarker(int kind) {
    switch (kind) {
        case 0:
            return kMarkerList;
        case 2:
            return kMarkerFan;
        default:
            return kMarkerStrip;
    }
}

// The regular icosahedron on the unit sphere and its 20 faces.
constexpr float kX = 0.525731f, kZ = 0.850651f;
// The twelve corners have unit length, since kX squared plus kZ squared is 0.2764 + 0.7236 = 1. A
// radius can therefore scale them directly.
const float vdata[12][3] = {{-kX, 0, kZ}, {kX, 0, kZ},  {-kX, 0, -kZ}, {kX, 0, -kZ},
                            {0, kZ, kX},  {0, kZ, -kX}, {0, -kZ, kX},  {0, -kZ, -kX},
                            {kZ, kX, 0},  {-kZ, kX, 0}, {kZ, -kX, 0},  {-kZ, -kX, 0}};
// Each row holds three indices into vdata.
const int tindices[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                             {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                             {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                             {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};

void Midpoint(const float* a, const float* b, float* out) {
    // The sum is not halved, because Normalise removes any length. It also pushes the point from
    // the chord out onto the unit sphere, which is what rounds the grid.
    for (int k = 0; k < 3; ++k) out[k] = a[k] + b[k];
    Normalise(out);
}

}  // namespace

void Iridel3D::UserObjectStart(int slot, int kind) {
    // An invalid slot changes nothing, so an object already being built stays the current one.
    if (!ValidSlot(slot)) return;
    m_meshes[slot].Clear(false);
    // The slot and its first frame must both be set up before UserObjectNewGroup, which finds the
    // frame through BuildFrame.
    gCurObject = slot;
    m_meshes[slot].m_frames.Add(POLY_FRAME());
    UserObjectNewGroup(kind);
}

namespace {

// The frame being built; null when no object is (or its slot was emptied
// meanwhile, by a load into it for one).
POLY_FRAME* BuildFrame(Iridel3D& r) {
    // Looked up afresh on each call, so no pointer into the mesh is kept between commands.
    if (!Iridel3D::ValidSlot(gCurObject)) return nullptr;
    MeshObjectX& m = r.m_meshes[gCurObject];
    return m.m_frames.Count() ? &m.m_frames[0] : nullptr;
}

}  // namespace

void Iridel3D::UserObjectNewGroup(int kind) {
    POLY_FRAME* f = BuildFrame(*this);
    if (!f) return;
    // A group marker is an ordinary node whose colour field holds a reserved value. The nodes that
    // follow belong to its group.
    f->m_nodes.Add(MakeNode(0, 0, 0, 0, 0, GroupMarker(kind)));
}

void Iridel3D::UserObjectAddVertex(float x, float y, float z, float u, float v,
                                   std::uint32_t colour) {
    POLY_FRAME* f = BuildFrame(*this);
    // Vertices sent while no object is being built are dropped.
    if (!f) return;
    f->m_nodes.Add(MakeNode(x, y, z, u, v, colour));
}

void Iridel3D::UserObjectEnd() {
    if (!ValidSlot(gCurObject)) return;
    MeshObjectX& m = m_meshes[gCurObject];
    // Closes the object before the early return below, so later vertex commands are ignored
    // whether or not the mesh is kept.
    gCurObject = -1;
    // Count includes the group markers. A marker with a single vertex makes two nodes, so that
    // object is thrown away and its slot left empty.
    if (m.m_frames.Count() == 0 || m.m_frames[0].m_nodes.Count() < 3) {
        m.Clear(false);
        return;
    }
    // Markers share the node array with the vertices; a colour of kFirstReserved or above tells
    // them apart and skips them.
    for (POLY_NODE& n : m.m_frames[0].m_nodes)
        if (n.colour < kFirstReserved) Normalise(n.normal);
    m.Compress();
    // The vertex commands carry no normal, so every mode but the welded one
    // generates them per vertex.
    m.AutoNormalsAfterCompression(true, m_autoNormalMode == 2, false);
    m.CalcMaxRadius();
}

void Iridel3D::DrawSphereGrid(const float* centre, float radius, std::uint32_t colour) {
    if (!HaveContext()) return;
    float rgb[3];
    ColourChannels(colour, rgb);
    // Each of the 20 faces is split once into four, which gives 80 triangles drawn as outlines.
    for (const auto& face : tindices) {
        const float* a = vdata[face[0]];
        const float* b = vdata[face[1]];
        const float* c = vdata[face[2]];
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glColor3fv(rgb);
        // Blending is still off when the method returns, while the line width goes back to 1 and
        // colour material is switched off.
        glDisable(GL_BLEND);
        glEnable(GL_COLOR_MATERIAL);
        glLineWidth(5);
        float ab[3], bc[3], ca[3];
        Midpoint(a, b, ab);
        Midpoint(b, c, bc);
        Midpoint(c, a, ca);
        // Three corner triangles and the middle one cover the face. Depth 0 makes each call draw
        // its triangle without splitting further.
        SubdivideSphereGrid(centre, radius, a, ab, ca, 0);
        SubdivideSphereGrid(centre, radius, b, bc, ab, 0);
        SubdivideSphereGrid(centre, radius, c, ca, bc, 0);
        SubdivideSphereGrid(centre, radius, ab, bc, ca, 0);
        glLineWidth(1);
        glDisable(GL_COLOR_MATERIAL);
        glPopMatrix();
    }
}

void SubdivideSphereGrid(const float* centre, float radius, const float* p1, const float* p2,
                         const float* p3, int depth) {
    // Each level splits a triangle into four, so a depth of 2 draws 16 outlines. Zero or a
    // negative depth ends the recursion.
    if (depth <= 0) {
        glBegin(GL_LINE_LOOP);
        // The points are unit vectors, so scaling by the radius and adding the centre places them
        // on the sphere.
        for (const float* p : {p1, p2, p3})
            glVertex3f(centre[0] + radius * p[0], centre[1] + radius * p[1],
                       centre[2] + radius * p[2]);
        glEnd();
        return;
    }
    float m12[3], m23[3], m31[3];
    Midpoint(p1, p2, m12);
    Midpoint(p2, p3, m23);
    Midpoint(p3, p1, m31);
    // The new corners come from Midpoint and so already lie on the unit sphere, as the next level
    // expects.
    SubdivideSphereGrid(centre, radius, p1, m12, m31, depth - 1);
    SubdivideSphereGrid(centre, radius, p2, m23, m12, depth - 1);
    SubdivideSphereGrid(centre, radius, p3, m31, m23, depth - 1);
    SubdivideSphereGrid(centre, radius, m12, m23, m31, depth - 1);
}

// ---------------------------------------------------------------- commands

void X_OBJSTART(double slot) {
    const int s = SlotArg(slot);
    // A slot out of range, or NaN, is ignored here before any mesh is touched.
    if (s < 0) return;
    iridel3D.UserObjectStart(s, 1);
}

void X_OBJADDVERTEX(double x, double y, double z, double u, double v, double colour) {
    iridel3D.UserObjectAddVertex(static_cast<float>(x), static_cast<float>(y),
                                 static_cast<float>(z), static_cast<float>(u),
                                 static_cast<float>(v), ColourArg(colour));
}

void X_OBJNEWGROUP() {
    // Begins another strip in the same object, so the next vertices do not join on to the previous
    // ones.
    iridel3D.UserObjectNewGroup(1);
}

void X_OBJEND() {
    iridel3D.UserObjectEnd();
}

}  // namespace __TARNEX__

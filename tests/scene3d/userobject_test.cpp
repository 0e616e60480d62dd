// Meshes built vertex by vertex, their file round trip, and the wire sphere.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>
#include <tarnex/wystr.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx3d/iridel3d.h"
#include "scene_support.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

constexpr int kSlot = 5;

const MeshObjectX& Slot(int s) {
    return iridel3D.m_meshes[s];
}

// Each group is a flat list of x, y, z, colour, so 16 numbers give four vertices; an incomplete
// vertex at the end is left out. The colour goes through unchanged, which lets a case pass -1 as a
// marker.
void Build(int slot, const std::vector<std::vector<double>>& groups) {
    X_OBJSTART(slot);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g) X_OBJNEWGROUP();
        const std::vector<double>& v = groups[g];
        for (std::size_t i = 0; i + 3 < v.size(); i += 4)
            X_OBJADDVERTEX(v[i], v[i + 1], v[i + 2], 0, 0, v[i + 3]);
    }
    X_OBJEND();
}

TEST(UserObject, BuildsStripsIntoTriangles) {
    // A strip of n vertices gives n - 2 triangles and a list n / 3. Two groups of three give 1 + 1
    // = 2, where one joined strip of six would give 4. After the -1 marker four vertices make one
    // whole triangle and the fourth is left over; read as a strip they would give two, and the
    // total would be 3 instead of 2.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> groups;  // x, y, z, colour per vertex
        int frames, triangles;
    } cases[] = {
        {"a strip of four vertices",
         {{0, 0, 0, 255, 1, 0, 0, 255, 0, 1, 0, 65280, 1, 1, 0, 255}},
         1,
         2},
        {"two vertices: built, no triangle", {{0, 0, 0, 255, 1, 0, 0, 255}}, 1, 0},
        {"one vertex: the slot is empty", {{0, 0, 0, 255}}, 0, 0},
        {"a new group does not join the strips",
         {{0, 0, 0, 255, 1, 0, 0, 255, 0, 1, 0, 255}, {5, 0, 0, 255, 6, 0, 0, 255, 5, 1, 0, 255}},
         1,
         2},
        {"colour -1 opens a triangle list",
         {{0, 0, 0, 255, 1, 0, 0, 255, 0, 1, 0, 255, 0, 0, 0, -1,
           2, 0, 0, 255, 3, 0, 0, 255, 2, 1, 0, 255, 3, 1, 0, 255}},
         1,
         2},
    };
    for (const Case& c : cases) {
        Build(kSlot, c.groups);
        EXPECT_EQ(gCurObject, -1) << c.name;
        EXPECT_EQ(Slot(kSlot).m_frames.Count(), c.frames) << c.name;
        if (c.frames) {
            // The triangles are stored as separate corners, three for each, so the strip of four
            // vertices gives 6.
            EXPECT_EQ(Slot(kSlot).m_frames[0].m_triangles.Count(), 3 * c.triangles) << c.name;
        }
    }
    // The strip: a marker and four vertices; the colour table the marker and
    // the two distinct colours.
    Build(kSlot, {cases[0].groups});
    const MeshObjectX& m = Slot(kSlot);
    EXPECT_EQ(m.m_frames[0].m_packed.Count(), 5);
    // Colours enter the table once, in the order of their first use, so the repeated 255 adds no
    // entry.
    ASSERT_EQ(m.m_colours.Count(), 3);
    EXPECT_EQ(m.m_colours[0], kMarkerStrip);
    EXPECT_EQ(m.m_colours[1], 255u);
    EXPECT_EQ(m.m_colours[2], 65280u);
}

TEST(UserObject, CommandsOutsideABuildAreIgnored) {
    Build(kSlot, {{0, 0, 0, 255, 1, 0, 0, 255, 0, 1, 0, 255}});
    X_OBJADDVERTEX(9, 9, 9, 0, 0, 255);
    X_OBJNEWGROUP();
    X_OBJEND();
    // A marker and the three vertices of the build; a late vertex that got in would make it 5.
    EXPECT_EQ(Slot(kSlot).m_frames[0].m_packed.Count(), 4);
    X_OBJSTART(4096);  // no such slot
    EXPECT_EQ(gCurObject, -1);
}

TEST(UserObject, NormalsOfEachMode) {
    // The first step of the strip goes along +z and the second along +x. The normal is the second
    // crossed with the first, x cross z = (0, -1, 0), and as the strip is flat every mode listed
    // must agree on it.
    struct Case {
        double mode;
        int index;
    } cases[] = {{1, 104}, {0, 104}, {4, 104}};  // 104 is (0, -1, 0)
    for (const Case& c : cases) {
        // Set before the build, because the normals are made while the mesh is built.
        X_AUTONORMALS(c.mode);
        Build(kSlot, {{0, 0, 0, 255, 0, 0, 1, 255, 1, 0, 0, 255, 1, 0, 1, 255}});
        const POLY_FRAME& f = Slot(kSlot).m_frames[0];
        // Entry 0 is the strip marker and has no normal to check.
        for (int i = 1; i < 5; ++i) EXPECT_EQ(f.m_packed[i].normal, c.index) << "mode " << c.mode;
    }
    X_AUTONORMALS(2);
    EXPECT_EQ(iridel3D.m_autoNormalMode, 2);
}

TEST(UserObject, SavedAndLoadedDrawsTheSamePixels) {
    if (!scenetest::OpenWindow()) GTEST_SKIP() << "no display";
    tarnex_test::PrivateTempDir dir;
    const float c[3] = {0, 0, 0};
    scenetest::BuildCube(kSlot, c, 1, 0x20C040);
    const std::string path = dir.path() + "cube.ddd";
    X_SAVEOBJ(WyStr(path.c_str()), kSlot);
    X_LOADOBJ(WyStr(path.c_str()), kSlot + 1);
    ASSERT_EQ(Slot(kSlot + 1).m_frames.Count(), 1);
    std::vector<scenetest::Rgb> pictures[2];
    for (int k = 0; k < 2; ++k) {
        scenetest::Begin3D(3, 4, 5, 0, 0, 0);
        // The same turn for both slots, so that any difference comes from the mesh itself.
        X_ROTATION(30, 0, 1, 0);
        X_DRAWOBJ(kSlot + k, 0);
        scenetest::Picture pic;
        for (int j = 0; j < scenetest::kSize; ++j)
            for (int i = 0; i < scenetest::kSize; ++i) pictures[k].push_back(pic.At(i, j));
    }
    int coloured = 0, differ = 0;
    for (std::size_t i = 0; i < pictures[0].size(); ++i) {
        const scenetest::Rgb a = pictures[0][i], b = pictures[1][i];
        coloured += a.g > 100;
        differ += a.r != b.r || a.g != b.g || a.b != b.b;
    }
    // Two empty pictures would be equal too, so the cube must first be seen to cover a good part
    // of the window. Its green is 0xC0 = 192, well over the limit of 100 when unlit.
    EXPECT_GT(coloured, 500);
    EXPECT_EQ(differ, 0);
    unlink(path.c_str());
}

TEST(UserObject, SphereGridLiesOnTheSphere) {
    if (!scenetest::OpenWindow()) GTEST_SKIP() << "no display";
    // Identity matrices: the window shows x and y from -1 to 1.
    X_MAKE3D(1, 100, 45);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Replaces the matrices that X_MAKE3D has just set. One unit is now 64 pixels, so the centre
    // (0.25, -0.25) falls on pixel (80, 48) and the radius 0.5 is 32 pixels.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float centre[3] = {0.25f, -0.25f, 0};
    // The high byte of the colour is blue, the channel counted below.
    iridel3D.DrawSphereGrid(centre, 0.5f, 0xFF0000);
    scenetest::Picture pic;
    const double cx = 64 + 0.25 * 64, cy = 64 - 0.25 * 64, r = 32;  // pixels, y up
    int blue = 0, rim = 0, outside = 0;
    for (int j = 0; j < scenetest::kSize; ++j)
        for (int i = 0; i < scenetest::kSize; ++i) {
            if (pic.At(i, j).b < 200) continue;
            ++blue;
            const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
            rim += d > r - 3;
            // Half of a 5 pixel line may stand out beyond the radius, up to 32 + 2.5 = 34.5, which
            // is just inside the limit of 35.
            outside += d > r + 3;  // lines are 5 pixels wide
        }
    EXPECT_GT(blue, 500);
    EXPECT_GT(rim, 50) << "the outline reaches the silhouette";
    EXPECT_EQ(outside, 0);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The wide lines must not leak into what is drawn next.
    EXPECT_EQ(width, 1.0f);
}

}  // namespace

// The mesh slots of the 3D renderer and the commands X_LOADOBJ and X_SAVEOBJ.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "gfx3d/iridel3d.h"
#include "mesh_support.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

using meshtest::WriteFile;

// Serialises a whole slot, so one comparison of byte vectors covers everything SaveToMemory
// writes, between two slots or between two moments of the same slot.
std::vector<std::uint8_t> SlotBytes(int slot) {
    std::vector<std::uint8_t> b;
    iridel3D.m_meshes[slot].SaveToMemory(&b);
    return b;
}

class Slots : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tarnex_test::FreshDir();
        // A fatal failure here makes gtest skip the test body, so no test runs with paths built on
        // an empty directory name.
        ASSERT_FALSE(dir.empty());
        // File names are appended without a separator, so this relies on the directory string
        // already ending in one.
        mesh = dir + "mesh.ddd";
        WriteFile(mesh, meshtest::SmallAnimatedFile().Bytes());
    }
    // The renderer object is global and outlives each test, so every slot the tests load into is
    // cleared here. A test that uses another slot must add its number to this list.
    void TearDown() override {
        for (int s : {0, 1, 7, 4095}) iridel3D.m_meshes[s].Clear(true);
    }
    std::string dir, mesh;
};

TEST_F(Slots, LoadObjectPreparesTrianglesAndBoundingSpheres) {
    ASSERT_TRUE(iridel3D.LoadObject(mesh.c_str(), 7));
    MeshObjectX& m = iridel3D.m_meshes[7];
    ASSERT_EQ(m.m_frames.Count(), 2);
    EXPECT_EQ(m.m_coloringNeeded, 1);
    // The spheres and the lists wait for their first use; the spheres, made
    // from the packed frames, are those the lists give.
    EXPECT_TRUE(m.TrianglesDue());
    EXPECT_EQ(m.m_frames[0].m_radius, 0.0f);
    m.EnsureSpheres();
    EXPECT_GT(m.m_frames[0].m_radius, 0.0f);
    // Copies are needed because CalcMaxRadius below writes its results into these same fields.
    float radius[2], centre[2][3];
    for (int f = 0; f < 2; ++f) {
        radius[f] = m.m_frames[f].m_radius;
        std::memcpy(centre[f], m.m_frames[f].m_centre, sizeof centre[f]);
    }
    m.EnsureTriangles();
    EXPECT_EQ(m.m_frames[0].m_triangles.Count(), 6);  // a strip of four: two triangles
    EXPECT_EQ(m.m_frames[1].m_triangles.Count(), 6);
    EXPECT_EQ(m.m_work.Count(), 6);
    // The lists exist by now, so this recomputes the spheres from them. The comparison is exact,
    // with no tolerance.
    m.CalcMaxRadius();
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(m.m_frames[f].m_radius, radius[f]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.m_frames[f].m_centre[k], centre[f][k]);
    }
}

TEST_F(Slots, FilesWithNothingToDrawLoadButReportFalse) {
    meshtest::DDDFile none;
    // One colour and no frame: the colour still reaches the slot, so a false result does not mean
    // that nothing was loaded.
    none.colours = {5};
    WriteFile(dir + "none.ddd", none.Bytes());
    EXPECT_FALSE(iridel3D.LoadObject((dir + "none.ddd").c_str(), 1));
    EXPECT_EQ(iridel3D.m_meshes[1].m_frames.Count(), 0);
    EXPECT_EQ(iridel3D.m_meshes[1].m_colours.Count(), 1);

    meshtest::DDDFile empty = none;
    // One frame without vertices: the frame count becomes 1, yet there is no triangle to draw and
    // the result is still false.
    empty.frames.resize(1);
    WriteFile(dir + "empty.ddd", empty.Bytes());
    EXPECT_FALSE(iridel3D.LoadObject((dir + "empty.ddd").c_str(), 1));
    EXPECT_EQ(iridel3D.m_meshes[1].m_frames.Count(), 1);
    EXPECT_EQ(iridel3D.m_meshes[1].m_work.Count(), 0);
}

// A good mesh is loaded first, so the zero counts after the refused file show that LoadObject
// drops the old contents even when it fails.
TEST_F(Slots, LoadObjectEmptiesTheSlotFirst) {
    ASSERT_TRUE(iridel3D.LoadObject(mesh.c_str(), 1));
    meshtest::DDDFile bad = meshtest::SmallAnimatedFile();
    bad.version = 1.03;
    WriteFile(dir + "bad.ddd", bad.Bytes());
    EXPECT_FALSE(iridel3D.LoadObject((dir + "bad.ddd").c_str(), 1));
    EXPECT_EQ(iridel3D.m_meshes[1].m_frames.Count(), 0);
    EXPECT_EQ(iridel3D.m_meshes[1].m_work.Count(), 0);
    EXPECT_EQ(iridel3D.m_meshes[1].m_colours.Count(), 0);
}

TEST_F(Slots, LoadCommandLeavesTheSlotAloneWhenNoFileIsFound) {
    X_LOADOBJ(mesh.c_str(), 0);
    std::vector<std::uint8_t> before = SlotBytes(0);
    // Makes sure the slot really holds a mesh; otherwise the comparison below could match two
    // empty slots.
    ASSERT_GT(before.size(), 24u);
    X_LOADOBJ((dir + "nowhere.ddd").c_str(), 0);
    X_LOADOBJ("", 0);
    X_LOADOBJ(dir.c_str(), 0);  // a directory is no mesh file
    EXPECT_EQ(SlotBytes(0), before);
    iridel3D.m_meshes[0].EnsureTriangles();
    EXPECT_EQ(iridel3D.m_meshes[0].m_work.Count(), 6);
}

TEST_F(Slots, SlotNumbersAreTruncatedAndOutsideOnesIgnored) {
    X_LOADOBJ(mesh.c_str(), 7.9);
    EXPECT_EQ(iridel3D.m_meshes[7].m_frames.Count(), 2);
    X_LOADOBJ(mesh.c_str(), -0.5);  // truncates to 0
    EXPECT_EQ(iridel3D.m_meshes[0].m_frames.Count(), 2);
    X_LOADOBJ(mesh.c_str(), 4095);
    EXPECT_EQ(iridel3D.m_meshes[4095].m_frames.Count(), 2);
    // The limits apply after truncation: -0.5 becomes slot 0, but -1.0 is refused. The huge
    // values, NaN and infinity have no int equivalent, and converting them would be undefined
    // behaviour, so they must be rejected before any cast.
    for (double bad : {-1.0, 4096.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        X_LOADOBJ(mesh.c_str(), bad);
        X_SAVEOBJ((dir + "out.ddd").c_str(), bad);
    }
    // One check after the loop covers all six numbers, since each save was aimed at this same
    // file.
    EXPECT_FALSE(std::ifstream(dir + "out.ddd").good());
    for (int bad : {-1, 4096}) {
        EXPECT_FALSE(iridel3D.LoadObject(mesh.c_str(), bad));
        EXPECT_FALSE(iridel3D.SaveObject((dir + "out.ddd").c_str(), bad));
    }
}

TEST_F(Slots, SaveCommandAndLoadCommandGiveTheSameMesh) {
    X_LOADOBJ(mesh.c_str(), 1);
    X_SAVEOBJ((dir + "copy.ddd").c_str(), 1);
    X_LOADOBJ((dir + "copy.ddd").c_str(), 7);
    EXPECT_EQ(SlotBytes(7), SlotBytes(1));
    // Both work lists must be built before they are counted, or two unbuilt lists could agree at
    // zero.
    for (int s : {1, 7}) iridel3D.m_meshes[s].EnsureTriangles();
    EXPECT_EQ(iridel3D.m_meshes[7].m_work.Count(), iridel3D.m_meshes[1].m_work.Count());
    // The directories in this path were never created, so the file cannot be opened and the save
    // must report false.
    EXPECT_FALSE(iridel3D.SaveObject((dir + "no/dir/x.ddd").c_str(), 1));
}

}  // namespace

// The mesh tools, run as programs: OBJ files in, DDD files out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gfx3d/meshobject.h"
#include "mesh_support.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

// A tool of the build, quoted for the shell.
std::string Tool(const char* name) {
    return tarnex_test::ShellQuote(tarnex_test::BuildProgram(std::string("tools/") + name));
}

// Returns what RunShell gives for the command: the tests take 0 as success and anything else as a
// refusal.
int Shell(const std::string& command) {
    return tarnex_test::RunShell(command + tarnex_test::ShellQuiet());
}

class MeshTools : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp at once, so dir stays empty and no input files are written.
        if (!std::filesystem::exists(tarnex_test::BuildProgram("tools/obj2ddd")))
            GTEST_SKIP() << "tools not built";
        dir = tarnex_test::FreshDir();
        // The two quads differ where the tests look: b.obj has its fourth corner at z = -3, its
        // normal along -z and one texture coordinate for all corners. tri.obj has neither vt nor
        // vn, and broken.obj names vertex 7 though it defines two.
        Write("a.obj",
              "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 0.5\n"
              "vn 0 0 1\ng quad\nf 1/1/1 2/2/1 3/3/1 4/4/1\n");
        Write("b.obj",
              "v 0 0 1\nv 2 0 1\nv 2 2 1\nv 0 2 -3\nvt 0 0\nvn 0 0 -1\n"
              "f 1/1/1 2/1/1 3/1/1 4/1/1\n");
        Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        Write("broken.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\n");
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a tool reads it.
        std::ofstream(dir + name) << text;
    }
    std::string dir;
};

TEST_F(MeshTools, Obj2DddMakesOneFramePerFileWithFrameZerosTextureCoordinates) {
    ASSERT_EQ(Shell(Tool("obj2ddd") + " " + dir + "m.ddd " + dir + "a.obj " + dir + "b.obj"), 0);
    MeshObjectX m;
    ASSERT_TRUE(m.Load((dir + "m.ddd").c_str(), true));
    ASSERT_EQ(m.m_frames.Count(), 2);
    ASSERT_EQ(m.m_frames[0].m_packed.Count(), 6);  // the quad as two triangles
    ASSERT_EQ(m.m_texU.Count(), 6);
    // Frame 1's file would give 0 here, so 0.5 shows that the coordinates come from the first
    // file.
    EXPECT_EQ(m.m_texV[5], 0.5f);  // corner 4 of the quad, kept as given
    const POLY_NODE& far = m.m_frames[1].m_nodes[5];
    // The position may be off by up to 0.02, while the normals below must match exactly.
    EXPECT_NEAR(far.pos[2], -3.0f, 0.02f);
    EXPECT_EQ(m.m_frames[0].m_nodes[0].normal[2], 1.0f);  // the files' own normals
    EXPECT_EQ(m.m_frames[1].m_nodes[0].normal[2], -1.0f);
    m.PrepareTriangles();
    EXPECT_EQ(m.m_work.Count(), 6);
    EXPECT_EQ(Shell(Tool("dddinfo") + " " + dir + "m.ddd"), 0);
}

TEST_F(MeshTools, RefusalsEndWithAFailureStatus) {
    // A quad makes six triangle corners and tri.obj three, so they cannot be frames of one mesh.
    // Alone, tri.obj is accepted further down, so it is the pairing that is refused.
    EXPECT_NE(Shell(Tool("obj2ddd") + " " + dir + "x.ddd " + dir + "a.obj " + dir + "tri.obj"), 0);
    EXPECT_NE(Shell(Tool("obj2ddd") + " " + dir + "x.ddd " + dir + "broken.obj"), 0);
    EXPECT_NE(Shell(Tool("obj2ddd") + " " + dir + "x.ddd " + dir + "missing.obj"), 0);
    // The three refused runs name the same output, so one check shows that none left a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir + "x.ddd"));
    Write("junk.ddd", "not a mesh");
    EXPECT_NE(Shell(Tool("dddinfo") + " " + dir + "junk.ddd"), 0);
    // Without vn, normals are generated: a triangle in z = 0 faces +z.
    ASSERT_EQ(Shell(Tool("obj2ddd") + " " + dir + "t.ddd " + dir + "tri.obj"), 0);
    MeshObjectX t;
    ASSERT_TRUE(t.Load((dir + "t.ddd").c_str(), true));
    // The edges from the first corner are (1,0,0) and (0,1,0); their cross product is (0,0,1).
    EXPECT_EQ(t.m_frames[0].m_nodes[1].normal[2], 1.0f);
}

}  // namespace

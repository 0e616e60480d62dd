// The mesh tools, run as programs: OBJ files in, DDD files out.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gfx3d/iridel3d.h"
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

int Shell(const std::string& command) {
    return tarnex_test::RunShell(command + tarnex_test::ShellQuiet());
}

class MeshTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(tarnex_test::BuildProgram("tools/obj2ddd")))
            GTEST_SKIP() << "tools not built";
        dir = tarnex_test::FreshDir();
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
    EXPECT_EQ(m.m_texV[5], 0.5f);  // corner 4 of the quad, kept as given
    const POLY_NODE& far = m.m_frames[1].m_nodes[5];
    EXPECT_NEAR(far.pos[2], -3.0f, 0.02f);
    EXPECT_EQ(m.m_frames[0].m_nodes[0].normal[2], 1.0f);  // the files' own normals
    EXPECT_EQ(m.m_frames[1].m_nodes[0].normal[2], -1.0f);
    m.PrepareTriangles();
    EXPECT_EQ(m.m_work.Count(), 6);
    EXPECT_EQ(Shell(Tool("dddinfo") + " " + dir + "m.ddd"), 0);
}

TEST_F(MeshTools, RefusalsEndWithAFailureStatus) {
    EXPECT_NE(Shell(Tool("obj2ddd") + " " + dir + "x.ddd " + dir + "a.obj " + dir + "tri.obj"), 0);
    EXPECT_NE(Shell(Tool("obj2ddd") + " " + dir + "x.ddd " + dir + "broken.obj"), 0);
    EXPECT_NE(Shell(Tool("obj2ddd") + " " + dir + "x.ddd " + dir + "missing.obj"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "x.ddd"));
    Write("junk.ddd", "not a mesh");
    EXPECT_NE(Shell(Tool("dddinfo") + " " + dir + "junk.ddd"), 0);
    // Without vn, normals are generated: a triangle in z = 0 faces +z.
    ASSERT_EQ(Shell(Tool("obj2ddd") + " " + dir + "t.ddd " + dir + "tri.obj"), 0);
    MeshObjectX t;
    ASSERT_TRUE(t.Load((dir + "t.ddd").c_str(), true));
    EXPECT_EQ(t.m_frames[0].m_nodes[1].normal[2], 1.0f);
}

// What a tool prints on standard output and error together, and its status.
std::string ToolOutput(const std::string& command, int* status) {
    return tarnex_test::CommandOutput(command + " 2>&1", status);
}

TEST_F(MeshTools, Obj2DddRefusesColoursAndCoordinatesItCannotStore) {
    Write("inf.obj", "v 0 0 0\nv 1 0 0\nv 0 inf 0\nf 1 2 3\n");
    Write("nan.obj", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n");
    Write("huge.obj", "v 3e38 0 0\nv -3e38 0 0\nv 0 1 0\nf 1 2 3\n");
    Write("over.obj", "v 1e39 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Write("word.obj", "v 0 0 zero\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    struct Case {
        std::string args;
        int status;
        const char* said;
        const char* obj = nullptr;  // the OBJ file (tri.obj when none)
    } cases[] = {
        {"-colour FF00 ", 2, "\"FF00\" is not six hex digits RRGGBB"},
        {"-colour 12345G ", 2, "\"12345G\" is not six hex digits RRGGBB"},
        {"-colour 0x1234 ", 2, "\"0x1234\" is not six hex digits RRGGBB"},
        {"-colour FF00FF00 ", 2, "\"FF00FF00\" is not six hex digits RRGGBB"},
        {"", 1, "inf.obj:3: \"inf\" is not a finite number", "inf.obj"},
        {"", 1, "nan.obj:2: \"nan\" is not a finite number", "nan.obj"},
        {"", 1, "huge.obj:1: \"3e38\" is too large to pack", "huge.obj"},
        {"", 1, "over.obj:1: \"1e39\" is not a finite number", "over.obj"},
        {"", 1, "word.obj:1: \"zero\" is not a number", "word.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        int status = -1;
        const std::string obj = c.obj ? c.obj : "tri.obj";
        const std::string out =
            ToolOutput(Tool("obj2ddd") + " " + c.args + dir + "x.ddd " + dir + obj, &status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir + "x.ddd"));
    }
}

TEST_F(MeshTools, DddinfoShowsColoursAsObj2DddTakesThem) {
    int status = -1;
    ASSERT_EQ(Shell(Tool("obj2ddd") + " -colour 123456 " + dir + "c.ddd " + dir + "tri.obj"), 0);
    const std::string out = ToolOutput(Tool("dddinfo") + " " + dir + "c.ddd", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("colours: 123456\n"), std::string::npos) << out;
}

TEST_F(MeshTools, DddinfoRefusesExactlyWhatTheMeshSlotsRefuse) {
    MeshObject empty;  // read fine, but holds no frame to draw
    std::vector<std::uint8_t> bytes;
    empty.SaveToMemory(&bytes);
    Write("empty.ddd", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(Shell(Tool("obj2ddd") + " " + dir + "t.ddd " + dir + "tri.obj"), 0);
    for (const char* file : {"empty.ddd", "t.ddd"}) {
        SCOPED_TRACE(file);
        const std::string path = dir + file;
        X_LOADOBJ(path.c_str(), 7);
        const bool loaded = iridel3D.m_meshes[7].m_frames.Count() > 0;
        int status = -1;
        const std::string out = ToolOutput(Tool("dddinfo") + " " + path, &status);
        EXPECT_EQ(status, loaded ? 0 : 1) << out;
        if (!loaded) {
            EXPECT_NE(out.find("refused: no frames found"), std::string::npos) << out;
        }
    }
}

}  // namespace

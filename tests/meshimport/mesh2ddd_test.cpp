// mesh2ddd and dddview on models made elsewhere: the models of Debian's
// assimp-testmodels package, converted, checked against assimp's own reading
// of them, loaded by the run-time and drawn by the viewer.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gfx2d/bmp.h"
#include "gfx3d/iridel3d.h"
#include "gfx3d/meshobject.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
namespace fs = std::filesystem;

namespace {

const std::string kTools = std::string(TARNEX_BUILD_DIR) + "/tools/";
const std::string kModels = "/usr/share/assimp/models/";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Runs a tool with a bounded address space (the sanitizer's shadow memory
// cannot live under one, there the converter's own allocation ceiling
// bounds it); standard error goes with standard output.
std::string Run(const std::string& command, int* code) {
    const std::string limit = kSanitized ? "" : "ulimit -v 3000000; ";
    return tarnex_test::CommandOutput("sh -c '" + limit + "exec " + command + "' 2>&1", code);
}

std::string Convert(const std::string& options, const std::string& out, const std::string& model,
                    int* code) {
    return Run(kTools + "mesh2ddd " + options + " " + out + " " + model, code);
}

struct Bounds {
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    void Add(const float* p) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
};

// What assimp itself makes of a model: the scene bounds with the node
// transforms applied, and the frame count each animation holds.
struct Source {
    Bounds bounds;
    std::size_t meshes = 0;
    std::set<std::uint32_t> diffuse;  // 0x00BBGGRR of every material
    std::set<std::uint32_t> vertex;   // and of every vertex colour
    explicit Source(const std::string& path) {
        Assimp::Importer imp;
        const aiScene* s =
            imp.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices);
        if (!s) return;
        meshes = s->mNumMeshes;
        for (unsigned m = 0; m < s->mNumMeshes; ++m)
            for (unsigned v = 0; v < s->mMeshes[m]->mNumVertices; ++v)
                bounds.Add(&s->mMeshes[m]->mVertices[v].x);
        auto pack = [](const aiColor4D& d) {
            auto c = [](float x) { return static_cast<std::uint32_t>(std::lround(x * 255)); };
            return c(d.r) | c(d.g) << 8 | c(d.b) << 16;
        };
        for (unsigned m = 0; m < s->mNumMaterials; ++m) {
            aiColor4D d;
            if (s->mMaterials[m]->Get(AI_MATKEY_COLOR_DIFFUSE, d) == AI_SUCCESS)
                diffuse.insert(pack(d));
        }
        for (unsigned m = 0; m < s->mNumMeshes; ++m)
            for (unsigned v = 0; s->mMeshes[m]->mColors[0] && v < s->mMeshes[m]->mNumVertices; ++v)
                vertex.insert(pack(s->mMeshes[m]->mColors[0][v]));
    }
};

// The frames the source's animation data call for: the key-frame count in an
// MD2 header, one per key of morph-target animation, and otherwise one every
// tenth of a second of each animation, both ends included.
int SourceFrames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[44] = {};
    if (in.read(head, sizeof head) && std::memcmp(head, "IDP2", 4) == 0) {
        std::int32_t n;
        std::memcpy(&n, head + 40, 4);
        return n;
    }
    Assimp::Importer imp;
    const aiScene* s = imp.ReadFile(path, 0);
    if (!s) return -1;
    int frames = 0;
    for (unsigned a = 0; a < s->mNumAnimations; ++a) {
        const aiAnimation& an = *s->mAnimations[a];
        if (an.mNumChannels == 0 && an.mNumMorphMeshChannels > 0) {
            frames += static_cast<int>(an.mMorphMeshChannels[0]->mNumKeys);
        } else {
            const double tps = an.mTicksPerSecond > 0 ? an.mTicksPerSecond : 25;
            frames += static_cast<int>(std::floor(an.mDuration / tps * 10 + 1e-6)) + 1;
        }
    }
    return std::max(frames, 1);
}

struct Model {
    const char* path;  // below the package's models folder
    bool animated;     // its frames must not all be the same
};

// MD2 key frames, a textured and a node-animated 3DS, an OBJ with materials
// and pictures, Collada, glTF with skinning, with morph targets and with an
// embedded picture, and a DirectX file with a skeletal animation.
const Model kModels_[] = {
    {"MD2/faerie.md2", true},
    {"MD2/sydney.md2", true},
    {"3DS/cube_with_diffuse_texture.3DS", false},
    {"3DS/RotatingCube.3DS", true},
    {"OBJ/spider.obj", false},
    {"OBJ/cube_usemtl.obj", false},
    {"Collada/duck.dae", false},
    {"glTF2/simple_skin/simple_skin.gltf", true},
    {"glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", true},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", false},
    {"X/anim_test.x", true},
};

class Mesh2Ddd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kTools + "mesh2ddd")) GTEST_SKIP() << "tools not built";
        if (!fs::exists(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed";
        dir = tarnex_test::FreshDir();
    }
    std::string dir;
};

TEST_F(Mesh2Ddd, ConvertsEveryModelOfTheTableWithTheSourcesFrames) {
    for (const Model& m : kModels_) {
        SCOPED_TRACE(m.path);
        const std::string model = kModels + m.path;
        const std::string out = dir + fs::path(m.path).stem().string() + ".ddd";
        int code = -1;
        const std::string said = Convert("", out, model, &code);
        ASSERT_EQ(code, 0) << said;
        EXPECT_NE(said.find(out + ": "), std::string::npos) << said;  // the summary line

        MeshObjectX mesh;
        ASSERT_TRUE(mesh.Load(out.c_str(), true));
        EXPECT_EQ(mesh.m_frames.Count(), SourceFrames(model));
        bool moves = false;
        for (int f = 1; f < mesh.m_frames.Count() && !moves; ++f)
            for (int i = 0; i < mesh.m_frames[f].m_nodes.Count() && !moves; ++i)
                moves = std::memcmp(mesh.m_frames[f].m_nodes[i].pos,
                                    mesh.m_frames[0].m_nodes[i].pos, sizeof(float) * 3) != 0;
        EXPECT_EQ(moves, m.animated);

        EXPECT_EQ(tarnex_test::CommandOutput(kTools + "dddinfo " + out + " >/dev/null", &code), "");
        EXPECT_EQ(code, 0);
        X_LOADOBJ(out.c_str(), 1);
        EXPECT_EQ(iridel3D.m_meshes[1].m_frames.Count(), mesh.m_frames.Count());
        iridel3D.m_meshes[1].EnsureTriangles();  // the lists wait for the first draw or query
        EXPECT_EQ(iridel3D.m_meshes[1].m_work.Count(), mesh.m_frames[0].m_packed.Count());
        iridel3D.m_meshes[1].Clear(true);
    }
}

// One animation alone (-anim) is the same frames as in the whole: the MD2's
// "run" key frames, and the glTF's one animation at twice the rate.
TEST_F(Mesh2Ddd, OneAnimationIsItsRangeOfTheWhole) {
    struct Case {
        const char* model;
        const char* options;
        const char* range;  // as printed for the whole
        int first, count, stride;
    };
    const Case cases[] = {
        {"MD2/faerie.md2", "-anim run", "\"run\" frames 40-45 (6)", 40, 6, 1},
        {"glTF2/simple_skin/simple_skin.gltf", "-anim \"animation 0\" -rate 20",
         "\"animation 0\" frames 0-55 (56)", 0, 56, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        int code = -1;
        const std::string all = Convert("", dir + "all.ddd", kModels + c.model, &code);
        ASSERT_EQ(code, 0);
        EXPECT_NE(all.find(c.range), std::string::npos) << all;
        Convert(c.options, dir + "one.ddd", kModels + c.model, &code);
        ASSERT_EQ(code, 0);
        MeshObjectX whole, one;
        ASSERT_TRUE(whole.Load((dir + "all.ddd").c_str(), false));
        ASSERT_TRUE(one.Load((dir + "one.ddd").c_str(), false));
        ASSERT_GE(one.m_frames.Count(), (c.count - 1) * c.stride + 1);
        for (int k = 0; k < c.count; ++k) {
            const POLY_FRAME& a = whole.m_frames[c.first + k];
            const POLY_FRAME& b = one.m_frames[k * c.stride];
            ASSERT_EQ(a.m_packed.Count(), b.m_packed.Count());
            EXPECT_EQ(std::memcmp(a.m_offset, b.m_offset, sizeof a.m_offset), 0) << "frame " << k;
            EXPECT_EQ(std::memcmp(&a.m_packed[0], &b.m_packed[0],
                                  sizeof(PACKED_VERTEX) * a.m_packed.Count()),
                      0)
                << "frame " << k;
        }
    }
}

// -mesh keeps one mesh of the scene; options out of range are refused
// before anything is read or written.
TEST_F(Mesh2Ddd, OneMeshAloneAndBadOptions) {
    const std::string model = kModels + "OBJ/spider.obj";
    Assimp::Importer imp;
    const aiScene* s = imp.ReadFile(model, aiProcess_Triangulate);
    ASSERT_TRUE(s);
    ASSERT_GT(s->mNumMeshes, 2u);
    for (unsigned k : {0u, s->mNumMeshes - 1}) {
        int code = -1;
        Convert("-mesh " + std::to_string(k), dir + "one.ddd", model, &code);
        ASSERT_EQ(code, 0);
        MeshObjectX mesh;
        ASSERT_TRUE(mesh.Load((dir + "one.ddd").c_str(), false));
        EXPECT_EQ(mesh.m_frames[0].m_packed.Count(),
                  static_cast<int>(3 * s->mMeshes[k]->mNumFaces));
    }
    struct Bad {
        const char* options;
        int code;
    };
    const Bad bad[] = {{"-mesh 99", 1},    {"-mesh -1", 2},   {"-scale 0", 2},
                       {"-axes x,x,z", 2}, {"-axes x,y", 2},  {"-rate 0", 2},
                       {"-maxtex 100", 2}, {"-anim walk", 1}, {"-texture nowhere.png", 1},
                       {"-frobnicate", 2}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.options);
        int code = -1;
        const std::string said = Convert(b.options, dir + "bad.ddd", model, &code);
        EXPECT_EQ(code, b.code) << said;
        EXPECT_FALSE(fs::exists(dir + "bad.ddd"));
        EXPECT_FALSE(fs::exists(dir + "bad.bmp"));
    }
}

// Neither the model nor its picture is ever written over.
TEST_F(Mesh2Ddd, NeverWritesOverItsSources) {
    fs::copy_file(kModels + "MD2/faerie.md2", dir + "faerie.md2");
    fs::copy_file(kModels + "MD2/faerie2.bmp", dir + "faerie2.bmp");
    const std::string model = tarnex_test::ReadFile(dir + "faerie.md2");
    const std::string picture = tarnex_test::ReadFile(dir + "faerie2.bmp");
    int code = -1;
    std::string said = Convert("", dir + "faerie.md2", dir + "faerie.md2", &code);
    EXPECT_EQ(code, 1) << said;
    said =
        Convert("-texture " + dir + "faerie2.bmp", dir + "faerie2.ddd", dir + "faerie.md2", &code);
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find("over itself"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir + "faerie2.ddd"));
    EXPECT_EQ(tarnex_test::ReadFile(dir + "faerie.md2"), model);
    EXPECT_EQ(tarnex_test::ReadFile(dir + "faerie2.bmp"), picture);
}

// The pose as stored (-anim none) lies where assimp puts the scene, to the
// quantisation step of each axis.
TEST_F(Mesh2Ddd, BoundsMatchAssimpsSceneBounds) {
    for (const Model& m : kModels_) {
        SCOPED_TRACE(m.path);
        const std::string out = dir + "pose.ddd";
        int code = -1;
        const std::string said = Convert("-anim none", out, kModels + m.path, &code);
        ASSERT_EQ(code, 0) << said;
        MeshObjectX mesh;
        ASSERT_TRUE(mesh.Load(out.c_str(), true));
        ASSERT_EQ(mesh.m_frames.Count(), 1);
        Bounds got;
        for (int i = 0; i < mesh.m_frames[0].m_nodes.Count(); ++i)
            got.Add(mesh.m_frames[0].m_nodes[i].pos);
        const Source source(kModels + m.path);
        ASSERT_GT(source.meshes, 0u);
        for (int a = 0; a < 3; ++a) {
            const float step = (source.bounds.hi[a] - source.bounds.lo[a]) / 255 + 1e-4f;
            EXPECT_NEAR(got.lo[a], source.bounds.lo[a], step) << "axis " << a;
            EXPECT_NEAR(got.hi[a], source.bounds.hi[a], step) << "axis " << a;
        }
    }
}

// A box about its centre: every face's front (clockwise, as cull mode 1
// keeps it) looks outward, and so do its normals, however the axes are
// turned or mirrored.
TEST_F(Mesh2Ddd, FacesAreClockwiseFromOutsideWithOutwardNormals) {
    for (const char* options : {"", "-axes -z,y,x", "-axes -x,y,z", "-zup -turn 90 -scale 3"}) {
        SCOPED_TRACE(options);
        const std::string out = dir + "box.ddd";
        int code = -1;
        Convert(options, out, kModels + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", &code);
        ASSERT_EQ(code, 0);
        MeshObjectX mesh;
        ASSERT_TRUE(mesh.Load(out.c_str(), true));
        const Queue<POLY_NODE>& n = mesh.m_frames[0].m_nodes;
        ASSERT_EQ(n.Count(), 36);
        for (int t = 0; t < n.Count(); t += 3) {
            const float* p0 = n[t].pos;
            const float* p1 = n[t + 1].pos;
            const float* p2 = n[t + 2].pos;
            const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float ccw[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                  e1[0] * e2[1] - e1[1] * e2[0]};
            float outward = 0, normal = 0;
            for (int a = 0; a < 3; ++a) {
                const float centre = (p0[a] + p1[a] + p2[a]) / 3;
                outward += ccw[a] * centre;
                normal += n[t].normal[a] * centre;
            }
            EXPECT_LT(outward, 0) << "triangle " << t / 3;  // counter-clockwise seen from inside
            EXPECT_GT(normal, 0) << "triangle " << t / 3;
        }
    }
}

// The colour table holds the materials' diffuse colours, or the vertex
// colours where the mesh has them, red in the low byte.
TEST_F(Mesh2Ddd, MaterialOrVertexColoursFillTheColourTable) {
    for (const char* name : {"OBJ/cube_usemtl.obj", "OBJ/cube_with_vertexcolors.obj"}) {
        SCOPED_TRACE(name);
        const std::string model = kModels + name;
        const std::string out = dir + "cube.ddd";
        int code = -1;
        Convert("", out, model, &code);
        ASSERT_EQ(code, 0);
        MeshObjectX mesh;
        ASSERT_TRUE(mesh.Load(out.c_str(), false));
        std::set<std::uint32_t> got;
        for (int i = 0; i < mesh.m_colours.Count(); ++i) got.insert(mesh.m_colours[i]);
        const Source source(model);
        const std::set<std::uint32_t>& want =
            source.vertex.empty() ? source.diffuse : source.vertex;
        EXPECT_GT(got.size(), 1u);
        for (std::uint32_t c : got) EXPECT_TRUE(want.count(c)) << std::hex << c;
    }
}

BmpImage ReadBmp(const std::string& path) {
    const std::string bytes = tarnex_test::ReadFile(path);
    BmpImage img;
    std::string why;
    EXPECT_TRUE(
        DecodeBMP(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), img, &why))
        << path << ": " << why;
    return img;
}

// Pictures beside the model and embedded in it come out as BMPs of
// power-of-two sides, scaled or (-pad) padded with the transparent colour.
TEST_F(Mesh2Ddd, TexturesBecomePowerOfTwoBmps) {
    struct Case {
        const char* model;
        const char* options;
        const char* bmp;  // written beside the DDD
        int width, height;
    };
    const std::string box = "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";  // 211 x 211 inside
    const Case cases[] = {
        {"OBJ/spider.obj", "", "t_3.bmp", 1024, 1024},  // the third picture, 768 x 768
        {box.c_str(), "", "t.bmp", 256, 256},
        {box.c_str(), "-pad", "t.bmp", 256, 256},
        {"MD2/faerie.md2", "-texture /usr/share/assimp/models/MD2/faerie2.bmp", "t.bmp", 256, 256},
        {"MD2/faerie.md2", "-maxtex 128 -texture /usr/share/assimp/models/MD2/faerie2.bmp", "t.bmp",
         128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.options);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        int code = -1;
        const std::string said = Convert(c.options, dir + "t.ddd", kModels + c.model, &code);
        ASSERT_EQ(code, 0) << said;
        EXPECT_NE(said.find("-> " + dir + c.bmp), std::string::npos) << said;
        const BmpImage img = ReadBmp(dir + c.bmp);
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
    }
    // Padded, the picture keeps its pixels at the top left, transparent
    // beyond, and the texture coordinates shrink to the part it fills.
    MeshObjectX scaled, padded;
    int code = -1;
    Convert("", dir + "s.ddd", kModels + box, &code);
    Convert("-pad", dir + "p.ddd", kModels + box, &code);
    const BmpImage pic = ReadBmp(dir + "p.bmp");
    EXPECT_NE(pic.At(0, 0), 0x8000FFu);
    EXPECT_NE(pic.At(210, 210), 0x8000FFu);
    EXPECT_EQ(pic.At(211, 0), 0x8000FFu);
    EXPECT_EQ(pic.At(0, 211), 0x8000FFu);
    ASSERT_TRUE(scaled.Load((dir + "s.ddd").c_str(), false));
    ASSERT_TRUE(padded.Load((dir + "p.ddd").c_str(), false));
    ASSERT_EQ(padded.m_texU.Count(), scaled.m_texU.Count());
    for (int i = 0; i < scaled.m_texU.Count(); ++i) {
        EXPECT_FLOAT_EQ(padded.m_texU[i], scaled.m_texU[i] * 211 / 256);
        EXPECT_FLOAT_EQ(padded.m_texV[i], scaled.m_texV[i] * 211 / 256);
    }
}

// Nothing that is not a model converts: the package's invalid models (but
// the one whose only fault is a missing material) and cut copies of binary
// models are refused with the file named and no output left behind; cut
// copies of text models either are refused or convert into a loadable file.
TEST_F(Mesh2Ddd, InvalidAndTruncatedModelsAreRefusedCleanly) {
    const std::string out = dir + "x.ddd";
    for (const auto& e : fs::directory_iterator(kModels + "invalid")) {
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        int code = -1;
        const std::string said = Convert("", out, e.path().string(), &code);
        if (name == "malformed2.obj") {
            EXPECT_EQ(code, 0) << said;
            fs::remove(out);
            continue;
        }
        EXPECT_EQ(code, 1) << said;
        EXPECT_EQ(said.rfind("mesh2ddd: " + e.path().string() + ": ", 0), 0u) << said;
        EXPECT_FALSE(fs::exists(out));
    }
    struct Cut {
        const char* model;
        bool binary;
    };
    const Cut cuts[] = {{"MD2/faerie.md2", true},
                        {"3DS/cube_with_diffuse_texture.3DS", true},
                        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", true},
                        {"OBJ/spider.obj", false},
                        {"X/anim_test.x", false}};
    for (const Cut& c : cuts) {
        const std::string whole = tarnex_test::ReadFile(kModels + c.model);
        ASSERT_FALSE(whole.empty());
        const std::string cut = dir + fs::path(c.model).filename().string();
        for (std::size_t size : {std::size_t(0), std::size_t(20), whole.size() / 3,
                                 whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(std::string(c.model) + " cut to " + std::to_string(size));
            std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), size);
            int code = -1;
            const std::string said = Convert("", out, cut, &code);
            ASSERT_TRUE(code == 0 || code == 1) << said;  // no crash, no sanitizer report
            if (code == 1 || c.binary) {
                EXPECT_EQ(code, 1) << said;
                EXPECT_NE(said.find("mesh2ddd: " + cut + ": "), std::string::npos) << said;
                EXPECT_FALSE(fs::exists(out));
            } else {
                MeshObjectX mesh;
                EXPECT_TRUE(mesh.Load(out.c_str(), false));
                fs::remove(out);
            }
        }
    }
}

// ---------------------------------------------------------------- dddview

// The mean position of the pixels that are not background, outside the
// status lines at the top and the bottom.
struct Silhouette {
    long count = 0;
    double x = 0, y = 0;
};

Silhouette Measure(const BmpImage& img) {
    Silhouette s;
    for (int y = 40; y < img.height - 24; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.At(x, y) != 0x302010u) {
                ++s.count;
                s.x += x;
                s.y += y;
            }
    if (s.count) {
        s.x /= s.count;
        s.y /= s.count;
    }
    return s;
}

class DddView : public Mesh2Ddd {
protected:
    void SetUp() override {
        Mesh2Ddd::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    std::string View(const std::string& script, const std::string& args, int* code) {
        std::ofstream(dir + "script.txt") << script;
        return tarnex_test::CommandOutput("cd " + dir + " && TARNEX_SCRIPT=script.txt timeout 60 " +
                                              kTools + "dddview " + args + " 2>&1",
                                          code);
    }
};

TEST_F(DddView, DrawsTheMeshAndPlaysItsAnimation) {
    int code = -1;
    Convert("", dir + "skin.ddd", kModels + "glTF2/simple_skin/simple_skin.gltf", &code);
    ASSERT_EQ(code, 0);
    View("5 screenshot a.bmp\n20 screenshot b.bmp\n21 quit\n", "skin.ddd", &code);
    ASSERT_EQ(code, 0);
    const Silhouette a = Measure(ReadBmp(dir + "a.bmp"));
    const Silhouette b = Measure(ReadBmp(dir + "b.bmp"));
    EXPECT_GT(a.count, 1000);
    EXPECT_GT(b.count, 1000);
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 10.0);

    // Paused, a step back from frame 0 shows the last key frame; a drag of
    // the mouse turns the camera round the mesh, which narrows the flat skin.
    View(
        "3 keydown Left\n4 keyup Left\n6 screenshot c.bmp\n8 buttondown left\n9 mousemove 120 0\n"
        "10 buttonup left\n14 screenshot d.bmp\n15 quit\n",
        "-paused skin.ddd", &code);
    ASSERT_EQ(code, 0);
    View("6 screenshot e.bmp\n7 quit\n", "-paused -frames 55 55 skin.ddd", &code);
    ASSERT_EQ(code, 0);
    const Silhouette c = Measure(ReadBmp(dir + "c.bmp"));
    const Silhouette d = Measure(ReadBmp(dir + "d.bmp"));
    const Silhouette e = Measure(ReadBmp(dir + "e.bmp"));
    EXPECT_GT(c.count, 1000);
    EXPECT_EQ(c.count, e.count);
    EXPECT_EQ(c.x, e.x);
    EXPECT_LT(d.count, c.count * 0.9);
}

// C switches cel shading, whose black outline rings the box, on and off; L
// the DOT3 scene light, which changes the faces' colours.
TEST_F(DddView, KeysSwitchCelShadingAndTheSceneLight) {
    int code = -1;
    Convert("", dir + "box.ddd", kModels + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", &code);
    ASSERT_EQ(code, 0);
    View(
        "2 keydown C\n3 keyup C\n6 screenshot cel.bmp\n7 keydown C\n8 keyup C\n"
        "11 screenshot off.bmp\n12 keydown L\n13 keyup L\n16 screenshot lit.bmp\n17 quit\n",
        "-paused box.ddd", &code);
    ASSERT_EQ(code, 0);
    const BmpImage cel = ReadBmp(dir + "cel.bmp"), off = ReadBmp(dir + "off.bmp"),
                   lit = ReadBmp(dir + "lit.bmp");
    ASSERT_EQ(off.pixels.size(), lit.pixels.size());
    auto black = [](const BmpImage& img) {
        return std::count(img.pixels.begin(), img.pixels.end(), 0u);
    };
    EXPECT_GT(black(cel), 200);
    EXPECT_EQ(black(off), 0);
    long changed = 0;
    for (std::size_t i = 0; i < off.pixels.size(); ++i) changed += off.pixels[i] != lit.pixels[i];
    EXPECT_GT(changed, 5000);
}

// A quad made in a modelling program (v up the picture) with a picture red
// above and blue below shows red above and blue below.
TEST_F(DddView, TexturesShowTheRightWayUp) {
    std::ofstream(dir + "quad.obj") << "mtllib quad.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl m\n"
                                       "f 1/1 2/2 3/3 4/4\n";
    std::ofstream(dir + "quad.mtl") << "newmtl m\nKd 1 1 1\nmap_Kd halves.bmp\n";
    // 8 x 8, 24 bits, bottom row first: four rows of blue under four of red.
    std::string bmp(54 + 8 * 8 * 3, '\0');
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bmp[at + k] = static_cast<char>(v >> (8 * k));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size()));
    put(10, 54);
    put(14, 40);
    put(18, 8);
    put(22, 8);
    bmp[26] = 1;
    bmp[28] = 24;
    for (int i = 0; i < 64; ++i) bmp[54 + 3 * i + (i < 32 ? 0 : 2)] = static_cast<char>(255);
    std::ofstream(dir + "halves.bmp", std::ios::binary) << bmp;

    int code = -1;
    const std::string said = Convert("", dir + "quad.ddd", dir + "quad.obj", &code);
    ASSERT_EQ(code, 0) << said;
    View("5 screenshot q.bmp\n6 quit\n", "-texture quad.bmp quad.ddd", &code);
    ASSERT_EQ(code, 0);
    const BmpImage shot = ReadBmp(dir + "q.bmp");
    const Silhouette s = Measure(shot);
    ASSERT_GT(s.count, 1000);
    const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    EXPECT_EQ(shot.At(x, y - 40), 0x0000FFu);  // red
    EXPECT_EQ(shot.At(x, y + 40), 0xFF0000u);  // blue
}

TEST_F(DddView, RefusesWhatItCannotShowWithTheReason) {
    std::ofstream(dir + "junk.ddd") << "not a mesh";
    int code = -1;
    std::string said = View("1 quit\n", "junk.ddd", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("dddview: " + dir + "junk.ddd: "), std::string::npos) << said;
    said = View("1 quit\n", "nowhere.ddd", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("cannot be opened"), std::string::npos) << said;
}

}  // namespace

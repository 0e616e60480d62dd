// The game's generated assets (build/game/obj), read back through the
// run-time's own loaders: what the game's drawing and world queries rely on.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx2d/bmp.h"
#include "gfx3d/iridel3d.h"
#include "gfx3d/meshobject.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

const std::string kObj = std::string(TARNEX_BUILD_DIR) + "/game/obj/";

bool ReadAll(const std::string& path, std::vector<std::uint8_t>* out) {
    std::size_t size = 0;
    return ReadFilePrefix(path.c_str(), std::size_t(1) << 24, *out, size) && out->size() == size;
}

// ---------------------------------------------------------------- the tool

const char* const kFiles[] = {
    "shadow.ddd",  "shadow.bmp",       "pokkel.ddd",    "pokkel.bmp",
    "block01.ddd", "meadow_level.ddd", "world01bw.bmp", "meadow_level_water.ddd",
    "water.bmp"};

int RunTool(const std::string& args) {
    return tarnex_test::RunShell(
        tarnex_test::ShellQuote(tarnex_test::BuildProgram("tools/makeassets")) + " " + args +
        tarnex_test::ShellQuiet());
}

TEST(MakeAssets, WritesTheSameFilesAsTheBuildPlacedBesideTheGame) {
    tarnex_test::PrivateTempDir dir;
    ASSERT_EQ(RunTool("--out " + dir.path()), 0);
    for (const char* f : kFiles) {
        const std::string made = tarnex_test::ReadFile(dir.path() + f);
        EXPECT_FALSE(made.empty()) << f;
        EXPECT_TRUE(made == tarnex_test::ReadFile(kObj + f)) << f << " differs between runs";
    }
}

TEST(MakeAssets, FailsWhereItCannotWrite) {
    tarnex_test::PrivateTempDir dir;
    EXPECT_NE(RunTool("--out " + dir.path() + "missing"), 0);
    EXPECT_NE(RunTool("--bogus"), 0);
}

// ---------------------------------------------------------------- meshes

struct MeshCase {
    const char* file;
    int frames;
    float lo[3], hi[3];  // box of every frame's positions
};

const MeshCase kMeshes[] = {
    {"shadow.ddd", 1, {-1, 0, -1}, {1, 0, 1}},
    {"pokkel.ddd", 17, {-1.8f, 0, -1.8f}, {1.8f, 3.5f, 1.8f}},
    {"block01.ddd", 1, {-2, -2, -2}, {2, 2, 2}},
    {"meadow_level.ddd", 1, {-51, -3, -51}, {51, 18.25f, 51}},
    {"meadow_level_water.ddd", 1, {-33, 1, -19}, {-7, 1, 7}},
};

TEST(AssetMeshes, LoadWithTheirFramesAndSizes) {
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(c.file);
        const std::string path = kObj + c.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << "the build makes the assets first";
        MeshObjectX m;
        ASSERT_TRUE(m.Load(path.c_str(), true));
        ASSERT_EQ(m.m_frames.Count(), c.frames);
        const std::int32_t n = m.m_frames[0].m_packed.Count();
        ASSERT_GT(n, 0);
        EXPECT_EQ(n % 3, 0) << "one triangle list";
        EXPECT_EQ(m.m_texU.Count(), n);
        for (const POLY_FRAME& f : m.m_frames) {
            ASSERT_EQ(f.m_packed.Count(), n) << "every frame moves the same vertices";
            for (const PACKED_VERTEX& p : f.m_packed) {
                ASSERT_LT(p.colour, m.m_colours.Count());
                ASSERT_LT(m.m_colours[p.colour], kFirstReserved) << "no group markers";
                ASSERT_LT(p.normal, kNumNormals);
            }
            for (const POLY_NODE& node : f.m_nodes)
                for (int a = 0; a < 3; ++a) {
                    ASSERT_GE(node.pos[a], c.lo[a] - 0.01f) << "axis " << a;
                    ASSERT_LE(node.pos[a], c.hi[a] + 0.01f) << "axis " << a;
                }
        }
        // The extreme corners are reached exactly where the box is the mesh's own.
        if (c.frames == 1) {
            const POLY_FRAME& f = m.m_frames[0];
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(-f.m_offset[a] * f.m_scale[a], c.lo[a], 0.01f) << "axis " << a;
                EXPECT_NEAR((255 - f.m_offset[a]) * f.m_scale[a],
                            c.hi[a] == c.lo[a] ? c.lo[a] + 255 : c.hi[a], 0.01f)
                    << "axis " << a;
            }
        }
    }
}

// The renderer keeps clockwise faces under the game's cull mode 1 and lights
// and outlines along the normals: every triangle is stored clockwise seen
// from the side its normals point to.
TEST(AssetMeshes, TrianglesAreClockwiseSeenFromWhereTheirNormalsPoint) {
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(c.file);
        MeshObjectX m;
        ASSERT_TRUE(m.Load((kObj + c.file).c_str(), false));
        m.PrepareTriangles();
        int checked = 0;
        for (std::int32_t fi = 0; fi < m.m_frames.Count(); ++fi) {
            const Queue<POLY_NODE>& t = m.m_frames[fi].m_triangles;
            for (std::int32_t i = 0; i + 2 < t.Count(); i += 3) {
                const float* p0 = t[i].pos;
                const float* p1 = t[i + 1].pos;
                const float* p2 = t[i + 2].pos;
                const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                const float cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
                const float area = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
                if (area < 1e-4f) continue;  // collapsed by the quantisation
                float dot = 0;
                for (int k = 0; k < 3; ++k)
                    dot += cr[0] * t[i + k].normal[0] + cr[1] * t[i + k].normal[1] +
                           cr[2] * t[i + k].normal[2];
                ASSERT_LT(dot, 0) << "frame " << fi << " triangle " << i / 3;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }
}

// Frames of the character as the game's animation rows use them.
TEST(AssetMeshes, CharacterKeyFramesLoopAndStandOnTheOrigin) {
    MeshObjectX m;
    ASSERT_TRUE(m.Load((kObj + "pokkel.ddd").c_str(), true));
    ASSERT_EQ(m.m_frames.Count(), 17);
    auto same = [&](int a, int b) {
        const POLY_FRAME& fa = m.m_frames[a];
        const POLY_FRAME& fb = m.m_frames[b];
        for (std::int32_t i = 0; i < fa.m_nodes.Count(); ++i)
            for (int k = 0; k < 3; ++k)
                if (std::fabs(fa.m_nodes[i].pos[k] - fb.m_nodes[i].pos[k]) > 0.02f) return false;
        return true;
    };
    EXPECT_TRUE(same(0, 8)) << "walking 0-8 ends where it starts: the standing frame";
    EXPECT_TRUE(same(10, 14)) << "swimming 10-14 loops";
    for (int a : {1, 2, 4, 9, 11, 15, 16}) EXPECT_FALSE(same(a, 8)) << "frame " << a << " moves";
    EXPECT_FALSE(same(2, 6)) << "the legs swap over the walk";
    EXPECT_FALSE(same(15, 16)) << "falling swings between two poses";

    auto lowest = [&](int f) {
        float lo = 1e9f;
        for (const POLY_NODE& n : m.m_frames[f].m_nodes) lo = std::fmin(lo, n.pos[1]);
        return lo;
    };
    EXPECT_NEAR(lowest(8), 0, 0.02f) << "the feet of the standing frame at the origin";
    for (int f = 0; f <= 8; ++f) EXPECT_NEAR(lowest(f), 0, 0.3f) << "walking frame " << f;
}

// ---------------------------------------------------------------- textures

struct TextureCase {
    const char* file;
    int width, height;
};

const TextureCase kTextures[] = {
    {"shadow.bmp", 64, 64},
    {"pokkel.bmp", 128, 128},
    {"world01bw.bmp", 128, 128},
    {"water.bmp", 64, 64},
};

TEST(AssetTextures, DecodeAsOpaque24BitPowerOfTwoPictures) {
    for (const TextureCase& c : kTextures) {
        SCOPED_TRACE(c.file);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadAll(kObj + c.file, &bytes));
        BmpHeader header;
        ASSERT_TRUE(ReadBMPHeader(bytes.data(), bytes.size(), bytes.size(), header));
        EXPECT_EQ(header.bitCount, 24);
        BmpImage img;
        std::string why;
        ASSERT_TRUE(DecodeBMP(bytes.data(), bytes.size(), img, &why)) << why;
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        // The sprite loader makes the key colour transparent: none of these has holes.
        for (std::uint32_t px : img.pixels) ASSERT_NE(px, 0x8000FFu);
    }
}

TEST(AssetTextures, ShadowDarkensOnlyInsideTheDisc) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadAll(kObj + "shadow.bmp", &bytes));
    BmpImage img;
    ASSERT_TRUE(DecodeBMP(bytes.data(), bytes.size(), img));
    // Drawn multiplicatively: white changes nothing.
    for (int x : {0, img.width - 1})
        for (int y : {0, img.height - 1}) EXPECT_EQ(img.At(x, y), 0xFFFFFFu);
    EXPECT_EQ(img.At(img.width / 2, 0), 0xFFFFFFu) << "the rim of the disc";
    EXPECT_LT(img.At(img.width / 2, img.height / 2) & 0xFF, 128u);
}

// ---------------------------------------------------------------- the level

// The level as the game places it: slots, positions, water flag.
enum Slot { kShadow = 0, kPokkel = 1, kBlock = 30, kMeadow = 31, kWater = 32 };
struct LevelObject {
    int slot;
    double x, y, z;
    bool water;
};
const LevelObject kLevel[] = {
    {kBlock, 6, 4, 0, false},
    {kBlock, 12, 8, 0, false},
    {kMeadow, 0, 0, 0, false},
    {kWater, 0, 0, 0, true},
};

class Level : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::pair<int, const char*> meshes[] = {{kShadow, "shadow.ddd"},
                                                      {kPokkel, "pokkel.ddd"},
                                                      {kBlock, "block01.ddd"},
                                                      {kMeadow, "meadow_level.ddd"},
                                                      {kWater, "meadow_level_water.ddd"}};
        for (const auto& [slot, file] : meshes)
            loaded = iridel3D.LoadObject((kObj + file).c_str(), slot) && loaded;
    }
    void SetUp() override {
        ASSERT_TRUE(loaded);
        X_CAMERA(0, 0, 0, 1, 1, 1);
    }
    static void Place(const LevelObject& o) {
        X_MOVEMENT(o.x, o.y, o.z);
        X_ROTATION(0, 0, 1, 0);
    }
    // The player's box (1.5 wide, 3.5 high) with its feet at (x, y, z)
    // against the solid objects.
    static bool Blocked(double x, double y, double z) {
        for (const LevelObject& o : kLevel) {
            if (o.water) continue;
            Place(o);
            if (X_COLLISIONAABB(o.slot, 0, x, y + 1.75, z, 1.5, 3.5) != 0) return true;
        }
        return false;
    }
    // Below a water surface: the nearest crossing of the vertical is above.
    static bool InWater(double x, double y, double z) {
        for (const LevelObject& o : kLevel) {
            if (!o.water) continue;
            Place(o);
            if (X_COLLISIONRAY(o.slot, 0, x, y, z, 0, 1, 0) > 0) return true;
        }
        return false;
    }
    // Height of the highest solid surface under (x, top, z).
    static double Ground(double x, double z, double top = 30) {
        double best = -1e9;
        for (const LevelObject& o : kLevel) {
            if (o.water) continue;
            Place(o);
            const double r = X_COLLISIONRAY(o.slot, 0, x, top, z, 0, -1, 0);
            if (r > 0) best = std::fmax(best, top - r);
        }
        return best;
    }
    static bool loaded;
};
bool Level::loaded = true;

TEST_F(Level, TheCharacterFallsFromTheStartOntoTheFirstBlock) {
    // Start (5, 13, 0): block 0 (x 4..8, y 2..6) stands on the meadow (y 2) below it.
    EXPECT_NEAR(Ground(5, 0, 13), 6, 0.01);
    EXPECT_FALSE(Blocked(5, 13, 0));
    EXPECT_NEAR(Ground(3, 0, 13), 2, 0.01) << "beside the block: the meadow";
    EXPECT_NEAR(Ground(12, 0, 13), 10, 0.01) << "block 1 (y 6..10), four higher";
}

TEST_F(Level, StandingPlacesHoldTheBoxAndCarryIt) {
    struct Case {
        const char* name;
        double x, feet, z;
    } cases[] = {
        {"on block 0", 5, 6, 0},     {"on block 1", 12, 10, 0},       {"meadow", 0.5, 2, 12.5},
        {"hill top", 28, 8, -24},    {"lake floor", -19.5, -3, -5.5}, {"mound top", -18, 4.85, 24},
        {"under block 1", 12, 2, 0},  // 4 of headroom: the shadow lands on its underside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ground = Ground(c.x, c.z, c.feet + 0.5);
        EXPECT_NEAR(ground, c.feet, 0.05);
        EXPECT_FALSE(Blocked(c.x, ground + 0.06, c.z)) << "free just above";
        EXPECT_TRUE(Blocked(c.x, ground - 0.2, c.z)) << "on the ground (OnGround)";
    }
}

TEST_F(Level, OnlyTheLakeIsWater) {
    struct Case {
        const char* name;
        double x, y, z;
        bool wet;
    } cases[] = {
        {"chest of a player on the lake floor", -19.5, -3 + 2.5, -5.5, true},
        {"just under the surface", -19.5, 0.9, -5.5, true},
        {"above the surface", -19.5, 1.1, -5.5, false},
        {"on the surface", -19.5, 1, -5.5, false},
        {"chest on the meadow", 0.5, 2 + 2.5, 12.5, false},
        {"chest on the start block", 5, 6 + 2.5, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(InWater(c.x, c.y, c.z), c.wet) << c.name;
}

// Wherever the player stands, its chest (2.5 above the feet) is in water
// exactly where the lake's surface (y 1) is above it.
TEST_F(Level, ThePlayerSwimsWhereTheWaterIsDeeperThanItsChest) {
    int wet = 0;
    for (double x = -48.3; x < 49; x += 1.5)
        for (double z = -48.6; z < 49; z += 1.5) {
            const double chest = Ground(x, z) + 2.5;
            if (std::fabs(chest - 1) < 0.05) continue;  // at the surface itself
            const bool below = chest < 1;
            ASSERT_EQ(InWater(x, chest, z), below) << "at " << x << ", " << z;
            wet += below;
        }
    EXPECT_GT(wet, 60) << "a lake to swim in";
}

// Walking lifts the player by at most 1.3 times the step it makes, so slopes
// of the ground below that can be walked and steeper ones stop it.
TEST_F(Level, PathsAreWalkableAndTheRimIsNot) {
    struct Case {
        const char* name;
        double x0, z0, x1, z1;
        bool walkable;
    } cases[] = {
        {"meadow to the hill top", 6, -4, 28, -24, true},
        {"lake floor to the shore", -20, -6, -4, -6, true},
        {"meadow to the mound top", 0, 10, -18, 24, true},
        {"meadow to the northern rim", 0.5, 20, 0.5, 49, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double length = std::hypot(c.x1 - c.x0, c.z1 - c.z0), step = 0.5;
        double steepest = 0, prev = Ground(c.x0, c.z0);
        for (double d = step; d <= length; d += step) {
            const double t = d / length;
            const double h = Ground(c.x0 + (c.x1 - c.x0) * t, c.z0 + (c.z1 - c.z0) * t);
            ASSERT_GT(h, -10) << "ground at " << d;
            steepest = std::fmax(steepest, std::fabs(h - prev) / step);
            prev = h;
        }
        if (c.walkable)
            EXPECT_LT(steepest, 1.3);
        else
            EXPECT_GT(steepest, 1.3);
    }
}

// The cliff round the level is higher than a jump (12 up against gravity
// 9.81) lifts the feet, and sheer: a box that reaches into it is blocked at
// every height from the foot to the top of a jump, and one flush with it is
// free.
TEST_F(Level, TheCliffRoundTheEdgeHoldsThePlayerIn) {
    const double reach = 12.0 * 12.0 / (2 * 9.81) + 0.2;
    struct Case {
        const char* name;
        double x, z;          // the box reaches 0.25 into the cliff
        double footX, footZ;  // free, a step in front of it
    } cases[] = {{"north", 0.5, 44.5, 0.5, 43.5},
                 {"south", -7.3, -44.5, -7.3, -43.5},
                 {"east", 44.5, 3.1, 43.5, 3.1},
                 {"west", -44.5, -20.7, -43.5, -20.7},
                 {"corner", 44.5, 44.5, 43.5, 43.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double foot = Ground(c.footX, c.footZ);
        EXPECT_NEAR(foot, 2, 0.05) << "the meadow reaches the cliff";
        EXPECT_FALSE(Blocked(c.footX, foot + 0.06, c.footZ));
        // Flush with the face (its side 0.05 short of it) the box is free at
        // every height: there is no ledge to land on.
        const double flushX = c.footX + (c.x - c.footX) * 0.7;
        const double flushZ = c.footZ + (c.z - c.footZ) * 0.7;
        for (double feet = foot + 0.06; feet <= foot + reach; feet += 0.25) {
            EXPECT_TRUE(Blocked(c.x, feet, c.z)) << "feet at " << feet;
            EXPECT_FALSE(Blocked(flushX, feet, flushZ)) << "feet at " << feet;
        }
        EXPECT_NEAR(Ground(c.x + (c.x - c.footX) * 2, c.z + (c.z - c.footZ) * 2), 18.25, 0.05)
            << "the plateau";
    }
}

}  // namespace

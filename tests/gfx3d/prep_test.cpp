// Mesh preparation: triangle decoding, packing, the normal generator,
// bounding spheres and the cel-shade ramp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "gfx3d/meshobject.h"
#include "mesh_support.h"

using namespace __TARNEX__;

namespace {

using Tri = std::array<int, 3>;

// Colour-table entries of the decoding streams: index 0 strip, 1 fan,
// 2 list marker, 3 a colour, 4 the reserved value.
const std::vector<std::uint32_t> kStreamColours = {kMarkerStrip, kMarkerFan, kMarkerList, kWhite,
                                                   0xFFFFFFFCu};
constexpr std::uint8_t S = 0, F = 1, L = 2, V = 3, R = 4;

// The triangles of a triangle list, as the stream positions of their corners.
std::vector<Tri> Triangles(const Queue<POLY_NODE>& list) {
    std::vector<Tri> out;
    for (std::int32_t i = 0; i + 2 < list.Count(); i += 3)
        out.push_back({static_cast<int>(list[i].pos[0]), static_cast<int>(list[i + 1].pos[0]),
                       static_cast<int>(list[i + 2].pos[0])});
    return out;
}

TEST(PrepareTriangles, DecodesListsStripsAndFans) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        std::vector<Tri> triangles;
    };
    const Case cases[] = {
        {"strip of five", {S, V, V, V, V, V}, {{1, 2, 3}, {3, 2, 4}, {3, 4, 5}}},
        {"fan of four", {F, V, V, V, V}, {{1, 2, 3}, {1, 3, 4}}},
        {"list of six and two left over", {L, V, V, V, V, V, V, V, V}, {{1, 2, 3}, {4, 5, 6}}},
        {"no marker is a list", {V, V, V, V}, {{0, 1, 2}}},
        {"a new strip does not join the last one",
         {S, V, V, V, V, S, V, V, V},
         {{1, 2, 3}, {3, 2, 4}, {6, 7, 8}}},
        {"a fan after a strip", {S, V, V, V, F, V, V, V, V}, {{1, 2, 3}, {5, 6, 7}, {5, 7, 8}}},
        {"a marker alone", {S}, {}},
        {"the reserved value is drawn", {R, V, V}, {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshObjectX m;
        meshtest::MakePackedStream(m, kStreamColours, c.stream);
        m.PrepareTriangles();
        EXPECT_EQ(Triangles(m.m_frames[0].m_triangles), c.triangles);
        EXPECT_EQ(Triangles(m.m_work), c.triangles);
    }
}

TEST(PrepareTriangles, DecodesEveryFrameAndCopiesFrameZeroToTheWorkList) {
    MeshObjectX m;
    meshtest::MakePackedStream(m, kStreamColours, {S, V, V, V, V});
    POLY_FRAME second;
    second.m_scale[0] = 2;
    second.m_scale[1] = second.m_scale[2] = 1;
    for (const PACKED_VERTEX& p : m.m_frames[0].m_packed) second.m_packed.Add(p);
    m.m_frames.Add(std::move(second));
    m.PrepareTriangles();
    m.PrepareTriangles();  // again: the lists are rebuilt, not appended to
    EXPECT_EQ(Triangles(m.m_frames[1].m_triangles), (std::vector<Tri>{{2, 4, 6}, {6, 4, 8}}));
    EXPECT_EQ(m.m_work.Count(), 6);
    EXPECT_EQ(m.m_work[5].pos[0], 4.0f);
}

TEST(PrepareTriangles, ColouringIsNeededForAnyColourButWhite) {
    struct Case {
        std::vector<std::uint32_t> colours;
        int needed;
    };
    const Case cases[] = {
        {{kWhite, kMarkerStrip, kMarkerList, kMarkerFan}, 0},
        {{kWhite, 0xFFFFFFFCu}, 0},
        {{kWhite, kMarkerStrip, 0x00000000u}, 1},
        {{0x01FFFFFFu}, 1},
        {{kMarkerStrip, 0x000000FFu}, 1},
    };
    for (const Case& c : cases) {
        MeshObjectX m;
        meshtest::MakePackedStream(m, c.colours, {0});
        m.m_coloringNeeded = 7;
        m.PrepareTriangles();
        EXPECT_EQ(m.m_coloringNeeded, c.needed) << c.colours.size() << " colours";
        m.m_coloringNeeded = 7;
        m.CheckIfColoringNeeded();
        EXPECT_EQ(m.m_coloringNeeded, c.needed);
    }
}

TEST(Compress, QuantisesEachAxisToItsOwnBox) {
    MeshObjectX m;
    meshtest::AddNode(m, 0, 0, 0, kMarkerStrip);  // markers do not widen the box
    meshtest::AddNode(m, 3, 0, 0, 0x0000FF, 0.5f, 0.25f);
    meshtest::AddNode(m, 3, 5, 2, 0x0000FF);
    meshtest::AddNode(m, 3, 1, 0.5f, 0x00FF00);
    m.m_normalsDone = 1;
    m.Compress();
    const POLY_FRAME& f = m.m_frames[0];
    EXPECT_EQ(f.m_scale[0], 1.0f);
    EXPECT_EQ(f.m_offset[0], -3.0f);
    EXPECT_FLOAT_EQ(f.m_scale[1], 5.0f / 255);
    EXPECT_EQ(f.m_offset[1], 0.0f);
    ASSERT_EQ(f.m_packed.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.m_packed[i].x, 0) << i;
    EXPECT_EQ(f.m_packed[1].y, 0);
    EXPECT_EQ(f.m_packed[2].y, 255);
    EXPECT_EQ(f.m_packed[2].z, 255);
    EXPECT_EQ(f.m_packed[3].y, 51);
    EXPECT_EQ(f.m_nodes.Count(), 0);
    EXPECT_EQ(m.m_normalsDone, 0);
    // One entry per distinct colour, markers included, in order of appearance.
    EXPECT_EQ(std::vector<std::uint32_t>(m.m_colours.begin(), m.m_colours.end()),
              (std::vector<std::uint32_t>{kMarkerStrip, 0x0000FF, 0x00FF00}));
    EXPECT_EQ(f.m_packed[2].colour, 1);
    ASSERT_EQ(m.m_texU.Count(), 4);
    EXPECT_EQ(m.m_texU[1], 0.5f);
    EXPECT_EQ(m.m_texV[1], 0.25f);  // as given
}

TEST(Compress, TheEndsOfAnAxisPackToZeroAnd255) {
    const float ranges[][2] = {
        {-1, 3}, {0.1f, 0.7f}, {-1000, -999.5f}, {-3.3f, 77.7f}, {2, 2.001f}};
    for (const auto& r : ranges) {
        MeshObjectX m;
        meshtest::AddNode(m, r[0], r[0], r[0], kWhite);
        meshtest::AddNode(m, r[1], r[1], r[1], kWhite);
        meshtest::AddNode(m, (r[0] + r[1]) / 2, r[0], r[1], kWhite);
        m.Compress();
        const Queue<PACKED_VERTEX>& p = m.m_frames[0].m_packed;
        EXPECT_EQ(p[0].x, 0) << r[0] << ".." << r[1];
        EXPECT_EQ(p[1].x, 255) << r[0] << ".." << r[1];
        EXPECT_EQ(p[1].y, 255);
        EXPECT_EQ(p[2].z, 255);
    }
}

TEST(Compress, MoreThan256ColoursNeverTurnAVertexIntoAMarker) {
    MeshObjectX m;
    meshtest::AddNode(m, 0, 0, 0, kMarkerStrip);
    for (int i = 0; i < 300; ++i)
        meshtest::AddNode(m, static_cast<float>(i), 1, 2, static_cast<std::uint32_t>(i * 3));
    meshtest::AddNode(m, 0, 0, 0, kMarkerFan);
    m.Compress();
    ASSERT_EQ(m.m_colours.Count(), 256);
    const Queue<PACKED_VERTEX>& p = m.m_frames[0].m_packed;
    EXPECT_EQ(m.m_colours[p[0].colour], kMarkerStrip);
    for (int i = 1; i <= 300; ++i) EXPECT_LT(m.m_colours[p[i].colour], kFirstReserved) << i;
    EXPECT_GE(m.m_colours[p[301].colour], kMarkerFan);
}

int Index(float x, float y, float z) {
    const float v[3] = {x, y, z};
    return NearestNormal(v);
}

// A strip marker and the quad (0,0,0) (0,0,1) (1,0,0) (1,0,1), u along x, v along z.
void FlatStrip(MeshObjectX& m) {
    meshtest::AddNode(m, 0, 0, 0, kMarkerStrip);
    meshtest::AddNode(m, 0, 0, 0, kWhite, 0, 0);
    meshtest::AddNode(m, 0, 0, 1, kWhite, 0, 1);
    meshtest::AddNode(m, 1, 0, 0, kWhite, 1, 0);
    meshtest::AddNode(m, 1, 0, 1, kWhite, 1, 1);
    m.Compress();
}

TEST(NearestNormal, FindsTableEntries) {
    EXPECT_EQ(Index(0, -1, 0), 104);
    EXPECT_EQ(Index(0, -7, 0), 104);  // normalised first
    for (int i = 0; i < kNumNormals; i += 17) EXPECT_EQ(NearestNormal(gAvertexnormals[i]), i);
}

TEST(AutoNormals, TheFirstStripTriangleIsTakenAsOneZeroTwo) {
    for (bool weld : {false, true}) {
        MeshObjectX m;
        FlatStrip(m);
        m.AutoNormalsAfterCompression(true, weld, false);
        EXPECT_EQ(m.m_normalsDone, 1);
        const Queue<PACKED_VERTEX>& p = m.m_frames[0].m_packed;
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(p[i].normal, 104) << "weld " << weld << " vertex " << i;
        EXPECT_EQ(p[0].normal, 104);  // the marker takes entry 0
        // The triangles are prepared with the new normals.
        ASSERT_EQ(m.m_work.Count(), 6);
        EXPECT_EQ(m.m_work[0].normal[1], -1.0f);
    }
}

TEST(AutoNormals, TangentsFollowTheTextureDirections) {
    MeshObjectX m;
    FlatStrip(m);
    m.AutoNormalsAfterCompression(true, false, true);
    const Queue<PACKED_VERTEX>& p = m.m_frames[0].m_packed;
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(p[i].tangent, Index(1, 0, 0)) << i;    // u grows with x
        EXPECT_EQ(p[i].binormal, Index(0, 0, -1)) << i;  // drawn v is -v, v grows with z
    }
    // Tangents are made once: a second request changes nothing.
    std::vector<std::uint8_t> before, after;
    m.SaveToMemory(&before);
    m.m_frames[0].m_packed[2].normal = 5;
    m.AutoNormalsAfterCompression(false, false, true);
    EXPECT_EQ(m.m_frames[0].m_packed[2].normal, 5);
    m.m_frames[0].m_packed[2].normal = 104;
    m.SaveToMemory(&after);
    EXPECT_EQ(before, after);
}

TEST(AutoNormals, WeldingSharesNormalsAcrossTrianglesOfAList) {
    // Two list triangles meeting at the edge (0,0,0)-(1,0,0): one in the xz
    // plane (face normal +y from its corner order), one in the xy plane (+z).
    auto build = [](MeshObjectX& m) {
        meshtest::AddNode(m, 0, 0, 0, kMarkerList);
        meshtest::AddNode(m, 0, 0, 1, kWhite);
        meshtest::AddNode(m, 1, 0, 0, kWhite);
        meshtest::AddNode(m, 0, 0, 0, kWhite);
        meshtest::AddNode(m, 1, 0, 0, kWhite);
        meshtest::AddNode(m, 0, 1, 0, kWhite);
        meshtest::AddNode(m, 0, 0, 0, kWhite);
        m.Compress();
    };
    MeshObjectX apart, welded;
    build(apart);
    build(welded);
    apart.AutoNormalsAfterCompression(true, false, false);
    welded.AutoNormalsAfterCompression(true, true, false);
    const int up = Index(0, 1, 0), ahead = Index(0, 0, 1), between = Index(0, 1, 1);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(apart.m_frames[0].m_packed[i].normal, i <= 3 ? up : ahead) << i;
        EXPECT_EQ(welded.m_frames[0].m_packed[i].normal, between) << i;
    }
}

TEST(AutoNormals, ALoadedMeshKeepsItsNormals) {
    MeshObjectX m;
    std::vector<std::uint8_t> file = meshtest::SmallAnimatedFile().Bytes(), again;
    ASSERT_TRUE(m.LoadFromMemory(file.data(), file.size(), false));
    m.AutoNormalsAfterCompression(true, true, false);
    m.SaveToMemory(&again);
    EXPECT_EQ(again, file);
    EXPECT_EQ(m.m_work.Count(), 0);  // nothing was done, not even the triangles
}

TEST(AutoNormals, MarkersWithoutAnyVertexAreLeftAlone) {
    MeshObjectX m;
    meshtest::MakePackedStream(m, kStreamColours, {S, F, L});
    m.m_frames[0].m_packed[1].normal = 33;
    m.AutoNormalsAfterCompression(true, true, true);
    EXPECT_EQ(m.m_frames[0].m_packed[1].normal, 33);
}

TEST(CalcMaxRadius, CentreIsTheMeanOverTriangleCornersAndRadiusTheFarthest) {
    MeshObjectX m;
    // A fan over x = 0, 1, 2, 10: triangles (0, 1, 2) and (0, 2, 10).
    meshtest::MakePackedStream(m, kStreamColours, {F, V, V, V, V});
    m.m_frames[0].m_offset[0] = 1;  // stream position i lies at x = i - 1
    m.m_frames[0].m_packed[4].x = 11;
    POLY_FRAME empty;
    m.m_frames.Add(std::move(empty));
    m.PrepareTriangles();
    m.CalcMaxRadius();
    const POLY_FRAME& f = m.m_frames[0];
    EXPECT_FLOAT_EQ(f.m_centre[0], 15.0f / 6);  // corner 0 and 2 count twice
    EXPECT_EQ(f.m_centre[1], 0.0f);
    EXPECT_FLOAT_EQ(f.m_radius, 10 - 15.0f / 6);
    EXPECT_EQ(m.m_frames[1].m_radius, 0.0f);
    EXPECT_EQ(m.m_frames[1].m_centre[0], 0.0f);
}

TEST(CelShade, RowsArePowersOfTwoUpTo16384) {
    const int cases[][2] = {{0, 1},         {1, 1},          {2, 2},        {3, 4},
                            {20, 32},       {256, 256},      {8193, 16384}, {16384, 16384},
                            {16385, 16385}, {100000, 100000}};
    for (const auto& c : cases) EXPECT_EQ(CelShadeRows(c[0]), c[1]) << c[0] << " colours";
}

TEST(CelShade, EachRowIsItsColourOnTheRamp) {
    Queue<std::uint32_t> colours;
    colours.Add(0x00FF8040u);  // red 0x40, green 0x80, blue 0xFF
    colours.Add(kMarkerStrip);
    colours.Add(0x000000FFu);
    const int rows = CelShadeRows(colours.Count());
    ASSERT_EQ(rows, 4);
    std::vector<std::uint8_t> t(rows * kCelWidth * 4);
    CelShadeTexels(colours, rows, t.data());
    auto texel = [&](int r, int k) { return &t[(r * kCelWidth + k) * 4]; };
    EXPECT_EQ(texel(0, 0)[0], 0x40 * 100 / 255);
    EXPECT_EQ(texel(0, 0)[1], 0x80 * 100 / 255);
    EXPECT_EQ(texel(0, 7)[2], 207);
    EXPECT_EQ(texel(0, 15)[0], 0x40);
    EXPECT_EQ(texel(0, 3)[3], 255);
    EXPECT_EQ(texel(1, 1)[0], 160);  // a marker is white
    EXPECT_EQ(texel(2, 8)[0], 255);
    EXPECT_EQ(texel(2, 8)[1], 0);
    EXPECT_EQ(texel(3, 0)[0], texel(0, 0)[0]);  // beyond the table: colour 0
    EXPECT_EQ(texel(3, 15)[2], 255);

    Queue<std::uint32_t> none;  // no colours: one white row
    std::vector<std::uint8_t> w(kCelWidth * 4);
    CelShadeTexels(none, 1, w.data());
    EXPECT_EQ(w[0], 100);
    EXPECT_EQ(w[15 * 4 + 1], 255);
}

}  // namespace

namespace __TARNEX__ {
namespace {

// A random stream of lists, strips and fans (with leftovers and groups too
// short for a triangle) in one frame of the given offset and scale.
void RandomStream(std::mt19937& rng, MeshObjectX& m, float offset, float scale) {
    m.Clear(true);
    for (std::uint32_t c : {kWhite, kMarkerStrip, kMarkerList, kMarkerFan, 0x123456u})
        m.m_colours.Add(c);
    POLY_FRAME f;
    const int groups = 1 + int(rng() % 12);
    for (int g = 0; g < groups; ++g) {
        if (g > 0 || rng() % 2)
            f.m_packed.Add(PACKED_VERTEX{0, 0, 0, 0, 0, 0, std::uint8_t(1 + rng() % 3)});
        const int n = int(rng() % 40);
        for (int i = 0; i < n; ++i)
            f.m_packed.Add(PACKED_VERTEX{std::uint8_t(rng()), std::uint8_t(rng()),
                                         std::uint8_t(rng()), 0, 0, 0,
                                         std::uint8_t(rng() % 5 == 0 ? 4 : 0)});
    }
    for (int a = 0; a < 3; ++a) {
        f.m_offset[a] = offset + float(a);
        f.m_scale[a] = scale * float(a + 1);
    }
    for (std::int32_t i = 0; i < f.m_packed.Count(); ++i) {
        m.m_texU.Add(0);
        m.m_texV.Add(0);
    }
    m.m_frames.Add(std::move(f));
}

// The bounding sphere of a loaded mesh is computed before its triangle list
// exists; it must be, bit for bit, the one the list gives: for every kind of
// group, and for frames whose values sum exactly and those that do not.
TEST(CalcMaxRadius, SphereBeforeTheListIsTheListsSphere) {
    std::mt19937 rng(31);
    const std::pair<float, float> frames[] = {
        {0.0f, 1.0f},            // small whole numbers: exact sums
        {127.5f, 0.1f},          // halves times a tenth
        {128.0f - 1e-6f, 1.0f},  // one value tiny beside the others: added one by one
        {3.3f, 1234.5f},         // large
        {-1e4f, 1e-3f},          // far from the origin
    };
    for (const auto& [offset, scale] : frames)
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << offset << " " << scale << " round " << round);
            MeshObjectX due, listed;
            std::mt19937 copy = rng;
            RandomStream(rng, due, offset, scale);
            RandomStream(copy, listed, offset, scale);
            due.PrepareTrianglesWhenUsed();
            due.CalcMaxRadius();
            listed.PrepareTriangles();
            listed.CalcMaxRadius();
            const POLY_FRAME& a = due.m_frames[0];
            const POLY_FRAME& b = listed.m_frames[0];
            ASSERT_EQ(a.m_radius, b.m_radius);
            for (int k = 0; k < 3; ++k) ASSERT_EQ(a.m_centre[k], b.m_centre[k]) << k;
            // And the list built later is the one built at once.
            due.EnsureTriangles();
            ASSERT_EQ(due.m_frames[0].m_triangles.Count(), b.m_triangles.Count());
            for (std::int32_t i = 0; i < b.m_triangles.Count(); ++i)
                ASSERT_EQ(std::memcmp(&due.m_frames[0].m_triangles[i], &b.m_triangles[i],
                                      sizeof(POLY_NODE)),
                          0);
        }
}

}  // namespace
}  // namespace __TARNEX__

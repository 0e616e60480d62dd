// The DDD reader and writer: round trips, refusals, truncation.
#include "gfx3d/ddd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "gfx3d/meshobject.h"
#include "mesh_support.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using meshtest::DDDFile;

namespace {

// Most tests load through here. Unless `unpack` is asked for, only the packed vertices are filled,
// and a caller that passes no `why` gets just the yes or no.
bool LoadBytes(MeshObjectX& m, const std::vector<std::uint8_t>& b, bool unpack = false,
               std::string* why = nullptr) {
    return m.LoadFromMemory(b.data(), b.size(), unpack, why);
}

// What a refused load must leave behind: no frames, colours or texture pairs, and the normals flag
// back at 0. The checks are not fatal, so a loop over cases carries on after a failure.
void ExpectEmpty(const MeshObjectX& m) {
    EXPECT_EQ(m.m_frames.Count(), 0);
    EXPECT_EQ(m.m_colours.Count(), 0);
    EXPECT_EQ(m.m_texU.Count(), 0);
    EXPECT_EQ(m.m_texV.Count(), 0);
    EXPECT_EQ(m.m_normalsDone, 0);
}

// The small file has 3 colours, 5 texture pairs and 2 frames of 5 vertices. The fatal count checks
// come before the indexing that relies on them.
TEST(DDDFormat, LoadReadsEveryFieldAndSaveWritesTheSameBytes) {
    DDDFile d = meshtest::SmallAnimatedFile();
    std::vector<std::uint8_t> bytes = d.Bytes();
    MeshObjectX m;
    ASSERT_TRUE(LoadBytes(m, bytes));
    EXPECT_EQ(m.m_normalsDone, 1);
    ASSERT_EQ(m.m_colours.Count(), 3);
    EXPECT_EQ(m.m_colours[1], 0x000000FFu);
    ASSERT_EQ(m.m_texU.Count(), 5);
    EXPECT_EQ(m.m_texU[1], 0.25f);
    EXPECT_EQ(m.m_texV[1], 0.5f);  // stored as given
    ASSERT_EQ(m.m_frames.Count(), 2);
    const POLY_FRAME& b = m.m_frames[1];
    EXPECT_EQ(b.m_offset[2], -2.0f);
    EXPECT_EQ(b.m_scale[1], 2.0f);
    ASSERT_EQ(b.m_packed.Count(), 5);
    const PACKED_VERTEX& v = b.m_packed[1];
    EXPECT_EQ(v.x, 40);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(v.normal, 5);
    EXPECT_EQ(v.colour, 1);
    // The file has no tangent or binormal, so the reader must set both to 0 rather than leave them
    // undefined.
    for (const POLY_FRAME& f : m.m_frames)
        for (const PACKED_VERTEX& p : f.m_packed) {
            EXPECT_EQ(p.tangent, 0);
            EXPECT_EQ(p.binormal, 0);
        }
    EXPECT_EQ(m.m_frames[0].m_nodes.Count(), 0);  // not unpacked

    // Saving works from the packed vertices: the mesh has no nodes here and still gives back the
    // same bytes.
    std::vector<std::uint8_t> again;
    m.SaveToMemory(&again);
    EXPECT_EQ(again, bytes);
}

TEST(DDDFormat, SaveAndLoadThroughAFile) {
    std::string dir = tarnex_test::FreshDir();
    ASSERT_FALSE(dir.empty());
    MeshObjectX m;
    ASSERT_TRUE(LoadBytes(m, meshtest::SmallAnimatedFile().Bytes()));
    // A nonzero value in the mesh shows that the 0 read back below comes from the format, not from
    // a field nobody had set.
    m.m_frames[0].m_packed[2].tangent = 9;  // not stored
    ASSERT_TRUE(m.Save((dir + "a.ddd").c_str()));
    MeshObjectX back;
    ASSERT_TRUE(back.Load((dir + "a.ddd").c_str(), false));
    EXPECT_EQ(back.m_frames[0].m_packed[2].tangent, 0);
    std::vector<std::uint8_t> x, y;
    m.SaveToMemory(&x);
    back.SaveToMemory(&y);
    EXPECT_EQ(x, y);

    // `back` still holds the mesh loaded above, so a file that cannot be opened must empty the
    // object just as malformed bytes do.
    EXPECT_FALSE(back.Load((dir + "missing.ddd").c_str(), false));
    ExpectEmpty(back);
    EXPECT_FALSE(m.Save((dir + "no/such/dir.ddd").c_str()));
}

// Unpacking turns each packed byte into (byte - offset) * scale per axis, and looks up the normal
// and colour by their indices. For vertex 1 of frame 1 that gives 19.5, 4 and 5.
TEST(DDDFormat, UnpackBuildsTheNodesOfTriangleDecoding) {
    MeshObjectX m;
    ASSERT_TRUE(LoadBytes(m, meshtest::SmallAnimatedFile().Bytes(), true));
    const POLY_FRAME& f = m.m_frames[1];
    ASSERT_EQ(f.m_nodes.Count(), 5);
    const POLY_NODE& n = f.m_nodes[1];  // x 40, y 2, z 3; offset (1, 0, -2), scale (0.5, 2, 1)
    EXPECT_FLOAT_EQ(n.pos[0], (40 - 1) * 0.5f);
    EXPECT_FLOAT_EQ(n.pos[1], 2 * 2.0f);
    EXPECT_FLOAT_EQ(n.pos[2], 3 + 2.0f);
    EXPECT_EQ(n.normal[2], gAvertexnormals[5][2]);
    EXPECT_EQ(n.tex[0], 0.25f);
    // The sign is turned only in the node; m_texV keeps the 0.5 of the file, which is what lets a
    // save give the same bytes.
    EXPECT_EQ(n.tex[1], -0.5f);  // drawn as (u, -v)
    EXPECT_EQ(n.colour, 0x000000FFu);
    EXPECT_EQ(n.colourIndex, 1);
}

// Zero frames and zero texture pairs are valid counts; only negative ones, or ones the file cannot
// hold, are refused.
TEST(DDDFormat, NoFramesLoads) {
    DDDFile d;
    d.colours = {1, 2};
    MeshObjectX m;
    EXPECT_TRUE(LoadBytes(m, d.Bytes()));
    EXPECT_EQ(m.m_frames.Count(), 0);
    EXPECT_EQ(m.m_colours.Count(), 2);
}

// Each edit of an otherwise valid file, and what the refusal must say.
struct Refusal {
    const char* name;
    std::function<void(DDDFile&)> edit;
    // A part of the expected reason, not its full text. It shows that the file was refused for the
    // edit made and not for some other cause.
    const char* says;
};

TEST(DDDFormat, RefusesEveryMalformedFileAndLeavesTheObjectEmpty) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Counts are edited without touching the data they describe. The version must match exactly,
    // since even the next double after 1.02 is refused. Eight floats make 4 pairs, too few for 5
    // vertices. A vertex is a group marker when its colour index names a marker colour, and a
    // later frame must have the same markers at the same places as frame 0.
    const Refusal cases[] = {
        {"magic", [](DDDFile& d) { d.magic = 0x00C6B318u; }, "magic"},
        {"version 1.01", [](DDDFile& d) { d.version = 1.01; }, "version"},
        {"version 1.03", [](DDDFile& d) { d.version = 1.03; }, "version"},
        {"version 1.02 + 1 ulp", [](DDDFile& d) { d.version = std::nextafter(1.02, 2.0); },
         "version"},
        {"negative frames", [](DDDFile& d) { d.frameCount = -5; }, "negative"},
        {"negative colours", [](DDDFile& d) { d.colourCount = -2; }, "negative"},
        {"negative pairs", [](DDDFile& d) { d.pairCount = -3; }, "negative"},
        {"absurd frames", [](DDDFile& d) { d.frameCount = 0x7FFFFFFF; }, "cannot fit"},
        {"absurd colours", [](DDDFile& d) { d.colourCount = 0x7FFFFFFF; }, "need"},
        {"absurd pairs", [](DDDFile& d) { d.pairCount = 0x7FFFFFFF; }, "need"},
        {"negative vertex count", [](DDDFile& d) { d.frames[0].count = -1000; }, "vertices"},
        {"absurd vertex count", [](DDDFile& d) { d.frames[1].count = 0x7FFFFFFF; }, "vertices"},
        {"colour index at count", [](DDDFile& d) { d.frames[0].vertices[2].colour = 3; },
         "colour index 3"},
        {"colour index far beyond", [](DDDFile& d) { d.frames[1].vertices[4].colour = 255; },
         "colour index 255"},
        {"normal index 162", [](DDDFile& d) { d.frames[1].vertices[0].normal = 162; },
         "normal index 162"},
        {"fewer pairs than vertices", [](DDDFile& d) { d.pairs.resize(8); },
         "only 4 texture pairs"},
        {"frames of different length", [](DDDFile& d) { d.frames[1].vertices.pop_back(); },
         "frame 0 has 5"},
        {"marker moved", [](DDDFile& d) { d.frames[1].vertices[2].colour = 0; }, "group marker"},
        {"marker turned into a vertex", [](DDDFile& d) { d.frames[1].vertices[0].colour = 1; },
         "group marker"},
        {"marker of another kind",
         [](DDDFile& d) {
             // The new colour gets index 3, after the three of the small file. The index is
             // therefore in range, and only the kind of marker differs from frame 0.
             d.colours.push_back(0xFFFFFFFFu);
             d.frames[1].vertices[0].colour = 3;
         },
         "group marker"},
        {"offset not a number", [nan](DDDFile& d) { d.frames[0].offset[1] = nan; }, "not finite"},
        {"scale infinite", [inf](DDDFile& d) { d.frames[1].scale[2] = -inf; }, "not finite"},
        {"one byte after the last frame", [](DDDFile& d) { d.trailing = {0}; }, "after the last"},
        {"a frame more than the file holds", [](DDDFile& d) { d.frameCount = 3; }, "frame 2"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        DDDFile d = meshtest::SmallAnimatedFile();
        c.edit(d);
        MeshObjectX m;
        ASSERT_TRUE(LoadBytes(m, meshtest::SmallAnimatedFile().Bytes()));  // something to lose
        std::string why;
        EXPECT_FALSE(LoadBytes(m, d.Bytes(), true, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        ExpectEmpty(m);
    }
}

TEST(DDDFormat, RefusesEveryTruncatedPrefix) {
    std::vector<std::uint8_t> bytes = meshtest::SmallAnimatedFile().Bytes();
    // Stops one byte short of the whole file, so each prefix must fail, from no bytes at all to a
    // last vertex without its colour.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        MeshObjectX m;
        EXPECT_FALSE(m.LoadFromMemory(bytes.data(), n, false)) << n << " bytes";
        ExpectEmpty(m);
    }
}

// A frame of `count` vertices with every byte drawn at random (normal and
// colour indices within range; no markers), one texture pair per vertex.
DDDFile RandomFile(int count, std::mt19937& rng) {
    // The generator is passed by reference, so successive calls give different files, while the
    // fixed seeds in the callers make a failure repeatable.
    DDDFile d;
    std::uniform_int_distribution<int> byte(0, 255), normal(0, kDDDMaxNormalIndex);
    // 200 greys, so valid colour indices run from 0 to 199. Callers rely on 200 being the first
    // free index.
    for (int c = 0; c < 200; ++c) d.colours.push_back(0x00010101u * std::uint32_t(c));
    std::uniform_int_distribution<int> colour(0, 199);
    d.frames.resize(1);
    for (int i = 0; i < count; ++i) {
        // A braced list is evaluated from left to right, so the five draws are made in field
        // order.
        d.frames[0].vertices.push_back({std::uint8_t(byte(rng)), std::uint8_t(byte(rng)),
                                        std::uint8_t(byte(rng)), std::uint8_t(normal(rng)),
                                        std::uint8_t(colour(rng))});
        // Sevenths and thirds mostly have no exact float value, so their low bits are in use and a
        // pair that is not copied bit for bit shows up.
        d.pairs.push_back(float(byte(rng)) / 7);
        d.pairs.push_back(-float(byte(rng)) / 3);
    }
    return d;
}

// The reader's vertex decoders, each compared with the file's own bytes
// (as the eight-byte decoder must give them). A decoder this processor or
// build lacks is skipped, and the test says so.
class DDDDecoder : public testing::TestWithParam<VertexDecoder> {
protected:
    void SetUp() override {
        if (!UseVertexDecoder(GetParam())) GTEST_SKIP() << "this processor or build lacks it";
    }
    // The chosen decoder outlasts the test, so the default is put back for the tests that follow.
    // GoogleTest calls TearDown even when SetUp has skipped.
    void TearDown() override { UseVertexDecoder(VertexDecoder::kBest); }
};

// Every length from none to a few steps of the widest decoder, so that each
// vertex and texture pair passes through every place of the wide steps and
// of the tail after them.
TEST_P(DDDDecoder, LoadReadsEveryVertexAndPairOfFramesOfAnyLength) {
    std::mt19937 rng(11);
    // The widest step is 64 vertices, so 140 is two full steps and a tail of 12.
    for (int count = 0; count <= 140; ++count) {
        SCOPED_TRACE(count);
        const DDDFile d = RandomFile(count, rng);
        MeshObjectX m;
        ASSERT_TRUE(LoadBytes(m, d.Bytes()));
        const Queue<PACKED_VERTEX>& p = m.m_frames[0].m_packed;
        ASSERT_EQ(p.Count(), count);
        for (int i = 0; i < count; ++i) {
            const DDDFile::Vertex& v = d.frames[0].vertices[std::size_t(i)];
            // The two zeros are tangent and binormal. Comparing the whole struct also catches a
            // wide decoder that spills into a neighbouring field.
            const PACKED_VERTEX w{v.x, v.y, v.z, v.normal, 0, 0, v.colour};
            EXPECT_EQ(std::memcmp(&p[i], &w, sizeof w), 0) << "vertex " << i;
            // The file keeps u and v side by side, while the mesh keeps them in two arrays: pair 3
            // is floats 6 and 7 of the file.
            EXPECT_EQ(m.m_texU[i], d.pairs[2 * std::size_t(i)]) << "pair " << i;
            EXPECT_EQ(m.m_texV[i], d.pairs[2 * std::size_t(i) + 1]) << "pair " << i;
        }
    }
}

// One index out of range, at every position of a frame of two and a half
// steps of the widest decoder.
TEST_P(DDDDecoder, RefusesAnIndexOutOfRangeWhereverItStands) {
    std::mt19937 rng(5);
    const int count = 160;
    const DDDFile good = RandomFile(count, rng);
    for (int i = 0; i < count; ++i)
        for (const bool isNormal : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "vertex " << i << (isNormal ? " normal" : " colour"));
            // Starts from a fresh copy each time, so exactly one index is bad. Both values used
            // are the first beyond the valid range.
            DDDFile d = good;
            DDDFile::Vertex& v = d.frames[0].vertices[std::size_t(i)];
            if (isNormal)
                v.normal = kDDDMaxNormalIndex + 1;
            else
                v.colour = 200;
            MeshObjectX m;
            std::string why;
            EXPECT_FALSE(LoadBytes(m, d.Bytes(), false, &why));
            // The colon ends the number, so a reason naming vertex 10 cannot pass for vertex 1.
            EXPECT_NE(why.find("vertex " + std::to_string(i) + ":"), std::string::npos) << why;
        }
}

// Indexed by the enumerator's value, so the names must stay in the order of VertexDecoder; a new
// decoder needs its name here too. GoogleTest accepts only letters, digits and underscores.
std::string DecoderName(const testing::TestParamInfo<VertexDecoder>& info) {
    const char* const names[] = {"Best", "Scalar", "Ssse3", "Avx2", "Avx512"};
    return names[int(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Decoders, DDDDecoder,
                         testing::Values(VertexDecoder::kScalar, VertexDecoder::kSsse3,
                                         VertexDecoder::kAvx2, VertexDecoder::kAvx512),
                         DecoderName);

// Three frames of 70001 vertices: a file of several of the pieces a file is
// read in, with frames, pairs and the tail of each frame across their ends.
DDDFile LargeFile() {
    std::mt19937 rng(17);
    DDDFile d = RandomFile(70001, rng);
    // Becomes colour 200, which no random vertex uses, so vertex 1000 is the only marker.
    d.colours.push_back(kMarkerStrip);
    d.frames[0].vertices[1000].colour = 200;
    // Later frames are copies, which keeps the marker and the length equal as the reader demands.
    // Only x and one offset differ; x wraps at 256, so 250 in frame 2 becomes 68.
    for (int f = 1; f < 3; ++f) {
        d.frames.push_back(d.frames[0]);
        for (DDDFile::Vertex& v : d.frames.back().vertices) v.x = std::uint8_t(v.x + 37 * f);
        d.frames.back().offset[1] = float(f);
    }
    return d;
}

// Load reads a file in pieces: what it gives, and every refusal with its
// reason, are those of the same bytes read from memory; a valid file is
// read once.
TEST(DDDFormat, LoadFromAFileIsLoadFromItsBytes) {
    const std::string dir = tarnex_test::FreshDir();
    ASSERT_FALSE(dir.empty());
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> edit;
    };
    // Start of the third frame: a header of 24 bytes, 201 colours of 4, 70001 pairs of 8, and two
    // frames of 28 bytes plus 5 per vertex. That is 1260902.
    const std::size_t lastFrame = 24 + 201 * 4 + 70001 * 8 + 2 * (28 + 70001 * 5);
    // Within a vertex, byte 3 is the normal and byte 4 the colour. The last byte of the file is
    // thus a colour index, and 201 is one past the end of 201 colours.
    const Case cases[] = {
        {"whole", [](std::vector<std::uint8_t>&) {}},
        {"cut inside the last frame's vertices",
         [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 3); }},
        {"cut inside the texture pairs", [](std::vector<std::uint8_t>& b) { b.resize(300000); }},
        {"cut inside the header", [](std::vector<std::uint8_t>& b) { b.resize(20); }},
        {"a byte after the last frame", [](std::vector<std::uint8_t>& b) { b.push_back(0); }},
        {"a bad colour index near the end",
         [](std::vector<std::uint8_t>& b) { b[b.size() - 1] = 201; }},
        {"a bad normal index in the last frame",
         [=](std::vector<std::uint8_t>& b) { b[lastFrame + 28 + 5 * 69000 + 3] = 200; }},
        {"the marker moved in the last frame",
         [=](std::vector<std::uint8_t>& b) { b[lastFrame + 28 + 5 * 1000 + 4] = 0; }},
    };
    const std::vector<std::uint8_t> bytes = LargeFile().Bytes();
    // Checks the offset arithmetic against the marker's known colour index, so that a change of
    // layout stops the test here instead of making the edits hit other bytes.
    ASSERT_EQ(bytes[lastFrame + 28 + 5 * 1000 + 4], 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> b = bytes;
        c.edit(b);
        const std::string path = dir + "large.ddd";
        meshtest::WriteFile(path, b);
        MeshObjectX fromFile, fromMemory;
        std::string fileWhy, memoryWhy;
        // The counter runs on through the whole program, so only its growth during this one load
        // counts.
        const long again = DDDFilesReadAgain();
        const bool loaded = fromFile.Load(path.c_str(), false, &fileWhy);
        ASSERT_EQ(loaded, LoadBytes(fromMemory, b, false, &memoryWhy));
        EXPECT_EQ(fileWhy, memoryWhy);
        // Only a refusal reads the file a second time, for its reason.
        EXPECT_EQ(DDDFilesReadAgain() - again, loaded ? 0 : 1);
        if (!loaded) {
            ExpectEmpty(fromFile);
            continue;
        }
        std::vector<std::uint8_t> back;
        fromFile.SaveToMemory(&back);
        EXPECT_EQ(back, b);
        EXPECT_EQ(fromFile.m_normalsDone, 1);
    }
}

}  // namespace

#if !defined(_WIN32)
// A file that gives no size (a pipe) is read to its end all the same, through
// every growth of the read block.
TEST(DDDFormat, LoadReadsAFileWithoutASize) {
    const std::string dir = tarnex_test::FreshDir();
    ASSERT_FALSE(dir.empty());
    MeshObjectX big;
    big.m_frames.Add(POLY_FRAME());
    // 60000 vertices of 5 bytes make 300000, above the 262144 asked for below. The three periods
    // share no factor, so no position repeats.
    for (int i = 0; i < 60000; ++i)
        big.m_frames[0].m_nodes.Add(
            MakeNode(float(i % 97), float(i % 89), float(i % 83), 0, 0, kWhite));
    // Fills the packed vertices from the nodes; saving writes those, so this must come first.
    big.Compress();
    std::vector<std::uint8_t> bytes;
    big.SaveToMemory(&bytes);
    ASSERT_GT(bytes.size(), 4u * 65536);
    const std::string path = dir + "pipe.ddd";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe blocks until the other end is opened too, so writing and loading need
    // separate threads. Closing it is what tells the reader that the data has ended.
    std::thread writer([&] {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    });
    MeshObjectX m;
    const bool loaded = m.Load(path.c_str(), false);
    // Must come before the fatal check: leaving the test with the thread still joinable would end
    // the program, and the thread uses `bytes` and `path` by reference.
    writer.join();
    ASSERT_TRUE(loaded);
    std::vector<std::uint8_t> back;
    m.SaveToMemory(&back);
    EXPECT_EQ(back, bytes);
}
#endif

// The game end to end: the real program under an input script, its player
// read back from the position trace, its frame from a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx2d/bmp.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace {

const std::string kGame = tarnex_test::BuildProgram("game/pokkel3d");

struct State {
    double x, y, z;
    int anim;
};

class Play : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        if (!std::filesystem::exists(kGame)) GTEST_SKIP() << "the game is not built";
    }

    // Runs the game under the script; every game frame's player state.
    std::vector<State> RunGame(const std::string& script) {
        const std::string dir = m_tmp.path();
        std::ofstream(dir + "script.txt") << script;
        using namespace tarnex_test;
        const std::string cmd = ShellEnv("TARNEX_SCRIPT", dir + "script.txt") +
                                ShellEnv("POKKEL3D_TRACE", "1") + ShellQuote(kGame) + " > " +
                                ShellQuote(dir + "trace.txt") + " 2>&1";
        EXPECT_EQ(RunShell(cmd), 0) << "the game ended badly";
        std::vector<State> out;
        std::ifstream in(dir + "trace.txt");
        std::string line, word;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            State st;
            if (s >> word && word == "player" && s >> st.x >> st.y >> st.z >> st.anim)
                out.push_back(st);
        }
        return out;
    }
    std::string Shot(const char* name) { return m_tmp.path() + name; }

    tarnex_test::PrivateTempDir m_tmp;
};

double Peak(const std::vector<State>& t, size_t from) {
    double top = -1e9;
    for (size_t i = from; i < t.size(); ++i) top = std::max(top, t[i].y);
    return top;
}

bool Saw(const std::vector<State>& t, int anim) {
    return std::any_of(t.begin(), t.end(), [&](const State& s) { return s.anim == anim; });
}

// The player falls from its start and comes to rest on the first block.
TEST_F(Play, FallsOntoTheBlockAndStands) {
    auto t = RunGame("60 quit\n");
    ASSERT_GE(t.size(), 50u);
    EXPECT_DOUBLE_EQ(t[0].x, 5);
    EXPECT_LT(t[0].y, 13.01);
    EXPECT_GT(t[0].y, 12.9);
    const State& end = t.back();
    EXPECT_EQ(end.x, 5);
    EXPECT_EQ(end.z, 0);
    EXPECT_GT(end.y, 4) << "the block is at height 4; the player stands on it";
    EXPECT_LT(end.y, 8.5);
    EXPECT_EQ(end.anim, 0);
    for (size_t i = t.size() - 10; i < t.size(); ++i) EXPECT_EQ(t[i].y, end.y) << "at rest";
    EXPECT_TRUE(Saw(t, 4)) << "falling fast shows the falling animation";
}

// Escape ends the game at the frame that sees it.
TEST_F(Play, EscapeEnds) {
    auto t = RunGame("40 keydown Escape\n300 quit\n");
    EXPECT_GE(t.size(), 38u);
    EXPECT_LE(t.size(), 41u);
}

// With the camera turned to the -z side (pointer 181), the up arrow walks
// toward +z, off the block and down onto the meadow.
TEST_F(Play, WalksAwayFromTheCameraAndStops) {
    auto t = RunGame("5 mousemove 81 0\n40 keydown Up\n70 keyup Up\n110 quit\n");
    ASSERT_GE(t.size(), 100u);
    const State& start = t[30];
    const State& end = t.back();
    EXPECT_GT(end.z - start.z, 10);
    EXPECT_LT(std::abs(end.x - start.x), 2) << "straight on, away from the camera";
    EXPECT_LT(end.y, start.y - 1) << "down from the block";
    EXPECT_TRUE(Saw(t, 1));
    EXPECT_EQ(end.anim, 0);
    EXPECT_EQ(t[t.size() - 5].z, end.z) << "friction has stopped the player";
}

// Steering straight along a world axis (pointer 180, the camera due -z) walks
// as well as any other direction.
TEST_F(Play, WalksAlongAWorldAxis) {
    auto t = RunGame("5 mousemove 80 0\n40 keydown Up\n50 quit\n");
    ASSERT_GE(t.size(), 45u);
    EXPECT_GT(t.back().z, 3);
    EXPECT_NEAR(t.back().x, 5, 1e-3);
}

// A jump with the key held goes higher than one cut short, and both come
// back down onto the block.
TEST_F(Play, FullAndShortJump) {
    auto full = RunGame("40 keydown Left Ctrl\n70 keyup Left Ctrl\n110 quit\n");
    auto cut = RunGame("40 keydown Left Ctrl\n42 keyup Left Ctrl\n110 quit\n");
    ASSERT_GE(full.size(), 100u);
    ASSERT_GE(cut.size(), 100u);
    const double ground = full[35].y;
    EXPECT_EQ(cut[35].y, ground);
    const double high = Peak(full, 36) - ground, low = Peak(cut, 36) - ground;
    EXPECT_GT(high, 5) << "a jump of take-off speed 12";
    EXPECT_GT(low, 0.5);
    EXPECT_LT(low, high - 2) << "releasing the key triples gravity on the way up";
    EXPECT_TRUE(Saw(full, 2));
    // Holding the key jumps again on each landing; after its release the
    // player settles where it took off.
    EXPECT_NEAR(full.back().y, ground, 0.01);
    EXPECT_NEAR(cut.back().y, ground, 0.01);
    EXPECT_EQ(cut.back().anim, 0);
}

// Walking into the cliff round the level and jumping at it again and again
// keeps the player on the meadow at its foot.
TEST_F(Play, TheCliffHoldsAJumpingPlayerIn) {
    std::string script = "5 keydown Up\n";
    for (int frame = 25; frame < 260; frame += 25)
        script += std::to_string(frame) + " keydown Left Ctrl\n" + std::to_string(frame + 4) +
                  " keyup Left Ctrl\n";
    auto t = RunGame(script + "260 quit\n");
    ASSERT_GE(t.size(), 250u);
    EXPECT_LT(t.back().x, -43) << "at the cliff";
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_LT(std::max(std::abs(t[i].x), std::abs(t[i].z)), 45) << "frame " << i;
        EXPECT_GT(t[i].y, 1) << "frame " << i;
    }
}

// Over the hill top (y 8) toward the eastern cliff, the camera turned so that
// the up arrow runs due east, then full jumps from the top's eastern edge,
// again at each landing: the highest ground nearest the cliff, at full speed.
// The player stays inside the cliff and above the lake floor.
TEST_F(Play, JumpsFromTheHillTopAtTheCliffStayInside) {
    for (int jump : {68, 70, 72}) {
        SCOPED_TRACE("jump at frame " + std::to_string(jump));
        auto t = RunGame("5 mousemove 216 0\n20 keydown Up\n58 mousemove -46 0\n" +
                         std::to_string(jump) + " keydown Left Ctrl\n300 quit\n");
        ASSERT_GE(t.size(), 290u);
        EXPECT_GT(t[jump - 1].y, 7.5) << "took off from the top of the hill";
        double nearest = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            const double ring = std::max(std::abs(t[i].x), std::abs(t[i].z));
            nearest = std::max(nearest, ring);
            ASSERT_LT(ring, 45) << "frame " << i;
            ASSERT_GT(t[i].y, -4) << "frame " << i;
        }
        EXPECT_GT(nearest, 43) << "the jumps reached the cliff";
    }
}

// Into the pond, then up with the jump key held: swimming, and a leap out
// above the surface.
TEST_F(Play, SwimsAndLeapsOut) {
    auto t = RunGame(
        "5 mousemove -24 0\n30 keydown Up\n70 keydown Left Ctrl\n"
        "95 keyup Left Ctrl\n95 keyup Up\n100 quit\n");
    ASSERT_GE(t.size(), 95u);
    auto first_swim = std::find_if(t.begin(), t.end(), [](const State& s) { return s.anim == 3; });
    ASSERT_NE(first_swim, t.end()) << "the player never reached the water";
    const double depth = first_swim->y;
    EXPECT_LT(depth, -1) << "swimming starts with the chest under the surface";
    EXPECT_GT(Peak(t, first_swim - t.begin()), depth + 4) << "swam up and leapt out";
}

// Channel k (0 red, 1 green, 2 blue) of a decoded colour.
int Channel(std::uint32_t c, int k) {
    return static_cast<int>((c >> (8 * k)) & 0xFF);
}

// The pixels of the rectangle x0..x1, y0..y1 (ends excluded) that keep accepts.
template <typename F>
int Count(const __TARNEX__::BmpImage& img, int x0, int y0, int x1, int y1, F keep) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += keep(img.At(x, y)) ? 1 : 0;
    return n;
}

// The player standing on the block, seen from behind with the camera drawn
// back (the wheel) far enough to see over the cliff: sky over the level, the
// yellow character in the middle of the picture, the status line.
TEST_F(Play, ScreenshotShowsSkyCharacterAndStatus) {
    RunGame("5 mousemove 80 0\n6 wheel -8\n60 screenshot " + Shot("shot.bmp") + "\n61 quit\n");
    const std::string file = tarnex_test::ReadFile(Shot("shot.bmp"));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    __TARNEX__::BmpHeader header;
    ASSERT_TRUE(__TARNEX__::ReadBMPHeader(bytes, file.size(), file.size(), header));
    ASSERT_EQ(header.bitCount, 24);
    ASSERT_FALSE(header.topDown);
    __TARNEX__::BmpImage b;
    ASSERT_TRUE(__TARNEX__::DecodeBMP(bytes, file.size(), b));
    ASSERT_EQ(b.width, 640);
    ASSERT_EQ(b.height, 480);
    auto sky = [](std::uint32_t c) {
        return Channel(c, 0) == 128 && Channel(c, 1) == 128 && Channel(c, 2) == 255;
    };
    auto yellow = [](std::uint32_t c) {
        return Channel(c, 0) > 180 && Channel(c, 1) > 120 && Channel(c, 2) < 110;
    };
    // The sky band at the top, right of the text.
    EXPECT_EQ(Count(b, 200, 0, 640, 10, sky), 440 * 10);
    // The character is drawn at the middle of the window, above the feet the
    // camera looks at.
    EXPECT_GT(Count(b, 220, 20, 420, 240, yellow), 1000);
    EXPECT_LT(Count(b, 0, 300, 640, 480, yellow), 200) << "only the feet reach below the centre";
    // "0.0 - 0.0" at the top left: light text pixels over the sky.
    auto light = [](std::uint32_t c) {
        return Channel(c, 0) > 180 && Channel(c, 1) > 180 && Channel(c, 2) > 180;
    };
    EXPECT_GT(Count(b, 0, 0, 120, 16, light), 30);
    EXPECT_EQ(Count(b, 130, 0, 640, 16, light), 0);
}

}  // namespace

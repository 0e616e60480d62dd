// The game's scripted runs give the very bytes they gave when the game was
// written in C++: its screenshots and its position trace. The game is now
// compiled from its Tarnex BASIC source, so this holds the compiler to the
// floating-point order and the behaviour of the code it replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace {

const std::string kGame = tarnex_test::BuildProgram("game/pokkel3d");

// 64-bit FNV-1a, as 16 hex digits.
std::string Fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3u;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The "player ..." lines of the program's standard output, each ended by "\n".
std::string PlayerLines(const std::string& output) {
    std::istringstream in(output);
    std::string line, trace;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 7, "player ") == 0) trace += line + "\n";
    }
    return trace;
}

struct ScriptedRun {
    const char* name;
    const char* script;  // "@" stands for the folder the screenshots go to
    int frames;          // lines of the trace
    const char* trace;   // hash of the trace
    std::vector<std::pair<const char*, const char*>> shots;  // file, hash
};

// Recorded with the hand-written C++ game (game/*.cpp before it was replaced
// by the .tbas source), built RelWithDebInfo on Linux, under xvfb: each run
// below with POKKEL3D_TRACE=1, the 64-bit FNV-1a of the player lines of its
// standard output and of each screenshot file.
const ScriptedRun kRuns[] = {
    // tests/game/screens.script: walking, turning, a jump, the wheel.
    {"screens",
     "step 33.333\n0 keydown Up\n5 mousemove 80 0\n30 keydown Left\n45 keyup Left\n"
     "50 keydown Left Ctrl\n55 keyup Left Ctrl\n60 screenshot @shot60.bmp\n"
     "70 mousemove 20 -5\n90 wheel 1\n120 screenshot @shot120.bmp\n130 quit\n",
     129,
     "c83924e98fb4035e",
     {{"shot60.bmp", "05d41b9aa2b951d3"}, {"shot120.bmp", "056cd6fbc6cb2fcc"}}},
    // Into the pond, swimming up and leaping out.
    {"swim",
     "5 mousemove -24 0\n30 keydown Up\n70 keydown Left Ctrl\n95 keyup Left Ctrl\n"
     "95 keyup Up\n100 quit\n",
     99,
     "fdb8791881465f30",
     {}},
    // Over the hill top at the eastern cliff, jumping at each landing.
    {"cliff",
     "5 mousemove 216 0\n20 keydown Up\n58 mousemove -46 0\n70 keydown Left Ctrl\n300 quit\n",
     299,
     "3dc55ad045da90c2",
     {}},
};

TEST(Replay, RunsGiveTheBytesOfTheCppGame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!std::filesystem::exists(kGame)) GTEST_SKIP() << "the game is not built";
#ifdef POKKEL3D_DEVELOPMENT
    GTEST_SKIP() << "a development build of the game draws the boxes of its collision queries";
#endif
    for (const ScriptedRun& run : kRuns) {
        SCOPED_TRACE(run.name);
        tarnex_test::PrivateTempDir tmp;
        const std::string dir = tmp.path();
        std::string script = run.script;
        for (std::size_t at; (at = script.find('@')) != std::string::npos;)
            script.replace(at, 1, dir);
        std::ofstream(dir + "script.txt") << script;
        using namespace tarnex_test;
        const std::string cmd = ShellEnv("TARNEX_SCRIPT", dir + "script.txt") +
                                ShellEnv("POKKEL3D_TRACE", "1") + ShellQuote(kGame) + " > " +
                                ShellQuote(dir + "out.txt");
        ASSERT_EQ(RunShell(cmd), 0) << "the game ended badly";
        const std::string trace = PlayerLines(ReadFile(dir + "out.txt"));
        int frames = 0;
        for (char c : trace) frames += c == '\n';
        EXPECT_EQ(frames, run.frames);
        EXPECT_EQ(Fnv1a(trace), run.trace) << trace;
        for (const auto& shot : run.shots)
            EXPECT_EQ(Fnv1a(ReadFile(dir + shot.first)), shot.second) << shot.first;
    }
}

}  // namespace

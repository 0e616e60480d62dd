// Sound slots, voices and music on SDL's disk audio driver, which writes the
// mixed output to a file: no sound card, and the samples can be checked.
#include <gtest/gtest.h>
#include <tarnex/frame.h>
#include <tarnex/sound.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio.h"
#include "platform/platform.h"
#include "sound/sfxsound.h"
#include "sound_support.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace {

using namespace sound_test;
using namespace __TARNEX__;
using tarnex_test::PrivateTempDir;

// A device on the disk driver for each test; the slots as start-up makes them.
class Sfx : public ::testing::Test {
protected:
    void SetUp() override { Open("disk"); }
    void TearDown() override { Close(); }

    // SDL reads the driver name when audio starts, so the variables are set before Create. A test
    // may call Close and then Open again to get a new device and a new output file.
    void Open(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", output().c_str(), 1);
        pDXsnd = new SFXSound;
        DXwav = new SFXSoundBuffer[kSoundSlots];
        created = pDXsnd->Create(nullptr);
    }
    // The slots hold voices of the device and go before it. The pointers are cleared so that a
    // second Close, such as the one in TearDown after a test has closed by itself, has nothing
    // left to delete.
    void Close() {
        delete[] DXwav;
        DXwav = nullptr;
        delete pDXsnd;
        pDXsnd = nullptr;
        STOPMUSIC();
    }
    std::string output() const { return tmp.path() + "mixed.raw"; }
    std::string Wav(const char* name, const WavSpec& layout) {
        std::string path = tmp.path() + name;
        WriteFile(path, BuildWav(layout));
        return path;
    }
    // Waits (at most 3 s) until pred is false.
    template <typename P>
    static void WaitWhile(P pred) {
        // Running out of time is not reported, so a caller checks the condition again afterwards.
        for (int i = 0; i < 3000 && pred(); ++i) plat::Sleep(1);
    }
    static int Pan(int slot, int copy) {
        int pan, volume;
        plat::AudioVoiceGains(DXwav[slot].buffers[copy], &pan, &volume);
        return pan;
    }
    static bool Playing(int slot, int copy) {
        return plat::AudioVoicePlaying(DXwav[slot].buffers[copy]);
    }

    PrivateTempDir tmp;
    int created = 0;
    static constexpr WavSpec kLong{1, 11025, 8, 22050, 0, false};  // two seconds
};

TEST_F(Sfx, LoadKeepsOneToFourCopiesInSlotsUpTo127) {
    ASSERT_EQ(created, 1);
    std::string file = Wav("a.wav", {});
    // Fractions are cut off, so 2.7 copies are 2 and slot 6.9 is 6, and the count is then held
    // within 1 to 4. A slot above the last becomes 127. Cutting turns -0.5 into slot 0, whereas -1
    // names no slot.
    struct Case {
        double slot, copies;
        int index, kept;
    };
    const Case cases[] = {{3, 0, 3, 1},    {4, 9, 4, 4},     {5, 2.7, 5, 2},
                          {6.9, -3, 6, 1}, {500, 3, 127, 3}, {-0.5, 1, 0, 1}};
    for (const Case& c : cases) {
        LOADSOUND(file.c_str(), c.slot, c.copies);
        EXPECT_EQ(DXwav[c.index].copies, c.kept) << "slot " << c.slot << " copies " << c.copies;
    }
    // A negative slot and one that is not a number name no slot: none changes.
    for (double slot : {-1.0, std::nan("")}) {
        int before[kSoundSlots];
        for (int i = 0; i < kSoundSlots; ++i) before[i] = DXwav[i].copies;
        LOADSOUND(file.c_str(), slot, 3);
        for (int i = 0; i < kSoundSlots; ++i)
            EXPECT_EQ(DXwav[i].copies, before[i]) << "slot " << slot << " changed slot " << i;
    }
}

TEST_F(Sfx, MissingFileKeepsTheSoundAnUnusableOneEmptiesTheSlot) {
    std::string good = Wav("good.wav", {});
    LOADSOUND(good.c_str(), 1, 2);
    LOADSOUND((tmp.path() + "absent.wav").c_str(), 1, 1);
    // The failed load asked for one copy, so a count still at 2 shows that the old sound stayed.
    EXPECT_EQ(DXwav[1].copies, 2);

    Bytes bad = BuildWav({});
    // The RIFF header takes 12 bytes and the format chunk 24, so byte 36 begins the name of the
    // data chunk. Renamed, the file opens but has no samples.
    std::copy_n("LIST", 4, bad.begin() + 36);
    WriteFile(tmp.path() + "bad.wav", bad);
    LOADSOUND((tmp.path() + "bad.wav").c_str(), 1, 1);
    EXPECT_EQ(DXwav[1].copies, 0);
    EXPECT_EQ(DXwav[1].buffers[0], -1);
}

TEST_F(Sfx, LoadingAgainStopsAndReplacesTheSound) {
    LOADSOUND(Wav("long.wav", kLong).c_str(), 2, 1);
    PLAYSOUND(2, 0, 1);
    ASSERT_TRUE(Playing(2, 0));
    LOADSOUND(Wav("short.wav", {}).c_str(), 2, 1);
    EXPECT_EQ(DXwav[2].copies, 1);
    EXPECT_FALSE(Playing(2, 0));
}

TEST_F(Sfx, OneCopyDoesNotStartAgainWhileItPlays) {
    LOADSOUND(Wav("long.wav", kLong).c_str(), 0, 1);
    PLAYSOUND(0, -1, 1);
    // The opposite pan would show up as 10000 if this call reached the voice.
    PLAYSOUND(0, 1, 1);
    EXPECT_TRUE(Playing(0, 0));
    EXPECT_EQ(Pan(0, 0), -10000) << "the second call left the playing copy alone";
}

TEST_F(Sfx, CopiesTakeTurnsAndTheNextOneIsCutOff) {
    LOADSOUND(Wav("long.wav", kLong).c_str(), 0, 2);
    PLAYSOUND(0, -1, 1);
    PLAYSOUND(0, 0.5, 1);
    EXPECT_TRUE(Playing(0, 0));
    EXPECT_TRUE(Playing(0, 1));
    EXPECT_EQ(DXwav[0].current, 1);
    // With two copies the turn goes 0, 1, 0. The third call cuts off copy 0 although it is still
    // playing and gives it the new pan; copy 1 keeps its 5000.
    PLAYSOUND(0, 1, 1);  // the first copy starts again
    EXPECT_EQ(DXwav[0].current, 0);
    EXPECT_EQ(Pan(0, 0), 10000);
    EXPECT_EQ(Pan(0, 1), 5000);
}

TEST_F(Sfx, PanAndVolumeOnTheDeviceScale) {
    LOADSOUND(Wav("long.wav", kLong).c_str(), 0, 1);
    // Pan is held within -1 to 1 and multiplied by 10000. Volume is in hundredths of a decibel,
    // 2000 * log10(0.5) = -602, with 0 as full and -10000 as silent. A value that is not a number
    // gives the middle for pan but silence for volume.
    struct Case {
        double pan, volume;
        int devicePan, deviceVolume;
    };
    const Case cases[] = {
        {5, 1, 10000, 0},   {-0.5, 1, -5000, 0},     {0.25, 0.5, 2500, -602},     {0, 7, 0, 0},
        {0, -1, 0, -10000}, {std::nan(""), 1, 0, 0}, {0, std::nan(""), 0, -10000}};
    for (const Case& c : cases) {
        // A single copy does not start again while it plays, so without this each case would read
        // the gains of the first.
        HUSH();
        PLAYSOUND(0, c.pan, c.volume);
        int pan, volume;
        plat::AudioVoiceGains(DXwav[0].buffers[0], &pan, &volume);
        EXPECT_EQ(pan, c.devicePan) << c.pan;
        EXPECT_EQ(volume, c.deviceVolume) << c.volume;
    }
}

TEST_F(Sfx, EmptySlotsPlayNothingAndHushStopsAll) {
    PLAYSOUND(9, 0, 1);
    PLAYSOUND(-4, 0, 1);
    EXPECT_EQ(DXwav[9].copies, 0);
    std::string file = Wav("long.wav", kLong);
    LOADSOUND(file.c_str(), 10, 2);
    LOADSOUND(file.c_str(), 127, 1);
    PLAYSOUND(10, 0, 1);
    PLAYSOUND(10, 0, 1);
    // Slot 300 is brought down to 127, which is why that slot is expected to sound.
    PLAYSOUND(300, 0, 1);
    ASSERT_TRUE(Playing(10, 1) && Playing(127, 0));
    HUSH();
    EXPECT_FALSE(Playing(10, 0) || Playing(10, 1) || Playing(127, 0));
}

// Mean absolute sample of each output channel from the first sounding frame
// to the last, and their number.
struct Output {
    double left = 0, right = 0;
    long frames = 0;
};
Output Measure(const std::string& raw) {
    Output o;
    const auto* s = reinterpret_cast<const std::int16_t*>(raw.data());
    // A frame is two 16-bit samples, 4 bytes. One sounding channel is enough to count a frame, so
    // a sound panned fully to one side keeps its whole length.
    const long n = static_cast<long>(raw.size() / 4);
    long first = -1, last = -1;
    for (long i = 0; i < n; ++i)
        if (s[2 * i] != 0 || s[2 * i + 1] != 0) {
            if (first < 0) first = i;
            last = i;
        }
    // An output of pure silence returns zeros here, before the division by the number of frames.
    if (first < 0) return o;
    for (long i = first; i <= last; ++i) {
        o.left += std::abs(s[2 * i]);
        o.right += std::abs(s[2 * i + 1]);
    }
    o.frames = last - first + 1;
    o.left /= o.frames;
    o.right /= o.frames;
    return o;
}

TEST_F(Sfx, TheMixedOutputCarriesPanVolumeAndTheSoundsOwnRate) {
    // A tenth of a second of mono 8-bit 11025 Hz at a quarter of full scale.
    std::string file = Wav("tone.wav", {1, 11025, 8, 1103, 0, false});
    // A quarter of full scale is 32768 / 4 = 8192. Pan -0.5 lowers the right channel by 50 dB, a
    // factor of 0.003, and leaves the left alone; volume 0.5 is -6.02 dB, a factor of 0.5, on
    // both.
    struct Case {
        double pan, volume;
        double left, right;  // expected mean levels, as a share of 8192
    };
    const Case cases[] = {{0, 1, 1, 1}, {1, 1, 0, 1}, {-0.5, 1, 1, 0.003}, {0, 0.5, 0.5, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << " volume " << c.volume);
        Close();
        Open("disk");
        ASSERT_EQ(created, 1);
        plat::AudioFormat device{};
        ASSERT_TRUE(plat::AudioDeviceFormat(&device));
        LOADSOUND(file.c_str(), 0, 1);
        PLAYSOUND(0, c.pan, c.volume);
        WaitWhile([] { return Playing(0, 0); });
        ASSERT_FALSE(Playing(0, 0));
        plat::Sleep(100);  // the last mixed buffers reach the file
        // Read before Close, which deletes the object that holds these values.
        EXPECT_EQ(pDXsnd->m_caps.rate, 22050);
        EXPECT_EQ(pDXsnd->m_caps.channels, 2);
        EXPECT_EQ(pDXsnd->m_caps.bits, 16);
        Close();  // flushes the file
        Output o = Measure(tarnex_test::ReadFile(output()));
        // 1103 frames at 11025 Hz become 2206 at 22050 Hz.
        EXPECT_NEAR(o.frames, 2206, 40) << "0.1 s at the device's 22050 Hz";
        EXPECT_NEAR(o.left / 8192, c.left, 0.08);
        EXPECT_NEAR(o.right / 8192, c.right, 0.08);
        Open("disk");
    }
}

TEST_F(Sfx, WithoutADeviceNothingLoadsOrPlays) {
    Close();
    Open("no-such-driver");
    EXPECT_EQ(created, 0);
    LOADSOUND(Wav("a.wav", {}).c_str(), 0, 1);
    EXPECT_EQ(DXwav[0].copies, 0);
    PLAYSOUND(0, 0, 1);
    // The same result, 3, as for a file that is missing or can't be played.
    EXPECT_EQ(PLAYMUSIC(Wav("m.wav", {}).c_str()), 3);
}

TEST_F(Sfx, MusicOneAtATimeAndStartedAgainWhenItHasPlayedOut) {
    EXPECT_EQ(STOPMUSIC(), 0) << "no music: nothing to do";
    EXPECT_EQ(PLAYMUSIC((tmp.path() + "absent.ogg").c_str()), 3);
    WriteFile(tmp.path() + "noise.ogg", Bytes(4000, 0x5A));
    EXPECT_EQ(PLAYMUSIC((tmp.path() + "noise.ogg").c_str()), 3);
    EXPECT_FALSE(plat::MusicLoaded());

    ASSERT_EQ(PLAYMUSIC(Wav("long.wav", kLong).c_str()), 0);
    EXPECT_TRUE(plat::MusicPlaying());
    EXPECT_NEAR(plat::MusicLength(), 2.0, 0.01);
    // The second music replaces the first.
    ASSERT_EQ(PLAYMUSIC(Wav("short.wav", {1, 11025, 8, 1103, 0, false}).c_str()), 0);
    EXPECT_NEAR(plat::MusicLength(), 0.1, 0.01);
    WaitWhile([] { return plat::MusicPlaying(); });
    ASSERT_FALSE(plat::MusicPlaying());
    // Playing out and being stopped differ: a finished music stays loaded, so RestartFinishedMusic
    // can start it again, while after STOPMUSIC there is nothing left to restart.
    EXPECT_TRUE(plat::MusicLoaded()) << "a finished music keeps its place";
    RestartFinishedMusic();
    EXPECT_TRUE(plat::MusicPlaying());
    STOPMUSIC();
    EXPECT_FALSE(plat::MusicLoaded());
    RestartFinishedMusic();
    EXPECT_FALSE(plat::MusicPlaying());
}

TEST_F(Sfx, ShutdownStopsTheMusicAndReleasesSlotsBeforeTheDevice) {
    std::string file = Wav("long.wav", kLong);
    // The statement runs in a child process, so __EndProgram ends only that one. Four voices and
    // the music are still sounding at that point; a crash while they are being released would show
    // as something other than exit code 0.
    EXPECT_EXIT(
        {
            LOADSOUND(file.c_str(), 0, 4);
            for (int i = 0; i < 4; ++i) PLAYSOUND(0, 0, 1);
            PLAYMUSIC(file.c_str());
            __EndProgram();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// sfxsound.h — the sound device and its slots.
//
//   SFXSound          the output device in the fixed format 22050 Hz, 16-bit stereo
//   SFXSoundBuffer    one slot: a sound and up to four voices (play buffers) of it
//   GetFreeBuffer     the voice a new play takes: the current one when idle, else
//                     the next in turn (cut off if it still plays)
//   pDXsnd, DXwav     the device and the 128 slots, made by start-up
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio.h"

namespace __TARNEX__ {

constexpr int kSoundSlots = 128;
constexpr int kMaxCopies = 4;
constexpr std::uint32_t DSBPLAY_LOOPING = 1;
// The device's format, whatever the sounds' own formats are.
constexpr plat::AudioFormat kDeviceFormat{22050, 2, 16, 4};

class SFXSound {
public:
    SFXSound() = default;
    virtual ~SFXSound();
    SFXSound(const SFXSound&) = delete;
    SFXSound& operator=(const SFXSound&) = delete;

    // Opens the output device (window: the game window, unused here). 1 on
    // success, 0 when there is no device.
    int Create(void* window);
    // Reads the device's format into m_caps; true on success.
    bool GetCaps();
    bool IsUsable() const { return m_device; }

    bool m_device = false;       // the device is open
    plat::AudioFormat m_caps{};  // what GetCaps read
};

class SFXSoundBuffer {
public:
    SFXSoundBuffer() = default;
    ~SFXSoundBuffer();
    SFXSoundBuffer(const SFXSoundBuffer&) = delete;
    SFXSoundBuffer& operator=(const SFXSoundBuffer&) = delete;

    // Replaces the slot's sound by the WAV file at path with copies (1 to 4)
    // voices. 1 on success; 0 leaves the slot empty.
    // A file that cannot be played says why in *why (when given).
    int Load(SFXSound* dev, const char* path, int copies, std::string* why = nullptr);
    // Plays on a free voice with the device's pan (-10000..10000) and volume
    // (-10000..0, hundredths of a decibel); flags DSBPLAY_LOOPING repeats.
    int Play(int pan, int volume, std::uint32_t flags);
    // Stops every voice and sets it back to its beginning.
    void Stop();

    std::int32_t copies = 0;  // voices in use, 0 to 4; 0: the slot is empty
    std::int32_t current = 0;
    const char* file = nullptr;  // only during Load
    SFXSound* device = nullptr;
    int buffers[kMaxCopies] = {-1, -1, -1, -1};  // the voices
    int sound = -1;                              // the samples they share

private:
    bool LoadFromFile(std::string* why);
    int GetFreeBuffer();
    void Release();
};

extern SFXSound* pDXsnd;
extern SFXSoundBuffer* DXwav;

// PLAYSOUND's volume (0 to 1, linear amplitude) as the device's attenuation in
// hundredths of a decibel: 1 gives 0, 0 gives -10000 (silence).
int VolumeToAttenuation(double volume);

// Starts the music again when it has played to its end (SHOWSCREEN).
void RestartFinishedMusic();

}  // namespace __TARNEX__

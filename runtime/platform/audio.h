// audio.h — the sound output: one mixing device, sounds held in memory and
// played through voices, and one streamed music.
//
// Implemented on SDL2 audio and SDL2_mixer. A sound is a block of PCM samples
// in its own format, converted once to the device's format when it is made; a
// voice is one play buffer of a sound (several voices may share one sound and
// sound at once). Gains are on the DirectSound scale: hundredths of a decibel,
// 0 full, -10000 silent; pan from -10000 (only the left side) to 10000 (only
// the right), the far side attenuated by the pan's magnitude.
#pragma once

#include <cstddef>

namespace plat {

struct AudioFormat {
    int rate;        // samples per second
    int channels;    // 1 or 2
    int bits;        // 8 (unsigned) or 16 (signed, little-endian)
    int blockAlign;  // bytes per sample frame: channels * bits / 8
};

// Opens the default output device with format f (SDL_AUDIODRIVER chooses the
// driver). True when a device plays; false leaves none. Opening again when
// one is open closes it first.
bool AudioOpen(const AudioFormat& f);
// Stops every voice and the music and closes the device; no-op when closed.
void AudioClose();
bool AudioIsOpen();
// The format the device mixes in; false when no device is open.
bool AudioDeviceFormat(AudioFormat* f);

// Makes a sound of bytes bytes of PCM in format f (whole frames are used).
// Returns its number (>= 0), or -1 when there is no device, the format is not
// one the device can convert, or memory is short.
int AudioCreateSound(const AudioFormat& f, const void* pcm, std::size_t bytes);
// Frees a sound; its voices must be freed first. Ignores -1.
void AudioFreeSound(int sound);

// Makes a voice of the sound: stopped, at position 0. -1 on failure.
int AudioCreateVoice(int sound);
// Stops and frees a voice. Ignores -1.
void AudioFreeVoice(int voice);
// Starts the voice from the beginning with the given gains (clamped to their
// scales); loop repeats it until stopped. False for an invalid voice.
bool AudioVoicePlay(int voice, int pan, int volume, bool loop);
// True while the voice sounds.
bool AudioVoicePlaying(int voice);
// Stops the voice and sets it back to position 0.
void AudioVoiceStop(int voice);
// The gains the voice was last started with (tests).
void AudioVoiceGains(int voice, int* pan, int* volume);

// Loads a music file (WAV, Ogg, MP3, FLAC, MOD, MIDI as the mixer supports),
// replacing any music loaded before. False when there is no device or the
// file cannot be decoded.
bool MusicLoad(const char* path);
// Plays the loaded music once from its beginning; false when none is loaded.
bool MusicPlay();
// Stops the music and forgets it; no-op when none is loaded.
void MusicFree();
bool MusicLoaded();
// True while the loaded music sounds (false once it has played to its end).
bool MusicPlaying();
// Position and length of the loaded music in seconds; -1 when unknown.
double MusicPosition();
double MusicLength();

}  // namespace plat

// The sound output on SDL2 audio and SDL2_mixer: sounds are mixer chunks in
// the device format, voices are mixer channels reserved one per voice.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio.h"

namespace plat {
namespace {

// A slot of g_sounds, whose index is the sound's number. A null chunk marks the slot free for the
// next AudioCreateSound.
struct Sound {
    Mix_Chunk* chunk = nullptr;
    Uint8* samples = nullptr;  // owned here: the chunk only points at them
    int voices = 0;
};

// A slot of g_voices: the number of the sound it plays and the gains as clamped at its last start.
// Freed slots stay in the vector, so the other voices keep matching their channels.
struct Voice {
    bool used = false;
    int sound = -1;
    int pan = 0;
    int volume = 0;
};

bool g_open = false;
AudioFormat g_format{};
std::vector<Sound> g_sounds;
std::vector<Voice> g_voices;  // indexed by mixer channel
Mix_Music* g_music = nullptr;

constexpr int kChunkFrames = 512;

// Accepts only a format whose blockAlign agrees with its channels and bits, such as 4 for 2
// channels of 16 bits. A true result therefore guarantees a nonzero blockAlign, which
// AudioCreateSound divides by.
bool SdlFormat(const AudioFormat& f, SDL_AudioFormat* out) {
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bits == 8)
        *out = AUDIO_U8;
    else if (f.bits == 16)
        *out = AUDIO_S16LSB;
    else
        return false;
    return f.blockAlign == f.channels * f.bits / 8 && f.rate > 0;
}

bool ValidVoice(int v) {
    return v >= 0 && v < static_cast<int>(g_voices.size()) && g_voices[v].used;
}
bool ValidSound(int s) {
    return s >= 0 && s < static_cast<int>(g_sounds.size()) && g_sounds[s].chunk;
}

// Linear factor 0..1 of a gain in hundredths of a decibel (0 or less).
double Factor(int hundredthsDb) {
    // The formula would still give 0.00001 at -10000, so the end of the scale is cut to true
    // silence. Above it, -600 gives 10^-0.3, about 0.501.
    if (hundredthsDb <= -10000) return 0.0;
    return std::pow(10.0, hundredthsDb / 2000.0);
}

Uint8 Byte(double f) {
    return static_cast<Uint8>(std::lround(std::clamp(f, 0.0, 1.0) * 255.0));
}

}  // namespace

bool AudioOpen(const AudioFormat& f) {
    AudioClose();
    SDL_AudioFormat fmt;
    if (!SdlFormat(f, &fmt)) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // With no changes allowed, the mixer works in exactly format f and SDL converts to what the
    // hardware takes.
    if (Mix_OpenAudioDevice(f.rate, fmt, f.channels, kChunkFrames, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MID);
    // The mixer starts with eight channels; dropping them to none lets the channel count grow in
    // step with g_voices.
    Mix_AllocateChannels(0);
    g_format = f;
    g_open = true;
    return true;
}

void AudioClose() {
    if (!g_open) return;
    MusicFree();
    // The mixing thread reads the samples in place, so every channel halts before any of them is
    // freed.
    Mix_HaltChannel(-1);
    for (Sound& s : g_sounds) {
        if (s.chunk) Mix_FreeChunk(s.chunk);
        SDL_free(s.samples);
    }
    g_sounds.clear();
    g_voices.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

bool AudioIsOpen() {
    return g_open;
}

bool AudioDeviceFormat(AudioFormat* f) {
    if (!g_open) return false;
    int rate = 0, channels = 0;
    Uint16 fmt = 0;
    if (!Mix_QuerySpec(&rate, &fmt, &channels)) return false;
    int bits = SDL_AUDIO_BITSIZE(fmt);
    *f = AudioFormat{rate, channels, bits, channels * bits / 8};
    return true;
}

int AudioCreateSound(const AudioFormat& f, const void* pcm, std::size_t bytes) {
    if (!g_open) return -1;
    SDL_AudioFormat src;
    if (!SdlFormat(f, &src)) return -1;
    int rate = 0, channels = 0;
    Uint16 dst = 0;
    if (!Mix_QuerySpec(&rate, &dst, &channels)) return -1;
    // A trailing partial frame is dropped: 10 bytes at blockAlign 4 count as 8.
    bytes -= bytes % static_cast<std::size_t>(f.blockAlign);
    if (bytes == 0) return -1;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, src, static_cast<Uint8>(f.channels), f.rate, dst,
                          static_cast<Uint8>(channels), rate) < 0)
        return -1;
    if (cvt.len_mult <= 0 || bytes > static_cast<std::size_t>(INT_MAX / cvt.len_mult)) return -1;
    cvt.len = static_cast<int>(bytes);
    // The conversion runs in place, so the buffer needs room for its largest intermediate size,
    // len times len_mult, not just for the input.
    cvt.buf = static_cast<Uint8*>(SDL_malloc(bytes * static_cast<std::size_t>(cvt.len_mult)));
    if (!cvt.buf) return -1;
    std::memcpy(cvt.buf, pcm, bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(cvt.buf);
        return -1;
    }
    const int frameBytes = channels * SDL_AUDIO_BITSIZE(dst) / 8;
    const int length = cvt.needed ? cvt.len_cvt - cvt.len_cvt % frameBytes : cvt.len;
    Mix_Chunk* chunk =
        length > 0 ? Mix_QuickLoad_RAW(cvt.buf, static_cast<Uint32>(length)) : nullptr;
    if (!chunk) {
        SDL_free(cvt.buf);
        return -1;
    }
    Sound s;
    s.chunk = chunk;
    s.samples = cvt.buf;
    for (std::size_t i = 0; i < g_sounds.size(); ++i)
        if (!g_sounds[i].chunk) {
            g_sounds[i] = s;
            return static_cast<int>(i);
        }
    g_sounds.push_back(s);
    return static_cast<int>(g_sounds.size() - 1);
}

void AudioFreeSound(int sound) {
    if (!ValidSound(sound)) return;
    Sound& s = g_sounds[sound];
    // Voices still on it would play freed memory: stop them and let them go.
    for (std::size_t v = 0; v < g_voices.size(); ++v)
        if (g_voices[v].used && g_voices[v].sound == sound) AudioFreeVoice(static_cast<int>(v));
    // Mix_FreeChunk leaves the samples alone because Mix_QuickLoad_RAW only borrowed them, hence
    // the separate SDL_free.
    Mix_FreeChunk(s.chunk);
    SDL_free(s.samples);
    s = Sound{};
}

int AudioCreateVoice(int sound) {
    if (!ValidSound(sound)) return -1;
    int v = 0;
    while (v < static_cast<int>(g_voices.size()) && g_voices[v].used) ++v;
    if (v == static_cast<int>(g_voices.size())) {
        // Channel v must exist before slot v does; when the mixer refuses, nothing has changed
        // yet.
        if (Mix_AllocateChannels(v + 1) != v + 1) return -1;
        g_voices.emplace_back();
    }
    Mix_HaltChannel(v);
    g_voices[v] = Voice{true, sound, 0, 0};
    ++g_sounds[sound].voices;
    return v;
}

void AudioFreeVoice(int voice) {
    if (!ValidVoice(voice)) return;
    // The channel stays allocated and silent until AudioCreateVoice takes the slot again. The
    // sound's count drops before the reset, which wipes the number that leads to it.
    Mix_HaltChannel(voice);
    --g_sounds[g_voices[voice].sound].voices;
    g_voices[voice] = Voice{};
}

bool AudioVoicePlay(int voice, int pan, int volume, bool loop) {
    if (!ValidVoice(voice)) return false;
    Voice& v = g_voices[voice];
    v.pan = std::clamp(pan, -10000, 10000);
    v.volume = std::clamp(volume, -10000, 0);
    const double gain = Factor(v.volume);
    // Pan only weakens the far side. With pan 600 and volume -600 the gain is 0.501; left becomes
    // 0.501 x 0.501, about 0.251, and right stays 0.501, so the panning bytes are 64 and 128.
    const double left = gain * (v.pan > 0 ? Factor(-v.pan) : 1.0);
    const double right = gain * (v.pan < 0 ? Factor(v.pan) : 1.0);
    // A halted channel drops its effects, so the panning is set after the halt
    // and before the start: the first samples already carry it.
    Mix_HaltChannel(voice);
    // Volume and pan both travel in the panning bytes, so the channel itself stays at full.
    Mix_Volume(voice, MIX_MAX_VOLUME);
    if (!Mix_SetPanning(voice, Byte(left), Byte(right))) return false;
    return Mix_PlayChannel(voice, g_sounds[v.sound].chunk, loop ? -1 : 0) == voice;
}

bool AudioVoicePlaying(int voice) {
    return ValidVoice(voice) && Mix_Playing(voice) != 0;
}

void AudioVoiceStop(int voice) {
    if (ValidVoice(voice)) Mix_HaltChannel(voice);
}

void AudioVoiceGains(int voice, int* pan, int* volume) {
    *pan = ValidVoice(voice) ? g_voices[voice].pan : 0;
    *volume = ValidVoice(voice) ? g_voices[voice].volume : 0;
}

bool MusicLoad(const char* path) {
    // The old music goes first, so a failed load leaves none rather than the old one.
    MusicFree();
    if (!g_open) return false;
    g_music = Mix_LoadMUS(path);
    return g_music != nullptr;
}

bool MusicPlay() {
    return g_music && Mix_PlayMusic(g_music, 0) == 0;
}

void MusicFree() {
    if (!g_music) return;
    Mix_HaltMusic();
    Mix_FreeMusic(g_music);
    g_music = nullptr;
}

bool MusicLoaded() {
    return g_music != nullptr;
}

bool MusicPlaying() {
    return g_music && Mix_PlayingMusic() != 0;
}

double MusicPosition() {
    return g_music ? Mix_GetMusicPosition(g_music) : -1.0;
}

double MusicLength() {
    return g_music ? Mix_MusicDuration(g_music) : -1.0;
}

}  // namespace plat

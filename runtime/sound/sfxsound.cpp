// The sound device, its slots and the sound-effect commands.
#include "sound/sfxsound.h"

#include <tarnex/sound.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/report.h"
#include "files/hkfilesystem.h"
#include "sound/wav.h"

namespace __TARNEX__ {

// Loads WAV files into numbered slots and plays each slot through a small pool of voices that
// share one set of samples. LOADSOUND resolves the path, and the slot then reads and parses the
// whole file, hands the samples to the platform layer and creates its voices. PLAYSOUND limits its
// arguments, turns the volume into an attenuation and lets the slot pick a voice. Both globals
// start null, and the commands return without effect while DXwav is null.
SFXSound* pDXsnd = nullptr;
SFXSoundBuffer* DXwav = nullptr;

// ---------------------------------------------------------------- SFXSound

int SFXSound::Create(void*) {
    m_device = plat::AudioOpen(kDeviceFormat);
    if (!m_device) return 0;
    GetCaps();
    return 1;
}

bool SFXSound::GetCaps() {
    return m_device && plat::AudioDeviceFormat(&m_caps);
}

SFXSound::~SFXSound() {
    if (m_device) plat::AudioClose();
    m_device = false;
}

// ---------------------------------------------------------------- SFXSoundBuffer

SFXSoundBuffer::~SFXSoundBuffer() {
    Stop();
    Release();
}

void SFXSoundBuffer::Release() {
    // Covers the whole array rather than the first copies entries: a load that fails midway has
    // made voices while copies is still 0.
    for (int& b : buffers) {
        plat::AudioFreeVoice(b);
        b = -1;
    }
    plat::AudioFreeSound(sound);
    sound = -1;
    copies = 0;
    current = 0;
}

int SFXSoundBuffer::Load(SFXSound* dev, const char* path, int n, std::string* why) {
    // Stop counts on copies, which Release sets to 0, so it has to run first.
    Stop();
    Release();
    device = dev;
    if (!dev || !dev->IsUsable()) return 0;
    file = path;
    bool loaded = LoadFromFile(why);
    file = nullptr;
    if (!loaded) {
        Release();
        return 0;
    }
    // Brings n into 1..4: 0 becomes 1, 9 becomes 4. The loop starts at 1 because LoadFromFile has
    // already made voice 0.
    n = n < 1 ? 1 : n > kMaxCopies ? kMaxCopies : n;
    for (int i = 1; i < n; ++i) {
        buffers[i] = plat::AudioCreateVoice(sound);
        if (buffers[i] < 0) {
            Release();
            return 0;
        }
    }
    // Set last, so the slot counts as empty to Play and Stop until every voice exists.
    copies = n;
    return 1;
}

bool SFXSoundBuffer::LoadFromFile(std::string* why) {
    auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    HkFileSystem f;
    if (!f.OpenRead(file)) return refuse("cannot be read");
    const std::int64_t length = f.Length();
    if (length < 0 || static_cast<std::uint64_t>(length) > kWavMaxFileBytes)
        return refuse("larger than " + std::to_string(kWavMaxFileBytes) + " bytes");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (!f.Read(bytes.data(), length)) return refuse("cannot be read");
    WavSound wav;
    if (const char* bad = ParseWav(bytes.data(), bytes.size(), &wav)) return refuse(bad);
    const plat::AudioFormat format{static_cast<int>(wav.rate), wav.channels, wav.bits,
                                   wav.blockAlign};
    sound = plat::AudioCreateSound(format, bytes.data() + wav.dataOffset, wav.dataSize);
    if (sound < 0) return false;
    buffers[0] = plat::AudioCreateVoice(sound);
    return buffers[0] >= 0;
}

// Tests only the current voice and does not search the others for an idle one. With 3 copies and
// current 2 still playing, current wraps to 0, and that voice is stopped and returned. Play has
// already ruled out copies being 0, which the modulo needs.
int SFXSoundBuffer::GetFreeBuffer() {
    if (current < 0 || current >= copies) current = 0;
    if (!plat::AudioVoicePlaying(buffers[current])) return buffers[current];
    if (copies == 1) return -1;  // one copy does not start again while it plays
    current = (current + 1) % copies;
    plat::AudioVoiceStop(buffers[current]);
    return buffers[current];
}

int SFXSoundBuffer::Play(int pan, int volume, std::uint32_t flags) {
    if (copies == 0 || !device || !device->IsUsable()) return 0;
    int voice = GetFreeBuffer();
    if (voice < 0) return 0;
    return plat::AudioVoicePlay(voice, pan, volume, (flags & DSBPLAY_LOOPING) != 0) ? 1 : 0;
}

void SFXSoundBuffer::Stop() {
    for (int i = 0; i < copies; ++i) plat::AudioVoiceStop(buffers[i]);
}

// ---------------------------------------------------------------- commands

namespace {

// The slot a number names: truncated, above 127 the last one; null for a
// negative number or one that is not a number, and before start-up.
SFXSoundBuffer* Slot(double n) {
    // Written as a negation so that NaN is refused too; -0.5 passes and truncates to slot 0.
    if (!DXwav || !(n > -1.0)) return nullptr;
    // The upper bound is tested before the cast, since converting a double too large for int is
    // undefined.
    return &DXwav[n >= kSoundSlots - 1 ? kSoundSlots - 1 : static_cast<int>(n)];
}

// x limited to lo..hi; a value that is not a number counts as nan.
double Limit(double x, double lo, double hi, double nan) {
    // NaN goes first: both comparisons are false for it, so it would otherwise come back
    // unchanged.
    return std::isnan(x) ? nan : x < lo ? lo : x > hi ? hi : x;
}

}  // namespace

// The device's attenuation for a volume of 0 to 1 taken as linear amplitude:
// 1 is full volume (0), 0.5 about -602, 0 silence (-10000).
int VolumeToAttenuation(double volume) {
    if (!(volume > 0)) return -10000;
    // Decibels are 20 * log10 of the amplitude, here in hundredths: 0.1 gives -2000.
    double db100 = 2000.0 * std::log10(volume);
    return db100 <= -10000 ? -10000 : static_cast<int>(std::lround(db100));
}

void LOADSOUND(CyStr file, double slot, double copies) {
    SFXSoundBuffer* s = Slot(slot);
    if (!s) return;
    WyStr path = ResolveDataFile(file.c_str());
    if (path.c_str()[0] == '\0') {
        // An empty name is passed over without a report. Either way the slot keeps its old sound,
        // as Load is not reached.
        if (file.c_str()[0]) ReportFile("LOADSOUND", file.c_str(), kNotFoundInData);
        return;
    }
    std::string why;
    s->Load(pDXsnd, path.c_str(), static_cast<int>(Limit(copies, 0, kMaxCopies, 1)), &why);
    if (!why.empty()) ReportFile("LOADSOUND", file.c_str(), why);
}

void PLAYSOUND(double slot, double pan, double volume) {
    SFXSoundBuffer* s = Slot(slot);
    if (!s) return;
    pan = Limit(pan, -1, 1, 0);
    volume = Limit(volume, 0, 1, 0);
    // A pan of 0.25 becomes 2500. NaN ends up as centre for pan and as silence for volume.
    s->Play(static_cast<int>(pan * 10000), VolumeToAttenuation(volume), 0);
}

void HUSH() {
    if (!DXwav) return;
    for (int i = 0; i < kSoundSlots; ++i) DXwav[i].Stop();
}

}  // namespace __TARNEX__

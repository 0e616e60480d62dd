// Video playback on Media Foundation: a source reader decodes the first video
// stream on the calling thread, its uncompressed RGB pictures go into a
// texture, and that is drawn into the destination rectangle of the window's
// back buffer. The pictures keep to real time, as a player does (a scripted
// clock would hold a video back); late ones are dropped. The video's sound is
// not played. Media Foundation is loaded when the first video opens, so that
// a program starts on a Windows without it (the "N" editions) and its videos
// report that they cannot be played.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "platform/media.h"
#include "platform/platform.h"

// windows.h after the platform's own headers, whose names its macros would
// otherwise rename (CreateWindow, MessageBox, DeleteFile, SC_CLOSE ...).
// clang-format off
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mferror.h>
#include <mfreadwrite.h>
// clang-format on

namespace plat {
namespace {

constexpr DWORD kVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

IMFSourceReader* g_reader = nullptr;
int g_w = 0, g_h = 0;
int g_bytesPerPixel = 0;  // 3 for RGB24, 4 for RGB32
bool g_bottomUp = true;
double g_length = -1;  // seconds
bool g_playing = false;
double g_startOffset = 0;  // the position when the clock last started, seconds
std::chrono::steady_clock::time_point g_startTime;
bool g_eos = false;
// The next picture, read ahead: its time and its rows, top row first.
bool g_havePending = false;
double g_pendingTime = 0;
std::vector<unsigned char> g_pending;
GLuint g_texture = 0;

// The two entry points of Media Foundation's DLLs that are called by name.
using StartupFn = HRESULT(WINAPI*)(ULONG, DWORD);
using CreateReaderFn = HRESULT(WINAPI*)(LPCWSTR, IMFAttributes*, IMFSourceReader**);
CreateReaderFn g_createReader = nullptr;

bool LoadMediaFoundation() {
    HMODULE plat = LoadLibraryA("mfplat.dll");
    HMODULE readwrite = LoadLibraryA("mfreadwrite.dll");
    if (!plat || !readwrite) return false;
    auto startup =
        reinterpret_cast<StartupFn>(reinterpret_cast<void*>(GetProcAddress(plat, "MFStartup")));
    g_createReader = reinterpret_cast<CreateReaderFn>(
        reinterpret_cast<void*>(GetProcAddress(readwrite, "MFCreateSourceReaderFromURL")));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // may be on already: either is fine
    return startup && g_createReader && SUCCEEDED(startup(MF_VERSION, MFSTARTUP_NOSOCKET));
}

double SecondsSinceStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_startTime).count();
}

// Reads the next picture into g_pending (top row first); false at the end.
bool ReadAhead() {
    while (!g_eos) {
        DWORD stream = 0, flags = 0;
        LONGLONG time = 0;
        IMFSample* sample = nullptr;
        if (FAILED(g_reader->ReadSample(kVideo, 0, &stream, &flags, &time, &sample)) ||
            (flags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR))) {
            if (sample) sample->Release();
            g_eos = true;
            break;
        }
        if (!sample) continue;  // a gap in the stream
        IMFMediaBuffer* buffer = nullptr;
        bool ok = SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer));
        sample->Release();
        BYTE* data = nullptr;
        DWORD size = 0;
        if (ok) ok = SUCCEEDED(buffer->Lock(&data, nullptr, &size));
        const std::size_t row = std::size_t(g_w) * g_bytesPerPixel;
        const std::size_t stride = (row + 3) & ~std::size_t(3);
        if (ok && size >= stride * (g_h - 1) + row) {
            g_pending.resize(row * g_h);
            for (int y = 0; y < g_h; ++y) {
                const int from = g_bottomUp ? g_h - 1 - y : y;
                std::memcpy(&g_pending[row * y], data + stride * from, row);
            }
            g_pendingTime = double(time) / 1e7;
            g_havePending = true;
        }
        if (data) buffer->Unlock();
        if (buffer) buffer->Release();
        if (g_havePending) return true;
    }
    return false;
}

}  // namespace

bool MediaOpen(const char* path) {
    MediaClose();
    if (!HasWindow() || !path || !*path) return false;
    static const bool ready = LoadMediaFoundation();
    if (!ready) return false;
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
    if (FAILED(g_createReader(wide.c_str(), nullptr, &g_reader))) {
        g_reader = nullptr;
        return false;
    }
    g_reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
    IMFMediaType* type = nullptr;
    GUID subtype = GUID_NULL;
    UINT32 w = 0, h = 0;
    bool ok = SUCCEEDED(g_reader->SetStreamSelection(kVideo, TRUE)) &&
              SUCCEEDED(g_reader->GetCurrentMediaType(kVideo, &type)) &&
              SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) &&
              SUCCEEDED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &w, &h)) && w > 0 && h > 0;
    // Uncompressed RGB, as a DIB holds it: bottom row first unless the type
    // says its stride is positive.
    g_bytesPerPixel = subtype == MFVideoFormat_RGB24 ? 3 : subtype == MFVideoFormat_RGB32 ? 4 : 0;
    UINT32 stride = 0;
    g_bottomUp = !(type && SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) &&
                   static_cast<INT32>(stride) > 0);
    if (type) type->Release();
    if (!ok || !g_bytesPerPixel) {
        MediaClose();
        return false;
    }
    g_w = static_cast<int>(w);
    g_h = static_cast<int>(h);
    PROPVARIANT duration;
    PropVariantInit(&duration);
    if (SUCCEEDED(g_reader->GetPresentationAttribute(
            static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION, &duration)))
        g_length = double(duration.uhVal.QuadPart) / 1e7;
    PropVariantClear(&duration);
    // A source whose first picture cannot be had does not play.
    if (!ReadAhead()) {
        MediaClose();
        return false;
    }
    return true;
}

void MediaClose() {
    if (g_reader) g_reader->Release();
    g_reader = nullptr;
    if (g_texture && HasWindow()) glDeleteTextures(1, &g_texture);
    g_texture = 0;
    g_w = g_h = g_bytesPerPixel = 0;
    g_length = -1;
    g_playing = g_eos = g_havePending = false;
    g_startOffset = 0;
    g_pending.clear();
}

bool MediaIsOpen() {
    return g_reader != nullptr;
}

bool MediaSourceSize(int* w, int* h) {
    if (!g_reader) return false;
    *w = g_w;
    *h = g_h;
    return true;
}

double MediaLength() {
    return g_reader ? g_length : -1;
}

double MediaPosition() {
    if (!g_reader) return -1;
    double p = g_startOffset + (g_playing ? SecondsSinceStart() : 0);
    return g_length >= 0 && p > g_length ? g_length : p;
}

bool MediaPlay() {
    if (!g_reader) return false;
    if (!g_playing) {
        g_startTime = std::chrono::steady_clock::now();
        g_playing = true;
    }
    return true;
}

bool MediaSeekStart() {
    if (!g_reader) return false;
    PROPVARIANT start;
    PropVariantInit(&start);
    start.vt = VT_I8;
    start.hVal.QuadPart = 0;
    const bool ok = SUCCEEDED(g_reader->SetCurrentPosition(GUID_NULL, start));
    PropVariantClear(&start);
    g_playing = false;
    g_startOffset = 0;
    g_eos = g_havePending = false;
    return ok && ReadAhead();
}

bool MediaAtEnd() {
    if (!g_reader) return true;
    if (g_eos && !g_havePending) return true;
    return g_length > 0 && MediaPosition() >= g_length;
}

bool MediaRender(int x, int y, int w, int h) {
    if (!g_reader || !g_havePending || g_pendingTime > MediaPosition()) return false;
    // The latest picture that is due; the ones before it came too late.
    std::vector<unsigned char> picture;
    do {
        picture.swap(g_pending);
        g_havePending = false;
    } while (ReadAhead() && g_pendingTime <= MediaPosition());

    int cw = 0, ch = 0;
    GetWindowClientSize(&cw, &ch);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, cw, ch, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();

    glViewport(0, 0, cw, ch);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!g_texture) glGenTextures(1, &g_texture);
    glBindTexture(GL_TEXTURE_2D, g_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, g_w, g_h, 0, g_bytesPerPixel == 3 ? GL_BGR : 0x80E1,
                 GL_UNSIGNED_BYTE, picture.data());  // 0x80E1: GL_BGRA
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(x, y);
    glTexCoord2f(1, 0);
    glVertex2i(x + w, y);
    glTexCoord2f(1, 1);
    glVertex2i(x + w, y + h);
    glTexCoord2f(0, 1);
    glVertex2i(x, y + h);
    glEnd();

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    return true;
}

}  // namespace plat

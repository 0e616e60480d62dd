// opengliridel.h — OpenGLIridel, the 2D renderer that owns the window's
// OpenGL context: display modes, frame presentation and timing, the 2D
// viewport, the sprite table, surfaces, particles.
//
//   Init / DoFullscreen / DoWindowed / HideWindow     context and display modes
//   FlipScreens / WinMessages / SetMaxFPS             presenting and the limiter
//   SetupAccurateTimer / AccurateTime                 the millisecond clock
//   Make2DViewport / ChangeSize / ResizeAuto          the 2D viewport and state
//   FreeAll                                           every texture, mask, surface
//   GetBMPSize / MakeBMPTexture / LoadSprite ...      pictures, sprite slots, surfaces
//   SetTexture3D / DoAlpha / DrawSprite ...           texture binding, alpha modes, drawing
//   DrawTextA / GetFontSize                           bitmap fonts
#pragma once

#include <cstdint>
#include <string>

#include "gl/texunits.h"

namespace __TARNEX__ {

constexpr int kSpriteSlots = 4096;
constexpr int kFontSlotBase = 4080;
constexpr int kSurfaces = 16;
constexpr int kSurfaceGrid = 64;
constexpr int kParticles = 1024;

// A tiled full-window picture: tile [c][r], row 0 at the top.
struct SURFACE {
    std::uint32_t tex[kSurfaceGrid][kSurfaceGrid];
    std::int16_t tileW[kSurfaceGrid][kSurfaceGrid];
    std::int16_t tileH[kSurfaceGrid][kSurfaceGrid];
    std::int8_t cols;
    std::int8_t rows;
};

struct OPENGL_PARTICLE {
    std::int32_t count;
    std::int32_t reserved;  // copied, never read
    float life;
    float vx, vy;
    float ax, ay;
    float dampx, dampy;
    float x, y;
    float r, g, b;
};

// Drawing effects of DrawSpriteFX: sizes below 1 mean the image size,
// colour 0 means untinted.
struct OPENGL_SPRITEFX {
    float angle;
    std::int16_t width, height;
    std::uint32_t colour;
};

class OpenGLIridel {
public:
    OpenGLIridel();
    virtual ~OpenGLIridel();
    // Frees every texture and surface and closes the window and its context; the
    // end of the program calls it while the GL driver is whole (the destructor
    // runs past exit(), when the driver's own static state may be gone).
    void Shutdown();

    // ---- context and display modes
    bool Init(void* window, std::uint16_t width, std::uint16_t height, int colourBits,
              std::uint16_t maxFps);
    bool DoFullscreen();
    bool DoWindowed();
    bool HideWindow();
    void SetDCPixelFormat(void* dc);
    void* GetOpenGLPalette(void* dc);
    void ChangeSize(int width, int height);
    void ResizeAuto();
    void FreeAll();
    bool IsActive() const { return m_initialised; }
    void save_desktop();
    void restore_desktop();
    void restore_desktop1();

    // ---- frames and timing
    double FlipScreens();
    // After a frame's wait: the next frame time one interval on, or the first
    // whole interval at or after now when the frame came late.
    void AdvanceFrameTime(double now);
    bool WinMessages();
    void SetupAccurateTimer();
    void SetMaxFPS(int fps);
    double AccurateTime() const;
    void Make2DViewport(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
    // Clears the back buffer's colour (to the clear colour), and its depth too.
    void ClearBackBuffer(bool depthToo);

    // ---- images, sprite slots and surfaces (images.cpp)
    void GetBMPSize(const char* file, int* width, int* height);
    bool MakeBMPTexture(const char* file, int srcX, int srcY, int srcW, int srcH,
                        std::uint32_t* texture, std::uint32_t* mipTexture, std::uint32_t key,
                        bool useKey, bool normalMap);
    // A picture refused in part or whole says why in *why (when given).
    bool LoadSprite(int slot, const char* file, std::uint32_t key, bool normalMap,
                    std::string* why = nullptr);
    bool LoadFont(int font, const char* file, std::string* why = nullptr);
    void FreeSprite(int slot);
    void GetSpriteSize(int slot, int* width, int* height) const;
    bool GrabSprite(int slot, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
    bool LoadSurface(int n, const char* file, int flag = 0, std::string* why = nullptr);
    void GrabSurface(int n);
    void FreeSurface(int n);
    bool SaveBMPFile(const char* file);
    // The largest texture side the context takes (0 without a context).
    int MaxTextureSize() const;

    // ---- drawing (sprites.cpp)
    void SetTexture3D(int slot, int secondSlot, int variant);
    // Code that binds, deletes or switches textures or texture units itself
    // calls this afterwards, so that SetTexture3D sends its state again.
    void ForgetTextureState();
    void DoAlpha(float a);
    void DrawSprite(int slot, int x, int y);
    void StretchSprite(int slot, int x, int y, int w, int h);
    void RotoSprite(int slot, int x, int y, int angle);
    void DrawSpriteFX(int slot, int x, int y, const OPENGL_SPRITEFX& fx);
    void DrawBillboard(int slot, float x, float y, float z, float scale);
    void DrawPixel(int x, int y, std::uint32_t colour);
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void DrawRect(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void StartPoly(int slot);
    void PolyPoint(float x, float y, float s, float t, std::uint32_t colour);
    void EndPoly();
    bool SpriteCollision(int slot1, int slot2, int x1, int y1, int x2, int y2);
    void PasteSurface(int n);
    void BlendToSurface(int from, int to);
    void Particles(const OPENGL_PARTICLE& particle, std::uint32_t colour);
    void DrawParticles();

    // ---- fonts (fonts.cpp)
    void GetFontSize(int font, int* width, int* height) const;
    void DrawTextA(int font, const char* text, std::int16_t x, std::int16_t y);

    // Members, in the renderer's order.
    void* m_palette = nullptr;
    std::uint32_t m_texNames[kSpriteSlots][2];
    // The slot's plain texture while it samples its nearest texel (set by an
    // unscaled sprite on the pixel grid, where that is what the linear
    // filter gives); 0 while it filters linearly.
    std::uint32_t m_nearestName[kSpriteSlots];
    std::int32_t m_curTexture = 0, m_curTexture2 = 0, m_curVariant = 0;
    float m_curAlpha = 1.0f;
    std::int16_t m_texW[kSpriteSlots], m_texH[kSpriteSlots];
    std::int16_t m_imgW[kSpriteSlots], m_imgH[kSpriteSlots];
    std::uint8_t* m_alphaMask[kSpriteSlots];
    void* m_window = nullptr;
    std::int32_t m_width = 0, m_height = 0;
    std::int32_t m_colourBits = 0;
    bool m_fullscreen = false;
    std::int16_t m_vpX = 0, m_vpY = 0, m_vpW = 0, m_vpH = 0;
    SURFACE m_surfaces[kSurfaces];
    bool m_initialised = false;
    double m_nextFrameTime = 0, m_frameInterval = 0;
    OPENGL_PARTICLE m_particles[kParticles];
    std::int32_t m_nextParticle = 0;
    void* m_context = nullptr;
    double m_counterFrequency = 0;
    std::int32_t m_useCounter = 0;

private:
    // SetTexture3D; texelExact: the plain texture of a lone slot is drawn with
    // one pixel per texel, pixel centres on texel centres.
    void BindTextures(int slot, int secondSlot, int variant, bool texelExact);
    // The slot's plain texture to sample its nearest texel or to filter linearly.
    void SampleNearest(int slot, bool nearest);

    gl::TextureUnits m_texUnits;  // what SetTexture3D last sent
    bool m_pfdFilled = false;     // the pixel-format choice of the first SetDCPixelFormat
    int m_pfdColourBits = 0;
};

extern OpenGLIridel Iridel;

// Renderer module data: sine and cosine of 0..359 degrees.
extern float tsin[360];
extern float tcos[360];

// Sets alpha mode 0 (DoAlpha (0)): blending off, current alpha 1.0, colour
// white. The frame end uses it.
void ResetAlphaMode();

}  // namespace __TARNEX__

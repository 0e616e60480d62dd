// gfx2d.h — frames, timing, the 2D viewport, pictures, sprites, primitives
// and text. Coordinates are pixels from the top left, y down; colours are
// red + green * 256 + blue * 65536; sprite slots 0 to 4095 (others: nothing).
//
//   SHOWSCREEN            end the frame: stamp, poll keys, swap, limit, reset 2D state
//   LIMITFPS (fps)        frame-rate limit (0 or less: 2 ms interval)
//   GETTIMER ()           ms since the stamp before the last SHOWSCREEN (1 when <= 0)
//   GETTIMERALL ()        ms since start-up
//   GETSCREENSIZE (w, h)  the configured resolution
//   VIEWPORT (x, y, w, h) the 2D viewport (w or h below 1: the whole window)
//
// Pictures (BMP files of 8, 24 or 32 bits; colour 255,0,128, kTransparentColour, is left out)
//   LOADSPRITE (file, slot)        a picture into a sprite slot
//   LOADBUMPTEXTURE (file, slot)   the same, converted to a normal map (blue = height)
//   LOADBMP (file)                 the background picture (surface 0), drawn at once
//   GRABSPRITE (slot, x, y, w, h)  a sprite from the frame being drawn
//   SAVEBMP (file)                 the frame being drawn as a 24-bit BMP file
//   USEASBMP                       the frame drawn so far becomes the background
//   BLACKSCREEN                    clears the frame and drops the background
//   BLENDSCREEN (file)             cross-fades to a picture that becomes the background
// Sprites and primitives
//   SPRITE (slot, x, y)                       at its size, top-left at (x, y)
//   STRETCHSPRITE (slot, x, y, w, h)          stretched to w x h
//   ZOOMSPRITE (slot, x, y, zx, zy)           zoomed about its centre
//   ROTOSPRITE (slot, x, y, angle)            turned counter-clockwise, degrees
//   ROTOZOOMSPRITE (slot, x, y, angle, zoom)  turned and zoomed
//   ALPHAMODE (a)                  0 off, > 0 additive, < 0 multiplicative; |a| <= 1
//   SETPIXEL (x, y, c)                        one pixel of colour c
//   DRAWLINE (x1, y1, x2, y2, c)              a line from (x1, y1) to (x2, y2)
//   FILLRECT (x1, y1, x2, y2, c)              a filled rectangle between the two corners
//   STARTPOLY (slot)                          starts a fan textured by the sprite (< 0: none)
//   POLYVECTOR (x, y, s, t, c)                the fan's next point, texture point (s, t)
//   ENDPOLY                                   draws the fan
//   SPRCOLL (s1, x1, y1, s2, x2, y2)          1 when opaque pixels overlap
// Text (fonts 0 to 15: 16 x 8 cells of codes 0 to 127; black is transparent)
//   LOADFONT (file, n)             a font picture into font n, which PRINT then uses
//   SETFONT (n)                    the font PRINT writes with
//   GETFONTSIZE (w, h)             cell size of the font
//   PRINT (text or number, x, y)   writes the text, top-left at (x, y)
#pragma once

#include <tarnex/wystr.h>

namespace __TARNEX__ {

// The colour pictures leave out, red 255 + green 0 * 256 + blue 128 * 65536.
constexpr double kTransparentColour = 8388863;  // TRANSPARENT: the colour pictures leave out

void SHOWSCREEN();
void LIMITFPS(double fps);
double GETTIMER();
double GETTIMERALL();
void GETSCREENSIZE(double& width, double& height);
void VIEWPORT(double x, double y, double width, double height);

void LOADSPRITE(CyStr file, double slot);
void LOADBUMPTEXTURE(CyStr file, double slot);
void LOADBMP(CyStr file);
void GRABSPRITE(double slot, double x, double y, double width, double height);
void SAVEBMP(CyStr file);
void USEASBMP();
void BLACKSCREEN();
void BLENDSCREEN(CyStr file);

void SPRITE(double slot, double x, double y);
void STRETCHSPRITE(double slot, double x, double y, double width, double height);
void ZOOMSPRITE(double slot, double x, double y, double zoomX, double zoomY);
void ROTOSPRITE(double slot, double x, double y, double angle);
void ROTOZOOMSPRITE(double slot, double x, double y, double angle, double zoom);
void ALPHAMODE(double value);
void SETPIXEL(double x, double y, double colour);
void DRAWLINE(double x1, double y1, double x2, double y2, double colour);
void FILLRECT(double x1, double y1, double x2, double y2, double colour);
void STARTPOLY(double slot);
void POLYVECTOR(double x, double y, double s, double t, double colour);
void ENDPOLY();
double SPRCOLL(double slot1, double x1, double y1, double slot2, double x2, double y2);

void LOADFONT(CyStr file, double number);
void SETFONT(double number);
void GETFONTSIZE(double& width, double& height);
void PRINT(CyStr text, double x, double y);
void PRINT(double number, double x, double y);

}  // namespace __TARNEX__

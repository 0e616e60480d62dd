// scenestate.h — helpers shared by the 3D scene, renderer, user-object and
// collision code: argument conversion, the texture state of the 2D renderer,
// colour unpacking, vector normalising.
#pragma once

#include <cstdint>

namespace __TARNEX__ {

// A number as an int, truncated toward zero; NaN gives 0 and values beyond
// the int range saturate.
int TruncInt(double number);
// The slot of an X_ command: truncated toward zero; -1 when outside 0 to 4095.
int SlotArg(double number);
// A colour argument: truncated to a 64-bit integer whose low 32 bits are kept.
std::uint32_t ColourArg(double number);
// True while the 2D renderer has a rendering context (GL calls may be made).
bool HaveContext();
// Binds textures through the 2D renderer: slot on unit 0 (or the second slot
// there and slot on unit 1); -1 for none.
void SetTextureState(int slot, int secondSlot, int variant);
// Binds again what the 2D renderer holds as its current texture state.
void RestoreTextureState();
// Tells the 2D renderer that textures or units were bound or switched here.
void ForgetTextureState();
// The 2D renderer's current 3D texture slot (-1 for none) and its GL name.
int CurrentTextureSlot();
unsigned CurrentTextureName();
// Red, green and blue of a packed colour (red in the low byte) as 0..1.
void ColourChannels(std::uint32_t colour, float* rgb);
// Scales the 3-vector v to unit length; a zero vector stays as it is.
void Normalise(float* v);

}  // namespace __TARNEX__

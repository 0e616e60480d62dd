// The run-time's static objects, defined in one translation unit so that they
// are constructed in this order and destroyed in the reverse one:
//   1. the renderer module's data (constant-initialised tables);
//   2. iridel3D, which only keeps the address of Iridel;
//   3. the core: Iridel, the media and data archives, the settings buffer, the
//      command-line string.
// Static destruction therefore frees the command line, writes back a changed
// settings file, deletes the archives' temporary files, releases Iridel and
// then iridel3D.
#include <tarnex/frame.h>

#include "files/hkfilesystem.h"
#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"

namespace __TARNEX__ {

// Defined beside the run-time's main(): using these objects brings in the
// program entry, so a program without WinMain fails to link (platform/main.cpp).
extern const int __TarnexEntry;
[[gnu::used]] static const int* const kProgramEntry = &__TarnexEntry;

// 1. Renderer module data.
float tsin[360];
float tcos[360];

// 2. The 3D renderer and the state of its commands.
Iridel3D iridel3D(&Iridel);
std::int8_t __current_cullmode = 0;
std::int32_t __mipmapping_state = 0;
std::int32_t gCurObject = -1;

// 3. The core.
OpenGLIridel Iridel;
HkShoeBox __g_ShoeBox_Media;
HkShoeBox __g_ShoeBox_Data;
FAST_FILE __g_FastFile;
WyStr __g_cmdline;

}  // namespace __TARNEX__

// Pokkel3D: the game's main function.
#include <GL/gl.h>

#include <tarnex/tarnex.h>

namespace __TARNEX__ {

double __MainGameSub_() {
    LIMITFPS(30);
    for (;;) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SHOWSCREEN();
    }
    return 0;
}

}  // namespace __TARNEX__

// A 3D example: meshes built vertex by vertex, a camera circling them (Left
// and Right), a light, and picking with X_COLLISIONRAY: the box under the
// mouse pointer is drawn in orange. Escape ends it.
#include <tarnex/tarnex.h>

#include <cmath>

#include "example_support.h"

using namespace __TARNEX__;

namespace {

using example::Vec;

const double kFloor = 0, kBox = 1, kPickedBox = 2;  // mesh slots
const double kBoxes[3][3] = {{-4, 1, 0}, {0, 1, 0}, {4, 1, 0}};
const double kFov = 45;

// A box of side 2 about the origin, one triangle strip per face.
void BuildBox(double slot, double colour) {
    static const int kFaces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},      // front
        {{1, -1, -1}, {-1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},  // back
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}},  // left
        {{1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {1, 1, -1}},      // right
        {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},      // top
        {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},  // bottom
    };
    X_OBJSTART(slot);
    for (int f = 0; f < 6; ++f) {
        if (f > 0) X_OBJNEWGROUP();
        for (const auto& v : kFaces[f]) X_OBJADDVERTEX(v[0], v[1], v[2], 0, 0, colour);
    }
    X_OBJEND();
}

void BuildFloor() {
    X_OBJSTART(kFloor);
    const double c = 0x306030;  // green: red + green * 256 + blue * 65536
    X_OBJADDVERTEX(-20, 0, -20, 0, 0, c);
    X_OBJADDVERTEX(-20, 0, 20, 0, 0, c);
    X_OBJADDVERTEX(20, 0, -20, 0, 0, c);
    X_OBJADDVERTEX(20, 0, 20, 0, 0, c);
    X_OBJEND();
}

// The direction from the eye through window pixel (mx, my), for a camera at
// eye looking at target with y up and the vertical field of view kFov.
Vec PickRay(Vec eye, Vec target, double mx, double my, double width, double height) {
    const Vec forward = Unit(target - eye);
    const Vec right = Unit(Cross(forward, {0, 1, 0}));
    const Vec up = Cross(right, forward);
    const double t = std::tan(kFov / 2 * 3.14159265358979 / 180);
    const double sx = (2 * mx / width - 1) * t * width / height;
    const double sy = (1 - 2 * my / height) * t;
    return forward + right * sx + up * sy;
}

}  // namespace

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd) {
    __WY_RESX = 640;
    __WY_RESY = 480;
    __g_cmdline = lpCmdLine;
    __WY_FULLSCREEN = 0;
    __WY_FRAMERATE = 60;
    __WY_DEBUG = 0;
    __WY_WANTMOUSE = 1;
    __GlobalInit(hInstance, hPrevInstance, __g_cmdline.c_str(), nShowCmd, "Tarnex: scene3d");
    __g_mx = __g_my = 100;  // the virtual mouse position
    __MainGameSub_();
    __EndProgram();
    return 0;
}

namespace __TARNEX__ {

double __MainGameSub_() {
    X_AUTONORMALS(1);  // flat faces: normals per vertex, not welded
    BuildFloor();
    BuildBox(kBox, 0xC08040);        // steel blue
    BuildBox(kPickedBox, 0x0080FF);  // orange
    double angle = 0;
    for (;;) {
        FILLRECT(0, 0, 640, 480, 0xE0B080);  // sky
        angle = angle + (KEY(205) - KEY(203)) * 2;
        const Vec eye = {SIN(angle) * 14, 6, COS(angle) * 14}, target = {0, 1, 0};

        X_MAKE3D(0.5, 100, kFov);
        X_CAMERA(eye.x, eye.y, eye.z, target.x, target.y, target.z);
        X_AMBIENT_LT(0, 0x404040);
        X_SPOT_LT(0, 0xFFFFFF, 6, 12, 8, 0, 0, 0, 360);  // a point light above

        // Picking: the nearest box the ray from the eye through the pointer crosses.
        double mx = 0, my = 0, b1 = 0, b2 = 0;
        MOUSESTATE(mx, my, b1, b2);
        const Vec ray = PickRay(eye, target, mx, my, 640, 480);
        int picked = -1;
        double nearest = 0;
        for (int i = 0; i < 3; ++i) {
            X_MOVEMENT(kBoxes[i][0], kBoxes[i][1], kBoxes[i][2]);
            const double d = X_COLLISIONRAY(kBox, 0, eye.x, eye.y, eye.z, ray.x, ray.y, ray.z);
            if (d > 0 && (picked < 0 || d < nearest)) {
                picked = i;
                nearest = d;
            }
        }

        X_MOVEMENT(0, 0, 0);
        X_DRAWOBJ(kFloor, 0);
        for (int i = 0; i < 3; ++i) {
            X_MOVEMENT(kBoxes[i][0], kBoxes[i][1], kBoxes[i][2]);
            X_DRAWOBJ(i == picked ? kPickedBox : kBox, 0);
        }

        X_MAKE2D();
        FILLRECT(mx - 1, my - 6, mx + 2, my + 7, 0xFFFFFF);  // the pointer
        FILLRECT(mx - 6, my - 1, mx + 7, my + 2, 0xFFFFFF);
        PRINT("Left/Right circle the camera; point at a box to pick it.", 8, 8);
        PRINT(picked < 0 ? WyStr("Nothing picked") : WyStr("Box ") + (picked + 1), 8, 28);
        SHOWSCREEN();
    }
}

}  // namespace __TARNEX__

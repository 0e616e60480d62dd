// dddview — shows a DDD mesh file with the run-time itself.
//
//   dddview [-texture picture.bmp] [-bump picture.bmp] [-frames FROM TO] [-fps N] [-paused]
//   mesh.ddd
//
// The mouse orbits the camera round the mesh while the left button is held,
// the wheel zooms. Key frames FROM..TO (default all) play at N a second
// (default 10), looping. Keys: Space plays or pauses, Left and Right step one
// key frame, Home resets the camera, L switches the scene light (DOT3, with
// the -bump picture as its normal map, else a flat one) and C cel shading on
// and off, T the texture; Escape ends. The status lines show
// the frame being drawn and the counts.
//
// Like every program of the run-time it takes its input from an input script
// when started with TARNEX_SCRIPT, so that a run can be checked without hands.
#include <tarnex/tarnex.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx3d/meshobject.h"

using namespace __TARNEX__;

namespace {

// DirectInput key codes.
constexpr int kKeySpace = 57, kKeyLeft = 203, kKeyRight = 205, kKeyHome = 199;
constexpr int kKeyL = 38, kKeyC = 46, kKeyT = 20;
constexpr int kSlot = 0, kTextureSlot = 0, kBumpSlot = 1, kFlatSlot = 2;
// A normal map that faces straight out: DOT3 lighting without bumps.
constexpr double kFlatNormal = 128 + 128 * 256 + 255 * 65536;
constexpr double kBackground = 0x302010;  // red 16, green 32, blue 48
constexpr double kFov = 45;

struct Settings {
    std::string mesh, texture, bump;
    int from = 0, to = -1;  // -1: the last frame
    double fps = 10;
    bool paused = false;
};

// Splits a command line the way the Windows entry builds it: blanks separate
// arguments, double quotes hold blanks.
std::vector<std::string> SplitCommandLine(const char* line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += *p;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

bool ParseInt(const std::string& s, int* out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

bool Parse(const std::vector<std::string>& args, Settings* s) {
    std::size_t i = 0;
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        const std::string& a = args[i];
        if (a == "-texture" && i + 1 < args.size()) {
            s->texture = args[++i];
        } else if (a == "-bump" && i + 1 < args.size()) {
            s->bump = args[++i];
        } else if (a == "-frames" && i + 2 < args.size() && ParseInt(args[i + 1], &s->from) &&
                   ParseInt(args[i + 2], &s->to) && s->from <= s->to) {
            i += 2;
        } else if (a == "-fps" && i + 1 < args.size()) {
            s->fps = std::atof(args[++i].c_str());
            if (!(s->fps > 0 && s->fps <= 1000)) return false;
        } else if (a == "-paused") {
            s->paused = true;
        } else {
            return false;
        }
    }
    if (i + 1 != args.size()) return false;
    s->mesh = args[i];
    return true;
}

int Refuse(const std::string& text) {
    std::fprintf(stderr, "dddview: %s\n", text.c_str());
    return 1;
}

// The mesh as X_LOADOBJ will read it, checked before the window opens so
// that a refusal names its reason.
bool Check(const std::string& path, MeshObjectX* mesh, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot be opened";
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!mesh->LoadFromMemory(bytes.data(), bytes.size(), false, why)) return false;
    if (mesh->m_frames.Count() == 0 || mesh->m_frames[0].m_packed.Count() == 0) {
        *why = "has nothing to draw (no frame, or frame 0 has no vertex)";
        return false;
    }
    mesh->PrepareTriangles();
    mesh->CalcMaxRadius();
    return true;
}

// A key that went down since the last frame.
class Keys {
public:
    bool Pressed(int key) {
        const bool down = KEY(key) != 0;
        const bool was = m_down[key];
        m_down[key] = down;
        return down && !was;
    }

private:
    bool m_down[256] = {};
};

void Run(const Settings& s, const MeshObjectX& info) {
    const int count = info.m_frames.Count();
    const int from = std::min(s.from, count - 1);
    const int to = s.to < 0 ? count - 1 : std::min(s.to, count - 1);
    const POLY_FRAME& f0 = info.m_frames[0];
    const double radius = f0.m_radius > 0 ? f0.m_radius : 1;
    const double cx = f0.m_centre[0], cy = f0.m_centre[1], cz = f0.m_centre[2];
    const double home = radius / std::sin(kFov / 2 * 3.14159265358979 / 180) * 1.2;
    const bool haveTexture = !s.texture.empty();
    if (haveTexture) LOADSPRITE(s.texture.c_str(), kTextureSlot);
    if (!s.bump.empty()) LOADBUMPTEXTURE(s.bump.c_str(), kBumpSlot);
    FILLRECT(0, 0, 16, 16, kFlatNormal);
    GRABSPRITE(kFlatSlot, 0, 0, 16, 16);
    X_LOADOBJ(s.mesh.c_str(), kSlot);

    double yaw = 0, pitch = 15, distance = home;
    double position = from;  // the key frame drawn, with its fraction
    bool playing = !s.paused, light = false, cel = false, texture = haveTexture;
    Keys keys;
    double width = 0, height = 0;
    GETSCREENSIZE(width, height);
    for (;;) {
        const double ms = GETTIMER();
        if (keys.Pressed(kKeySpace)) playing = !playing;
        if (keys.Pressed(kKeyLeft)) {
            playing = false;
            position = std::floor(position) - 1 < from ? to : std::floor(position) - 1;
        }
        if (keys.Pressed(kKeyRight)) {
            playing = false;
            position = std::floor(position) + 1 > to ? from : std::floor(position) + 1;
        }
        if (keys.Pressed(kKeyHome)) {
            yaw = 0;
            pitch = 15;
            distance = home;
        }
        if (keys.Pressed(kKeyL)) {
            light = !light;
            cel = false;
        }
        if (keys.Pressed(kKeyC)) {
            cel = !cel;
            light = false;
        }
        if (keys.Pressed(kKeyT)) texture = haveTexture && !texture;
        if (MOUSEAXIS(3) != 0) {
            yaw -= MOUSEAXIS(0) * 0.5;
            pitch = std::max(-85.0, std::min(85.0, pitch + MOUSEAXIS(1) * 0.5));
        }
        distance *= std::pow(0.9, MOUSEAXIS(2));
        distance = std::max(radius * 0.2, std::min(radius * 50, distance));
        if (playing && to > from) {
            position += ms / 1000 * s.fps;
            const double span = to - from + 1;
            position = from + std::fmod(position - from, span);
        }

        FILLRECT(0, 0, width, height, kBackground);
        X_MAKE3D(distance / 100, distance * 4 + radius * 4, kFov);
        const double ex = cx + SIN(yaw) * COS(pitch) * distance;
        const double ey = cy + SIN(pitch) * distance;
        const double ez = cz + COS(yaw) * COS(pitch) * distance;
        X_CAMERA(ex, ey, ez, cx, cy, cz);
        if (light || cel)
            X_SPOT_LT(light ? -1 : -2, 16777215, ex, ey, ez, cx - ex, cy - ey, cz - ez, 180);
        else
            X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0);
        X_CULLMODE(1);
        // DOT3 takes the normal map second: the -bump picture, or a flat one.
        X_SETTEXTURE(texture ? kTextureSlot : -1,
                     light ? (s.bump.empty() ? kFlatSlot : kBumpSlot) : -1);
        // Frame i blended towards the next one of the range (the last towards the first).
        const int i = static_cast<int>(std::floor(position));
        const int next = i + 1 > to ? from : i + 1;
        X_DRAWANIM(kSlot, i, next, 1 - (position - i), 0);
        X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0);
        X_MAKE2D();

        char line[160];
        std::snprintf(line, sizeof line, "frame %.2f of %d-%d, %d key frames, %d triangles",
                      position, from, to, count, f0.m_triangles.Count() / 3);
        PRINT(line, 4, 4);
        std::snprintf(line, sizeof line, "%s  light %s  texture %s", playing ? "playing" : "paused",
                      light ? "DOT3"
                      : cel ? "cel"
                            : "off",
                      texture       ? "on"
                      : haveTexture ? "off"
                                    : "none");
        PRINT(line, 4, 22);
        PRINT("drag/wheel: camera  space/arrows: frames  L C T", 4, height - 20);
        SHOWSCREEN();
    }
}

}  // namespace

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd) {
    Settings s;
    if (!Parse(SplitCommandLine(lpCmdLine), &s)) {
        std::fprintf(
            stderr,
            "usage: dddview [-texture picture.bmp] [-bump picture.bmp] [-frames FROM TO] [-fps N] "
            "[-paused] mesh.ddd\n");
        return 2;
    }
    // Start-up makes the program's folder current: names given relative to
    // the caller's folder are made whole first.
    std::error_code ec;
    s.mesh = std::filesystem::absolute(s.mesh, ec).string();
    MeshObjectX info;
    std::string why;
    if (!Check(s.mesh, &info, &why)) return Refuse(s.mesh + ": " + why);
    for (std::string* picture : {&s.texture, &s.bump}) {
        if (picture->empty()) continue;
        *picture = std::filesystem::absolute(*picture, ec).string();
        if (!std::filesystem::is_regular_file(*picture, ec))
            return Refuse(*picture + ": no such picture");
    }

    __WY_RESX = 640;
    __WY_RESY = 480;
    __g_cmdline = lpCmdLine;
    __WY_FULLSCREEN = 0;
    __WY_FRAMERATE = 30;
    __WY_DEBUG = 0;
    __WY_WANTMOUSE = 1;
    __GlobalInit(hInstance, hPrevInstance, __g_cmdline.c_str(), nShowCmd, "dddview");
    Run(s, info);
    __EndProgram();
    return 0;
}

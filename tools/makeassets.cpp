// makeassets — generates the assets of Pokkel3D: its meshes, written as DDD
// files through the run-time's own mesh model, and their textures as 24-bit
// BMP pictures.
//
//   makeassets [--out dir]
//
// Writes into dir (default "obj"), which must exist:
//   shadow.ddd, shadow.bmp             the blob shadow: a flat disc of radius 1
//   pokkel.ddd, pokkel.bmp             the character, 17 key frames, feet at the origin
//   block01.ddd                        the block: a cube of side 4 about its origin
//   meadow_level.ddd, world01bw.bmp    the landscape
//   meadow_level_water.ddd, water.bmp  the water surface of the lake
// Every run writes the same bytes. Exit code 0 on success, 1 on failure.
//
// Faces are stored clockwise as seen from their front, the side that the
// renderer's cull mode 1 keeps; normals point to the front. Texture v runs
// down the picture (v = 0 its top row), as the renderer draws (u, -v).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx3d/meshobject.h"

using namespace __TARNEX__;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

// ---------------------------------------------------------------- vectors

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Mul(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Unit(Vec3 a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1.0f / l) : a;
}

// A rotation as three rows.
struct Mat3 {
    Vec3 r[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 operator()(Vec3 v) const { return {Dot(r[0], v), Dot(r[1], v), Dot(r[2], v)}; }
};
Mat3 operator*(const Mat3& a, const Mat3& b) {
    Mat3 m;
    const Vec3 c0 = {b.r[0].x, b.r[1].x, b.r[2].x}, c1 = {b.r[0].y, b.r[1].y, b.r[2].y},
               c2 = {b.r[0].z, b.r[1].z, b.r[2].z};
    for (int i = 0; i < 3; ++i) m.r[i] = {Dot(a.r[i], c0), Dot(a.r[i], c1), Dot(a.r[i], c2)};
    return m;
}
// Right-handed turns by degrees about the axes.
Mat3 RotX(float deg) {
    const float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    Mat3 m;
    m.r[1] = {0, c, -s};
    m.r[2] = {0, s, c};
    return m;
}
Mat3 RotZ(float deg) {
    const float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    Mat3 m;
    m.r[0] = {c, -s, 0};
    m.r[1] = {s, c, 0};
    return m;
}

// ---------------------------------------------------------------- meshes

struct Vertex {
    Vec3 p, n;
    float u = 0, v = 0;
    std::uint32_t colour = kWhite;  // 0x00BBGGRR
};

// One key frame: three vertices per triangle, in stored order.
struct Frame {
    std::vector<Vertex> verts;
    // Adds a triangle given counter-clockwise as seen from its front.
    void Tri(const Vertex& a, const Vertex& b, const Vertex& c) {
        verts.push_back(a);
        verts.push_back(c);
        verts.push_back(b);
    }
    // Adds a quad given counter-clockwise as seen from its front.
    void Quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
};

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

bool Fail(const std::string& text) {
    std::fprintf(stderr, "makeassets: %s\n", text.c_str());
    return false;
}

// Packs the frames through the run-time's mesh model and writes the DDD file.
// Every frame must hold the same vertices (moved): vertex i of each frame is
// the same vertex.
bool SaveMesh(const std::string& path, const std::vector<Frame>& frames) {
    if (frames.empty() || frames[0].verts.empty()) return Fail(path + ": no vertices");
    MeshObjectX mesh;
    for (const Frame& fr : frames) {
        if (fr.verts.size() != frames[0].verts.size())
            return Fail(path + ": frames of different vertex counts");
        POLY_FRAME frame;
        for (std::size_t i = 0; i < fr.verts.size(); ++i) {
            const Vertex& v = fr.verts[i];
            const Vertex& first = frames[0].verts[i];  // texture and colour are shared
            POLY_NODE node;
            std::memset(&node, 0, sizeof node);
            node.pos[0] = v.p.x;
            node.pos[1] = v.p.y;
            node.pos[2] = v.p.z;
            const Vec3 n = Unit(v.n);
            node.normal[0] = n.x;
            node.normal[1] = n.y;
            node.normal[2] = n.z;
            node.tex[0] = first.u;
            node.tex[1] = first.v;
            node.colour = first.colour;
            frame.m_nodes.Add(node);
        }
        mesh.m_frames.Add(std::move(frame));
    }
    mesh.Compress();
    if (!mesh.Save(path.c_str())) return Fail(path + ": cannot be written");
    std::printf("%s: %d frames, %zu triangles\n", path.c_str(), mesh.m_frames.Count(),
                frames[0].verts.size() / 3);
    return true;
}

// ---------------------------------------------------------------- pictures

struct Picture {
    int w, h;
    std::vector<std::uint32_t> px;  // 0x00BBGGRR, row 0 at the top
    Picture(int w_, int h_, std::uint32_t fill) : w(w_), h(h_), px(std::size_t(w_) * h_, fill) {}
    std::uint32_t& At(int x, int y) { return px[std::size_t(y) * w + x]; }
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) At(x, y) = c;
    }
};

int Channel(std::uint32_t c, int k) {
    return int((c >> (8 * k)) & 0xFF);
}
std::uint32_t Scale(std::uint32_t c, float f) {
    int ch[3];
    for (int k = 0; k < 3; ++k) {
        const int v = int(std::lround(Channel(c, k) * f));
        ch[k] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    return Rgb(ch[0], ch[1], ch[2]);
}
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, float t) {
    int ch[3];
    for (int k = 0; k < 3; ++k)
        ch[k] = int(std::lround(Channel(a, k) + (Channel(b, k) - Channel(a, k)) * t));
    return Rgb(ch[0], ch[1], ch[2]);
}

void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit BMP, bottom row first.
bool SaveBMP(const std::string& path, const Picture& pic) {
    const std::size_t stride = (std::size_t(pic.w) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> file(54 + stride * pic.h, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    Put32(file, 10, 54);
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<std::uint32_t>(pic.w));
    Put32(file, 22, static_cast<std::uint32_t>(pic.h));
    file[26] = 1;   // planes
    file[28] = 24;  // bits per pixel
    Put32(file, 34, static_cast<std::uint32_t>(stride * pic.h));
    Put32(file, 38, 10000);
    Put32(file, 42, 10000);
    for (int y = 0; y < pic.h; ++y) {
        unsigned char* row = &file[54 + stride * std::size_t(pic.h - 1 - y)];
        for (int x = 0; x < pic.w; ++x) {
            const std::uint32_t c = pic.px[std::size_t(y) * pic.w + x];
            row[3 * x] = static_cast<unsigned char>(Channel(c, 2));      // blue
            row[3 * x + 1] = static_cast<unsigned char>(Channel(c, 1));  // green
            row[3 * x + 2] = static_cast<unsigned char>(Channel(c, 0));  // red
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Fail(path + ": cannot be written");
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !ok) return Fail(path + ": cannot be written whole");
    return true;
}

// A small deterministic noise: the same pictures on every machine.
float Hash(int x, int y, int seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u +
                      std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFF) / 65535.0f;
}
// Value noise of period `period` texels, tiling over a picture of that multiple.
float Smooth(float x, float y, int period, int wrap, int seed) {
    const float fx = x / float(period), fy = y / float(period);
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const int n = wrap / period;
    auto h = [&](int i, int j) { return Hash(((i % n) + n) % n, ((j % n) + n) % n, seed); };
    const float a = h(ix, iy) + (h(ix + 1, iy) - h(ix, iy)) * sx;
    const float b = h(ix, iy + 1) + (h(ix + 1, iy + 1) - h(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

// ---------------------------------------------------------------- shadow

constexpr float kShadowRadius = 1.0f;
constexpr int kShadowSegments = 24;

bool MakeShadow(const std::string& dir) {
    Frame f;
    auto at = [](float a) {
        Vertex v;
        v.p = {kShadowRadius * std::sin(a), 0, kShadowRadius * std::cos(a)};
        v.n = {0, 1, 0};
        v.u = 0.5f + 0.5f * std::sin(a);
        v.v = 0.5f + 0.5f * std::cos(a);
        return v;
    };
    Vertex centre;
    centre.n = {0, 1, 0};
    centre.u = centre.v = 0.5f;
    for (int i = 0; i < kShadowSegments; ++i) {
        const float a0 = 2 * kPi * float(i) / kShadowSegments;
        const float a1 = 2 * kPi * float(i + 1) / kShadowSegments;
        // Seen from above (x to the right, z towards the viewer) the angle
        // runs counter-clockwise: the centre, a0, a1 faces up.
        f.Tri(centre, at(a0), at(a1));
    }
    if (!SaveMesh(dir + "/shadow.ddd", {f})) return false;

    // Multiplied into the scene: white leaves it as it is, the centre darkens.
    constexpr int kSide = 64;
    Picture pic(kSide, kSide, kWhite);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float t = r >= 0.95f ? 1.0f : r <= 0.3f ? 0.0f : (r - 0.3f) / 0.65f;
            const int g = int(std::lround(96 + (255 - 96) * t * t * (3 - 2 * t)));
            pic.At(x, y) = Rgb(g, g, g);
        }
    return SaveBMP(dir + "/shadow.bmp", pic);
}

// ---------------------------------------------------------------- block

constexpr float kBlockHalf = 2.0f;

// Adds the face of a box with outward normal n = a x b, centre c, half-axes a, b.
void BoxFace(Frame& f, Vec3 c, Vec3 a, Vec3 b, std::uint32_t colour) {
    const Vec3 n = Unit(Cross(a, b));
    Vertex v[4];
    const Vec3 corner[4] = {c - a - b, c + a - b, c + a + b, c - a + b};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        v[i].p = corner[i];
        v[i].n = n;
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
        v[i].colour = colour;
    }
    f.Quad(v[0], v[1], v[2], v[3]);
}

bool MakeBlock(const std::string& dir) {
    const float h = kBlockHalf;
    const std::uint32_t top = Rgb(236, 196, 120), side = Rgb(196, 112, 64),
                        bottom = Rgb(150, 86, 50);
    Frame f;
    BoxFace(f, {0, h, 0}, {h, 0, 0}, {0, 0, -h}, top);
    BoxFace(f, {0, -h, 0}, {h, 0, 0}, {0, 0, h}, bottom);
    BoxFace(f, {0, 0, h}, {h, 0, 0}, {0, h, 0}, side);
    BoxFace(f, {0, 0, -h}, {-h, 0, 0}, {0, h, 0}, side);
    BoxFace(f, {h, 0, 0}, {0, 0, -h}, {0, h, 0}, side);
    BoxFace(f, {-h, 0, 0}, {0, 0, h}, {0, h, 0}, side);
    return SaveMesh(dir + "/block01.ddd", {f});
}

// ---------------------------------------------------------------- character

// Texture regions of pokkel.bmp (128 x 128): two mapped 64 x 64 regions on
// top, solid 16 x 16 cells below.
struct Region {
    float u0, v0, u1, v1;
};
constexpr int kPokkelSide = 128;
Region Px(int x0, int y0, int x1, int y1) {
    // One texel of margin, so that filtering never reaches a neighbour.
    const float s = 1.0f / kPokkelSide;
    return {(x0 + 1) * s, (y0 + 1) * s, (x1 - 1) * s, (y1 - 1) * s};
}
Region Cell(int col, int row) {
    const float s = 1.0f / kPokkelSide;
    const float u = (col * 16 + 8) * s, v = (64 + row * 16 + 8) * s;
    return {u, v, u, v};
}
const Region kBodyMap = Px(0, 0, 64, 64);
const Region kHeadMap = Px(64, 0, 128, 64);
const Region kWhiteCell = Cell(0, 0), kBlackCell = Cell(1, 0), kFootCell = Cell(2, 0),
             kNoseCell = Cell(3, 0), kSkinCell = Cell(4, 0), kEarCell = Cell(5, 0);

const std::uint32_t kSkin = Rgb(252, 196, 64), kBelly = Rgb(255, 240, 196),
                    kFoot = Rgb(214, 92, 44), kNose = Rgb(240, 110, 130),
                    kCheek = Rgb(255, 150, 120), kEarInner = Rgb(250, 150, 150),
                    kMouth = Rgb(120, 40, 30);

// One rigid part of the character: triangles in the rest pose and the joint
// it turns about.
struct Part {
    enum Limb { kTrunk, kArmL, kArmR, kLegL, kLegR } limb;
    Frame rest;
};

// An ellipsoid of radii r about c, mapped by longitude (0 at the front, +z)
// and latitude onto region g.
void Ellipsoid(Frame& f, Vec3 c, Vec3 r, const Region& g, int slices = 12, int stacks = 8,
               const Mat3& turn = Mat3()) {
    auto at = [&](int i, int j) {
        const float lon = -kPi + 2 * kPi * float(i) / slices;
        const float lat = -kPi / 2 + kPi * float(j) / stacks;
        const Vec3 d = {std::sin(lon) * std::cos(lat), std::sin(lat),
                        std::cos(lon) * std::cos(lat)};
        Vertex v;
        v.p = c + turn(Mul(d, r));
        v.n = turn(Unit({d.x / r.x, d.y / r.y, d.z / r.z}));
        v.u = g.u0 + (g.u1 - g.u0) * float(i) / slices;
        v.v = g.v1 - (g.v1 - g.v0) * float(j) / stacks;
        return v;
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            if (j == 0)
                f.Tri(at(i, 0), at(i + 1, 1), at(i, 1));
            else if (j == stacks - 1)
                f.Tri(at(i, j), at(i + 1, j), at(i, j + 1));
            else
                f.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
}

// Sizes of the character (feet at the origin, facing +z, 3.3 high).
const Vec3 kHipL = {0.36f, 1.0f, 0}, kHipR = {-0.36f, 1.0f, 0};
const Vec3 kShoulderL = {0.66f, 1.95f, 0}, kShoulderR = {-0.66f, 1.95f, 0};
const Vec3 kBodyPivot = {0, 1.55f, 0};

std::vector<Part> BuildCharacter() {
    std::vector<Part> parts;
    Part trunk{Part::kTrunk, {}};
    Ellipsoid(trunk.rest, {0, 1.5f, 0}, {0.72f, 0.78f, 0.62f}, kBodyMap, 16, 10);
    Ellipsoid(trunk.rest, {0, 2.62f, 0.04f}, {0.62f, 0.58f, 0.58f}, kHeadMap, 16, 10);
    for (float side : {1.0f, -1.0f}) {
        // Ears, leaning outward; eyes and pupils on the face.
        Ellipsoid(trunk.rest, {0.34f * side, 3.08f, -0.02f}, {0.14f, 0.26f, 0.1f}, kEarCell, 8, 6,
                  RotZ(-20 * side));
        Ellipsoid(trunk.rest, {0.22f * side, 2.74f, 0.5f}, {0.15f, 0.2f, 0.1f}, kWhiteCell, 10, 6);
        Ellipsoid(trunk.rest, {0.2f * side, 2.72f, 0.59f}, {0.07f, 0.1f, 0.04f}, kBlackCell, 8, 4);
    }
    Ellipsoid(trunk.rest, {0, 2.54f, 0.62f}, {0.1f, 0.08f, 0.08f}, kNoseCell, 8, 4);
    Ellipsoid(trunk.rest, {0, 1.05f, -0.62f}, {0.16f, 0.16f, 0.16f}, kSkinCell, 8, 4);  // tail
    parts.push_back(std::move(trunk));

    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? 1.0f : -1.0f;
        Part arm{k == 0 ? Part::kArmL : Part::kArmR, {}};
        Ellipsoid(arm.rest, {0.8f * side, 1.5f, 0.02f}, {0.16f, 0.46f, 0.16f}, kSkinCell, 8, 6,
                  RotZ(12 * side));
        parts.push_back(std::move(arm));
        Part leg{k == 0 ? Part::kLegL : Part::kLegR, {}};
        Ellipsoid(leg.rest, {0.36f * side, 0.6f, 0}, {0.2f, 0.45f, 0.2f}, kSkinCell, 8, 6);
        Ellipsoid(leg.rest, {0.36f * side, 0.14f, 0.14f}, {0.26f, 0.14f, 0.4f}, kFootCell, 10, 6);
        parts.push_back(std::move(leg));
    }
    return parts;
}

// The pose of one key frame: limb angles in degrees and the trunk's tilt.
struct Pose {
    float legSwing[2] = {0, 0};   // forward swing at the hips (left, right)
    float legSpread[2] = {0, 0};  // outward at the hips
    float armSwing[2] = {0, 0};   // forward swing at the shoulders
    float armSpread[2] = {0, 0};  // outward (up) at the shoulders
    float pitch = 0;              // the whole body leaning forward about kBodyPivot
    float bob = 0;                // the whole body raised
};

// Key frames: 0-8 walking (0 and 8 are the standing pose), 9 jumping,
// 10-14 swimming (14 = 10), 15-16 falling.
std::vector<Pose> KeyPoses() {
    std::vector<Pose> poses;
    for (int k = 0; k <= 8; ++k) {
        Pose p;
        const float s = std::sin(float(k) * 45 * kDeg);
        p.legSwing[0] = 34 * s;
        p.legSwing[1] = -34 * s;
        p.armSwing[0] = -30 * s;
        p.armSwing[1] = 30 * s;
        p.armSpread[0] = p.armSpread[1] = 6;
        p.bob = 0.08f * std::fabs(s);
        if (k == 0 || k == 8) p = Pose();  // exactly the standing pose
        poses.push_back(p);
    }
    Pose jump;
    jump.legSwing[0] = 40;
    jump.legSwing[1] = 10;
    jump.armSpread[0] = jump.armSpread[1] = 150;
    jump.pitch = -6;
    poses.push_back(jump);
    for (int k = 0; k <= 4; ++k) {
        Pose p;
        const float s = std::sin(float(k) * 90 * kDeg), c = std::cos(float(k) * 90 * kDeg);
        p.pitch = 55;
        p.armSpread[0] = p.armSpread[1] = 70;
        p.armSwing[0] = 50 * c;
        p.armSwing[1] = 50 * c;
        p.armSpread[0] = 70 + 30 * s;
        p.armSpread[1] = 70 + 30 * s;
        p.legSwing[0] = -20 * s;
        p.legSwing[1] = 20 * s;
        poses.push_back(p);
    }
    for (int k = 0; k < 2; ++k) {
        Pose p;
        p.armSpread[0] = p.armSpread[1] = k == 0 ? 120 : 165;
        p.armSwing[0] = k == 0 ? 20 : -10;
        p.armSwing[1] = k == 0 ? -10 : 20;
        p.legSpread[0] = p.legSpread[1] = k == 0 ? 12 : 24;
        p.legSwing[0] = k == 0 ? 15 : -10;
        p.legSwing[1] = k == 0 ? -10 : 15;
        p.pitch = -8;
        poses.push_back(p);
    }
    return poses;
}

Frame PoseFrame(const std::vector<Part>& parts, const Pose& pose) {
    const Mat3 trunk = RotX(pose.pitch);
    Frame out;
    for (const Part& part : parts) {
        Mat3 limb;
        Vec3 joint;
        if (part.limb != Part::kTrunk) {
            const bool arm = part.limb == Part::kArmL || part.limb == Part::kArmR;
            const int i = part.limb == Part::kArmL || part.limb == Part::kLegL ? 0 : 1;
            const float side = i == 0 ? 1.0f : -1.0f;
            const float spread = arm ? pose.armSpread[i] : pose.legSpread[i];
            const float swing = arm ? pose.armSwing[i] : pose.legSwing[i];
            // Swinging forward turns the hanging limb from -y towards +z.
            limb = RotZ(spread * side) * RotX(-swing);
            joint = arm ? (i == 0 ? kShoulderL : kShoulderR) : (i == 0 ? kHipL : kHipR);
        }
        for (Vertex v : part.rest.verts) {
            v.p = joint + limb(v.p - joint);
            v.n = limb(v.n);
            v.p = kBodyPivot + trunk(v.p - kBodyPivot) + Vec3{0, pose.bob, 0};
            v.n = trunk(v.n);
            out.verts.push_back(v);
        }
    }
    return out;
}

bool MakePokkel(const std::string& dir) {
    const std::vector<Part> parts = BuildCharacter();
    std::vector<Frame> frames;
    for (const Pose& p : KeyPoses()) frames.push_back(PoseFrame(parts, p));
    if (!SaveMesh(dir + "/pokkel.ddd", frames)) return false;

    Picture pic(kPokkelSide, kPokkelSide, kSkin);
    // Body: skin with the belly in front (u = 0.5), shaded a little to the back.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float lon = ((x + 0.5f) / 64 - 0.5f) * 2 * kPi;  // 0 at the front
            const float lat = (0.5f - (y + 0.5f) / 64) * kPi;      // up at the top
            const float belly = std::pow(lon / 1.1f, 2.0f) + std::pow((lat + 0.15f) / 0.9f, 2.0f);
            std::uint32_t c = belly < 1 ? kBelly : kSkin;
            c = Scale(c, 0.94f + 0.06f * Hash(x, y, 7));
            pic.At(x, y) = c;
        }
    // Head: skin, cheeks beside the face and a smile under the nose.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float lon = ((x + 0.5f) / 64 - 0.5f) * 2 * kPi;
            const float lat = (0.5f - (y + 0.5f) / 64) * kPi;
            std::uint32_t c = kSkin;
            for (float side : {1.0f, -1.0f}) {
                const float d = std::pow((lon - 0.85f * side) / 0.28f, 2.0f) +
                                std::pow((lat + 0.12f) / 0.2f, 2.0f);
                if (d < 1) c = Blend(kSkin, kCheek, 0.7f);
            }
            // The smile: a thin arc below the nose.
            const float arc = lat + 0.42f - 0.5f * lon * lon;
            if (std::fabs(lon) < 0.38f && std::fabs(arc) < 0.05f) c = kMouth;
            pic.At(64 + x, y) = Scale(c, 0.95f + 0.05f * Hash(x, y, 11));
        }
    const std::uint32_t cells[6] = {Rgb(250, 250, 250), Rgb(20, 20, 30), kFoot, kNose, kSkin,
                                    kEarInner};
    for (int i = 0; i < 8; ++i) pic.Fill(i * 16, 64, i * 16 + 16, 80, i < 6 ? cells[i] : kSkin);
    return SaveBMP(dir + "/pokkel.bmp", pic);
}

// ---------------------------------------------------------------- landscape

// The landscape is a height field over a square grid, ringed by a sheer
// cliff up to a plateau. The cliff is far higher than the feet can rise from
// the highest ground inside (block 1's top, 10) with the longest jump (12 up
// against gravity 9.81: 7.3), and a vertical face gives no foothold. Behind
// the face the rock holds nested vertical walls closer together than the
// player's box is wide, across a band deeper than the longest horizontal step
// of a frame, so that even a step that would pass a single face ends inside a
// wall. Heights and grid lie on the mesh's quantisation steps: x and z span
// 102 (steps of 0.4), y spans kLow to kHigh, 21.25 (steps of 1/12).
constexpr float kGridMin = -51.0f, kGridStep = 2.0f;
constexpr int kCells = 51;
constexpr float kLow = -3.0f, kHigh = 18.25f;
constexpr float kPlain = 2.0f;       // the meadow around the start
constexpr float kWaterLevel = 1.0f;  // the lake's surface
constexpr float kLakeX = -20.0f, kLakeZ = -6.0f, kLakeFloorRadius = 5.0f, kLakeRadius = 12.0f;
constexpr float kWaterHalf = 13.0f;  // the water quad: the lake's square
constexpr float kHillX = 28.0f, kHillZ = -24.0f, kHillTop = 8.0f;
constexpr float kHillTopRadius = 5.0f, kHillRadius = 15.0f;
constexpr float kCliff = 45.0f;  // on a grid line; the plateau beyond is at kHigh
// The walls inside the rock: nested squares from just behind the face out to
// the grid's edge, on the quantisation steps of x and z.
constexpr float kRockWallFirst = 46.2f, kRockWallStep = 1.2f;
constexpr int kRockWalls = 5;

float SmoothStep(float e0, float e1, float x) {
    float t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return t * t * (3 - 2 * t);
}

// The ground inside the cliff.
float Height(float x, float z) {
    float h = kPlain;
    // The lake: a basin with a flat floor at kLow.
    const float dl = std::hypot(x - kLakeX, z - kLakeZ);
    h -= (kPlain - kLow) * (1 - SmoothStep(kLakeFloorRadius, kLakeRadius, dl));
    // A hill with a flat top, reached by its gentle slopes.
    const float dh = std::hypot(x - kHillX, z - kHillZ);
    h += (kHillTop - kPlain) * (1 - SmoothStep(kHillTopRadius, kHillRadius, dh));
    // A low mound in the north-west.
    const float dm = std::hypot(x + 18.0f, z - 24.0f);
    h += 3.0f * (1 - SmoothStep(0.0f, 10.0f, dm));
    // On the quantisation steps of y.
    const float step = (kHigh - kLow) / 255.0f;
    h = kLow + std::round((h - kLow) / step) * step;
    return std::fmin(std::fmax(h, kLow), kHigh);
}

// Cell (i, j) lies on the plateau beyond the cliff.
bool OnPlateau(int i, int j) {
    const float x = kGridMin + kGridStep * (float(i) + 0.5f);
    const float z = kGridMin + kGridStep * (float(j) + 0.5f);
    return std::fmax(std::fabs(x), std::fabs(z)) > kCliff;
}

// A corner of a cell inside the cliff, or of a plateau cell.
Vertex MeadowCorner(int i, int j, bool plateau) {
    const float x = kGridMin + kGridStep * float(i), z = kGridMin + kGridStep * float(j);
    Vertex v;
    const float e = kGridStep;
    if (plateau) {
        v.p = {x, kHigh, z};
        v.n = {0, 1, 0};
    } else {
        v.p = {x, Height(x, z), z};
        v.n =
            Unit({Height(x - e, z) - Height(x + e, z), 2 * e, Height(x, z - e) - Height(x, z + e)});
    }
    v.u = x / 8.0f;
    v.v = z / 8.0f;
    return v;
}

// The colour of a ground cell from its corners' heights.
std::uint32_t GroundColour(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    const float mean = (a.p.y + b.p.y + c.p.y + d.p.y) / 4;
    const float rise = std::fmax(std::fmax(a.p.y, b.p.y), std::fmax(c.p.y, d.p.y)) -
                       std::fmin(std::fmin(a.p.y, b.p.y), std::fmin(c.p.y, d.p.y));
    // The water is added over the lake's floor, so the floor is dark.
    if (mean < kWaterLevel - 2.5f) return Rgb(40, 76, 84);    // deep floor
    if (mean < kWaterLevel - 1) return Rgb(64, 100, 92);      // floor
    if (mean < kWaterLevel + 0.4f) return Rgb(110, 124, 96);  // wet sand
    if (mean < kPlain - 0.05f) return Rgb(226, 206, 150);     // shore sand
    if (rise > 2.4f) return Rgb(150, 144, 132);               // rock
    if (mean > kPlain + 2.5f) return Rgb(96, 170, 64);        // high grass
    return Rgb(120, 196, 72);                                 // grass
}

// The ground and the plateau: one quad per cell, facing up.
void AddGround(Frame& f) {
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const bool plateau = OnPlateau(i, j);
            Vertex a = MeadowCorner(i, j, plateau), b = MeadowCorner(i + 1, j, plateau),
                   c = MeadowCorner(i + 1, j + 1, plateau), d = MeadowCorner(i, j + 1, plateau);
            const std::uint32_t colour = GroundColour(a, b, c, d);
            for (Vertex* v : {&a, &b, &c, &d}) v->colour = colour;
            // Seen from above (x right, z towards the viewer) a, b, c, d run
            // clockwise; reversed they face up.
            f.Quad(a, d, c, b);
        }
}

// A vertical rock quad from y0 to kHigh over the edge p-q, facing along n.
void AddRockQuad(Frame& f, Vec3 p, Vec3 q, float y0, Vec3 n) {
    Vertex bottom[2], top[2];
    const Vec3 ends[2] = {p, q};
    for (int k = 0; k < 2; ++k) {
        bottom[k].p = {ends[k].x, y0, ends[k].z};
        top[k].p = {ends[k].x, kHigh, ends[k].z};
        for (Vertex* v : {&bottom[k], &top[k]}) {
            v->n = n;
            v->u = (v->p.x + v->p.z) / 8.0f;
            v->v = v->p.y / 8.0f;
            v->colour = Rgb(150, 144, 132);  // rock
        }
    }
    f.Quad(bottom[0], bottom[1], top[1], top[0]);
}

// The cliff's face: a vertical quad on each edge between a cell inside and a
// plateau cell, facing inwards, from the bottom of the height range (below
// the ground, where the ground hides it) to the plateau.
void AddCliffFace(Frame& f) {
    struct Neighbour {
        int di, dj;          // the plateau cell
        int pi, pj, qi, qj;  // the shared edge's corners, relative to (i, j)
    };
    const Neighbour neighbours[] = {
        {1, 0, 1, 0, 1, 1}, {-1, 0, 0, 1, 0, 0}, {0, 1, 1, 1, 0, 1}, {0, -1, 0, 0, 1, 0}};
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            if (OnPlateau(i, j)) continue;
            for (const Neighbour& nb : neighbours) {
                if (!OnPlateau(i + nb.di, j + nb.dj)) continue;
                const Vec3 p = MeadowCorner(i + nb.pi, j + nb.pj, false).p;
                const Vec3 q = MeadowCorner(i + nb.qi, j + nb.qj, false).p;
                AddRockQuad(f, p, q, kLow, {-float(nb.di), 0, -float(nb.dj)});
            }
        }
}

// The walls inside the rock: for each distance d, the square of side 2d,
// each side a quad facing the level.
void AddRockWalls(Frame& f) {
    for (int k = 0; k < kRockWalls; ++k) {
        const float d = kRockWallFirst + kRockWallStep * float(k);
        AddRockQuad(f, {d, 0, -d}, {d, 0, d}, kLow, {-1, 0, 0});
        AddRockQuad(f, {-d, 0, d}, {-d, 0, -d}, kLow, {1, 0, 0});
        AddRockQuad(f, {d, 0, d}, {-d, 0, d}, kLow, {0, 0, -1});
        AddRockQuad(f, {-d, 0, -d}, {d, 0, -d}, kLow, {0, 0, 1});
    }
}

// Grey detail, tinted by the vertex colours: mottled light grass.
Picture MeadowTexture() {
    constexpr int kSide = 128;
    Picture pic(kSide, kSide, kWhite);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float n = 0.5f * Smooth(float(x), float(y), 32, kSide, 1) +
                            0.3f * Smooth(float(x), float(y), 8, kSide, 2) + 0.2f * Hash(x, y, 3);
            int g = int(std::lround(176 + 79 * n));
            pic.At(x, y) = Rgb(g, g, g);
        }
    // Scattered blades and flowers' specks.
    for (int k = 0; k < 90; ++k) {
        const int x = int(Hash(k, 0, 5) * kSide), y = int(Hash(k, 1, 5) * kSide);
        const int len = 2 + int(Hash(k, 2, 5) * 3);
        for (int t = 0; t < len; ++t) pic.At(x, (y + t) % kSide) = Rgb(150, 150, 150);
    }
    return pic;
}

bool MakeMeadow(const std::string& dir) {
    Frame f;
    AddGround(f);
    AddCliffFace(f);
    AddRockWalls(f);
    if (!SaveMesh(dir + "/meadow_level.ddd", {f})) return false;
    return SaveBMP(dir + "/world01bw.bmp", MeadowTexture());
}

// ---------------------------------------------------------------- water

bool MakeWater(const std::string& dir) {
    Frame f;
    constexpr int kParts = 4;  // a few quads, so no triangle is long and thin in view
    const float x0 = kLakeX - kWaterHalf, z0 = kLakeZ - kWaterHalf;
    const float step = 2 * kWaterHalf / kParts;
    auto at = [&](int i, int j) {
        Vertex v;
        v.p = {x0 + step * float(i), kWaterLevel, z0 + step * float(j)};
        v.n = {0, 1, 0};
        v.u = v.p.x / 6.0f;
        v.v = v.p.z / 6.0f;
        return v;
    };
    for (int j = 0; j < kParts; ++j)
        for (int i = 0; i < kParts; ++i)
            f.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    if (!SaveMesh(dir + "/meadow_level_water.ddd", {f})) return false;

    // Added to the scene: a dark blue with lighter ripples.
    constexpr int kSide = 64;
    Picture pic(kSide, kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float n = Smooth(float(x), float(y), 16, kSide, 9) * 0.7f +
                            Smooth(float(x), float(y), 8, kSide, 10) * 0.3f;
            const float ripple = std::pow(1 - std::fabs(2 * n - 1), 6.0f);
            pic.At(x, y) = Blend(Rgb(10, 44, 96), Rgb(70, 120, 170), ripple);
        }
    return SaveBMP(dir + "/water.bmp", pic);
}

int Usage() {
    std::fprintf(stderr, "usage: makeassets [--out dir]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "obj";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            dir = argv[++i];
        else
            return Usage();
    }
    const bool ok =
        MakeShadow(dir) && MakePokkel(dir) && MakeBlock(dir) && MakeMeadow(dir) && MakeWater(dir);
    return ok ? 0 : 1;
}

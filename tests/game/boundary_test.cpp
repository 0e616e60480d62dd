// The level's boundary against the player physics: from the generated level
// mesh (build/game/obj) and the game's own constants, no place the player can
// reach lets it rise over the cliff round the level or step through it; and
// a scripted run of the physics on that level, jumping at the boundary from
// its highest places, stays inside.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gfx3d/iridel3d.h"
#include "gfx3d/meshobject.h"
#include "pokkel3d.h"

using namespace __TARNEX__;

namespace {

const std::string kObj = std::string(TARNEX_BUILD_DIR) + "/game/obj/";

struct P3 {
    double x, y, z;
};
using Triangle = std::array<P3, 3>;

std::vector<Triangle> Triangles(const std::string& file) {
    MeshObjectX m;
    std::vector<Triangle> out;
    if (!m.Load((kObj + file).c_str(), false)) return out;
    m.PrepareTriangles();
    const Queue<POLY_NODE>& t = m.m_frames[0].m_triangles;
    for (std::int32_t i = 0; i + 2 < t.Count(); i += 3) {
        Triangle tri;
        for (int k = 0; k < 3; ++k) tri[k] = {t[i + k].pos[0], t[i + k].pos[1], t[i + k].pos[2]};
        out.push_back(tri);
    }
    return out;
}

double Ring(const P3& p) {
    return std::max(std::fabs(p.x), std::fabs(p.z));
}

// A vertical triangle in a plane x = c or z = c: the axis (0 or 2) and c.
bool InAxisPlane(const Triangle& t, int* axis, double* c) {
    for (int a : {0, 2}) {
        const double v = a == 0 ? t[0].x : t[0].z;
        bool flat = true;
        for (const P3& p : t) flat = flat && std::fabs((a == 0 ? p.x : p.z) - v) < 1e-4;
        if (flat) {
            *axis = a;
            *c = v;
            return true;
        }
    }
    return false;
}

// Whether (u, y) lies in the triangle projected on its plane (u the free
// horizontal coordinate).
bool Covers(const Triangle& t, int axis, double u, double y) {
    auto U = [axis](const P3& p) { return axis == 0 ? p.z : p.x; };
    double sign = 0;
    for (int k = 0; k < 3; ++k) {
        const P3& a = t[k];
        const P3& b = t[(k + 1) % 3];
        const double cross = (U(b) - U(a)) * (y - a.y) - (b.y - a.y) * (u - U(a));
        if (cross == 0) continue;
        if (sign == 0) sign = cross;
        if ((cross > 0) != (sign > 0)) return false;
    }
    return true;
}

// The boundary: nested squares of vertical walls, by their distance from the
// centre. Each side of a square is the list of triangles in its plane.
struct Square {
    std::vector<Triangle> sides[4];  // x = +d, x = -d, z = +d, z = -d
};

// The greatest speed along one axis that steering (force F) can build
// against drag k with time steps up to dtmax. A step gives
// |v'| <= |v| |1 - k dt| + F dt: steps with k dt <= 1 never take the speed
// past F / k; a longer one overshoots, and B = F dt / (2 - k dt) at the
// longest step bounds every later speed. Infinite when a step overshoots by
// more than it damps (k dt >= 2).
double SpeedBound(double force, double k, double dtmax) {
    if (k * dtmax <= 1) return force / k;
    if (k * dtmax >= 2) return INFINITY;
    return std::max(force / k, force * dtmax / (2 - k * dtmax));
}

// The level's tables as the game's start-up leaves them.
void StartLevel() {
    DIM(ply_typ, 1, 4);
    DIM(ply_pos, 1, 5);
    DIM(ply_vel, 1, 3);
    DIM(cam_pos, 4);
    LoadLevel(0);
}

class Boundary : public ::testing::Test {
protected:
    void SetUp() override {
        m_level = Triangles("meadow_level.ddd");
        m_block = Triangles("block01.ddd");
        m_water = Triangles("meadow_level_water.ddd");
        ASSERT_FALSE(m_level.empty()) << "the build makes the assets first";
        ASSERT_FALSE(m_block.empty());
        ASSERT_FALSE(m_water.empty());
        for (const Triangle& t : m_level) {
            int axis;
            double c;
            if (InAxisPlane(t, &axis, &c) && std::fabs(c) > 10) {
                const double d = std::round(std::fabs(c) * 1000) / 1000;
                m_walls[d].sides[(axis == 0 ? 0 : 2) + (c < 0 ? 1 : 0)].push_back(t);
            }
        }
        ASSERT_FALSE(m_walls.empty()) << "no wall round the level";
        m_inner = m_walls.begin()->first;
    }

    std::vector<Triangle> m_level, m_block, m_water;
    std::map<double, Square> m_walls;
    double m_inner = 0;
};

TEST_F(Boundary, NoJumpFromAnyReachablePlaceClearsIt) {
    // Every surface inside the innermost wall may be stood on: the level's
    // ground and the blocks where the level puts them.
    double top = -1e9, bottom = 1e9;
    for (const Triangle& t : m_level) {
        int axis;
        double c;
        if (InAxisPlane(t, &axis, &c)) continue;
        if (std::max({Ring(t[0]), Ring(t[1]), Ring(t[2])}) > m_inner) continue;
        for (const P3& p : t) {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
    }
    StartLevel();
    for (int i = 0; i < BOUNDS(obj_typ, 0); ++i) {
        if (obj_typ(i, 0) != kBlockSlot) continue;
        for (const Triangle& t : m_block)
            for (const P3& p : t) {
                const P3 at = {p.x + obj_pos(i, 0), p.y + obj_pos(i, 1), p.z + obj_pos(i, 2)};
                EXPECT_LT(Ring(at) + kBoxWidth, m_inner) << "block " << i << " inside the walls";
                top = std::max(top, at.y);
            }
    }

    // Rise: a jump leaves the ground at kJumpVelocity and loses kGravity per
    // time unit (more with the key released). Each frame first takes the
    // velocity down, then moves by it, so the frames' rise sums the falling
    // speed at the end of each step and stays under the unbroken climb v^2/2g.
    const double jump = kJumpVelocity * kJumpVelocity / (2 * kGravity);
    // Out of the water: the chest (kChestHeight above the feet) below the
    // surface the frame before, one step at the jump speed, then the leap.
    double surface = -1e9;
    for (const Triangle& t : m_water)
        for (const P3& p : t) surface = std::max(surface, p.y);
    const double leapSpeed = kJumpVelocity * kWaterLeap;
    const double leap =
        surface - kChestHeight + kJumpVelocity * kMaxDtime + leapSpeed * leapSpeed / (2 * kGravity);
    const double highestFeet = std::max(top + jump, leap);

    // The time steps the proof holds for. Beyond kBoxHeight / -kTerminalFall
    // one frame's fall is longer than the box is high and it drops through
    // any floor, so no level holds the player; and beyond 1 / drag in the
    // water the water's drag overshoots and the speed can grow without bound.
    // The game's 30 frames a second (dtime 1/18) are far below both.
    const double landDtime = std::min(kMaxDtime, kBoxHeight / -kTerminalFall);
    const double waterDtime = std::min(landDtime, 1 / (kFriction + kWaterDrag));
    EXPECT_GT(waterDtime, 2 * (1000.0 / 30) / 600);
    // The longest horizontal step of a frame, at any heading (one axis may
    // take the whole steering force of both).
    const double force = kJoyForce * std::sqrt(2.0);
    const double step = kHorizontalScale * landDtime * SpeedBound(force, kFriction, landDtime);
    const double waterStep =
        kHorizontalScale * waterDtime * SpeedBound(force, kFriction + kWaterDrag, waterDtime);
    SCOPED_TRACE("highest ground " + std::to_string(top) + ", feet up to " +
                 std::to_string(highestFeet) + ", step up to " + std::to_string(step));

    // The walls are close enough that the box (kBoxWidth wide) fits between
    // none of them, and deep enough that no step leaves them all behind: a box
    // that was free of the inner wall and moved by one step still overlaps
    // one of them.
    double last = m_inner;
    for (const auto& [d, square] : m_walls) {
        EXPECT_LT(d - last, kBoxWidth)
            << "a box fits between the walls at " << last << " and " << d;
        last = d;
    }
    EXPECT_GE(last - m_inner, std::max(step, waterStep)) << "a step passes through every wall";

    // Every wall is whole over the heights the feet can be at, so the box
    // meets it there; above it, no feet can rise; and a walk's step-up from
    // the highest ground cannot lift the box over it.
    for (const auto& [d, square] : m_walls) {
        for (int side = 0; side < 4; ++side) {
            const int axis = side < 2 ? 0 : 2;
            double wallTop = 1e9;
            for (const Triangle& t : square.sides[side])
                wallTop = std::min(wallTop, std::max({t[0].y, t[1].y, t[2].y}));
            EXPECT_GT(wallTop, highestFeet) << "wall " << d << " side " << side;
            EXPECT_GT(wallTop - top, kStepUpFactor * std::max(step, waterStep))
                << "wall " << d << " side " << side;
            int holes = 0;
            for (double u = -d + 0.0137; u < d; u += 0.25)
                for (double y = bottom + 0.0113; y < highestFeet; y += 0.25) {
                    bool covered = false;
                    for (const Triangle& t : square.sides[side])
                        if ((covered = Covers(t, axis, u, y))) break;
                    holes += !covered;
                }
            EXPECT_EQ(holes, 0) << "wall " << d << " side " << side;
        }
    }
}

// The physics on the real level under a key script: from the highest places
// (block 1, the hill top, the highest ground before each wall) a run-up and a
// full jump at the boundary, then jumps again and again against it; the feet
// stay inside the innermost wall and above the lowest ground.
class BoundaryRun : public Boundary {
protected:
    void SetUp() override {
        Boundary::SetUp();
        if (HasFatalFailure()) return;
        StartLevel();
        // The level in slots of its own, so the box fixtures' slots stay.
        const std::pair<int, const char*> meshes[] = {{kBlockSlot, "block01.ddd"},
                                                      {kLevelSlot, "meadow_level.ddd"},
                                                      {kWaterSlot, "meadow_level_water.ddd"}};
        for (const auto& [slot, file] : meshes)
            ASSERT_TRUE(iridel3D.LoadObject((kObj + file).c_str(), slot + kSlotShift));
        for (int i = 0; i < BOUNDS(obj_typ, 0); ++i) obj_typ(i, 0) = obj_typ(i, 0) + kSlotShift;
        X_CAMERA(0, 0, 0, 1, 1, 1);
        g_max_jump_vel = kJumpVelocity;
    }
    static constexpr int kSlotShift = 100;
};

TEST_F(BoundaryRun, JumpingAtTheWallFromTheHighestPlacesStaysInside) {
    // A run-up along the heading (compass degrees, 0 = +z, 90 = +x) to the
    // launch point, where the jump key goes down.
    struct Launch {
        std::string name;
        double x, z;  // the launch point
        double heading;
        double runUp;
    };
    std::vector<Launch> launches = {
        {"block 1, east", 13.2, 0, 90, 2.4},           {"block 1, north-east", 13.2, 1.2, 45, 3},
        {"hill top, east", 32.5, -24, 90, 9},          {"hill top, south", 28, -28.5, 180, 9},
        {"hill top, south-east", 31.2, -27.2, 135, 9},
    };
    // Before each wall, the highest ground within a jump's reach of it.
    const char* sideNames[] = {"east", "west", "north", "south"};
    const double sideHeadings[] = {90, 270, 0, 180};
    for (int side = 0; side < 4; ++side) {
        P3 best = {0, -1e9, 0};
        for (const Triangle& t : m_level)
            for (const P3& p : t) {
                const double along = side < 2 ? p.x : p.z;
                const double inward = (side % 2 == 0 ? m_inner - along : m_inner + along);
                if (inward >= 2 && inward <= 14 && Ring(p) <= m_inner - 2 && p.y > best.y) best = p;
            }
        launches.push_back({sideNames[side], best.x, best.z, sideHeadings[side], 8});
    }
    // The game's frames, the slowest the water's drag takes, and slower ones
    // on land, where the walls behind the cliff's face stop the longer steps.
    const double frameMs[] = {1000.0 / 30, 75, 130};
    for (const Launch& l : launches)
        for (double ms : frameMs) {
            SCOPED_TRACE(l.name + ", frames of " + std::to_string(ms) + " ms");
            const double dx = SIN(l.heading), dz = COS(l.heading);
            ply_pos(0, 0) = l.x - dx * l.runUp;
            ply_pos(0, 2) = l.z - dz * l.runUp;
            ply_pos(0, 1) = 40;
            ply_pos(0, 1) = FindYShadow(0) + 0.01;  // on the ground
            for (int k : {3, 4}) ply_pos(0, k) = 0;
            for (int k = 0; k < 3; ++k) ply_vel(0, k) = 0;
            // Up steers away from the camera: the camera behind.
            cam_pos(0) = -dx;
            cam_pos(2) = -dz;
            // Up held throughout; the jump key held from the launch point
            // for a second, then let go briefly, so each landing at the wall
            // jumps again.
            double maxRing = 0, lowest = 1e9, launched = -1;
            for (double t = 0; t < 5000; t += ms) {
                const double progress = (ply_pos(0, 0) - l.x) * dx + (ply_pos(0, 2) - l.z) * dz;
                if (launched < 0 && progress >= 0) launched = t;
                const bool jump = launched >= 0 && std::fmod(t - launched, 1300) < 1000;
                PlayerControl(ms, 0, -1, jump ? 1 : 0);
                maxRing = std::max(maxRing, Ring({ply_pos(0, 0), 0, ply_pos(0, 2)}));
                lowest = std::min(lowest, ply_pos(0, 1));
            }
            EXPECT_GE(launched, 0) << "never reached the launch point";
            EXPECT_LT(maxRing, m_inner);
            EXPECT_GT(lowest, -4);
        }
}

}  // namespace

// A small level of the game's shape built from boxes in memory, so that the
// world queries and the player physics run without a window or asset files.
#pragma once

namespace pokkeltest {

// An axis-aligned box from lo to hi as a closed mesh in a mesh slot.
void BuildBox(int slot, const double* lo, const double* hi);

struct Object {
    int mesh;
    double x, y, z, turn;
    bool water = false;
};

// The game's tables dimensioned as at start-up, then the level replaced by
// the given objects; the player stands at (x, y, z) at rest; the camera
// offset is (0, 0, 10), so steering "up" drives toward -z.
void MakeLevel(const Object* objects, int count, double x, double y, double z);

// Mesh slots the fixtures fill (boxes of the sizes named).
constexpr int kGround = 31;  // x, z in -50..50, top at y = 0, 1 thick
constexpr int kUnit = 30;    // x, y, z in -1..1
constexpr int kLedge = 33;   // x in 0..10, z in -10..10, y in 0..0.3
constexpr int kPool = 32;    // water surface: x, z in -10..10 at y = 0
constexpr int kSlab = 34;    // x, z in -5..5, y in 0..1

// A level quad (one strip) at height y over x, z in lo..hi.
void BuildQuad(int slot, double lo, double hi, double y);

// Fills the slots above (once per program).
void BuildMeshes();

}  // namespace pokkeltest

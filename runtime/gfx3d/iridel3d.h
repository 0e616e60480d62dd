// iridel3d.h — Iridel3D, the 3D renderer: the 4096 mesh slots and the state
// of the X_ commands.
//
//   LoadObject / SaveObject     a slot from and to a DDD file
//   ValidSlot                   true for slot numbers 0 to 4095
#pragma once

#include "gfx3d/meshobject.h"

namespace __TARNEX__ {

class OpenGLIridel;

constexpr int kMeshSlots = 4096;

class Iridel3D {
public:
    explicit Iridel3D(OpenGLIridel* renderer);
    virtual ~Iridel3D();
    Iridel3D(const Iridel3D&) = delete;
    Iridel3D& operator=(const Iridel3D&) = delete;

    static bool ValidSlot(int slot) { return slot >= 0 && slot < kMeshSlots; }

    // Empties the slot (buffer objects and cel-shade texture included) and
    // loads the file into it; true when it holds something to draw.
    bool LoadObject(const char* path, int slot);
    // Writes the slot as a DDD file; false for a bad slot or a failed write.
    bool SaveObject(const char* path, int slot);

    MeshObjectX m_meshes[kMeshSlots];
    OpenGLIridel* m_renderer;
};

extern Iridel3D iridel3D;

}  // namespace __TARNEX__

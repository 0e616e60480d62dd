// Iridel3D: construction, destruction and the mesh slots' files.
#include "gfx3d/iridel3d.h"

namespace __TARNEX__ {

Iridel3D::Iridel3D(OpenGLIridel* renderer) : m_renderer(renderer) {}

Iridel3D::~Iridel3D() {
    for (int slot = kMeshSlots; slot-- > 0;) m_meshes[slot].Clear(true);
}

bool Iridel3D::LoadObject(const char* path, int slot) {
    if (!ValidSlot(slot)) return false;
    MeshObjectX& mesh = m_meshes[slot];
    mesh.Clear(true);
    if (!mesh.Load(path, false)) return false;
    if (mesh.m_frames.Count() == 0 || mesh.m_frames[0].m_packed.Count() == 0) return false;
    // The triangle lists wait for the first draw or query; the bounding
    // spheres are computed from the packed frames now.
    mesh.PrepareTrianglesWhenUsed();
    mesh.CalcMaxRadius();
    return true;
}

bool Iridel3D::SaveObject(const char* path, int slot) {
    if (!ValidSlot(slot)) return false;
    return m_meshes[slot].Save(path);
}

}  // namespace __TARNEX__

// Iridel3D: construction, destruction and the mesh slots' files.
#include "gfx3d/iridel3d.h"

namespace __TARNEX__ {

Iridel3D::Iridel3D(OpenGLIridel* renderer) : m_renderer(renderer) {}

Iridel3D::~Iridel3D() {
    ReleaseMeshes();
}

void Iridel3D::ReleaseMeshes() {
    for (int slot = kMeshSlots; slot-- > 0;) m_meshes[slot].Clear(true);
}

bool Iridel3D::Drawable(const MeshObject& mesh, std::string* why) {
    const char* reason = mesh.m_frames.Count() == 0 ? "no frames found, 1 at least expected"
                         : mesh.m_frames[0].m_packed.Count() == 0 ? "frame 0 has no vertices"
                                                                  : nullptr;
    if (reason && why) *why = reason;
    return !reason;
}

bool Iridel3D::LoadObject(const char* path, int slot, std::string* why) {
    if (!ValidSlot(slot)) return false;
    MeshObjectX& mesh = m_meshes[slot];
    mesh.Clear(true);
    if (!mesh.Load(path, false, why)) return false;
    if (!Drawable(mesh, why)) return false;
    // The bounding spheres and the triangle lists wait for the first draw or
    // query (the spheres come first, from the packed frames).
    mesh.PrepareTrianglesWhenUsed();
    mesh.CalcMaxRadiusWhenUsed();
    return true;
}

bool Iridel3D::SaveObject(const char* path, int slot) {
    if (!ValidSlot(slot)) return false;
    return m_meshes[slot].Save(path);
}

}  // namespace __TARNEX__

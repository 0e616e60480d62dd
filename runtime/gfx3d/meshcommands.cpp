// The mesh file commands X_LOADOBJ and X_SAVEOBJ.
#include <tarnex/gfx3d.h>

#include <cmath>

#include "gfx3d/iridel3d.h"
#include "files/hkfilesystem.h"
#include "gfx3d/meshfiles.h"

namespace __TARNEX__ {

namespace {

// The slot number of an X_ command: truncated toward zero; -1 when it names
// no slot (outside 0 to 4095, or not a number).
int SlotOf(double number) {
    if (!(number > -1.0 && number < kMeshSlots)) return -1;
    return static_cast<int>(number);
}

}  // namespace

bool ResolveMeshFile(const char* name, std::string* path) {
    if (!name || !*name) return false;
    WyStr found = ResolveDataFile(name);
    if (!found.c_str()[0]) return false;
    *path = found.c_str();
    return true;
}

void X_LOADOBJ(const WyStr& name, double slot) {
    int s = SlotOf(slot);
    if (s < 0) return;
    std::string path;
    if (!ResolveMeshFile(name.c_str(), &path)) return;
    iridel3D.LoadObject(path.c_str(), s);
}

void X_SAVEOBJ(const WyStr& name, double slot) {
    int s = SlotOf(slot);
    if (s < 0) return;
    iridel3D.SaveObject(name.c_str(), s);
}

}  // namespace __TARNEX__

// The mesh file commands X_LOADOBJ and X_SAVEOBJ.
#include <tarnex/gfx3d.h>

#include "core/report.h"
#include "files/hkfilesystem.h"
#include "gfx3d/iridel3d.h"
#include "gfx3d/meshfiles.h"
#include "gfx3d/scenestate.h"

namespace __TARNEX__ {

bool ResolveMeshFile(const char* name, std::string* path) {
    if (!name || !*name) return false;
    WyStr found = ResolveDataFile(name);
    // An empty result counts as not found; *path is then left as it was, so callers may use it
    // only after true.
    if (!found.c_str()[0]) return false;
    *path = found.c_str();
    return true;
}

void X_LOADOBJ(const WyStr& name, double slot) {
    int s = SlotArg(slot);
    if (s < 0) return;
    std::string path, why;
    if (!ResolveMeshFile(name.c_str(), &path)) {
        // The slot keeps its mesh here, since LoadObject, which clears it, is not reached. An
        // empty name is passed over without a report.
        if (name.c_str()[0]) ReportFile("X_LOADOBJ", name.c_str(), kNotFoundInData);
        return;
    }
    if (!iridel3D.LoadObject(path.c_str(), s, &why)) ReportFile("X_LOADOBJ", name.c_str(), why);
}

void X_SAVEOBJ(const WyStr& name, double slot) {
    int s = SlotArg(slot);
    if (s < 0) return;
    // The name goes to the writer unresolved, as the file need not exist yet; one that does is
    // overwritten.
    if (!iridel3D.SaveObject(name.c_str(), s))
        ReportFile("X_SAVEOBJ", name.c_str(), "cannot be written");
}

}  // namespace __TARNEX__

// meshfiles.h — where the mesh commands find their files.
#pragma once

#include <string>

namespace __TARNEX__ {

// Resolves a mesh file name into the path to open: true and *path set when
// the file exists. For now only files on disk are found; the data archive's
// lookup takes this function's place once it exists.
bool ResolveMeshFile(const char* name, std::string* path);

}  // namespace __TARNEX__

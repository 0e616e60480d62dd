// meshfiles.h — where the mesh commands find their files.
#pragma once

#include <string>

namespace __TARNEX__ {

// Resolves a mesh file name into the path to open: true and *path set when
// the file is on disk or in the data archive (unpacked to a temporary file).
bool ResolveMeshFile(const char* name, std::string* path);

}  // namespace __TARNEX__

// File helpers written on the descriptor functions of fs.h, the same on every
// system.
#include "platform/fs.h"

#include "platform/platform.h"

namespace plat {

bool AppendToFile(const char* path, const void* data, std::size_t size) {
    int fd = OpenFileAppend(path);
    if (fd < 0) return false;
    bool ok = WriteFile(fd, data, size);
    CloseFile(fd);
    return ok;
}

}  // namespace plat

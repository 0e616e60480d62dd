// Program path, private temporary directory, current directory and the small
// file operations of the run-time, on POSIX.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/platform.h"

namespace plat {

std::string ProgramPath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = '\0';
    return buf;
}

namespace {

// True when path is a directory of ours, not a link, closed to others.
bool IsPrivateDir(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string TempDir() {
    const char* env = std::getenv("TMPDIR");
    if (env && *env) {
        std::string d = env;
        if (d.back() != '/') d += '/';
        return d;
    }
    std::string d = "/tmp/tarnex-" + std::to_string(geteuid());
    if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return "";
    if (!IsPrivateDir(d)) return "";
    return d + "/";
}

std::string GetCurrentDir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "";
    return buf;
}

bool SetCurrentDir(const char* path) {
    return path && chdir(path) == 0;
}

bool AppendToFile(const char* path, const void* data, std::size_t size) {
    int fd = OpenFileAppend(path);
    if (fd < 0) return false;
    bool ok = WriteFile(fd, data, size);
    CloseFile(fd);
    return ok;
}

bool DeleteFile(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    return unlink(path) == 0;
}

}  // namespace plat

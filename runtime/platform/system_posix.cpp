// Program path, private temporary directory, current directory and the small
// file operations of the run-time, on POSIX.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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

bool SetCurrentDir(const char* path) { return path && chdir(path) == 0; }

bool AppendToFile(const char* path, const void* data, std::size_t size) {
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const char* p = static_cast<const char*>(data);
    while (ok && size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else { p += n; size -= static_cast<std::size_t>(n); }
    }
    close(fd);
    return ok;
}

bool DeleteFile(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    return unlink(path) == 0;
}


}  // namespace plat

// Program path, private temporary directory, current directory and the small
// file operations of the run-time, on POSIX.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

void (*g_tempDirNotice)(const char* line) = nullptr;

// Why path cannot be the private directory, or null when it can: a directory
// of ours, not a link, with none of the permission bits in `others` (077 for
// one closed to others, 022 for one only we can write).
const char* NotPrivate(const std::string& path, mode_t others = 077) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "a link";
    if (!S_ISDIR(st.st_mode)) return "not a directory";
    if (st.st_uid != geteuid()) return "another user's";
    if ((st.st_mode & others) != 0) return "open to others";
    return nullptr;
}

std::string WithoutTrailingSlashes(std::string d) {
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

// The directory this run uses, for one value of TMPDIR.
struct Chosen {
    bool valid = false;
    bool hadEnv = false;
    std::string env;
    std::string dir;  // ends with '/'; empty when none could be had
};
// Never destroyed: static destruction still logs through it (the settings
// buffer's write-back runs after this file's objects may be gone).
Chosen& TheChosen() {
    static Chosen* const chosen = new Chosen;
    return *chosen;
}

// The per-user directory below base ("tarnex-UID", created when absent); when
// it cannot be used, a fresh one for this run, which is said once.
std::string PrivateDirBelow(const std::string& base) {
    const std::string uid = std::to_string(geteuid());
    const std::string d = base + "/tarnex-" + uid;
    mkdir(d.c_str(), 0700);  // when it is there already, it is checked below
    const char* why = NotPrivate(d);
    if (!why) return d + "/";
    std::string fresh = base + "/tarnex-" + uid + "-XXXXXX";
    if (!mkdtemp(fresh.data())) return "";
    const std::string note =
        "Temporary directory " + d + " is " + why + "; using " + fresh + " for this run";
    TheChosen().dir = fresh + "/";  // so that the notice's own log entry lands in it
    if (g_tempDirNotice)
        g_tempDirNotice(note.c_str());
    else
        std::fprintf(stderr, "%s\n", note.c_str());
    return fresh + "/";
}

}  // namespace

void SetTempDirNotice(void (*notice)(const char* line)) {
    g_tempDirNotice = notice;
}

std::string TempDir() {
    Chosen& chosen = TheChosen();
    const char* env = std::getenv("TMPDIR");
    const bool hasEnv = env && *env;
    const std::string value = hasEnv ? env : "";
    if (chosen.valid && chosen.hadEnv == hasEnv && chosen.env == value &&
        (chosen.dir.empty() || !NotPrivate(WithoutTrailingSlashes(chosen.dir), 022)))
        return chosen.dir;
    chosen.valid = true;
    chosen.hadEnv = hasEnv;
    chosen.env = value;
    chosen.dir.clear();
    std::string dir;
    const std::string base = hasEnv ? WithoutTrailingSlashes(value) : "";
    struct stat st;
    if (hasEnv && !NotPrivate(base, 022)) {
        dir = base + "/";  // nobody else can write there: used as it is
    } else if (hasEnv && stat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        dir = PrivateDirBelow(base);  // shared, or not ours: a directory of our own below it
    } else {
        dir = PrivateDirBelow("/tmp");
    }
    chosen.dir = dir;
    return dir;
}

std::string GetCurrentDir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "";
    return buf;
}

bool SetCurrentDir(const char* path) {
    return path && chdir(path) == 0;
}

bool DeleteFile(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    return unlink(path) == 0;
}

}  // namespace plat

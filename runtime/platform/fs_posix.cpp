// Files, directories and processes of the file module, on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"

// Gives the file module its descriptors, whole-file replacement, directory listing and child
// processes through POSIX calls. The open functions hand out a plain descriptor or -1, which the
// read, write, seek, length and close functions then take. A replacement is written to a temporary
// file beside its target and renamed over it; the temporary name carries the writer's process id,
// so a later call can recognise what a dead process left behind. Commands started without waiting
// leave their ids in one shared list, and the next command start goes through it to collect
// finished children.
extern char** environ;

namespace plat {

namespace {

// Keeps fd only when it names a regular file.
int KeepIfRegular(int fd) {
    if (fd < 0) return -1;
    struct stat st;
    // Testing the descriptor and not the path means that the file checked is the one then used. A
    // rejected fd is closed here, so callers have nothing to clean up after -1.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int OpenFileRead(const char* path) {
    if (!path || !*path) return -1;
    // O_NONBLOCK so that a FIFO in place of the file cannot stall the open.
    int fd = KeepIfRegular(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenFileWrite(const char* path) {
    if (!path || !*path) return -1;
    // O_TRUNC is absent because an existing file may be emptied only after the regular-file check,
    // by ftruncate below. O_NOFOLLOW makes the open fail when the last component is a symbolic
    // link.
    int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    fd = KeepIfRegular(fd);
    if (fd < 0) return -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenFileAppend(const char* path) {
    if (!path || !*path) return -1;
    // O_APPEND puts each write at the current end of the file, wherever SeekFile left the
    // position. A file created here is open to its owner alone.
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    fd = KeepIfRegular(fd);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int CreateFileExclusive(const char* path) {
    if (!path || !*path) return -1;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(path, flags, 0600);
    // An existing file or link is removed and the create tried once more; a directory stays.
    // O_EXCL holds for the second try too, so a name that reappears in between gives -1.
    if (fd < 0 && errno == EEXIST) {
        struct stat st;
        if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
        if (unlink(path) != 0) return -1;
        fd = open(path, flags, 0600);
    }
    return fd;
}

long long ReadFile(int fd, void* buffer, std::size_t count) {
    if (fd < 0) return -1;
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // An error after some bytes gives the short count: 40 of 100 bytes read, then a failure,
        // returns 40. End of file also ends the loop early, so 0 means nothing was left.
        if (n < 0) return done ? static_cast<long long>(done) : -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

bool WriteFile(int fd, const void* buffer, std::size_t count) {
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        // write may take less than it is offered: if 4 of 10 bytes go out, the next round offers
        // 6. A false result can therefore leave part of the data in the file.
        ssize_t n = write(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

long long SeekFile(int fd, long long offset, bool fromEnd) {
    if (fd < 0) return -1;
    off_t r = lseek(fd, static_cast<off_t>(offset), fromEnd ? SEEK_END : SEEK_SET);
    return r < 0 ? -1 : static_cast<long long>(r);
}

long long FileLength(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

void CloseFile(int fd) {
    if (fd >= 0) close(fd);
}

namespace {

constexpr char kReplacementTag[] = ".tmp-";
constexpr std::size_t kRandomChars = 6;  // mkstemp's XXXXXX

// The file a replacement of path writes: the link at path followed when
// there is one. Empty when path names something that is not a regular file.
std::string ReplacementTarget(const char* path) {
    struct stat st;
    // A path that does not exist yet is its own target, so new files can be made. Other failures
    // give the empty string, which callers treat as a refusal.
    if (stat(path, &st) != 0) return errno == ENOENT ? path : "";
    if (!S_ISREG(st.st_mode)) return "";
    char real[PATH_MAX];
    return realpath(path, real) ? real : "";
}

// Whether entry is "base.tmp-PID-XXXXXX"; its PID into *pid.
bool IsReplacementOf(const char* entry, const std::string& base, pid_t* pid) {
    const std::size_t tag = sizeof kReplacementTag - 1;
    if (std::strncmp(entry, base.c_str(), base.size()) != 0) return false;
    const char* p = entry + base.size();
    if (std::strncmp(p, kReplacementTag, tag) != 0) return false;
    p += tag;
    long long n = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10) n = n * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || n <= 0) return false;
    ++p;
    // With base "save.dat", the entry "save.dat.tmp-412-aB3xYz" passes and yields 412. A shorter
    // ending such as "aB3" stops at its terminator, which is not alphanumeric, so nothing past the
    // string is read.
    for (std::size_t i = 0; i < kRandomChars; ++i)
        if (!std::isalnum(static_cast<unsigned char>(p[i]))) return false;
    if (p[kRandomChars] != '\0') return false;
    *pid = static_cast<pid_t>(n);
    return true;
}

bool ProcessLives(pid_t pid) {
    // Signal 0 delivers nothing and only tests for existence. EPERM means the process exists under
    // another user, so it counts as living.
    return kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

int RemoveStaleReplacements(const char* path) {
    if (!path || !*path) return 0;
    const std::string target = ReplacementTarget(path);
    if (target.empty()) return 0;
    const std::size_t slash = target.rfind('/');
    // The slash stays in dir so that "/x" splits into "/" and "x", not into an empty directory
    // name.
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return 0;
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    // On success the stream owns dfd and closedir closes it; only the failure path closes it by
    // hand.
    DIR* d = fdopendir(dfd);
    if (!d) {
        close(dfd);
        return 0;
    }
    int removed = 0;
    while (dirent* e = readdir(d)) {
        pid_t pid;
        if (!IsReplacementOf(e->d_name, base, &pid) || pid == getpid() || ProcessLives(pid))
            continue;
        struct stat st;
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A matching name does not show who made the file, so it must also be a regular file owned
        // by the effective user.
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (unlinkat(dfd, e->d_name, 0) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

bool ReplaceFileContents(const char* path, const void* data, std::size_t size) {
    if (!path || !*path) return false;
    const std::string target = ReplacementTarget(path);
    if (target.empty()) return false;
    mode_t mode;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, hence the immediate second call. A mask of 022
        // gives a new file mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    RemoveStaleReplacements(target.c_str());
    // Sharing the target's directory keeps both names on one file system, which rename needs.
    std::string temp = target + kReplacementTag + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The data must be complete and flushed before the rename, which swaps old contents for new in
    // one step. Until then a failure leaves the target untouched.
    bool ok = fchmod(fd, mode) == 0 && WriteFile(fd, data, size) && fsync(fd) == 0;
    // close comes first in the expression so that it runs even when an earlier step failed.
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(name.data(), target.c_str()) == 0;
    if (!ok) unlink(name.data());
    return ok;
}

bool ListDirectory(const char* path, std::vector<DirEntry>* entries) {
    entries->clear();
    DIR* d = opendir(path && *path ? path : ".");
    if (!d) return false;
    std::string base = path && *path ? path : ".";
    if (base.back() != '/') base += '/';
    while (dirent* e = readdir(d)) {
        DirEntry entry{e->d_name, false};
        if (e->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // stat follows the link, so a link to a directory is listed as a directory and a
            // dangling one is not.
            struct stat st;
            entry.isDirectory = stat((base + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries->push_back(std::move(entry));
    }
    closedir(d);
    return true;
}

namespace {

std::vector<pid_t>& BackgroundChildren() {
    static std::vector<pid_t> children;
    return children;
}

void ReapBackgroundChildren() {
    auto& kids = BackgroundChildren();
    for (std::size_t i = 0; i < kids.size();) {
        pid_t r = waitpid(kids[i], nullptr, WNOHANG);
        // ECHILD means there is no such child left to wait for, so the id is dropped as well. The
        // last id fills the gap and i stays put, so that the moved id is tested too.
        if (r == kids[i] || (r < 0 && errno == ECHILD)) {
            kids[i] = kids.back();
            kids.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace

bool RunShellCommand(const char* command, bool wait, bool /*show*/, std::uint32_t* exitCode) {
    ReapBackgroundChildren();
    if (!command) return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The child keeps only descriptors 0 to 2; everything from 3 up is closed before the program
    // starts.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> words = SplitCommandLine(command);
    if (words.empty() || words[0].empty()) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    std::vector<char*> argv;
    // argv points into words, which must stay alive and unchanged until the spawn returns.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid;
    // The exec's own failure (no such program, not executable) comes back here.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    if (!wait) {
        BackgroundChildren().push_back(pid);
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return true;  // started; its status cannot be had
    }
    if (exitCode) {
        // An exit with 3 stores 3; death by signal 9 stores 137, as shells report it.
        if (WIFEXITED(status))
            *exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            *exitCode = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    }
    return true;
}

}  // namespace plat

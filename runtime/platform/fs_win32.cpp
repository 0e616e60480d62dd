// Files, directories and processes of the file module, on Win32. Files are C
// run-time descriptors over handles opened with CreateFile, so that sharing,
// creation and link handling are those of the system's own calls.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/internal.h"

namespace plat {

namespace {

// Wraps a handle in a descriptor (-1 and the handle closed when it cannot).
int Descriptor(HANDLE h, int flags) {
    if (h == INVALID_HANDLE_VALUE) return -1;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) CloseHandle(h);
    return fd;
}

// True when the open handle is a plain file: no directory, device or link.
bool IsPlainFile(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) return false;
    return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Opens path for writing without following a link at its last component
// (and with the right to read its attributes, which the check needs).
HANDLE OpenPlainForWrite(const char* path, DWORD access, DWORD disposition) {
    HANDLE h = CreateFileA(path, access | FILE_READ_ATTRIBUTES, 0, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE && !IsPlainFile(h)) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

HANDLE HandleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

int OpenFileRead(const char* path) {
    if (!path || !*path) return -1;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return -1;
    }
    return Descriptor(h, _O_RDONLY);
}

int OpenFileWrite(const char* path) {
    if (!path || !*path) return -1;
    HANDLE h = OpenPlainForWrite(path, GENERIC_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return -1;
    if (!SetEndOfFile(h)) {
        CloseHandle(h);
        return -1;
    }
    return Descriptor(h, _O_WRONLY);
}

int OpenFileAppend(const char* path) {
    if (!path || !*path) return -1;
    // With append access alone every write goes to the end of the file.
    HANDLE h = OpenPlainForWrite(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return -1;
    return Descriptor(h, _O_WRONLY | _O_APPEND);
}

int CreateFileExclusive(const char* path) {
    if (!path || !*path) return -1;
    // CREATE_NEW fails on any existing name, a link or junction included, so
    // the new file can never be one that a link points to.
    auto create = [path] {
        return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    HANDLE h = create();
    if (h == INVALID_HANDLE_VALUE &&
        (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
        const DWORD attr = GetFileAttributesA(path);
        if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return -1;
        if (!::DeleteFileA(path)) return -1;  // removes a link itself, never its target
        h = create();
    }
    return Descriptor(h, _O_WRONLY);
}

long long ReadFile(int fd, void* buffer, std::size_t count) {
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD want =
            static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD got = 0;
        if (!::ReadFile(h, p + done, want, &got, nullptr))
            return done ? static_cast<long long>(done) : -1;
        if (got == 0) break;
        done += got;
    }
    return static_cast<long long>(done);
}

bool WriteFile(int fd, const void* buffer, std::size_t count) {
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const DWORD want = static_cast<DWORD>(count > 0x40000000 ? 0x40000000 : count);
        DWORD put = 0;
        if (!::WriteFile(h, p, want, &put, nullptr) || put == 0) return false;
        p += put;
        count -= put;
    }
    return true;
}

long long SeekFile(int fd, long long offset, bool fromEnd) {
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    if (!SetFilePointerEx(h, to, &now, fromEnd ? FILE_END : FILE_BEGIN)) return -1;
    return now.QuadPart;
}

long long FileLength(int fd) {
    LARGE_INTEGER size;
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size)) return -1;
    return size.QuadPart;
}

void CloseFile(int fd) {
    if (fd >= 0) _close(fd);
}

bool ReplaceFileContents(const char* path, const void* data, std::size_t size) {
    if (!path || !*path) return false;
    std::string target = path;
    bool exists = false;
    // A link is followed to the file it names, which is then replaced.
    HANDLE old = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        bool plain = GetFileType(old) == FILE_TYPE_DISK && GetFileInformationByHandle(old, &info) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        char real[MAX_PATH * 4];
        DWORD n =
            plain ? GetFinalPathNameByHandleA(old, real, sizeof real, FILE_NAME_NORMALIZED) : 0;
        CloseHandle(old);
        if (!plain) return false;
        if (n > 0 && n < sizeof real) target = real;
        exists = true;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    RemoveStaleReplacements(target.c_str());
    // The new contents go into a file of their own beside the target,
    // "NAME.tmp-PID-XXXXXX".
    static std::mt19937 random(GetCurrentProcessId() ^ GetTickCount());
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned i = 0; i < 100 && h == INVALID_HANDLE_VALUE; ++i) {
        temp = target + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-";
        for (int k = 0; k < 6; ++k) temp += letters[random() % 62];
        h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (h == INVALID_HANDLE_VALUE) return false;
    int fd = Descriptor(h, _O_WRONLY);
    bool ok = fd >= 0 && WriteFile(fd, data, size) && FlushFileBuffers(HandleOf(fd));
    if (fd >= 0) ok = _close(fd) == 0 && ok;
    // ReplaceFile keeps the old file's attributes and security; MoveFileEx
    // serves for a new file and where ReplaceFile is refused.
    if (ok) {
        ok = (exists && ReplaceFileA(target.c_str(), temp.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
             MoveFileExA(temp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) ::DeleteFileA(temp.c_str());
    return ok;
}

namespace {

// True while the process of that id runs (or cannot be asked: not ours).
bool ProcessLives(unsigned long pid) {
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!p) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool lives = GetExitCodeProcess(p, &code) && code == STILL_ACTIVE;
    CloseHandle(p);
    return lives;
}

}  // namespace

int RemoveStaleReplacements(const char* path) {
    if (!path || !*path) return 0;
    const std::string p = path;
    const std::size_t slash = p.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    const std::string prefix = p.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + prefix + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int removed = 0;
    do {
        const std::string name = found.cFileName;
        if (name.compare(0, prefix.size(), prefix) != 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const char* digits = name.c_str() + prefix.size();
        char* end = nullptr;
        const unsigned long pid = std::strtoul(digits, &end, 10);
        if (end == digits || *end != '-' || std::strlen(end + 1) != 6) continue;
        if (ProcessLives(pid) || !OwnedByCurrentUser((dir + name).c_str())) continue;
        if (::DeleteFileA((dir + name).c_str())) ++removed;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return removed;
}

bool ListDirectory(const char* path, std::vector<DirEntry>* entries) {
    entries->clear();
    std::string pattern = path && *path ? path : ".";
    if (pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
    pattern += "*.*";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        entries->push_back(
            {found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return true;
}

bool RunShellCommand(const char* command, bool wait, bool show, std::uint32_t* exitCode) {
    if (!command || !*command) return false;
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show ? SW_SHOWNORMAL : SW_HIDE;
    PROCESS_INFORMATION pi;
    // CreateProcess may write into the command line it is given.
    std::vector<char> line(command, command + std::strlen(command) + 1);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    if (wait) {
        while (WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
        }
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code) && exitCode) *exitCode = code;
    }
    CloseHandle(pi.hProcess);
    return true;
}

}  // namespace plat

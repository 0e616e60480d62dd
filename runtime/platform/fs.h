// fs.h — files, directories and processes for the file module, beyond what
// platform.h offers. Files are plain descriptors (-1: none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Opens an existing regular file for reading (others may read too); never
// blocks on a FIFO or device. -1 when the path is missing, not a regular file,
// or unreadable.
int OpenFileRead(const char* path);
// Creates or empties a file for writing (mode 0666 less the umask); refuses to
// follow a link at the last component and anything but a regular file. -1 on failure.
int OpenFileWrite(const char* path);
// Opens a regular file for appending, creating it (0600) when absent; no link
// is followed at the last component. -1 on failure.
int OpenFileAppend(const char* path);
// Creates a new file (mode 0600) that did not exist before, never through a
// link; an old file or link of that name is removed first, once. -1 on failure.
int CreateFileExclusive(const char* path);
// Reads up to count bytes; returns the number read (0 at the end, -1 on error).
long long ReadFile(int fd, void* buffer, std::size_t count);
// Writes all count bytes; false on any failure.
bool WriteFile(int fd, const void* buffer, std::size_t count);
// Moves to offset from the start (fromEnd false) or from the end; returns
// the new position, or -1 when refused.
long long SeekFile(int fd, long long offset, bool fromEnd);
// Length of an open file in bytes, -1 on error.
long long FileLength(int fd);
void CloseFile(int fd);

// Replaces the file at path with data as one step: the bytes go into a new
// file beside it, "NAME.tmp-PID-XXXXXX" (the writing process's id, six
// random characters), which is then renamed over it, so the old contents stay
// whole until the new ones are. A link at path is followed to its target; the
// old file's permission bits are kept. Stale temporaries of the same file are
// removed first (RemoveStaleReplacements). False (and path untouched) on
// failure.
bool ReplaceFileContents(const char* path, const void* data, std::size_t size);
// Removes what interrupted replacements of path left beside it: files of the
// name pattern above, owned by this user, whose process no longer lives
// (never a link, never another's file). Returns how many were removed.
int RemoveStaleReplacements(const char* path);

// One directory entry as the system lists it.
struct DirEntry {
    std::string name;
    bool isDirectory;  // a directory, or a link to one
};
// The entries of a directory ("." and ".." included) in the system's order.
// False when the directory cannot be read.
bool ListDirectory(const char* path, std::vector<DirEntry>* entries);

// The words of a command line as a program start splits it: blanks and tabs
// part words outside double quotes; the first word (the program) ends at the
// next quote or blank and knows no escapes; in the others 2n backslashes
// before a quote give n backslashes and the quote opens or closes quoting,
// 2n + 1 give n backslashes and a plain quote, "" inside quotes gives a quote,
// and backslashes before anything else stay as they are.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Starts command as a new process in the current directory and environment,
// with no handles but the standard ones inherited. On POSIX: the program named
// by the first word (looked up in PATH when it holds no '/') with the words of
// command as its arguments (see SplitCommandLine; no shell reads the line). On
// Windows: the command line as it stands, split by the program itself, its
// main window shown normally when show is true and hidden when false. When
// wait is true it blocks until the process ends and stores its exit status in
// *exitCode (on POSIX 128 + the signal number when a signal ended it).
// Children not waited for are reaped by later calls. False when the program
// cannot be started.
bool RunShellCommand(const char* command, bool wait, bool show, std::uint32_t* exitCode);

}  // namespace plat

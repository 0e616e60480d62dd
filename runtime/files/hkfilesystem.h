// hkfilesystem.h — the file object, the two archives and the settings buffer.
//
//   HkFileSystem            one open file: read / write / append modes, Read, Write, Seek
//   HkShoeBox::FindFile     a name resolved: the file on disk, else the archive entry
//                           unpacked into a temporary file, else not found
//   HkShoeBox::Clear        deletes the temporary file and forgets the archive
//   FAST_FILE::FillBuffer   writes a changed settings file back, loads another
//   ResolveDataFile         the path a loader opens for pictures, fonts, meshes,
//                           sounds and settings files (the data archive)
//   ResolveMediaFile        the same for music and video (the media archive)
//
// A resolved temporary file lives until the next lookup on the same archive:
// a loader opens and reads it before it resolves another name.
#pragma once

#include <tarnex/wystr.h>

#include <cstdint>

namespace __TARNEX__ {

constexpr int kMaxPath = 260;  // bytes of the archive's path fields, terminator included

class HkFileSystem {
public:
    HkFileSystem() = default;
    ~HkFileSystem() { Close(); }
    HkFileSystem(const HkFileSystem&) = delete;
    HkFileSystem& operator=(const HkFileSystem&) = delete;

    // Each open closes a file still open first; a failed open leaves none.
    bool OpenRead(const char* path);    // an existing regular file
    bool OpenWrite(const char* path);   // created or emptied
    bool OpenAppend(const char* path);  // created when absent, positioned at its end
    // Creates a new file only, never through a link (temporary files).
    bool CreateNew(const char* path);
    // True only when exactly count bytes were read.
    bool Read(void* buffer, std::int64_t count);
    // Reads up to count bytes; the number read, 0 at the end, -1 on error.
    std::int64_t ReadSome(void* buffer, std::int64_t count);
    bool Write(const void* buffer, std::int64_t count);
    bool Seek(std::int64_t offset, bool fromEnd);
    std::int64_t Length();
    bool IsOpen() const { return m_file >= 0; }
    void Close();

private:
    int m_file = -1;  // the handle; -1 when no file is open
};

class HkShoeBox {
public:
    HkShoeBox();
    ~HkShoeBox();
    HkShoeBox(const HkShoeBox&) = delete;
    HkShoeBox& operator=(const HkShoeBox&) = delete;

    void Clear();
    // Resolves name into out (kMaxPath bytes); true when found.
    bool FindFile(const char* name, char* out);
    void SetPath(const char* path);
    const char* Path() const { return m_path; }
    const char* Temp() const { return m_temp; }

private:
    bool FindInArchive(const char* name, char* out);

    char m_path[kMaxPath];  // the archive file; empty: none
    char m_temp[kMaxPath];  // the last temporary file made; empty: none
};

constexpr int kFastFileLines = 256;
constexpr int kFastFileLineChars = 1024;  // characters per line; longer lines are cut

struct FAST_FILE {
    FAST_FILE();
    ~FAST_FILE();
    FAST_FILE(const FAST_FILE&) = delete;
    FAST_FILE& operator=(const FAST_FILE&) = delete;

    // Writes a changed buffer back, then loads name (null: none); 0 on success
    // or when there is nothing to load, 3 when the file cannot be found.
    double FillBuffer(const char* name);

    char name[1024];
    char lines[kFastFileLines][kFastFileLineChars + 1];
    std::int32_t lastLine;
    std::uint8_t changed;

private:
    void WriteBack();
    void Empty();
};

// Splits settings-file bytes into the lines of a FAST_FILE, fed in pieces:
// LF ends a line (a CR right before it is dropped), lines are cut at 1024
// characters, and bytes after the 256th line are ignored.
class FastFileLineReader {
public:
    explicit FastFileLineReader(FAST_FILE& file) : m_file(file) {}
    // Takes the next bytes; false once all 256 lines are full.
    bool Feed(const unsigned char* data, std::size_t size);
    // Ends the file: sets the buffer's last line.
    void Finish();

private:
    void EndLine();

    FAST_FILE& m_file;
    int m_line = 0;
    int m_length = 0;
    bool m_pendingCr = false;
    bool m_lineHasBytes = false;
    int m_lastUsed = 0;
};

extern HkShoeBox __g_ShoeBox_Media;
extern HkShoeBox __g_ShoeBox_Data;
extern FAST_FILE __g_FastFile;

// The path a loader opens: the name itself when it is a file on disk, else the
// data (media) archive's entry unpacked into a temporary file, else empty.
WyStr ResolveDataFile(const char* name);
WyStr ResolveMediaFile(const char* name);

}  // namespace __TARNEX__

// The file object and the archive lookup.
#include "files/hkfilesystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/report.h"
#include "files/hkcompression.h"
#include "files/shoeboxformat.h"
#include "platform/fs.h"
#include "platform/platform.h"

namespace __TARNEX__ {

// ---------------------------------------------------------------- HkFileSystem

bool HkFileSystem::OpenRead(const char* path) {
    Close();
    m_file = plat::OpenFileRead(path);
    return m_file >= 0;
}

bool HkFileSystem::OpenWrite(const char* path) {
    Close();
    m_file = plat::OpenFileWrite(path);
    return m_file >= 0;
}

bool HkFileSystem::OpenAppend(const char* path) {
    Close();
    m_file = plat::OpenFileAppend(path);
    return m_file >= 0;
}

bool HkFileSystem::CreateNew(const char* path) {
    Close();
    m_file = plat::CreateFileExclusive(path);
    return m_file >= 0;
}

bool HkFileSystem::Read(void* buffer, std::int64_t count) {
    if (m_file < 0 || count < 0) return false;
    return plat::ReadFile(m_file, buffer, static_cast<std::size_t>(count)) == count;
}

std::int64_t HkFileSystem::ReadSome(void* buffer, std::int64_t count) {
    if (m_file < 0 || count < 0) return -1;
    return plat::ReadFile(m_file, buffer, static_cast<std::size_t>(count));
}

bool HkFileSystem::Write(const void* buffer, std::int64_t count) {
    if (m_file < 0 || count < 0) return false;
    return plat::WriteFile(m_file, buffer, static_cast<std::size_t>(count));
}

bool HkFileSystem::Seek(std::int64_t offset, bool fromEnd) {
    return plat::SeekFile(m_file, offset, fromEnd) >= 0;
}

std::int64_t HkFileSystem::Length() {
    return plat::FileLength(m_file);
}

void HkFileSystem::Close() {
    plat::CloseFile(m_file);
    // With -1 stored, IsOpen turns false and Read, ReadSome and Write refuse until the next open.
    m_file = -1;
}

// ---------------------------------------------------------------- names

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// dst must have kMaxPath bytes. A null src gives an empty path. The cut at 259 characters is a
// last resort: SetPath, FindFile and FindInArchive check or limit the length before they call
// this.
void CopyPath(char* dst, const char* src) {
    std::size_t n = src ? std::strlen(src) : 0;
    if (n >= static_cast<std::size_t>(kMaxPath)) n = kMaxPath - 1;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

bool EntryMatches(const std::string& entry, const char* requested) {
    const std::size_t n = entry.size(), m = std::strlen(requested);
    // An empty entry name would be a suffix of every request, and an entry longer than the request
    // cannot be its tail. Entry "hero.bmp" matches the request "gfx/HERO.BMP".
    if (n == 0 || n > m) return false;
    const char* tail = requested + (m - n);
    for (std::size_t i = 0; i < n; ++i)
        if (LowerAscii(entry[i]) != LowerAscii(tail[i])) return false;
    return true;
}

std::string SanitisedEntryName(const std::string& name, std::size_t maxLength) {
    std::size_t cut = name.find_last_of("/\\");
    std::string s = cut == std::string::npos ? name : name.substr(cut + 1);
    for (char& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        // Only ASCII control bytes are replaced; bytes from 128 up are kept, so names in other
        // encodings survive.
        if (u < 32 || u == 127) c = '_';
    }
    // A stored name that ends in a slash has nothing after it and becomes "_".
    if (s.empty()) s = "_";
    if (s.size() > maxLength) {
        std::size_t dot = s.rfind('.');
        // The extension is kept only if it takes at most half the limit. With a limit of 10,
        // "longpicture.bmp" keeps ".bmp" and six characters before it, giving "longpi.bmp".
        std::string ext =
            (dot != std::string::npos && s.size() - dot <= maxLength / 2) ? s.substr(dot) : "";
        s = s.substr(0, maxLength - ext.size()) + ext;
    }
    return s;
}

// ---------------------------------------------------------------- HkShoeBox

namespace {

// The archive file, read through a window of kWindow bytes so that walking the
// directory costs a few reads instead of several per entry.
class FileSource : public ShoeBoxSource {
public:
    explicit FileSource(HkFileSystem& f) : m_f(f), m_length(f.Length()) {}
    std::int64_t Length() override { return m_length; }
    bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
        const auto n = static_cast<std::int64_t>(count);
        // Written as a subtraction, so that a huge offset cannot overflow as offset + n could.
        if (offset < 0 || n > m_length || offset > m_length - n) return false;
        // A read larger than the window goes straight to the file and leaves the window's contents
        // valid.
        if (n > kWindow) return m_f.Seek(offset, false) && m_f.Read(buffer, n);
        if (offset < m_start || offset + n > m_start + m_size) {
            // The new window starts at the requested offset, which suits a walk that moves
            // forward. It always covers the request, since n exceeds neither kWindow nor the bytes
            // left.
            const std::int64_t size = std::min<std::int64_t>(kWindow, m_length - offset);
            // Marks the window as empty first: a read that fails may have overwritten part of it,
            // and the old range must not be served from it afterwards.
            m_size = 0;
            if (!m_f.Seek(offset, false) || !m_f.Read(m_window, size)) return false;
            m_start = offset;
            m_size = size;
        }
        std::memcpy(buffer, m_window + (offset - m_start), count);
        return true;
    }

private:
    static constexpr std::int64_t kWindow = 16384;
    HkFileSystem& m_f;
    std::int64_t m_length;
    std::int64_t m_start = 0, m_size = 0;
    unsigned char m_window[kWindow];
};

constexpr std::size_t kNameMax = 255;  // bytes of one file name in a directory

}  // namespace

HkShoeBox::HkShoeBox() {
    m_path[0] = '\0';
    m_temp[0] = '\0';
}

HkShoeBox::~HkShoeBox() {
    Clear();
}

void HkShoeBox::Clear() {
    // The file has to be deleted before m_temp is cleared, as its path is kept nowhere else.
    if (m_temp[0]) plat::DeleteFile(m_temp);
    m_path[0] = '\0';
    m_temp[0] = '\0';
}

void HkShoeBox::SetPath(const char* path) {
    // A path that does not fit the field would, cut, name another file: no archive.
    if (path && std::strlen(path) >= static_cast<std::size_t>(kMaxPath)) path = "";
    CopyPath(m_path, path);
}

bool HkShoeBox::FindFile(const char* name, char* out) {
    // This comes before every check, so even a lookup that fails, or one that finds its file on
    // disk, ends the life of the previous temporary file.
    if (m_temp[0]) {
        plat::DeleteFile(m_temp);
        m_temp[0] = '\0';
    }
    out[0] = '\0';
    if (!name || !name[0]) return false;
    // A name that does not fit the path field cannot be handed back whole.
    if (std::strlen(name) >= static_cast<std::size_t>(kMaxPath)) return false;
    HkFileSystem probe;
    // A file on disk wins over an archive entry, so a loose file can replace a packed one.
    if (probe.OpenRead(name)) {
        probe.Close();
        CopyPath(out, name);
        return true;
    }
    return FindInArchive(name, out);
}

bool HkShoeBox::FindInArchive(const char* name, char* out) {
    if (!m_path[0]) return false;
    HkFileSystem archive;
    if (!archive.OpenRead(m_path)) return false;
    FileSource src(archive);
    ShoeBoxEntry found{};
    // A payload that is cut off or does not unpack whole is damaged: not found,
    // rather than a temporary file of partial contents handed to the loader.
    bool matched = false;
    // Returning true stops the walk, so the first matching entry in directory order is taken and
    // later ones are not looked at.
    const ShoeBoxStatus walked = WalkShoeBox(src, [&](const ShoeBoxEntry& e) {
        if (!EntryMatches(e.name, name)) return false;
        found = e;
        return matched = true;
    });
    if (!matched) {
        // A faulty directory is reported only when nothing matched; an entry found ahead of the
        // fault is still used.
        if (walked != ShoeBoxStatus::Ok)
            ReportFile("archive", m_path, std::string("damaged: ") + ShoeBoxStatusText(walked));
        return false;
    }
    auto damaged = [&] {
        ReportFile(
            "archive", m_path,
            std::string("entry \"") + found.name + "\" is damaged: it does not unpack whole");
        return false;
    };
    // ReadAt would refuse a payload outside the archive, and one under four bytes has no room for
    // its size header, so neither gets a buffer.
    if (!found.inside || found.packedSize < kPackHeaderSize) return damaged();

    auto* packed =
        static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(found.packedSize)));
    if (!packed) return false;
    bool read = src.ReadAt(found.start, packed, static_cast<std::size_t>(found.packedSize));
    // src reads through this handle, so it must not be used from here on.
    archive.Close();
    HkCompression unpacker;
    if (read) unpacker.UnPack(packed, found.packedSize);
    // The unpacker keeps its result in a buffer of its own, so the packed bytes can go before the
    // result is checked.
    std::free(packed);
    if (!read || !unpacker.UnPackedWhole()) return damaged();

    // The temporary file: the temporary directory, "~sbx", the data offset in
    // upper-case hex, the packed size in lower-case hex and the cleaned name.
    const std::string dir = plat::TempDir();
    if (dir.empty()) return false;
    char prefix[32];
    // Offset 4096 and packed size 300 give "~sbx100012c". A negative offset prints as its unsigned
    // form, so -16 becomes FFFFFFF0.
    std::snprintf(prefix, sizeof prefix, "~sbx%X%x", static_cast<unsigned>(found.dataOffset),
                  static_cast<unsigned>(found.packedSize));
    const std::size_t used = dir.size() + std::strlen(prefix);
    // At least one character of the name and the terminator must still fit.
    if (used + 1 >= static_cast<std::size_t>(kMaxPath)) return false;
    // With a 20-byte directory and an 11-byte prefix, room is 259 - 31 = 228. The next line also
    // holds prefix and name together to 255 bytes, the limit for one file name.
    std::size_t room = kMaxPath - 1 - used;
    if (room > kNameMax - std::strlen(prefix)) room = kNameMax - std::strlen(prefix);
    const std::string path = dir + prefix + SanitisedEntryName(found.name, room);

    HkFileSystem temp;
    // A file already there under this name is not overwritten; the lookup fails instead.
    if (!temp.CreateNew(path.c_str())) return false;
    bool ok = temp.Write(unpacker.Output(), unpacker.OutputSize());
    // Closed before the file is deleted or its path handed out, so that no handle of ours is in
    // the way of either.
    temp.Close();
    if (!ok) {
        plat::DeleteFile(path.c_str());
        return false;
    }
    // Recorded only after a complete write. Until then this method has to delete the file itself,
    // since Clear and FindFile know only m_temp.
    CopyPath(m_temp, path.c_str());
    CopyPath(out, path.c_str());
    return true;
}

// ---------------------------------------------------------------- resolution

WyStr ResolveDataFile(const char* name) {
    char out[kMaxPath];
    return __g_ShoeBox_Data.FindFile(name, out) ? WyStr(out) : WyStr();
}

// The media archive has its own HkShoeBox and so its own temporary file: a lookup here leaves the
// one made by ResolveDataFile in place.
WyStr ResolveMediaFile(const char* name) {
    char out[kMaxPath];
    return __g_ShoeBox_Media.FindFile(name, out) ? WyStr(out) : WyStr();
}

}  // namespace __TARNEX__

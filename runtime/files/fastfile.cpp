// FAST_FILE: the one-file line buffer behind the settings-file commands.
#include <tarnex/frame.h>

#include <cstring>
#include <string>

#include "files/hkfilesystem.h"
#include "platform/fs.h"

namespace __TARNEX__ {

// ---------------------------------------------------------------- line reader

void FastFileLineReader::EndLine() {
    // Each line has room for 1024 characters plus a terminator and m_length never passes 1024, so
    // this write stays inside the row.
    m_file.lines[m_line][m_length] = '\0';
    ++m_line;
    m_length = 0;
    m_lineHasBytes = false;
}

bool FastFileLineReader::Feed(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (m_line >= kFastFileLines) return false;
        const unsigned char c = data[i];
        // Only a byte that arrives marks its line as used. For "a\n" m_line ends at 1 but
        // m_lastUsed stays 0, so writing the file back adds no empty line.
        m_lastUsed = m_line;
        m_lineHasBytes = true;
        if (c == '\n') {
            m_pendingCr = false;  // a CR right before the LF goes with it
            EndLine();
            continue;
        }
        // A CR is held back until the next byte shows whether it belongs to a line end. "A\r\r\n"
        // stores "A\r": the second CR releases the first, and the LF drops the second.
        if (m_pendingCr && m_length < kFastFileLineChars) m_file.lines[m_line][m_length++] = '\r';
        m_pendingCr = c == '\r';
        if (!m_pendingCr && m_length < kFastFileLineChars)
            m_file.lines[m_line][m_length++] = static_cast<char>(c);
    }
    return m_line < kFastFileLines;
}

void FastFileLineReader::Finish() {
    // When all 256 lines are full, m_line is 256 and there is no row left to terminate.
    if (m_line < kFastFileLines) {
        if (m_pendingCr && m_length < kFastFileLineChars) m_file.lines[m_line][m_length++] = '\r';
        m_pendingCr = false;
        m_file.lines[m_line][m_length] = '\0';
    }
    m_file.lastLine = m_lastUsed;
}

// ---------------------------------------------------------------- FAST_FILE

FAST_FILE::FAST_FILE() {
    Empty();
}

FAST_FILE::~FAST_FILE() {
    // A null name makes FillBuffer write pending changes back and stop, so they are not lost with
    // the buffer.
    FillBuffer(nullptr);
}

void FAST_FILE::Empty() {
    for (auto& line : lines) line[0] = '\0';
    changed = 0;
    lastLine = 0;
    name[0] = '\0';
}

void FAST_FILE::WriteBack() {
    if (!name[0] || !changed) return;
    std::string text;
    for (int i = 0; i <= lastLine && i < kFastFileLines; ++i) {
        text += lines[i];
        text += "\r\n";
    }
    // The file is replaced as a whole, so a failed write leaves the old one.
    if (plat::ReplaceFileContents(name, text.data(), text.size())) {
        LogLine("Writing");
        LogLine(name);
    }
}

double FAST_FILE::FillBuffer(const char* newName) {
    // The buffer already holds this file, perhaps with changes not yet on disk; loading it again
    // would discard them.
    if (newName && std::strcmp(newName, name) == 0) return 0;
    // This must come before Empty, which clears the name and the changed flag that WriteBack
    // tests.
    WriteBack();
    Empty();
    if (!newName) return 0;
    std::size_t n = std::strlen(newName);
    if (n >= sizeof name) n = sizeof name - 1;
    // The name is stored before the lookup and stays when the file is missing. PutFile relies on
    // this: its new line is later written back under that name.
    std::memcpy(name, newName, n);
    name[n] = '\0';
    // What an earlier run left when it died in the middle of writing it back.
    plat::RemoveStaleReplacements(name);

    char path[kMaxPath];
    HkFileSystem file;
    if (!__g_ShoeBox_Data.FindFile(name, path) || !file.OpenRead(path)) {
        __Error(kErrorFile);
        return 3;
    }
    FastFileLineReader reader(*this);
    unsigned char chunk[16384];
    for (;;) {
        const std::int64_t got = file.ReadSome(chunk, sizeof chunk);
        if (got <= 0 || !reader.Feed(chunk, static_cast<std::size_t>(got))) break;
    }
    reader.Finish();
    file.Close();
    return 0;
}

}  // namespace __TARNEX__

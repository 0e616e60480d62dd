// source.h — the source files of one program and positions in them.
//
//   SourceLoc, SourceRange   file number (main file = 1), line and column from 1
//   SourceFile               one file's text, its lines
//   SourceSet                the program's files, numbered in the order they were read
//
// A column counts bytes; a tab is one column.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tbas {

struct SourceLoc {
    int file = 0;  // 0: no position
    int line = 0;
    int col = 0;
};

// A range on one line: `length` columns from `begin` (at least 1).
struct SourceRange {
    SourceLoc begin;
    int length = 1;
};

class SourceFile {
public:
    SourceFile(int id, std::string path, std::string display, std::string text);

    int Id() const { return m_id; }
    // The path the file was read from, and the name messages show (the path
    // as the program named it, relative to the main file's folder).
    const std::string& Path() const { return m_path; }
    const std::string& Display() const { return m_display; }
    const std::string& Text() const { return m_text; }
    int LineCount() const { return static_cast<int>(m_lineStarts.size()); }
    // Line n (from 1) without its line end; empty outside the file.
    std::string_view Line(int n) const;

private:
    int m_id;
    std::string m_path, m_display, m_text;
    std::vector<std::size_t> m_lineStarts;
};

class SourceSet {
public:
    // Adds a file and returns its number (1 for the first).
    int Add(std::string path, std::string display, std::string text);
    // The file of number id; id must be 1 to Count().
    const SourceFile& File(int id) const { return *m_files[static_cast<std::size_t>(id - 1)]; }
    int Count() const { return static_cast<int>(m_files.size()); }
    // The number of the file read from path, 0 when none.
    int Find(const std::string& path) const;

private:
    std::vector<std::unique_ptr<SourceFile>> m_files;
};

}  // namespace tbas

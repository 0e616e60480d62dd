// workspace.h — the editor's open buffers and the programs made of them.
//
//   Workspace::Open/Change/Close   the buffers as the editor has them
//   Workspace::Reader              a FileReader: an open buffer first, then the disk
//   Workspace::Update              re-analyses every program that holds a file
//                                  and gives what each now has to publish
//   Workspace::ProgramOf           the analysed program a file belongs to
//
// A file's program is the one of a main file that includes it: an open
// program that already holds it, else a .tbas file of its own folder or the
// one above whose INCLUDE names it; else the file is a main file itself.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "front/frontend.h"

namespace tbas::lsp {

struct Analysis {
    std::string mainPath;
    std::unique_ptr<Program> program;
    std::set<std::string> published;  // the paths diagnostics were last published for
};

class Workspace {
public:
    void Open(const std::string& uri, std::string text);
    void Change(const std::string& uri, std::string text);
    void Close(const std::string& uri);
    bool IsOpen(const std::string& path) const { return m_buffers.count(path) != 0; }

    // The text of a path: its open buffer, else the file on disk.
    std::optional<std::string> Read(const std::string& path) const;
    FileReader Reader() const;

    // Analyses the programs that hold path (finding its main file when none
    // does yet) and returns them for publishing.
    std::vector<Analysis*> Update(const std::string& path);
    // The program path belongs to; null when it was never analysed.
    Analysis* ProgramOf(const std::string& path);
    // The file number of path in its program, 0 when none.
    static int FileNumber(const Program& program, const std::string& path);

    // The URI of a path: the one the editor used for it, else a file: URI.
    std::string UriOf(const std::string& path) const;

    // Programs no open buffer belongs to any more; their published paths are
    // returned so that their diagnostics can be cleared.
    std::set<std::string> DropUnused();

    // Frees the programs the last Update replaced. Freeing a large syntax tree
    // takes a good part of an analysis' time, so the server does it after
    // publishing, not before.
    void ReleaseReplaced() { m_replaced.clear(); }

private:
    Analysis* Analyse(const std::string& mainPath);
    std::string FindMain(const std::string& path);

    std::map<std::string, std::string> m_buffers;                 // path -> text
    std::map<std::string, std::string> m_uris;                    // path -> the editor's URI
    std::map<std::string, std::unique_ptr<Analysis>> m_programs;  // main path -> analysis
    std::map<std::string, std::string> m_mainOf;                  // path -> main path
    std::vector<std::unique_ptr<Program>> m_replaced;
};

}  // namespace tbas::lsp

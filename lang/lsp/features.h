// features.h — what the language server answers, computed from an analysed
// program (tbas::Analyse) and the position the editor asks about.
//
//   Index              every use and declaration of a user name in every file
//   PublishDiagnostics the compiler's messages as LSP diagnostics, per file
//   Completion, Hover, SignatureHelp, Definition, References, Rename, DocumentSymbols
//
// Positions are LSP's: line and character from 0, characters in UTF-16 units.
// A Place is the file number (in the program) and a front-end line and byte
// column (from 1).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "front/frontend.h"
#include "lsp/json.h"

namespace tbas::lsp {

// The URI for a path of the program.
using UriFor = std::function<std::string(const std::string& path)>;

struct Place {
    int file = 0;
    int line = 0;  // from 1
    int col = 0;   // from 1, in bytes
};

// A user name where it is written: a symbol, or a field of a record.
struct Occurrence {
    int file = 0, line = 0, col = 0, length = 0;
    const Symbol* symbol = nullptr;
    const Stmt* record = nullptr;  // a field: its TYPE
    std::string field;             // a field: its name folded
    bool declaration = false;
    bool SameAs(const Occurrence& o) const {
        return symbol ? symbol == o.symbol : (record && record == o.record && field == o.field);
    }
};

class Index {
public:
    explicit Index(const Program& program);
    const std::vector<Occurrence>& All() const { return m_all; }
    // The occurrence whose name covers the place (its end included), or null.
    const Occurrence* At(const Place& place) const;
    // The sizes of every statement that sizes an array (DIM, a sized declaration).
    const std::vector<std::vector<const Expr*>>* Sizings(const Symbol* s) const;

private:
    std::vector<Occurrence> m_all;
    std::map<const Symbol*, std::vector<std::vector<const Expr*>>> m_sizings;
};

// The place of an LSP position in file number `file`; clamped to the text.
Place ToPlace(const Program& program, int file, int line, int character);

// path -> its diagnostics, for every file of the program.
std::map<std::string, Json> PublishDiagnostics(const Program& program, const UriFor& uriFor);

Json Completion(const Program& program, const Place& at);
Json Hover(const Program& program, const Index& index, const Place& at);
Json SignatureHelp(const Program& program, const Place& at);
Json Definition(const Program& program, const Index& index, const Place& at, const UriFor& uriFor);
Json References(const Program& program, const Index& index, const Place& at,
                bool includeDeclaration, const UriFor& uriFor);
// The range of the name to rename, or null when it cannot be renamed.
Json PrepareRename(const Program& program, const Index& index, const Place& at);
// A WorkspaceEdit, or an empty result with error set to the reason it is refused.
Json Rename(const Program& program, const Index& index, const Place& at, const std::string& newName,
            const UriFor& uriFor, std::string& error);
Json DocumentSymbols(const Program& program, int file);

}  // namespace tbas::lsp

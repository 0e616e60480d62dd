// diag.h — the compiler's messages.
//
//   Diagnostic      one error or warning: position, range, message, notes, help lines
//   Diagnostics     the messages of one compile: at most 20 errors, then one
//                   "too many errors" line; Merge puts two steps' messages in
//                   source order; Render gives them in GCC's form
//
//   world.tbas:14:8: error: ply_pos has 2 dimensions, 1 index given
//       IF ply_pos(n) > 0 THEN
//          ^~~~~~~~~~
//   world.tbas:3:8: note: ply_pos declared here
//   help: did you mean `ply_vel`?
#pragma once

#include <string>
#include <vector>

#include "front/source.h"

namespace tbas {

enum class Severity { Error, Warning, Note };

struct DiagNote {
    SourceRange range;  // range.begin.file 0: a note without a position
    std::string message;
};

struct Diagnostic {
    Severity severity = Severity::Error;
    SourceRange range;
    std::string message;
    std::vector<DiagNote> notes;
    std::vector<std::string> help;  // fix-its: "did you mean `ply_vel`?", "write `STR$(x)`"
};

class Diagnostics {
public:
    static constexpr int kMaxErrors = 20;

    // Adds a message and returns it for notes and help lines; past the
    // twentieth error, errors are dropped and a scratch record is returned.
    Diagnostic& Error(SourceRange range, std::string message);
    Diagnostic& Warning(SourceRange range, std::string message);

    int ErrorCount() const { return m_errors; }
    bool HasErrors() const { return m_errors > 0; }
    // True once the cap was reached: callers may stop early.
    bool Full() const { return m_errors >= kMaxErrors; }
    const std::vector<Diagnostic>& All() const { return m_list; }

    // Adds the messages of `other` (a later step of the same compile) and puts
    // all of them in source order: by file number, line and column, messages
    // at one place in the order they were made, this set's first. Of the
    // errors, the first kMaxErrors in that order are kept. Each step's own
    // messages come in source order, so these are the program's first errors.
    // Without keepWarnings, other's warnings are left out.
    void Merge(Diagnostics other, bool keepWarnings = true);

    // Every message in order, each with its source line and caret, its notes
    // and help lines; "too many errors, the first 20 are shown" when capped.
    std::string Render(const SourceSet& sources) const;

private:
    Diagnostic& Add(Severity severity, SourceRange range, std::string message);

    std::vector<Diagnostic> m_list;
    Diagnostic m_scratch;
    int m_errors = 0;
    bool m_dropped = false;
};

}  // namespace tbas

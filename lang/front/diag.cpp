// The compiler's messages and their rendering in GCC's form.
#include "front/diag.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tbas {

// Collects errors and warnings as they are found, joins the sets of separate steps, and turns the
// result into text. Error and Warning both go through Add, which enforces the error cap; Merge
// applies the cap again after sorting, since two sets can exceed it together. Render reads the
// list in its present order and sorts nothing itself. The reference Add returns points into the
// list or to the shared scratch record, so attach notes and help lines before the next message is
// added or merged.
Diagnostic& Diagnostics::Add(Severity severity, SourceRange range, std::string message) {
    if (severity == Severity::Error) {
        if (m_errors >= kMaxErrors) {
            m_dropped = true;
            // Cleared on every drop, so notes attached to one dropped error don't pile up in the
            // scratch record.
            m_scratch = Diagnostic{};
            return m_scratch;
        }
        ++m_errors;
    }
    Diagnostic d;
    d.severity = severity;
    d.range = range;
    d.message = std::move(message);
    m_list.push_back(std::move(d));
    return m_list.back();
}

Diagnostic& Diagnostics::Error(SourceRange range, std::string message) {
    return Add(Severity::Error, range, std::move(message));
}

Diagnostic& Diagnostics::Warning(SourceRange range, std::string message) {
    return Add(Severity::Warning, range, std::move(message));
}

void Diagnostics::Merge(Diagnostics other, bool keepWarnings) {
    for (Diagnostic& d : other.m_list) {
        if (keepWarnings || d.severity != Severity::Warning) m_list.push_back(std::move(d));
    }
    // An error dropped in either set still counts, even if the merged list ends up below the cap.
    m_dropped = m_dropped || other.m_dropped;
    auto before = [](const Diagnostic& a, const Diagnostic& b) {
        const SourceLoc &x = a.range.begin, &y = b.range.begin;
        if (x.file != y.file) return x.file < y.file;
        if (x.line != y.line) return x.line < y.line;
        return x.col < y.col;
    };
    std::stable_sort(m_list.begin(), m_list.end(), before);
    // Past the cap, the later errors go; warnings stay.
    m_errors = 0;
    // With 15 errors here and 10 in the other set, the 20 earliest by position stay, five go, and
    // m_errors ends at 20, so a later Error call is dropped too.
    std::vector<Diagnostic> kept;
    kept.reserve(m_list.size());
    for (Diagnostic& d : m_list) {
        if (d.severity == Severity::Error) {
            if (m_errors == kMaxErrors) {
                m_dropped = true;
                continue;
            }
            ++m_errors;
        }
        kept.push_back(std::move(d));
    }
    m_list = std::move(kept);
}

namespace {

const char* SeverityName(Severity s) {
    switch (s) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            return "note";
    }
    return "error";
}

// File numbers start at 1; a location with file 0 has no position and gets neither prefix nor
// quoted line.
bool Known(const SourceSet& sources, const SourceLoc& loc) {
    return loc.file >= 1 && loc.file <= sources.Count();
}

// "file:line:col: " or nothing for a message without a position.
std::string Where(const SourceSet& sources, const SourceLoc& loc) {
    if (!Known(sources, loc)) return "";
    return sources.File(loc.file).Display() + ":" + std::to_string(loc.line) + ":" +
           std::to_string(loc.col) + ": ";
}

// The source line (tabs as one blank) and a caret line under the range.
void Quote(std::string& out, const SourceSet& sources, const SourceRange& range) {
    const SourceFile& file = sources.File(range.begin.file);
    if (range.begin.line < 1 || range.begin.line > file.LineCount()) return;
    std::string line(file.Line(range.begin.line));
    // The caret line is padded with one blank per column, so a tab must also take just one.
    for (char& c : line) {
        if (c == '\t') c = ' ';
    }
    out += line;
    out += '\n';
    int col = range.begin.col < 1 ? 1 : range.begin.col;
    out.append(static_cast<std::size_t>(col - 1), ' ');
    out += '^';
    int length = range.length;
    // On a 10-character line, column 8 leaves room for 3, so a range of length 9 is drawn as ^~~.
    // A column past the end leaves no room and shows the caret alone.
    int room = static_cast<int>(line.size()) - col + 1;  // columns left on the line
    if (length > room) length = room;
    if (length > 1) out.append(static_cast<std::size_t>(length - 1), '~');
    out += '\n';
}

}  // namespace

std::string Diagnostics::Render(const SourceSet& sources) const {
    std::string out;
    for (const Diagnostic& d : m_list) {
        out += Where(sources, d.range.begin);
        out += SeverityName(d.severity);
        out += ": ";
        out += d.message;
        out += '\n';
        if (Known(sources, d.range.begin)) Quote(out, sources, d.range);
        for (const DiagNote& n : d.notes) {
            out += Where(sources, n.range.begin);
            out += "note: ";
            out += n.message;
            out += '\n';
        }
        for (const std::string& h : d.help) {
            out += "help: ";
            out += h;
            out += '\n';
        }
    }
    if (m_dropped) {
        out += "too many errors: only the first " + std::to_string(kMaxErrors) + " are shown\n";
    }
    return out;
}

}  // namespace tbas

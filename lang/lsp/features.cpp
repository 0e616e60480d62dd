// The language server's answers: an index of every user name, and completion,
// hover, signature help, definition, references, rename and the symbols of a
// file, each from the analysed program and the text around the position.
#include "lsp/features.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "front/commands.h"
#include "front/lexer.h"
#include "lsp/text.h"

namespace tbas::lsp {

namespace {

// ---- LSP's kinds

enum CompletionKind {
    // The numbers are fixed by the protocol's CompletionItemKind, so they must not be renumbered
    // to suit this code.
    kCiFunction = 3,
    kCiField = 5,
    kCiVariable = 6,
    kCiKeyword = 14,
    kCiReference = 18,
    kCiConstant = 21,
    kCiStruct = 22
};
enum SymbolKindLsp {
    // These follow the protocol's SymbolKind, a separate numbering from completion kinds: a struct
    // is 23 here but 22 above, so the two sets cannot be exchanged.
    kSkField = 8,
    kSkFunction = 12,
    kSkVariable = 13,
    kSkConstant = 14,
    kSkKey = 20,
    kSkStruct = 23
};

// ---- positions

std::string_view LineText(const Program& program, int file, int line) {
    // Files are numbered from 1. Any other number yields an empty line, so the callers' scans
    // simply find no name instead of reading outside the source list.
    if (file < 1 || file > program.sources.Count()) return {};
    return program.sources.File(file).Line(line);
}

// Both numbers count from 0 here, while the program's own lines and columns count from 1. Callers
// subtract before they get here.
Json Position(int line0, int character) {
    return Obj({{"line", line0}, {"character", character}});
}

// The LSP range of `length` bytes from (line, col) of a file, kept inside its line.
Json RangeOf(const Program& program, int file, int line, int col, int length) {
    // The file number is not checked here, so callers must pass one that exists. Only the line,
    // column and length are forced into bounds.
    const SourceFile& f = program.sources.File(file);
    line = std::max(1, std::min(line, f.LineCount()));
    std::string_view text = f.Line(line);
    int size = static_cast<int>(text.size());
    // The column becomes a byte offset cut to the line. In a line of 5 bytes, column 5 with length
    // 9 gives b = 4 and e = min(13, 5) = 5. A negative length counts as 0, and e cannot fall
    // before b.
    int b = std::max(0, std::min(col - 1, size));
    int e = std::max(b, std::min(col - 1 + std::max(length, 0), size));
    // Source columns count bytes while LSP counts UTF-16 units, so both ends are converted against
    // the same line text.
    return Obj({{"start", Position(line - 1, Utf16Column(text, b))},
                {"end", Position(line - 1, Utf16Column(text, e))}});
}

// Uses the start and the length alone, so the result stays on one line even for a construct that
// runs over several. SpanOf joins two such ranges when more is needed.
Json RangeOf(const Program& program, const SourceRange& r) {
    return RangeOf(program, r.begin.file, r.begin.line, r.begin.col, r.length);
}

Json Location(const Program& program, const UriFor& uriFor, int file, Json range) {
    return Obj({{"uri", uriFor(program.sources.File(file).Path())}, {"range", std::move(range)}});
}

bool Valid(const Program& program, const SourceLoc& loc) {
    return loc.file >= 1 && loc.file <= program.sources.Count() && loc.line >= 1;
}

// The name written at byte offset `at` of line (a cursor just after it counts):
// [begin, end) with its `$`; false when there is none.
bool WordAt(std::string_view line, std::size_t at, std::size_t& begin, std::size_t& end) {
    // An offset past the end is treated as a cursor at the end of the line, where the name just
    // before it can still be found.
    if (at > line.size()) at = line.size();
    std::size_t s = at;
    auto part = [&](std::size_t i) { return IsNameChar(line[i]) || line[i] == '$'; };
    // A character under the cursor wins over the one before it. In `foo(` offset 3 is on the
    // parenthesis, so the next branch steps back to the last `o`.
    if (s < line.size() && part(s)) {
    } else if (s > 0 && part(s - 1)) {
        --s;
    } else {
        return false;
    }
    // A `$` belongs to a name only directly after a name character. Stepping back onto that
    // character lets the leftward scan below run, since it stops at `$`.
    if (line[s] == '$') {
        if (s == 0 || !IsNameChar(line[s - 1])) return false;
        --s;
    }
    while (s > 0 && IsNameChar(line[s - 1])) --s;
    while (s < line.size() && !IsNameStart(line[s]) && IsNameChar(line[s])) ++s;
    // The skip above passes leading characters that may continue a name but not begin one, so
    // `10abc` yields `abc`. A plain number leaves nothing to start a name and is refused here.
    if (s >= line.size() || !IsNameStart(line[s])) return false;
    std::size_t e = s;
    while (e < line.size() && IsNameChar(line[e])) ++e;
    // One `$` is taken as part of the name, so `s$` is found whole whether the cursor is on the
    // `s` or on the `$`.
    if (e < line.size() && line[e] == '$') ++e;
    begin = s;
    end = e;
    return true;
}

// The same search for a 1-based column, giving the text itself or "" when the cursor touches no
// name.
std::string WordAt(const Program& program, const Place& at) {
    std::string_view line = LineText(program, at.file, at.line);
    std::size_t b, e;
    if (!WordAt(line, static_cast<std::size_t>(std::max(at.col - 1, 0)), b, e)) return "";
    return std::string(line.substr(b, e - b));
}

// The length of the name written at (line, col), or 0.
int NameLength(std::string_view line, int col) {
    // For column 0 this subtraction wraps to a huge value. The next line tests the column before
    // it uses the offset, so that order matters.
    std::size_t s = static_cast<std::size_t>(col - 1);
    // Unlike WordAt, this does not look to the left: the column must be that of the name's first
    // character. Walker uses this to test whether a position from the tree really begins a name.
    if (col < 1 || s >= line.size() || !IsNameStart(line[s])) return 0;
    std::size_t e = s;
    while (e < line.size() && IsNameChar(line[e])) ++e;
    if (e < line.size() && line[e] == '$') ++e;
    return static_cast<int>(e - s);
}

// A name's last character decides its type in this language: `$` makes it text. Completion, field
// hovers and the rename check rely on this.
bool IsText(const std::string& name) {
    return !name.empty() && name.back() == '$';
}

// ---- names and scopes

const Symbol* TypeNamed(const Program& program, const std::string& name) {
    // Both sides are folded before comparing, so the case a name is typed in does not matter. The
    // other name searches here do the same.
    const std::string key = Fold(name);
    for (const auto& s : program.symbols) {
        if (s->kind == SymbolKind::Type && Fold(s->name) == key) return s.get();
    }
    return nullptr;
}

// These names are seen from every file and function, wherever they are declared. Visible and the
// clash check of a rename both depend on this split.
bool IsGlobalKind(const Symbol& s) {
    switch (s.kind) {
        case SymbolKind::Global:
        case SymbolKind::Function:
        case SymbolKind::Native:
        case SymbolKind::Type:
        case SymbolKind::Label:
            return true;
        // A constant declared inside a function belongs to that function, while one without an
        // owner is known to the whole program.
        case SymbolKind::Const:
            return s.function == nullptr;
        default:
            return false;
    }
}

// The last line of a FUNCTION (its ENDFUNCTION; without one, the line before
// the next FUNCTION).
int LastLine(const Module& module, std::size_t i) {
    // `i` must be the index of a FUNCTION in module.stmts. The search below needs the index to
    // look at the statements that follow.
    const Stmt& fn = *module.stmts[i];
    // A file number of 0 means that no ENDFUNCTION was recorded, as happens while the function is
    // still being typed.
    if (fn.endRange.begin.file) return fn.endRange.begin.line;
    for (std::size_t k = i + 1; k < module.stmts.size(); ++k) {
        if (module.stmts[k]->kind == StmtKind::Function)
            return module.stmts[k]->range.begin.line - 1;
    }
    // An unclosed function with no other after it runs to the end of the file, so any later line
    // counts as inside it.
    return INT_MAX;
}

const Stmt* EnclosingFunction(const Program& program, const Place& at) {
    // Modules are held in file order from index 0, so file 1 is modules[0]. An unknown file has no
    // enclosing function.
    if (at.file < 1 || at.file > static_cast<int>(program.modules.size())) return nullptr;
    const Module& m = *program.modules[static_cast<std::size_t>(at.file - 1)];
    for (std::size_t i = 0; i < m.stmts.size(); ++i) {
        const Stmt& s = *m.stmts[i];
        if (s.kind == StmtKind::Function && s.range.begin.line <= at.line &&
            at.line <= LastLine(m, i))
            return &s;
    }
    return nullptr;
}

bool Visible(const Symbol& s, const Place& at, const Stmt* fn) {
    if (IsGlobalKind(s)) return true;
    // A parameter is known in the whole function. Other names count from the line of their
    // declaration on, and that line itself is included whatever the column.
    bool fromHere = s.kind == SymbolKind::Param || s.declared.begin.line <= at.line;
    // Ownership is tested by comparing statement pointers, so `fn` must come from the same
    // analysed program as the symbol.
    if (s.function) return s.function == fn && fromHere;
    return fn == nullptr && at.file == 1 && fromHere;  // the main program's own
}

// Works out the enclosing function once for all symbols and keeps the program's own order, which
// Lookup uses to settle ties.
std::vector<const Symbol*> VisibleSymbols(const Program& program, const Place& at) {
    const Stmt* fn = EnclosingFunction(program, at);
    std::vector<const Symbol*> out;
    for (const auto& s : program.symbols) {
        if (Visible(*s, at, fn)) out.push_back(s.get());
    }
    return out;
}

// The symbol a name means at a place: a local before a global.
const Symbol* Lookup(const Program& program, const Place& at, const std::string& name) {
    const std::string key = Fold(name);
    const Symbol* found = nullptr;
    for (const Symbol* s : VisibleSymbols(program, at)) {
        if (Fold(s->name) != key) continue;
        // The first match stays unless it is program-wide and a later one belongs to the function.
        // With a GLOBAL `n` and a LOCAL `n` the local wins in either order.
        if (!found || (found->function == nullptr && s->function != nullptr)) found = s;
    }
    return found;
}

const VarDecl* FieldOf(const Stmt* record, const std::string& name) {
    // Accepting null lets callers pass on the record of an unresolved type without testing it
    // first.
    if (!record) return nullptr;
    const std::string key = Fold(name);
    for (const VarDecl& f : record->decls) {
        if (Fold(f.name) == key) return &f;
    }
    return nullptr;
}

// ---- words for kinds and declarations

std::string Plural(long long n, const char* one, const char* many) {
    // Only 1 takes the singular, so 0 gives "0 elements".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string KindPhrase(const TypeRef& t) {
    switch (t.kind) {
        case Kind::Num:
            return "a number";
        case Kind::Str:
            return "text";
        case Kind::NumArray:
            return "an array of numbers with " + Plural(t.rank, "dimension", "dimensions");
        case Kind::StrArray:
            return "an array of texts with " + Plural(t.rank, "dimension", "dimensions");
        case Kind::Record:
            // A record whose type was not resolved has no statement to take a name from, so a
            // question mark stands in for it.
            return "a record of type " + (t.record ? t.record->name : std::string("?"));
        case Kind::Void:
            return "nothing";
        case Kind::Error:
            break;
    }
    return "";
}

std::string Commas(int rank) {
    // Writes one comma fewer than there are dimensions: rank 1 gives `()`, rank 3 gives `(,,)`.
    // The test keeps a rank of 0 from turning into a negative count.
    return "(" + std::string(rank > 1 ? rank - 1 : 0, ',') + ")";
}

std::string ParamText(const Param& p) {
    // Builds the parameter in source order: BYREF, the name, the dimensions, then the record type.
    // The same text serves signatures and the symbol list.
    std::string s = p.byref ? "BYREF " + p.name : p.name;
    if (p.rank > 0) s += Commas(p.rank);
    if (!p.typeName.empty()) s += " AS " + p.typeName;
    return s;
}

// "Name(a, s$, BYREF r)" and the offsets of each parameter in it.
std::string UserSignature(const Stmt& fn, std::vector<std::pair<int, int>>* offsets = nullptr) {
    std::string s = fn.name + "(";
    for (std::size_t i = 0; i < fn.params.size(); ++i) {
        if (i) s += ", ";
        std::string p = ParamText(fn.params[i]);
        // The offsets are measured before the parameter is appended, so `s` still ends where it
        // begins. For `Add(a, b$)` they are 4 to 5 and 7 to 9, counted in UTF-16 units as the
        // protocol expects in a label.
        if (offsets)
            offsets->push_back({Utf16Column(s, static_cast<int>(s.size())),
                                Utf16Column(s + p, static_cast<int>(s.size() + p.size()))});
        s += p;
    }
    return s + ")";
}

std::string CommandParamText(const CommandParam& p) {
    // The marks for the parameter's kind are added around the bare name: `$` for text, `()` for an
    // array, BYREF for a variable that is passed by reference.
    std::string s = p.name;
    switch (p.kind) {
        case ParamKind::Num:
            break;
        case ParamKind::Str:
            s += "$";
            break;
        case ParamKind::NumRef:
            s = "BYREF " + s;
            break;
        case ParamKind::StrRef:
            s = "BYREF " + s + "$";
            break;
        case ParamKind::NumArray:
            s += "()";
            break;
        case ParamKind::StrArray:
            s += "$()";
            break;
    }
    // The brackets go on last so that they enclose every mark: an optional text parameter `sep`
    // reads `[sep$]`.
    return p.hasDefault ? "[" + s + "]" : s;
}

std::string CommandSignature(const Command& c, const CommandOverload& o,
                             std::vector<std::pair<int, int>>* offsets = nullptr) {
    std::string s = std::string(c.name) + "(";
    for (int i = 0; i < o.paramCount; ++i) {
        if (i) s += ", ";
        std::string p = CommandParamText(o.params[i]);
        // Byte offsets are used as label offsets without conversion, unlike in UserSignature. This
        // holds as long as the names in the command table are plain ASCII.
        if (offsets)
            offsets->push_back({static_cast<int>(s.size()), static_cast<int>(s.size() + p.size())});
        s += p;
    }
    s += ")";
    return s;
}

const char* ResultPhrase(ResultKind r) {
    switch (r) {
        case ResultKind::Num:
            return "gives a number";
        case ResultKind::Str:
            return "gives text";
        // A command without a result gives an empty phrase. CommandHover tests for this kind
        // first, so that no bare comment mark is left in its text.
        case ResultKind::Void:
            break;
    }
    return "";
}

// The language's own functions.
struct Builtin {
    // These functions are not found by FindCommand, so each place that treats commands must ask
    // FindBuiltin as well. Names are stored in capitals, with the `$` where there is one.
    const char* name;
    // One string is enough because each of these functions takes a single argument. SignatureHelp
    // relies on that when it marks the whole text between the parentheses.
    const char* param;
    const char* manual;
    bool text;  // gives text
};
const Builtin kBuiltins[] = {
    {"VAL", "text$", "the number value of a text", false},
    {"STR$", "number", "the text form of a number, no leading blank", true},
};

const Builtin* FindBuiltin(const std::string& name) {
    const std::string key = Fold(name);
    for (const Builtin& b : kBuiltins) {
        if (Fold(b.name) == key) return &b;
    }
    return nullptr;
}

std::string Number(double v) {
    // Fifteen significant digits print 0.1 as `0.1` and 3.0 as `3`. The longest result, with sign,
    // point and a three-digit exponent, is 22 characters and fits the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

std::string Where(const Program& program, const SourceRange& r) {
    // Things without a place in the source give "", which callers take as a sign to leave the line
    // out.
    if (!Valid(program, r.begin)) return "";
    return "declared in " + program.sources.File(r.begin.file).Display() + ", line " +
           std::to_string(r.begin.line);
}

// "4 elements (0 to 3)" when every statement that sizes the array gives the same constant sizes.
std::string ArraySize(const Index& index, const Symbol& s) {
    // The lists come from the walk that built the index, with one list for each statement that
    // gives the array sizes.
    const auto* sizings = index.Sizings(&s);
    if (!sizings || sizings->empty()) return "";
    std::vector<long long> sizes;
    for (const auto& list : *sizings) {
        std::vector<long long> these;
        for (const Expr* e : list) {
            // One size that is missing, not constant or not finite makes the whole answer unknown,
            // even if other statements give plain numbers.
            if (!e || !e->isConstant || !std::isfinite(e->constValue)) return "";
            // Fractions are cut toward zero, so a constant size of 4.9 is shown as 4.
            these.push_back(static_cast<long long>(std::trunc(e->constValue)));
        }
        // The first list is taken as it is and later ones must equal it, including the number of
        // dimensions. Sizes of 3 in one place and 5 in another give no answer.
        if (!sizes.empty() && these != sizes) return "";
        sizes = these;
    }
    long long count = 1;
    std::string ranges, dims;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        long long n = std::max(0LL, sizes[i]);
        // Dividing first shows whether the product would overflow, in which case the count stays
        // at the largest value. Testing `count > 0` avoids a division by zero after an empty
        // dimension.
        count = count > 0 && n > LLONG_MAX / count ? LLONG_MAX : count * n;
        if (i) ranges += ", ", dims += " × ";
        // Indexes start at 0, so a size of 4 gives "0 to 3". A size of 0 or less has no valid
        // index and reads "none".
        ranges += n ? "0 to " + std::to_string(n - 1) : "none";
        dims += std::to_string(n);
    }
    std::string out = Plural(count, "element", "elements") + " (";
    // The factors are added only for several dimensions. Sizes 3 and 4 give "12 elements (3 × 4: 0
    // to 2, 0 to 3)", while a single size of 4 gives "4 elements (0 to 3)".
    if (sizes.size() > 1) out += dims + ": ";
    return out + ranges + ")";
}

std::string Declaration(const Symbol& s) {
    switch (s.kind) {
        case SymbolKind::Function:
        case SymbolKind::Native:
            // The parameter list is stored in the declaring statement. Without that statement only
            // the name can be shown.
            if (s.decl)
                return std::string(s.kind == SymbolKind::Native ? "NATIVE FUNCTION "
                                                                : "FUNCTION ") +
                       UserSignature(*s.decl);
            return "FUNCTION " + s.name;
        case SymbolKind::Type:
            return "TYPE " + s.name;
        case SymbolKind::Label:
            return "LABEL " + s.name;
        case SymbolKind::Const:
            // Text constants are shown in quotes and numbers through Number, so that `"1"` and `1`
            // can be told apart.
            return "CONST " + s.name + " = " +
                   (s.type.kind == Kind::Str ? "\"" + s.constText + "\"" : Number(s.constValue));
        case SymbolKind::Param:
        case SymbolKind::Global:
        case SymbolKind::Local: {
            // A parameter gets no scope word, only BYREF where it applies, so its line looks as it
            // does in the function's header.
            std::string out = s.kind == SymbolKind::Global  ? "GLOBAL "
                              : s.kind == SymbolKind::Local ? "LOCAL "
                                                            : (s.byref ? "BYREF " : "");
            out += s.name;
            if (s.type.kind == Kind::NumArray || s.type.kind == Kind::StrArray)
                out += Commas(s.type.rank);
            if (s.type.kind == Kind::Record && s.type.record) out += " AS " + s.type.record->name;
            return out;
        }
    }
    return s.name;
}

std::string SymbolHover(const Program& program, const Index& index, const Symbol& s) {
    // The declaration goes into a fenced block tagged with the language, so that an editor can
    // colour it like source.
    std::string out = "```tarnex\n" + Declaration(s) + "\n```\n";
    // Each fact is later written with an empty line before it, which Markdown needs to show it as
    // a paragraph of its own.
    std::vector<std::string> facts;
    switch (s.kind) {
        case SymbolKind::Function:
        case SymbolKind::Native:
            facts.push_back(
                std::string(s.kind == SymbolKind::Native ? "a NATIVE function, " : "a function, ") +
                (s.type.kind == Kind::Str ? "gives text" : "gives a number"));
            break;
        case SymbolKind::Type:
            // Without the declaring statement the fields are unknown, and nothing is said about
            // them. A type that has a statement but no fields is reported as "no fields".
            if (s.decl) {
                std::string fields;
                for (const VarDecl& f : s.decl->decls)
                    fields += (fields.empty() ? "" : ", ") + f.name;
                facts.push_back("a record type: " +
                                (fields.empty() ? std::string("no fields") : fields));
            }
            break;
        case SymbolKind::Label:
            facts.push_back("a place in the DATA: after `RESTORE " + s.name +
                            "` the next READ takes item " + std::to_string(s.dataIndex) +
                            " (counting from 0)");
            break;
        default: {
            std::string what = s.kind == SymbolKind::Param ? "a parameter: " : "";
            what += KindPhrase(s.type);
            // Stays empty for everything that no statement sizes, plain variables included, so the
            // kind of the symbol needs no test here.
            std::string size = ArraySize(index, s);
            if (!size.empty()) what += "; " + size;
            // The owner is named only when it is a FUNCTION statement. Parameters have their own
            // wording on a later line, so the two never appear together.
            if (s.function && s.kind != SymbolKind::Param && s.function->kind == StmtKind::Function)
                what += ", in " + s.function->name;
            if (s.function && s.kind == SymbolKind::Param) what += ", of " + s.function->name;
            facts.push_back(what);
        }
    }
    std::string where = Where(program, s.declared);
    if (!where.empty()) facts.push_back(where);
    for (const std::string& f : facts) out += "\n" + f + "\n";
    return out;
}

std::string FieldHover(const Program& program, const Stmt& record, const VarDecl& f) {
    // The first line repeats the field as declared, with AS for a nested record. A declared type
    // name takes precedence over the `$` rule in the description below.
    std::string out = "```tarnex\n" + f.name + (f.typeName.empty() ? "" : " AS " + f.typeName) +
                      "\n```\n\na field of " + record.name + ", ";
    out += !f.typeName.empty() ? "a record of type " + f.typeName
           : IsText(f.name)    ? "text"
                               : "a number";
    std::string where = Where(program, f.range);
    if (!where.empty()) out += "\n\n" + where;
    return out + "\n";
}

std::string CommandHover(const Command& c) {
    std::string out = "```tarnex\n";
    // All forms of a command share one fenced block with one line each. The result follows an
    // apostrophe, the language's comment mark, so the line still reads as source.
    for (int i = 0; i < c.overloadCount; ++i) {
        const CommandOverload& o = c.overloads[i];
        out += CommandSignature(c, o);
        if (o.result != ResultKind::Void) out += std::string("  ' ") + ResultPhrase(o.result);
        out += "\n";
    }
    out += "```\n\n" + std::string(c.manual) + "\n";
    return out;
}

Json Markdown(std::string text) {
    return Obj({{"kind", "markdown"}, {"value", std::move(text)}});
}

// ---- text before the cursor

// Whether the end of `prefix` (a line's start) is inside a text literal or a comment.
bool InTextOrComment(std::string_view prefix) {
    // The quote state decides how each character is read, so an apostrophe in `PRINT "it's` starts
    // no comment and the answer is still true because the text is open.
    bool text = false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = prefix[i];
        if (text) {
            // A doubled quote inside a text closes it and opens it again at once, which leaves the
            // state right without a special case.
            if (c == '"') text = false;
            continue;
        }
        if (c == '"') {
            text = true;
        } else if (c == '\'') {
            return true;
        } else if ((c == 'r' || c == 'R') && (i == 0 || !IsNameChar(prefix[i - 1])) &&
                   Fold(prefix.substr(i, 3)) == "rem" &&
                   (i + 3 >= prefix.size() || !IsNameChar(prefix[i + 3])) &&
                   i + 3 < prefix.size()) {
            // REM counts only as a whole word with something after it. A prefix ending in `REM`
            // itself may still be a word being typed, so completion goes on there.
            return true;
        }
    }
    // A text that is still open at the end of the prefix means that the cursor is inside it.
    return text;
}

// The record of the chain `a.b(1).c` that ends just before the dot at `dot`, or null.
const Stmt* ChainRecord(const Program& program, const Place& at, std::string_view prefix,
                        std::size_t dot) {
    // The chain is read from right to left, since only its end is known, and each name is put in
    // front. For `a.b(1).c` the list grows from c to b, c to a, b, c.
    std::vector<std::string> names;
    std::size_t pos = dot;
    for (;;) {
        // Indexes in parentheses do not affect the record's type, so they are jumped over by
        // counting nested pairs backwards.
        if (pos > 0 && prefix[pos - 1] == ')') {
            int depth = 0;
            while (pos > 0) {
                char c = prefix[--pos];
                if (c == ')') ++depth;
                if (c == '(' && --depth == 0) break;
            }
            // The start of the line was reached before the parentheses balanced, so the chain
            // cannot be read from this line alone.
            if (depth != 0) return nullptr;
        }
        std::size_t end = pos;
        while (pos > 0 && IsNameChar(prefix[pos - 1])) --pos;
        // Blanks, digits in first place and a `$` all end up here, because what stands before the
        // dot must then be something other than a record name.
        if (pos == end || !IsNameStart(prefix[pos])) return nullptr;
        names.insert(names.begin(), std::string(prefix.substr(pos, end - pos)));
        if (pos > 0 && prefix[pos - 1] == '.') {
            --pos;
            continue;
        }
        break;
    }
    // Only the first name is looked up by scope. The ones after it are fields and are searched in
    // the record that the previous step found.
    const Symbol* first = Lookup(program, at, names[0]);
    if (!first || first->type.kind != Kind::Record) return nullptr;
    const Stmt* record = first->type.record;
    for (std::size_t i = 1; i < names.size() && record; ++i) {
        const VarDecl* f = FieldOf(record, names[i]);
        // A field without a type name is a number or a text and has no fields of its own, so the
        // chain breaks here.
        if (!f || f->typeName.empty()) return nullptr;
        const Symbol* t = TypeNamed(program, f->typeName);
        // An unknown type sets the record to null, which ends the loop and becomes the answer.
        record = t ? t->decl : nullptr;
    }
    return record;
}

Json Item(std::string label, int kind, std::string detail, std::string doc = "") {
    Json item = Obj({{"label", std::move(label)}, {"kind", kind}});
    // Empty texts are left out of the item altogether, so an editor does not get blank entries to
    // show.
    if (!detail.empty()) item.Set("detail", std::move(detail));
    if (!doc.empty()) item.Set("documentation", std::move(doc));
    return item;
}

// The call the cursor is in: a command or function name and the index of the
// argument (commas at its depth so far).
struct CallAt {
    std::string name;
    // Counts from 0: in `foo(1, ` the cursor is in argument 1.
    int argument = 0;
};

bool Callable(const Program& program, const Place& at, const std::string& name) {
    // Commands and built-in functions are tried before the user's names, the same order that
    // SignatureHelp follows when it looks the name up again.
    if (FindCommand(name) || FindBuiltin(name)) return true;
    const Symbol* s = Lookup(program, at, name);
    return s && (s->kind == SymbolKind::Function || s->kind == SymbolKind::Native);
}

bool CallAround(const Program& program, const Place& at, std::string_view prefix, CallAt& out) {
    struct Open {
        // The word directly before the parenthesis, or "" for one that only groups an expression.
        // It may also be an array name, which is sorted out at the end.
        std::string name;
        int commas = 0;
    };
    std::vector<Open> stack;
    std::string statementName;
    bool statementForm = false;  // the statement's first word was a name followed by a blank
    int statementCommas = 0;
    bool atStart = true;
    std::string lastWord;
    for (std::size_t i = 0; i < prefix.size();) {
        char c = prefix[i];
        // A text is jumped over as a whole, so that commas, colons and parentheses in it do not
        // change the count. An open text means that the cursor is in it, where no call applies.
        if (c == '"') {
            std::size_t close = prefix.find('"', i + 1);
            if (close == std::string_view::npos) return false;  // inside a text
            i = close + 1;
            lastWord.clear();
            atStart = false;
            continue;
        }
        if (c == '\'') return false;
        if (IsNameStart(c)) {
            std::size_t e = i;
            while (e < prefix.size() && IsNameChar(prefix[e])) ++e;
            if (e < prefix.size() && prefix[e] == '$') ++e;
            std::string word(prefix.substr(i, e - i));
            std::string key = Fold(word);
            if (key == "rem" && (e >= prefix.size() || prefix[e] == ' ')) return false;
            // THEN and ELSE start a new statement on the same line, so in `IF a THEN PLOT 1, ` the
            // commas are counted for PLOT. Inside parentheses these words have no such effect.
            if (stack.empty() && (key == "then" || key == "else")) {
                atStart = true;
                statementForm = false;
                statementCommas = 0;
                lastWord.clear();
                i = e;
                continue;
            }
            if (atStart && stack.empty()) {
                statementName = word;
                // A command used as a statement needs no parentheses, only a blank after it. The
                // name must be callable, otherwise any first word on a line would look like a
                // call.
                statementForm = e < prefix.size() && (prefix[e] == ' ' || prefix[e] == '\t') &&
                                Callable(program, at, word);
                statementCommas = 0;
                if (e == prefix.size()) statementForm = false;
            }
            atStart = false;
            // Kept across blanks, since only other characters clear it, so `foo (` still counts as
            // a call of foo.
            lastWord = word;
            i = e;
            continue;
        }
        // Numbers are consumed together with any letters in them. Otherwise the `e3` of `2e3`
        // would be read as a name and could be taken for the name before a parenthesis.
        if (c >= '0' && c <= '9') {
            while (i < prefix.size() && (IsNameChar(prefix[i]) || prefix[i] == '.')) ++i;
            lastWord.clear();
            atStart = false;
            continue;
        }
        if (c == '(') {
            stack.push_back({lastWord, 0});
        } else if (c == ')') {
            // A closing parenthesis without a partner is ignored, as it may be left over while the
            // line is being edited.
            if (!stack.empty()) stack.pop_back();
        } else if (c == ',') {
            if (!stack.empty())
                ++stack.back().commas;
            else
                ++statementCommas;
        } else if (c == ':' && stack.empty()) {
            // A colon outside parentheses ends the statement. The comma count is not reset here
            // but when the next statement's first name is read.
            atStart = true;
            statementForm = false;
        } else if (c == '=' && stack.empty()) {
            statementForm = false;  // an assignment, not a statement call
        }
        if (c != ' ' && c != '\t') lastWord.clear();
        // Blanks leave the flag alone and a colon keeps it set. Any other character means that the
        // statement has begun, so a later word is not its first.
        if (c != ' ' && c != '\t') atStart = atStart && c == ':';
        ++i;
    }
    // The innermost parenthesis is tried first, and those that group or index are passed over. For
    // `foo(1, (2 + ` with foo callable, the unnamed one is skipped and the answer is foo, argument
    // 1.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (!it->name.empty() && Callable(program, at, it->name)) {
            out.name = it->name;
            out.argument = it->commas;
            return true;
        }
    }
    // Applies only when no parenthesis is open. `PLOT 1, ` then gives PLOT with argument 1.
    if (statementForm && stack.empty()) {
        out.name = statementName;
        out.argument = statementCommas;
        return true;
    }
    return false;
}

// ---- the index

class Walker {
public:
    // The lists belong to the Index that is being built and are filled in place. TYPE names are
    // gathered first because the tree holds them as plain text, not as symbols, and a use may come
    // before its TYPE.
    Walker(const Program& program, std::vector<Occurrence>& out,
           std::map<const Symbol*, std::vector<std::vector<const Expr*>>>& sizings)
        : m_program(program), m_out(out), m_sizings(sizings) {
        for (const auto& s : program.symbols) {
            if (s->kind == SymbolKind::Type) m_types[Fold(s->name)] = s.get();
        }
    }

    // Takes statements in tree order and skips empty ones. The entries need not come out in source
    // order, since the Index sorts them afterwards.
    void Module(const tbas::Module& m) {
        for (const StmtPtr& s : m.stmts)
            if (s) Statement(*s);
    }

private:
    // A use or the declaration of a symbol, or of a field of `record`
    // (fieldDeclaration: the field's own line in its TYPE).
    void Add(const SourceRange& r, const std::string& name, const Symbol* s,
             const Stmt* record = nullptr, bool fieldDeclaration = false) {
        // An entry needs a symbol, or a record for a field, and a place in the source. Unresolved
        // names and things without a position are dropped.
        if ((!s && !record) || !Valid(m_program, r.begin)) return;
        std::string_view line = LineText(m_program, r.begin.file, r.begin.line);
        int length = NameLength(line, r.begin.col);
        // The source must really spell the name at this place. Ranges from the tree can point at
        // other text, and a rename would then overwrite something that is not the name.
        if (length == 0 || !SameName(line.substr(static_cast<std::size_t>(r.begin.col - 1),
                                                 static_cast<std::size_t>(length)),
                                     name))
            return;
        Occurrence o;
        o.file = r.begin.file;
        o.line = r.begin.line;
        o.col = r.begin.col;
        o.length = length;
        o.symbol = s;
        if (s) {
            // The declaration is told from a use by its position alone: it is the occurrence that
            // starts exactly where the symbol was declared.
            o.declaration = s->declared.begin.file == o.file && s->declared.begin.line == o.line &&
                            s->declared.begin.col == o.col;
        } else {
            // Fields have no symbol of their own, so they are identified by their TYPE statement
            // and folded name. Equal field names in two types are therefore kept apart.
            o.record = record;
            o.field = Fold(name);
            o.declaration = fieldDeclaration;
        }
        m_out.push_back(std::move(o));
    }

    // Records the type written after AS. A missing or unknown type name adds nothing.
    void TypeUse(const std::string& name, const SourceRange& r) {
        if (name.empty()) return;
        auto it = m_types.find(Fold(name));
        if (it != m_types.end()) Add(r, name, it->second);
    }

    void Sized(const Symbol* s, const std::vector<ExprPtr>& sizes) {
        // A declaration without sizes is not recorded, so it does not count against the sizes that
        // other statements give.
        if (!s || sizes.empty()) return;
        std::vector<const Expr*> list;
        // The pointers are borrowed from the program's tree, so the Index must not be used after
        // that program is gone.
        for (const ExprPtr& e : sizes) list.push_back(e.get());
        m_sizings[s].push_back(std::move(list));
    }

    void Expression(const Expr* e) {
        if (!e) return;
        // The parts are visited whether or not the expression itself resolves, so names in the
        // arguments of an unknown call are still indexed.
        for (const ExprPtr& a : e->args) Expression(a.get());
        if ((e->kind == ExprKind::Name || e->kind == ExprKind::Call) && e->symbol) {
            Add(e->range, e->text, e->symbol);
        } else if (e->kind == ExprKind::Field && !e->args.empty() && e->args[0] &&
                   e->args[0]->type.kind == Kind::Record && e->args[0]->type.record) {
            const Stmt* record = e->args[0]->type.record;
            // A field that its record does not have is left out, so a misspelt one shows up
            // neither in references nor in a rename.
            if (FieldOf(record, e->text)) Add(e->range, e->text, nullptr, record);
        }
    }

    void Body(const Block& b) {
        for (const StmtPtr& s : b.stmts)
            if (s) Statement(*s);
    }

    // Cases that return have dealt with everything they hold. Those that break go on to the shared
    // part below, where their expressions and nested blocks are visited.
    void Statement(const Stmt& st) {
        switch (st.kind) {
            case StmtKind::Type:
                Add(st.nameRange, st.name, st.symbol);
                for (const VarDecl& f : st.decls) {
                    Add(f.range, f.name, nullptr, &st, true);
                    TypeUse(f.typeName, f.typeRange);
                }
                return;
            case StmtKind::Function:
            case StmtKind::Native:
                Add(st.nameRange, st.name, st.symbol);
                for (const Param& p : st.params) {
                    Add(p.range, p.name, p.symbol);
                    TypeUse(p.typeName, p.typeRange);
                }
                break;
            case StmtKind::Global:
            case StmtKind::Local:
            case StmtKind::Const:
                for (const VarDecl& d : st.decls) {
                    Add(d.range, d.name, d.symbol);
                    TypeUse(d.typeName, d.typeRange);
                    // Sizes and initial values may use other names, so they are walked as well as
                    // recorded by Sized.
                    for (const ExprPtr& e : d.sizes) Expression(e.get());
                    Expression(d.init.get());
                    Sized(d.symbol, d.sizes);
                }
                return;
            case StmtKind::Dim:
                for (const DimItem& d : st.dims) {
                    Add(d.range, d.name, d.symbol);
                    for (const ExprPtr& e : d.sizes) Expression(e.get());
                    Sized(d.symbol, d.sizes);
                }
                return;
            case StmtKind::For:
                Add(st.nameRange, st.name, st.symbol);
                // The name after NEXT has no range of its own, so its place is worked out from the
                // text that follows the keyword. Without this entry a rename would leave the old
                // name behind NEXT.
                if (st.symbol && st.endRange.begin.file) {
                    // NEXT name
                    std::string_view line =
                        LineText(m_program, st.endRange.begin.file, st.endRange.begin.line);
                    std::size_t next = static_cast<std::size_t>(st.endRange.begin.col - 1);
                    // Four is the length of NEXT. For `NEXT i` at column 1, p starts at 4, moves
                    // over the blank to 5, and the name is entered at column 6.
                    std::size_t p = next + 4;
                    // The bound must be tested first, since substr throws when it starts past the
                    // end. The word is compared because the recorded end need not be a NEXT.
                    if (next < line.size() && Fold(line.substr(next, 4)) == "next") {
                        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
                        SourceRange r = st.endRange;
                        r.begin.col = static_cast<int>(p) + 1;
                        // A bare NEXT, or one with another name, needs no test here: Add finds no
                        // matching name at that column and drops it.
                        Add(r, st.name, st.symbol);
                    }
                }
                break;
            case StmtKind::Restore:
            case StmtKind::Label:
                Add(st.nameRange, st.name, st.symbol);
                return;
            default:
                break;
        }
        // The fields that a kind of statement does not use are null or empty and are passed over,
        // so this part need not know which kind it has.
        Expression(st.expr.get());
        Expression(st.target.get());
        Expression(st.condition.get());
        Expression(st.from.get());
        Expression(st.to.get());
        Expression(st.step.get());
        Expression(st.value.get());
        for (const ExprPtr& e : st.targets) Expression(e.get());
        for (const ExprPtr& e : st.values) Expression(e.get());
        for (const IfBranch& b : st.branches) {
            Expression(b.condition.get());
            Body(b.body);
        }
        for (const SelectCase& c : st.cases) {
            for (const CaseValue& v : c.values) {
                Expression(v.low.get());
                Expression(v.high.get());
            }
            Body(c.body);
        }
        Body(st.body);
        Body(st.elseBody);
    }

    const Program& m_program;
    std::vector<Occurrence>& m_out;
    std::map<const Symbol*, std::vector<std::vector<const Expr*>>>& m_sizings;
    // Keyed by folded name, so that a type is found however its name is capitalised at the use.
    std::map<std::string, const Symbol*> m_types;
};

// What the cursor is on: an occurrence of the index, or a symbol found by its
// name when the tree has none there (a statement the parser could not read).
struct Target {
    // Null when the target was found by its spelling, so use the symbol or the record to tell
    // whether anything was found.
    const Occurrence* occurrence = nullptr;
    const Symbol* symbol = nullptr;
    const Stmt* record = nullptr;
    std::string field;
    bool Found() const { return symbol || record; }
};

Target TargetAt(const Program& program, const Index& index, const Place& at) {
    Target t;
    // The index is asked first because it holds what the analysis resolved. The search by spelling
    // below is only a substitute for places it does not cover.
    if (const Occurrence* o = index.At(at)) {
        t.occurrence = o;
        t.symbol = o->symbol;
        t.record = o->record;
        t.field = o->field;
        return t;
    }
    std::string word = WordAt(program, at);
    if (!word.empty()) {
        std::string_view line = LineText(program, at.file, at.line);
        std::size_t b, e;
        WordAt(line, static_cast<std::size_t>(std::max(at.col - 1, 0)), b, e);
        // A word after a dot can only be a field. The branch returns even when none is found, so
        // that a variable of the same name is not taken for it.
        if (b > 0 && line[b - 1] == '.') {
            // A field in a chain the tree does not hold.
            if (const Stmt* record = ChainRecord(program, at, line.substr(0, b - 1), b - 1)) {
                if (FieldOf(record, word)) {
                    t.record = record;
                    t.field = Fold(word);
                }
            }
            return t;
        }
        t.symbol = Lookup(program, at, word);
    }
    return t;
}

std::vector<const Occurrence*> OccurrencesOf(const Index& index, const Target& t) {
    std::vector<const Occurrence*> out;
    // A blank occurrence carries the target's identity, which lets SameAs decide for symbols and
    // fields alike.
    Occurrence key;
    key.symbol = t.symbol;
    key.record = t.record;
    key.field = t.field;
    for (const Occurrence& o : index.All()) {
        if (o.SameAs(key)) out.push_back(&o);
    }
    return out;
}

}  // namespace

// ---- Index

Index::Index(const Program& program) {
    Walker walker(program, m_all, m_sizings);
    for (const auto& m : program.modules)
        if (m) walker.Module(*m);
    // Sorting by position makes references and edits come out in reading order. The stable sort
    // keeps entries at the same place in the order in which the walk added them.
    std::stable_sort(m_all.begin(), m_all.end(), [](const Occurrence& a, const Occurrence& b) {
        if (a.file != b.file) return a.file < b.file;
        if (a.line != b.line) return a.line < b.line;
        return a.col < b.col;
    });
}

const Occurrence* Index::At(const Place& place) const {
    for (const Occurrence& o : m_all) {
        // The column just after the name still counts, as the cursor is there after typing it. A
        // name at column 5 with length 3 answers to columns 5 to 8.
        if (o.file == place.file && o.line == place.line && place.col >= o.col &&
            place.col <= o.col + o.length)
            return &o;
    }
    return nullptr;
}

const std::vector<std::vector<const Expr*>>* Index::Sizings(const Symbol* s) const {
    // Null means that no statement sized the symbol. Using find rather than the subscript keeps
    // the const lookup from adding entries.
    auto it = m_sizings.find(s);
    return it == m_sizings.end() ? nullptr : &it->second;
}

Place ToPlace(const Program& program, int file, int line, int character) {
    Place p;
    p.file = file;
    const SourceFile& f = program.sources.File(file);
    // The protocol counts lines from 0, the sources from 1. The line is held within the file, as a
    // request may name one past its end.
    p.line = std::max(1, std::min(line + 1, f.LineCount()));
    // The character offset counts UTF-16 units and is turned into a byte column of the chosen
    // line, so the line must be settled first.
    p.col = ByteColumn(f.Line(p.line), std::max(character, 0)) + 1;
    return p;
}

// ---- diagnostics

std::map<std::string, Json> PublishDiagnostics(const Program& program, const UriFor& uriFor) {
    std::map<std::string, Json> out;
    // Every file gets an array, even an empty one. Published diagnostics replace earlier ones, so
    // the empty array is what clears a file whose errors are gone.
    for (int i = 1; i <= program.sources.Count(); ++i)
        out[program.sources.File(i).Path()] = Json::MakeArray();
    // Without sources there is no file 1 for messages that have no place of their own.
    if (program.sources.Count() == 0) return out;
    for (const Diagnostic& d : program.diags.All()) {
        // A diagnostic without a usable place is put at the very start of file 1 with an empty
        // range, so that it still reaches the user.
        int file = Valid(program, d.range.begin) ? d.range.begin.file : 1;
        Json range = Valid(program, d.range.begin) ? RangeOf(program, d.range)
                                                   : RangeOf(program, 1, 1, 1, 0);
        std::string message = d.message;
        Json related = Json::MakeArray();
        for (const DiagNote& n : d.notes) {
            // A note with a place becomes a related location that can be jumped to. One without a
            // place would be lost there, so it is added to the message text.
            if (Valid(program, n.range.begin)) {
                related.Push(Obj({{"location", Location(program, uriFor, n.range.begin.file,
                                                        RangeOf(program, n.range))},
                                  {"message", n.message}}));
            } else {
                message += "\nnote: " + n.message;
            }
        }
        for (const std::string& h : d.help) message += "\nhelp: " + h;
        // In the protocol severity 1 is an error and 2 a warning. Everything that is not an error
        // is sent as a warning.
        Json diag = Obj({{"range", std::move(range)},
                         {"severity", d.severity == Severity::Error ? 1 : 2},
                         {"source", "tarnexc"},
                         {"message", std::move(message)}});
        if (related.Size()) diag.Set("relatedInformation", std::move(related));
        out[program.sources.File(file).Path()].Push(std::move(diag));
    }
    return out;
}

// ---- completion

Json Completion(const Program& program, const Place& at) {
    Json items = Json::MakeArray();
    std::string_view line = LineText(program, at.file, at.line);
    std::size_t byte = std::min(static_cast<std::size_t>(std::max(at.col - 1, 0)), line.size());
    std::string_view prefix = line.substr(0, byte);
    // An empty list is returned, not null, so ordinary words in a text or comment bring up no
    // suggestions.
    if (InTextOrComment(prefix)) return Obj({{"isIncomplete", false}, {"items", items}});
    // Finds where the word being typed begins. The word is not used to filter the list: all that
    // fits the place is sent, and the editor narrows it down.
    std::size_t word = byte;
    while (word > 0 && IsNameChar(prefix[word - 1])) --word;
    // After a dot only fields make sense. If the record is unknown the list stays empty, so that
    // program-wide names are not offered there.
    if (word > 0 && prefix[word - 1] == '.') {
        if (const Stmt* record = ChainRecord(program, at, prefix, word - 1)) {
            for (const VarDecl& f : record->decls) {
                std::string detail = f.typeName.empty() ? (IsText(f.name) ? "text" : "a number")
                                                        : "AS " + f.typeName;
                items.Push(Item(f.name, kCiField, detail, "a field of " + record->name));
            }
        }
        return Obj({{"isIncomplete", false}, {"items", items}});
    }
    // After AS only a TYPE fits, after RESTORE only a LABEL.
    std::size_t before = word;
    while (before > 0 && (prefix[before - 1] == ' ' || prefix[before - 1] == '\t')) --before;
    std::size_t keyword = before;
    while (keyword > 0 && IsNameChar(prefix[keyword - 1])) --keyword;
    // Stays empty unless a blank separates the two words. In `DIM p AS Po` the word starts at 9,
    // the blanks at 8 and the keyword at 6, which gives "as". With the cursor right after `AS`
    // that is still the word being typed.
    const std::string previous =
        before < word ? Fold(prefix.substr(keyword, before - keyword)) : "";
    if (previous == "as" || previous == "restore") {
        SymbolKind wanted = previous == "as" ? SymbolKind::Type : SymbolKind::Label;
        // TYPEs and LABELs are known to the whole program, so no check of scope is needed.
        for (const auto& s : program.symbols) {
            if (s->kind == wanted)
                items.Push(Item(s->name, previous == "as" ? kCiStruct : kCiReference,
                                Declaration(*s), Where(program, s->declared)));
        }
        return Obj({{"isIncomplete", false}, {"items", items}});
    }
    // User names first; a local hides a GLOBAL of its name.
    std::vector<const Symbol*> visible = VisibleSymbols(program, at);
    // Remembers the function's own symbol for each name. The second pass can then drop
    // program-wide ones that it hides, wherever they stand in the order.
    std::map<std::string, const Symbol*> hiding;
    for (const Symbol* s : visible) {
        if (s->function) hiding[Fold(s->name)] = s;
    }
    for (const Symbol* s : visible) {
        auto local = hiding.find(Fold(s->name));
        if (local != hiding.end() && local->second != s) continue;
        int kind = kCiVariable;
        switch (s->kind) {
            case SymbolKind::Function:
            case SymbolKind::Native:
                kind = kCiFunction;
                break;
            case SymbolKind::Const:
                kind = kCiConstant;
                break;
            case SymbolKind::Type:
                kind = kCiStruct;
                break;
            case SymbolKind::Label:
                kind = kCiReference;
                break;
            default:
                break;
        }
        items.Push(Item(s->name, kind, Declaration(*s), Where(program, s->declared)));
    }
    for (int i = 0; i < kCommandCount; ++i) {
        const Command& c = kCommands[i];
        items.Push(Item(c.name, kCiFunction, c.usage, c.manual));
    }
    for (const Builtin& b : kBuiltins)
        items.Push(Item(b.name, kCiFunction, std::string(b.name) + " (" + b.param + ")", b.manual));
    // This relies on the order of the token enum: keywords must stay in one run from KwAnd to
    // KwNative, and one added outside it would not be offered.
    for (int k = static_cast<int>(Tok::KwAnd); k <= static_cast<int>(Tok::KwNative); ++k) {
        const char* spelling = TokSpelling(static_cast<Tok>(k));
        // Tokens in the run without a spelling give no item.
        if (spelling && *spelling) items.Push(Item(spelling, kCiKeyword, "keyword"));
    }
    for (int i = 0; i < kNamedConstantCount; ++i) {
        const NamedConstant& c = kNamedConstants[i];
        items.Push(Item(c.name, kCiConstant, "= " + Number(c.value), c.manual));
    }
    return Obj({{"isIncomplete", false}, {"items", items}});
}

// ---- hover

Json Hover(const Program& program, const Index& index, const Place& at) {
    std::string_view line = LineText(program, at.file, at.line);
    std::size_t b, e;
    if (!WordAt(line, static_cast<std::size_t>(std::max(at.col - 1, 0)), b, e)) return Json();
    // The range is taken from the word under the cursor, not from the index, because commands and
    // names found by spelling have no occurrence.
    Json range =
        RangeOf(program, at.file, at.line, static_cast<int>(b) + 1, static_cast<int>(e - b));
    std::string word(line.substr(b, e - b));
    std::string text;
    Target t = TargetAt(program, index, at);
    // The user's own names come first and are explained even inside a comment. The checks below
    // apply to words that the program does not declare.
    if (t.symbol) {
        text = SymbolHover(program, index, *t.symbol);
    } else if (t.record) {
        const VarDecl* f = FieldOf(t.record, t.field);
        if (f) text = FieldHover(program, *t.record, *f);
    } else if (InTextOrComment(line.substr(0, b))) {
        // A command or constant word in ordinary comment text or a string is not a use of it, so
        // no explanation is shown.
        return Json();
    } else if (const Command* c = FindCommand(word)) {
        text = CommandHover(*c);
    } else if (const Builtin* bi = FindBuiltin(word)) {
        text = std::string("```tarnex\n") + bi->name + "(" + bi->param + ")  ' " +
               (bi->text ? "gives text" : "gives a number") + "\n```\n\n" + bi->manual + "\n";
    } else if (const NamedConstant* k = FindConstant(word)) {
        text = std::string("```tarnex\n") + k->name + " = " + Number(k->value) + "\n```\n\n" +
               k->manual + "\n";
    }
    // The word is a keyword or unknown, and a null answer shows no hover at all.
    if (text.empty()) return Json();
    return Obj({{"contents", Markdown(std::move(text))}, {"range", std::move(range)}});
}

// ---- signature help

Json SignatureHelp(const Program& program, const Place& at) {
    std::string_view line = LineText(program, at.file, at.line);
    std::size_t byte = std::min(static_cast<std::size_t>(std::max(at.col - 1, 0)), line.size());
    // The statement so far: the lines before that it continues (" _", or a
    // line ending in ',' or '(' inside parentheses) and this one.
    struct Piece {
        std::string_view text;
        bool underscore;
    };
    std::vector<Piece> before;
    // Lines are gathered upwards from the one before the cursor, at most 50 of them, which bounds
    // the work on each request.
    for (int l = at.line - 1; l >= 1 && l >= at.line - 50; --l) {
        std::string_view prev = LineText(program, at.file, l);
        while (!prev.empty() && (prev.back() == ' ' || prev.back() == '\t')) prev.remove_suffix(1);
        // The underscore must follow a blank, otherwise a name that ends in one would look like a
        // continued line.
        bool underscore = prev.size() >= 2 && prev.back() == '_' &&
                          (prev[prev.size() - 2] == ' ' || prev[prev.size() - 2] == '\t');
        if (underscore) {
            prev.remove_suffix(1);
        } else if (prev.empty() || (prev.back() != ',' && prev.back() != '(')) {
            break;
        }
        before.push_back({prev, underscore});
    }
    std::string prefix;
    int depth = 0;
    // The pieces were collected from the nearest line upwards, so they are joined in reverse to
    // get back the source order.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        // The quote state begins anew on each line, because a text does not run on to the next
        // one.
        bool text = false;
        for (char c : it->text) {
            if (c == '"') text = !text;
            if (text) continue;
            // Parentheses after a comment mark do not count toward the depth.
            if (c == '\'') break;
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        }
        // The added blank stands for the line break and keeps the last word of one line from
        // joining the first of the next. `foo(1,` followed by `2, ` becomes `foo(1, 2, `, which
        // puts the cursor in argument 2.
        prefix += std::string(it->text) + " ";
        // A ',' or '(' outside parentheses ends the statement there.
        if (!it->underscore && depth <= 0) {
            prefix.clear();
            depth = 0;
        }
    }
    prefix += std::string(line.substr(0, byte));
    CallAt call;
    // Names are looked up at the cursor's own place, so the right locals are seen even when the
    // call began on an earlier line.
    if (!CallAround(program, at, prefix, call)) return Json();
    Json signatures = Json::MakeArray();
    int active = 0;
    auto params = [](const std::vector<std::pair<int, int>>& offsets) {
        Json list = Json::MakeArray();
        // Each parameter is given as its start and end within the signature's label, which lets
        // the editor highlight the current one.
        for (auto [b, e] : offsets) list.Push(Obj({{"label", Json(Json::Array{b, e})}}));
        return list;
    };
    if (const Command* c = FindCommand(call.name)) {
        bool chosen = false;
        for (int i = 0; i < c->overloadCount; ++i) {
            std::vector<std::pair<int, int>> offsets;
            std::string label = CommandSignature(*c, c->overloads[i], &offsets);
            // The first form with room for the current argument is chosen. With forms of 1 and 3
            // parameters, argument index 1 selects the second. If none is long enough, the first
            // form stays active.
            if (!chosen && c->overloads[i].paramCount > call.argument) {
                active = i;
                chosen = true;
            }
            signatures.Push(Obj(
                {{"label", label}, {"documentation", c->manual}, {"parameters", params(offsets)}}));
        }
    } else if (const Builtin* b = FindBuiltin(call.name)) {
        std::string label = std::string(b->name) + "(" + b->param + ")";
        // The parameter starts after the name and its parenthesis. `VAL(text$)` has 10 characters,
        // so the range runs from 4 to 9 and leaves out the closing parenthesis.
        int open = static_cast<int>(std::string(b->name).size()) + 1;
        signatures.Push(
            Obj({{"label", label},
                 {"documentation", b->manual},
                 {"parameters", params({{open, static_cast<int>(label.size()) - 1}})}}));
    } else {
        const Symbol* s = Lookup(program, at, call.name);
        // Without a declaring statement there is no parameter list to show.
        if (!s || !s->decl) return Json();
        std::vector<std::pair<int, int>> offsets;
        std::string label = UserSignature(*s->decl, &offsets);
        signatures.Push(Obj({{"label", label},
                             {"documentation", Where(program, s->declared)},
                             {"parameters", params(offsets)}}));
    }
    return Obj({{"signatures", signatures},
                {"activeSignature", active},
                {"activeParameter", call.argument}});
}

// ---- definition, references, rename

Json Definition(const Program& program, const Index& index, const Place& at, const UriFor& uriFor) {
    Target t = TargetAt(program, index, at);
    // Commands and constants of the run-time have no place in the user's source, so they fall
    // through to the null answer at the end.
    if (t.symbol && Valid(program, t.symbol->declared.begin)) {
        const SourceRange& d = t.symbol->declared;
        return Location(program, uriFor, d.begin.file, RangeOf(program, d));
    }
    if (t.record) {
        const VarDecl* f = FieldOf(t.record, t.field);
        if (f && Valid(program, f->range.begin))
            return Location(program, uriFor, f->range.begin.file, RangeOf(program, f->range));
    }
    return Json();
}

Json References(const Program& program, const Index& index, const Place& at,
                bool includeDeclaration, const UriFor& uriFor) {
    Target t = TargetAt(program, index, at);
    // Null says that there is no name of the program here, whereas an empty array says that the
    // name has no uses to list.
    if (!t.Found()) return Json();
    Json out = Json::MakeArray();
    for (const Occurrence* o : OccurrencesOf(index, t)) {
        // The caller decides whether the declaration counts as a reference, and the flag was set
        // when the index was built.
        if (o->declaration && !includeDeclaration) continue;
        out.Push(Location(program, uriFor, o->file,
                          RangeOf(program, o->file, o->line, o->col, o->length)));
    }
    return out;
}

Json PrepareRename(const Program& program, const Index& index, const Place& at) {
    Target t = TargetAt(program, index, at);
    // A null answer tells the editor that nothing can be renamed here, before it asks for a new
    // name. The new name itself is judged later, in Refusal.
    if (!t.Found()) return Json();
    std::string_view line = LineText(program, at.file, at.line);
    std::size_t b, e;
    if (!WordAt(line, static_cast<std::size_t>(std::max(at.col - 1, 0)), b, e)) return Json();
    return RangeOf(program, at.file, at.line, static_cast<int>(b) + 1, static_cast<int>(e - b));
}

namespace {

bool ValidName(const std::string& name) {
    if (name.empty() || !IsNameStart(name[0])) return false;
    // A final `$` is left out of the character check, as it is allowed in that one place only.
    std::size_t n = IsText(name) ? name.size() - 1 : name.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!IsNameChar(name[i])) return false;
    return n > 0;
}

// Why newName cannot be what the target is called, or "".
std::string Refusal(const Program& program, const Target& t, const std::string& oldName,
                    const std::string& newName) {
    if (!ValidName(newName)) return "`" + newName + "` is not a name";
    // The `$` is part of the type, so adding or dropping it would change every use from text to
    // number or back, not just its name.
    if (IsText(oldName) != IsText(newName))
        return IsText(oldName) ? oldName + " is text: its new name must end in `$`"
                               : oldName + " is not text: its new name cannot end in `$`";
    // Keywords are compared without the `$`, so a keyword with a `$` after it is refused too.
    std::string bare = IsText(newName) ? newName.substr(0, newName.size() - 1) : newName;
    if (IsKeyword(bare)) return newName + " is a keyword";
    if (FindCommand(newName)) return newName + " is a command";
    if (FindConstant(newName)) return newName + " is a constant of the run-time";
    if (FindBuiltin(newName)) return newName + " is a function of the language";
    const std::string key = Fold(newName);
    // A change of case alone means the same name to the language. Returning here also avoids a
    // clash with a symbol that already shares the name, such as a GLOBAL hidden by a local.
    if (key == Fold(oldName)) return "";
    // Fields clash only with other fields of the same TYPE, so a variable of that name elsewhere
    // is no obstacle.
    if (t.record) {
        if (FieldOf(t.record, newName)) return t.record->name + " already has a field " + newName;
        return "";
    }
    // A target without a record must have a symbol, so callers have to test Found before they ask.
    const Symbol& s = *t.symbol;
    for (const auto& other : program.symbols) {
        if (other.get() == &s || Fold(other->name) != key) continue;
        // A name of the whole program clashes with every other; a local one
        // with the program's names and those of its own function.
        if (IsGlobalKind(s) || IsGlobalKind(*other) || other->function == s.function) {
            std::string where = Where(program, other->declared);
            return newName + " is taken" + (where.empty() ? "" : ": " + where);
        }
    }
    return "";
}

}  // namespace

Json Rename(const Program& program, const Index& index, const Place& at, const std::string& newName,
            const UriFor& uriFor, std::string& error) {
    Target t = TargetAt(program, index, at);
    if (!t.Found()) {
        // The word itself is used to say why nothing can be renamed. The order goes from commands
        // to constants to keywords, and an undeclared name is what remains.
        std::string word = WordAt(program, at);
        if (FindCommand(word) || FindBuiltin(word))
            error = "cannot rename " + word + ": it is a command";
        else if (FindConstant(word))
            error = "cannot rename " + word + ": it is a constant of the run-time";
        else if (!word.empty() && IsKeyword(IsText(word) ? word.substr(0, word.size() - 1) : word))
            error = "cannot rename " + word + ": it is a keyword";
        else
            error = word.empty() ? "no name here to rename" : word + " is not declared";
        return Json();
    }
    // The target's field name is folded, so the spelling from the declaration is fetched below for
    // use in messages.
    std::string oldName = t.symbol ? t.symbol->name : t.field;
    if (t.record) {
        if (const VarDecl* f = FieldOf(t.record, t.field)) oldName = f->name;
    }
    error = Refusal(program, t, oldName, newName);
    // On refusal the answer is null and `error` holds the reason. On success `error` is empty, so
    // callers can tell the two apart.
    if (!error.empty()) return Json();
    Json changes = Json::MakeObject();
    std::map<int, Json> perFile;
    for (const Occurrence* o : OccurrencesOf(index, t)) {
        // Each edit replaces the whole name including its `$`, which is why the new name has to
        // carry one as well.
        perFile[o->file].Push(Obj({{"range", RangeOf(program, o->file, o->line, o->col, o->length)},
                                   {"newText", newName}}));
    }
    // The protocol wants the edits grouped under the URI of each file, and the source paths are
    // turned into URIs only here.
    for (auto& [file, edits] : perFile)
        changes.Set(uriFor(program.sources.File(file).Path()), std::move(edits));
    return Obj({{"changes", std::move(changes)}});
}

// ---- document symbols

namespace {

Json SpanOf(const Program& program, const SourceRange& first, const SourceRange& last) {
    Json a = RangeOf(program, first);
    // A construct without an end, or with an end in another file or before its start, is shown by
    // its first line's range alone.
    if (!Valid(program, last.begin) || last.begin.file != first.begin.file ||
        last.begin.line < first.begin.line)
        return a;
    Json b = RangeOf(program, last);
    return Obj({{"start", a["start"]}, {"end", b["end"]}});
}

Json Entry(const Program& program, const std::string& name, int kind, const std::string& detail,
           Json range, const SourceRange& selection) {
    Json sel = RangeOf(program, selection);
    // The range must hold the selection.
    auto before = [](const Json& p, const Json& q) {
        // Equal positions count as in order, so a range that begins or ends together with the
        // selection is accepted.
        return p["line"].AsInt() < q["line"].AsInt() ||
               (p["line"].AsInt() == q["line"].AsInt() &&
                p["character"].AsInt() <= q["character"].AsInt());
    };
    // The protocol requires the selection to lie inside the range, so a range that does not hold
    // it is replaced by the selection.
    if (!before(range["start"], sel["start"]) || !before(sel["end"], range["end"])) range = sel;
    return Obj({{"name", name},
                {"detail", detail},
                {"kind", kind},
                {"range", std::move(range)},
                {"selectionRange", std::move(sel)}});
}

void LocalsOf(const Program& program, const Block& body, Json& children) {
    for (const StmtPtr& st : body.stmts) {
        if (!st) continue;
        // Only LOCAL and CONST declarations are listed. Parameters are added by the caller, before
        // these.
        if (st->kind == StmtKind::Local || st->kind == StmtKind::Const) {
            for (const VarDecl& d : st->decls) {
                if (!Valid(program, d.range.begin)) continue;
                children.Push(Entry(program, d.name,
                                    st->kind == StmtKind::Const ? kSkConstant : kSkVariable,
                                    d.symbol ? Declaration(*d.symbol) : d.name,
                                    RangeOf(program, d.range), d.range));
            }
        }
        // Declarations inside IF, SELECT and loop bodies go into the same flat list, since they
        // belong to the function and not to the block.
        for (const IfBranch& b : st->branches) LocalsOf(program, b.body, children);
        for (const SelectCase& c : st->cases) LocalsOf(program, c.body, children);
        LocalsOf(program, st->body, children);
        LocalsOf(program, st->elseBody, children);
    }
}

}  // namespace

Json DocumentSymbols(const Program& program, int file) {
    Json out = Json::MakeArray();
    // An unknown file gives an empty list, not null.
    if (file < 1 || file > static_cast<int>(program.modules.size())) return out;
    const Module& m = *program.modules[static_cast<std::size_t>(file - 1)];
    for (const StmtPtr& sp : m.stmts) {
        if (!sp) continue;
        const Stmt& st = *sp;
        switch (st.kind) {
            case StmtKind::Function:
            case StmtKind::Native: {
                // A declaration whose name has no place is left out, because building its range
                // needs an existing file.
                if (!Valid(program, st.nameRange.begin)) break;
                Json s = Entry(program, st.name, kSkFunction,
                               st.symbol ? Declaration(*st.symbol) : st.name,
                               SpanOf(program, st.range, st.endRange), st.nameRange);
                // Parameters come first and then the locals in source order, as they appear in the
                // function.
                Json children = Json::MakeArray();
                for (const Param& p : st.params) {
                    if (Valid(program, p.range.begin))
                        children.Push(Entry(program, p.name, kSkVariable, ParamText(p),
                                            RangeOf(program, p.range), p.range));
                }
                LocalsOf(program, st.body, children);
                // The member is set only when there is something in it, so a function without
                // names of its own has no empty branch to unfold.
                if (children.Size()) s.Set("children", std::move(children));
                out.Push(std::move(s));
                break;
            }
            case StmtKind::Type: {
                if (!Valid(program, st.nameRange.begin)) break;
                Json s = Entry(program, st.name, kSkStruct, "TYPE " + st.name,
                               SpanOf(program, st.range, st.endRange), st.nameRange);
                Json children = Json::MakeArray();
                for (const VarDecl& f : st.decls) {
                    if (Valid(program, f.range.begin))
                        children.Push(
                            Entry(program, f.name, kSkField,
                                  f.typeName.empty() ? f.name : f.name + " AS " + f.typeName,
                                  RangeOf(program, f.range), f.range));
                }
                if (children.Size()) s.Set("children", std::move(children));
                out.Push(std::move(s));
                break;
            }
            case StmtKind::Global:
            case StmtKind::Const:
                for (const VarDecl& d : st.decls) {
                    if (!Valid(program, d.range.begin)) continue;
                    out.Push(Entry(program, d.name,
                                   st.kind == StmtKind::Const ? kSkConstant : kSkVariable,
                                   d.symbol ? Declaration(*d.symbol) : d.name,
                                   RangeOf(program, d.range), d.range));
                }
                break;
            case StmtKind::Label:
                // The whole LABEL statement is the range where its place is known, otherwise the
                // name serves for both.
                if (Valid(program, st.nameRange.begin))
                    out.Push(Entry(program, st.name, kSkKey, "LABEL " + st.name,
                                   RangeOf(program, st.range.begin.file ? st.range : st.nameRange),
                                   st.nameRange));
                break;
            // Other top-level statements, LOCAL among them, add nothing to the outline.
            default:
                break;
        }
    }
    return out;
}

}  // namespace tbas::lsp

// The checker: declares every name of the program, resolves each reference to
// its symbol, gives every expression its kind, computes constant expressions
// and reports what the language forbids.
//
// Two passes. The first declares the top-level names of every module (TYPEs
// first, so that any declaration may name any TYPE; then FUNCTION, NATIVE,
// GLOBAL, CONST and LABEL), so that functions may be called before they are
// defined and files included in any order. The second walks every body. A
// top-level CONST is computed when it is first needed, so CONSTs may refer to
// CONSTs declared later. Last, the DATA items are put in program order.
//
// One mistake gives one message: an expression of Kind::Error (already
// reported) never leads to a further message, and an undeclared name is
// reported once per function.
#include "front/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "front/commands.h"
#include "front/parser.h"

namespace tbas {
namespace {

// ---- names

std::string Fold(std::string_view s) {
    // Folded names are the keys of every name map in this checker, so `Score`, `SCORE` and `score`
    // are one name. The `$` is kept, so `pos` and `pos$` stay two names.
    std::string out(s);
    for (char& c : out) {
        // Just the letters A to Z change and the locale plays no part: digits, `_`, `$` and bytes
        // above ASCII pass through untouched.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The upper-case form serves messages about keywords and type names, and the keys of the settings
// table; lookups of declared names go through Fold.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The last character alone decides, so the answer is the same for the written and the folded
// spelling. An empty name counts as a number name.
bool IsTextName(std::string_view name) {
    return !name.empty() && name.back() == '$';
}

// The language's keywords: never a user name.
bool IsKeyword(const std::string& folded) {
    // The entries are in lower case, so the argument must already be folded; an unfolded `While`
    // would not be found. The set is built at the first call and kept.
    static const std::set<std::string> kKeywords = {
        "and",    "as",        "break",   "byref",    "case",    "const", "continue",
        "data",   "default",   "dim",     "else",     "elseif",  "end",   "endfunction",
        "endif",  "endselect", "endtype", "endwhile", "false",   "for",   "function",
        "global", "gosub",     "goto",    "if",       "include", "label", "local",
        "mod",    "native",    "next",    "not",      "or",      "read",  "rem",
        "repeat", "restore",   "return",  "select",   "setting", "step",  "then",
        "to",     "true",      "type",    "until",    "wend",    "while"};
    return kKeywords.count(folded) != 0;
}

// CheckBuiltin tells the two apart by comparing with "val" and takes anything else for STR$, so a
// name added here needs a case there as well.
bool IsBuiltinName(const std::string& folded) {
    return folded == "val" || folded == "str$";
}

// Names of types other languages have; here every number is a double.
bool IsForeignTypeName(const std::string& folded) {
    // DeclType asks this after FindType has failed, so a program's own TYPE called Byte still
    // works; the list just chooses a more helpful message. Entries are in lower case.
    static const std::set<std::string> kTypes = {
        "integer", "int",  "long",   "short", "byte", "float",   "single", "double",
        "number",  "real", "string", "str",   "text", "boolean", "bool",   "char"};
    return kTypes.count(folded) != 0;
}

// The edit distance of a and b, or limit + 1 when it is more than limit.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
    // The difference in length is the least number of edits possible, so it rejects most
    // candidates without filling a table. `x` against `print` with limit 1: the gap is 4, the
    // result 2.
    std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > limit) return limit + 1;
    constexpr std::size_t kShort = 64;
    // One row of the distance table is enough. It needs b.size() + 1 cells, so names of up to 64
    // characters use the stack and longer ones the vector.
    std::size_t small[kShort + 1];
    std::vector<std::size_t> large;
    std::size_t* row = small;
    if (b.size() > kShort) {
        large.resize(b.size() + 1);
        row = large.data();
    }
    // Before any character of `a` is used, reaching the first j characters of `b` takes j
    // insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // `diag` carries the previous row's value at j - 1. The row is overwritten in place, so
        // that cell would otherwise be gone when column j needs it.
        std::size_t diag = row[0];
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // Here row[j] still belongs to the previous row (drop a character of `a`), row[j - 1]
            // is already new (insert one of `b`), and diag + cost keeps or replaces a character.
            // `pint` against `print` ends at 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
            diag = up;
            least = std::min(least, row[j]);
        }
        if (least > limit) return limit + 1;  // every later row is at least as far
    }
    // Capping makes every distance beyond the limit the same value, limit + 1, as the early
    // returns do, so callers need just one comparison.
    return std::min(row[b.size()], limit + 1);
}

// The commands' names folded to lower case, made once.
const std::vector<std::string>& FoldedCommandNames() {
    // Entry i belongs to kCommands[i]. A command with a null name still gets an empty entry,
    // because leaving it out would shift every later index that Suggest uses.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        out.reserve(static_cast<std::size_t>(kCommandCount));
        for (int i = 0; i < kCommandCount; ++i) {
            out.push_back(kCommands[i].name ? Fold(kCommands[i].name) : std::string());
        }
        return out;
    }();
    return names;
}

// How far a name may be from what was written to be offered as "did you mean".
std::size_t MaxDistance(std::size_t length) {
    // Short names get less room, or nearly anything would match: a name of 3 characters may differ
    // by 1, one of 6 by 2, and from 7 on by 3. The `$` counts as a character.
    return length <= 3 ? 1 : length <= 6 ? 2 : 3;
}

// ---- values

// The run-time's text form of a number: 10 significant digits, shortest of
// fixed and exponent form.
std::string NumberText(double value) {
    // The longest result has a sign, ten digits, a point and an exponent, well inside 64 bytes.
    // 0.1 + 0.2 gives "0.3", and 10000000000 gives "1e+10" because it needs an eleventh digit.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", value);
    return buf;
}

// Converting a double outside the target's range is undefined in C++, so the value is brought into
// range first. NaN and the infinities give 0, and larger values wrap modulo 2^32.
std::int32_t TruncInt32(double v) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<std::int32_t>(t);
    // fmod keeps the sign of its first operand, so a negative remainder is moved up by 2^32 to
    // land in 0 to 4294967295. For -2147483649 the sum is 2147483647.
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    // The remainder can exceed the largest int32, so it goes through uint32 first. 3000000000
    // becomes -1294967296 and 4294967297 becomes 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

// The run-time's MOD: the truncated remainder of the operands' whole parts; 0
// for a divisor of 0.
double RuntimeMod(double a, double b) {
    std::int32_t d = TruncInt32(b);
    // The divisor is tested after truncation, so 0.5 counts as 0. A divisor of -1 leaves no
    // remainder, and returning early avoids the smallest int32 % -1, which overflows.
    if (d == 0 || d == -1) return 0;
    // The remainder takes the sign of the dividend: -7.9 MOD 3 is -7 % 3, which is -1.
    return double(TruncInt32(a) % d);
}

// Records are not value kinds in this sense: they can be assigned whole, but not compared, joined,
// read or selected on.
bool IsValueKind(Kind k) {
    return k == Kind::Num || k == Kind::Str;
}

bool IsArrayKind(Kind k) {
    return k == Kind::NumArray || k == Kind::StrArray;
}

// `rank` means something for arrays and `record` for Kind::Record; for the other kinds they stay 0
// and null, and comparisons of kinds ignore them.
TypeRef Make(Kind k, int rank = 0, const Stmt* record = nullptr) {
    TypeRef t;
    t.kind = k;
    t.rank = rank;
    t.record = record;
    return t;
}

// Both words come from the caller, so irregular plurals work: (1, "index", "indices") gives "1
// index", and 0 gives "0 indices".
std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "a number", "text", "a Vec record" ...
std::string KindPhrase(const TypeRef& t) {
    // The phrases are written to complete a sentence such as "x is ..." or "must be ..., not ...",
    // so each carries its own article where it needs one. The rank of an array is left to
    // ArgPhrase.
    switch (t.kind) {
        case Kind::Num:
            return "a number";
        case Kind::Str:
            return "text";
        case Kind::NumArray:
            return "an array of numbers";
        case Kind::StrArray:
            return "an array of text";
        case Kind::Record:
            return "a " + (t.record ? t.record->name : std::string("record")) + " record";
        case Kind::Void:
            return "nothing";
        case Kind::Error:
            break;
    }
    return "an unknown value";
}

// "i", "i, j", ... for an element of that rank.
std::string IndexNames(int rank) {
    static const char* kNames[] = {"i", "j", "k", "l", "m", "n", "o", "p"};
    std::string out;
    // There are eight index names because an array has at most eight dimensions. Rank 2 gives "i,
    // j", which help texts put between parentheses.
    for (int d = 0; d < rank && d < 8; ++d) out += std::string(d ? ", " : "") + kNames[d];
    return out;
}

// The first part of a non-constant expression that makes it so.
const Expr* FirstNonConstant(const Expr& e) {
    // The search goes left to right into operators and parentheses but stops at a call, which is
    // itself the reason. For `2 + f(3) * x` the answer is `f(3)`, so the message can mark that
    // part instead of the whole expression.
    if (e.isConstant) return nullptr;
    if (e.kind == ExprKind::Unary || e.kind == ExprKind::Binary || e.kind == ExprKind::Paren) {
        for (const auto& a : e.args) {
            if (const Expr* found = a ? FirstNonConstant(*a) : nullptr) return found;
        }
    }
    // A name, call or field is its own reason, and so is an operator that got no value although
    // its operands have one.
    return &e;
}

const Expr* Unparen(const Expr* e) {
    while (e && e->kind == ExprKind::Paren && !e->args.empty()) e = e->args[0].get();
    return e;
}

// This wording repeats the keys of kSettings in CheckSetting; a setting added there has to be
// added here too.
const char* kSettingList = "the settings are TITLE, WIDTH, HEIGHT, FULLSCREEN, FRAMERATE and MOUSE";
const char* kConstantHelp =
    "a constant holds only literals, CONSTs, named constants such as KEY_ESCAPE, and operators";

// ---- scopes

// The names of one function (or of the main program) and what the walk of
// its body needs to know.
struct FnScope {
    const Stmt* fn = nullptr;  // null: the main program, or a top-level constant
    // Keys are folded names. The symbols belong to Program::symbols, so the scope can be thrown
    // away after the walk while tree nodes keep pointing at them.
    std::unordered_map<std::string, Symbol*> names;
    std::set<std::string> undeclaredReported;
    // Names whose declaration here was refused (a command, a named constant,
    // a builtin, or a top-level name other than a GLOBAL's: then the refused
    // symbol is in `names`, so that uses of it give no message of their own).
    std::set<std::string> refused;
    // CheckLocal adds a symbol here when its declaration gave no error. Parameters and FOR
    // variables are not entered, so they give no warning when unused.
    std::vector<Symbol*> locals;  // LOCALs, for the warning about unused ones
    // Counts the loops around the statement being checked. BREAK and CONTINUE are errors at 0, and
    // every increment is paired with a decrement after the body.
    int loops = 0;
    // Changes no verdict: it just lets the message about a stray BREAK or CONTINUE explain that
    // SELECT is not a loop.
    int selects = 0;
};

// `decl` records which VarDecl owns the entry. When a TYPE names a field twice the first one wins,
// and comparing this pointer tells the winner from the repeat.
struct FieldInfo {
    TypeRef type;
    const VarDecl* decl = nullptr;
};

// Makes one run over one Program. The current scope is reached through m_scope, which nearly every
// lookup reads, so whoever points it elsewhere must put it back. Results go into the tree, the
// symbols and the program's lists.
class Checker {
public:
    // References are kept, not copies, so the Program must outlive the checker.
    explicit Checker(Program& program) : m_program(program), m_diags(program.diags) {}

    void Run() {
        if (m_program.modules.empty()) return;
        // The order matters. DeclType finds TYPEs in m_globals, so they come first; bodies may use
        // a function or GLOBAL declared further down, so the other top-level names come next.
        DeclareTypes();
        DeclareTopLevel();
        for (auto& module : m_program.modules) CheckModule(*module);
        // The main program's scope spans the whole main file, so its unused LOCALs are known after
        // the modules are walked. Functions report their own in CheckFunction.
        WarnUnused(m_mainScope);
        OrderData();
    }

private:
    Program& m_program;
    Diagnostics& m_diags;
    // One namespace for TYPE, FUNCTION, NATIVE, GLOBAL, CONST and LABEL, by folded name. The
    // pointers stay good while more symbols are added, because Program::symbols holds each symbol
    // in its own allocation.
    std::unordered_map<std::string, Symbol*> m_globals;
    // Fields by folded name for each TYPE statement. A repeated field is missing here though it is
    // still in the statement's `decls`.
    std::map<const Stmt*, std::unordered_map<std::string, FieldInfo>> m_fields;
    // Leads from the symbol back to its initialiser. CONSTs inside functions are not entered,
    // which is how EnsureConst knows to leave them alone.
    std::unordered_map<const Symbol*, VarDecl*> m_constDecls;  // top-level CONSTs
    // No entry, or 0, means not started. The value 1 is what detects a CONST that needs itself.
    std::unordered_map<const Symbol*, int> m_constState;       // 1 computing, 2 done
    std::map<std::string, const Stmt*> m_settingsSeen;
    FnScope m_mainScope;
    // No name is declared in it, so Lookup falls through to m_globals and a LOCAL of the main
    // program cannot leak into a constant. Its set of reported names is shared by these
    // expressions, so an undeclared name in several of them is reported once.
    FnScope m_constScope;  // top-level constant expressions: globals only
    FnScope* m_scope = &m_mainScope;

    // ---------------------------------------------------------------- symbols

    Symbol* NewSymbol(SymbolKind kind, const std::string& name, SourceRange declared,
                      const Stmt* decl) {
        // The symbol is made before anyone knows whether the name will be accepted, and it stays
        // in the program either way. A parameter or local that is refused can therefore still be
        // pointed at.
        m_program.symbols.push_back(std::make_unique<Symbol>());
        Symbol* s = m_program.symbols.back().get();
        s->kind = kind;
        s->name = name;
        s->declared = declared;
        s->decl = decl;
        return s;
    }

    // Reports a name that may not be declared (a command, keyword, named
    // constant or builtin); true when it was reported.
    bool Reserved(const std::string& name, SourceRange range) {
        // The name is folded once for the two tables of this file; the command and constant
        // lookups get it as written.
        std::string folded = Fold(name);
        if (IsKeyword(folded)) {
            m_diags.Error(range, "'" + Upper(name) + "' is a keyword and cannot be declared");
        } else if (IsBuiltinName(folded)) {
            m_diags.Error(range, name + " is a function of the language and cannot be declared");
        } else if (FindCommand(name)) {
            m_diags.Error(range, name + " is a command and cannot be declared");
        } else if (FindConstant(name)) {
            m_diags.Error(range, name + " is a named constant and cannot be declared");
        } else {
            // The name is free of the language's own names. Clashes with other declarations are
            // the caller's concern.
            return false;
        }
        return true;
    }

    void Duplicate(const std::string& name, SourceRange range, const Symbol* first) {
        Diagnostic& d = m_diags.Error(range, name + " is already declared");
        // The note shows the first declaration with its own spelling, which may differ in case
        // from the one being refused.
        d.notes.push_back({first->declared, first->name + " declared here"});
    }

    // Declares a name of the program's one namespace; null when it cannot be.
    Symbol* DeclareGlobal(SymbolKind kind, const std::string& name, SourceRange range,
                          const Stmt* decl) {
        // Reserved names are tested first, so a keyword or command does not get into m_globals.
        // Callers must cope with null: the statement's symbol then stays null and its uses are
        // reported elsewhere or not at all.
        if (Reserved(name, range)) return nullptr;
        std::string key = Fold(name);
        auto it = m_globals.find(key);
        if (it != m_globals.end()) {
            // The first declaration stays in force, so later uses mean that one and the repeat
            // gives just this message.
            Duplicate(name, range, it->second);
            return nullptr;
        }
        Symbol* s = NewSymbol(kind, name, range, decl);
        m_globals[key] = s;
        return s;
    }

    // Declares a name of the current function; it may hide a GLOBAL variable
    // but no other top-level name. A refused declaration is still what the
    // function's uses of its name mean: they resolve quietly (to it, or to an
    // error), so that one mistake gives one message.
    bool DeclareLocal(Symbol* s) {
        // There are four outcomes: a reserved name is only marked as refused, a repeat leaves the
        // first local in place, a clash with a top-level name is refused but still visible, and
        // anything else is declared.
        std::string key = Fold(s->name);
        if (Reserved(s->name, s->declared)) {
            // No symbol is entered, so Lookup finds nothing; ResolveName, Target and CheckDim then
            // see the mark and stay quiet instead of taking the name for the command.
            m_scope->refused.insert(key);
            return false;
        }
        auto it = m_scope->names.find(key);
        if (it != m_scope->names.end()) {
            // The mark is not needed here: uses of the name resolve to the first local or
            // parameter.
            Duplicate(s->name, s->declared, it->second);
            return false;
        }
        auto g = m_globals.find(key);
        // A GLOBAL may be hidden, so it is let through. Hiding a FUNCTION, NATIVE, CONST, TYPE or
        // LABEL is the mistake.
        if (g != m_globals.end() && g->second->kind != SymbolKind::Global) {
            Duplicate(s->name, s->declared, g->second);
            // Uses as a plain name now get the local's kind. The mark on the next line lets
            // ResolveCall send a call such as `area(2)` to the top-level FUNCTION all the same.
            m_scope->names[key] = s;
            m_scope->refused.insert(key);
            return false;
        }
        m_scope->names[key] = s;
        return true;
    }

    // The current scope comes first, which is what makes a local hide a GLOBAL. Uses are not
    // counted here, so callers add to `uses` themselves. Null also covers builtins, named
    // constants and commands, which callers look up afterwards.
    Symbol* Lookup(const std::string& name) {
        std::string key = Fold(name);
        auto it = m_scope->names.find(key);
        if (it != m_scope->names.end()) return it->second;
        auto g = m_globals.find(key);
        if (g != m_globals.end()) return g->second;
        return nullptr;
    }

    const Stmt* FindType(const std::string& name) {
        auto it = m_globals.find(Fold(name));
        // A name that belongs to something other than a TYPE gives null as well; DeclType looks it
        // up again to word its message.
        if (it == m_globals.end() || it->second->kind != SymbolKind::Type) return nullptr;
        return it->second->decl;
    }

    // The closest visible name to `name`: of the wanted sort if one is close
    // enough, else any; among equals the first in byte order.
    template <class Wanted>
    std::string Suggest(const std::string& name, Wanted wanted, bool withCommands) {
        const std::string key = Fold(name);
        // The limit follows the length of what was written, not of the candidate, and also bounds
        // the work of each EditDistance call.
        const std::size_t limit = MaxDistance(key.size());
        const bool text = IsTextName(key);
        struct Best {
            std::string folded, spelt;
            std::size_t distance = 0;
            bool good = false;
        } best;
        bool found = false;
        auto consider = [&](const std::string& folded, const std::string& spelt, bool isWanted) {
            // An identical name is no help, and a text name is not offered for a number name or
            // the other way round, because the `$` would change the kind.
            if (folded == key || IsTextName(folded) != text) return;
            std::size_t d = EditDistance(key, folded, limit);
            // A distance as large as the candidate means that none of its letters need match: `x`
            // is one edit from `y`, yet offering it would be noise.
            if (d > limit || d >= folded.size()) return;
            // Fitness for the use outranks distance, distance outranks spelling. The last rule is
            // needed because the maps are walked in no fixed order; without it the same program
            // could get different suggestions.
            bool better = !found || (isWanted && !best.good) ||
                          (isWanted == best.good &&
                           (d < best.distance || (d == best.distance && folded < best.folded)));
            if (!better) return;
            best = {folded, spelt, d, isWanted};
            found = true;
        };
        for (auto& [k, s] : m_scope->names) consider(k, s->name, wanted(s));
        for (auto& [k, s] : m_globals) {
            // A GLOBAL hidden by a local has been considered under the local's name already, and
            // could not be reached from here.
            if (!m_scope->names.count(k)) consider(k, s->name, wanted(s));
        }
        if (withCommands) {
            const std::vector<std::string>& folded = FoldedCommandNames();
            for (int i = 0; i < kCommandCount; ++i) {
                // Commands count as wanted, so a close command competes on equal terms with a
                // fitting variable or function.
                if (kCommands[i].name)
                    consider(folded[static_cast<std::size_t>(i)], kCommands[i].name, true);
            }
        }
        // The result has the spelling of the declaration or of the command table, not the folded
        // one. Empty means that nothing was close enough.
        return found ? best.spelt : std::string();
    }

    // The closest name to an undeclared one, preferring what fits its use: an
    // array or a function when it is called, a value when it is not.
    std::string SuggestFor(const std::string& name, bool called) {
        return Suggest(
            name,
            [called](const Symbol* s) {
                bool array = IsArrayKind(s->type.kind);
                bool function = s->kind == SymbolKind::Function || s->kind == SymbolKind::Native;
                // This ranks TYPEs and LABELs behind everything that fits; Suggest may still offer
                // one when nothing better is near.
                if (s->kind == SymbolKind::Type || s->kind == SymbolKind::Label) return false;
                return called ? array || function : !array;
            },
            true);
    }

    // "x is not declared", once per function and name.
    void Undeclared(Expr& e, const std::string& name, bool called) {
        // The kind is set before the test for repeats, so the second and later uses are as quiet
        // upstream as the first.
        e.type = Make(Kind::Error);
        std::string key = Fold(name);
        // insert tells whether the name is new to this function. The scope, not the program, is
        // the unit, so another function that uses the same name gets its own message.
        if (!m_scope->undeclaredReported.insert(key).second) return;
        Diagnostic& d = m_diags.Error(e.range, name + " is not declared");
        std::string near = SuggestFor(name, called);
        // A near name suggests a slip of the pen, so no advice on declaring is given. Otherwise
        // the advice follows the use: a variable for a plain name, an array or a function for a
        // call.
        if (!near.empty()) {
            d.help.push_back("did you mean `" + near + "`?");
        } else if (!called) {
            d.help.push_back("declare it first: `LOCAL " + name + "` or `GLOBAL " + name + "`");
        } else {
            d.help.push_back("declare it first: an array with `GLOBAL " + name +
                             "(n)`, or a function with `FUNCTION " + name + "(...)`");
        }
    }

    // ---------------------------------------------------------------- pass 1

    void DeclareTypes() {
        // Names first, fields second: with both in one loop a field `AS B` in a TYPE above B would
        // be reported as undeclared.
        std::vector<Stmt*> types;
        for (auto& module : m_program.modules) {
            for (auto& st : module->stmts) {
                if (st->kind != StmtKind::Type) continue;
                Symbol* s = DeclareGlobal(SymbolKind::Type, st->name, st->nameRange, st.get());
                // A TYPE whose name is refused is left out of the second loop, so its fields are
                // not examined.
                if (!s) continue;
                s->type = Make(Kind::Record, 0, st.get());
                st->symbol = s;
                types.push_back(st.get());
            }
        }
        for (Stmt* type : types) {
            auto& fields = m_fields[type];
            for (VarDecl& field : type->decls) {
                std::string key = Fold(field.name);
                auto it = fields.find(key);
                // Field names live in their own map for each TYPE, so they may repeat across TYPEs
                // and may equal commands or variables; just a repeat within the TYPE is an error.
                if (it != fields.end()) {
                    Diagnostic& d = m_diags.Error(
                        field.range, field.name + " is already a field of " + type->name);
                    d.notes.push_back(
                        {it->second.decl->range, it->second.decl->name + " declared here"});
                    continue;
                }
                fields[key] = {DeclType(field.name, field.typeName, field.typeRange, 0), &field};
            }
        }
        // A record cannot hold itself, directly or through other records.
        std::set<const Stmt*> reported;
        // This must follow the loop above, since the walk needs the fields of every TYPE in
        // m_fields.
        for (Stmt* type : types) {
            if (reported.count(type)) continue;
            std::vector<const Stmt*> path;
            const VarDecl* via = nullptr;
            if (ContainsItself(type, type, path, via)) {
                // Every TYPE on the cycle is marked, so A holding B holding A is reported for A
                // and not again for B.
                for (const Stmt* t : path) reported.insert(t);
                Diagnostic& d = m_diags.Error(via->range, type->name + " contains itself");
                if (path.size() > 1) {
                    std::string through;
                    // path[0] is the TYPE itself, so the list starts at 1. For A, B, C, A the
                    // message says that A contains itself and the note reads "through B, C".
                    for (std::size_t i = 1; i < path.size(); ++i) {
                        through += (i > 1 ? ", " : "") + path[i]->name;
                    }
                    d.notes.push_back({{}, "through " + through});
                }
                d.help.push_back(
                    "a record holds its fields by value: keep an index into an "
                    "array instead");
                // Turning the guilty field into an error cuts the cycle for the walks that follow,
                // and keeps later uses of that field quiet.
                for (auto& [k, f] : m_fields[type]) {
                    if (f.decl == via) f.type = Make(Kind::Error);
                }
            }
        }
    }

    // Depth-first search from `at` back to `start`. On success `path` holds the TYPEs of the cycle
    // and `via` the field of `start` that leads into it; on failure `path` is as it was and `via`
    // must not be read.
    bool ContainsItself(const Stmt* start, const Stmt* at, std::vector<const Stmt*>& path,
                        const VarDecl*& via) {
        // Being here again means a cycle that misses `start`. It will be found when one of its own
        // TYPEs is the start; without this test the recursion would not end.
        if (std::find(path.begin(), path.end(), at) != path.end()) return false;
        path.push_back(at);
        for (const VarDecl& field : at->decls) {
            auto fit = m_fields[at].find(Fold(field.name));
            // Passes over repeats of a field name: the map's entry then belongs to another
            // declaration.
            if (fit == m_fields[at].end() || fit->second.decl != &field) continue;
            const TypeRef& t = fit->second.type;
            if (t.kind != Kind::Record) continue;
            // Set at the first level alone, because the message marks a field of the TYPE it
            // names, not one deep in the chain.
            if (at == start) via = &field;
            if (t.record == start || ContainsItself(start, t.record, path, via)) return true;
        }
        // A dead end is taken off again, so that just the TYPEs on the cycle remain for the note.
        path.pop_back();
        return false;
    }

    // The kind a declaration gives: `$` text, `AS Type` a record, `a(,)` an array.
    TypeRef DeclType(const std::string& name, const std::string& typeName, SourceRange typeRange,
                     int rank) {
        // Reports what is wrong with the type and gives Kind::Error for it; callers still store
        // that kind, so later uses stay quiet. The TYPE names must already be in m_globals.
        bool text = IsTextName(name);
        if (typeName.empty()) {
            if (rank > 0) return Make(text ? Kind::StrArray : Kind::NumArray, rank);
            return Make(text ? Kind::Str : Kind::Num);
        }
        const Stmt* record = FindType(typeName);
        if (!record) {
            std::string folded = Fold(typeName);
            // Someone who writes `AS INTEGER` needs to hear how kinds work here, so this comes
            // before the general "not declared" message.
            if (IsForeignTypeName(folded)) {
                Diagnostic& d = m_diags.Error(
                    typeRange, "'AS " + Upper(typeName) + "' is not a type of this language");
                d.help.push_back(
                    "every number is a double and a name ending in `$` is text: "
                    "write `" +
                    name + "` without `AS " + typeName + "`");
            } else {
                Symbol* other = nullptr;
                auto it = m_globals.find(folded);
                // A name that exists but is no TYPE gets a different message and a note showing
                // what it is.
                if (it != m_globals.end()) other = it->second;
                Diagnostic& d = m_diags.Error(
                    typeRange, typeName + (other ? " is not a TYPE" : " is not declared"));
                if (other) d.notes.push_back({other->declared, other->name + " declared here"});
                std::string near = Suggest(
                    typeName, [](const Symbol* s) { return s->kind == SymbolKind::Type; }, false);
                // Suggest falls back to any close name when no TYPE is close, so its answer is
                // checked again before it is offered after AS.
                if (!near.empty() && FindType(near))
                    d.help.push_back("did you mean `" + near + "`?");
            }
            return Make(Kind::Error);
        }
        // The TYPE is known from here on, and two uses of it are still refused: as the element of
        // an array and for a name ending in `$`.
        if (rank > 0) {
            Diagnostic& d = m_diags.Error(typeRange, "arrays of records are not supported");
            d.help.push_back("keep one array for each field of " + record->name +
                             " instead, e.g. `" + name + "_x(n)`");
            return Make(Kind::Error);
        }
        if (text) {
            m_diags.Error(typeRange, name + " ends in `$` and is text: it cannot be a " +
                                         record->name + " record");
            return Make(Kind::Error);
        }
        return Make(Kind::Record, 0, record);
    }

    void DeclareTopLevel() {
        for (auto& module : m_program.modules) {
            for (auto& stp : module->stmts) {
                Stmt& st = *stp;
                switch (st.kind) {
                    case StmtKind::Function:
                    case StmtKind::Native: {
                        SymbolKind kind = st.kind == StmtKind::Function ? SymbolKind::Function
                                                                        : SymbolKind::Native;
                        Symbol* s = DeclareGlobal(kind, st.name, st.nameRange, &st);
                        // Null when the name was refused. The body is still walked in pass 2, so
                        // mistakes inside it are not hidden by a bad name.
                        st.symbol = s;
                        // The result kind comes from the name alone, which is why calls can be
                        // checked before the body has been seen.
                        if (s) s->type = Make(IsTextName(st.name) ? Kind::Str : Kind::Num);
                        // Parameters are made even for a refused function, because CheckFunction
                        // declares their symbols when it walks the body.
                        DeclareParams(st);
                        break;
                    }
                    case StmtKind::Global:
                        for (VarDecl& d : st.decls) {
                            // The type is worked out before the name is declared, so a bad AS
                            // clause is reported even when the name itself is refused.
                            TypeRef t = DeclType(d.name, d.typeName, d.typeRange, d.rank);
                            Symbol* s = DeclareGlobal(SymbolKind::Global, d.name, d.range, &st);
                            d.symbol = s;
                            if (s) s->type = t;
                        }
                        break;
                    case StmtKind::Const:
                        for (VarDecl& d : st.decls) {
                            Symbol* s = DeclareGlobal(SymbolKind::Const, d.name, d.range, &st);
                            d.symbol = s;
                            if (!s) continue;
                            // A provisional kind taken from the name. ConstValue compares the
                            // value with it and turns it into an error if the two disagree.
                            s->type = Make(IsTextName(d.name) ? Kind::Str : Kind::Num);
                            m_constDecls[s] = &d;
                        }
                        break;
                    case StmtKind::Label: {
                        Symbol* s = DeclareGlobal(SymbolKind::Label, st.name, st.nameRange, &st);
                        st.symbol = s;
                        // Void, because a label has no value; its use is as the target of RESTORE,
                        // and OrderData gives it a place among the DATA items.
                        if (s) s->type = Make(Kind::Void);
                        break;
                    }
                    default:
                        break;
                }
            }
        }
    }

    void DeclareParams(Stmt& fn) {
        for (Param& p : fn.params) {
            TypeRef t = DeclType(p.name, p.typeName, p.typeRange, p.rank);
            // Just the symbols are made here, so that calls in earlier bodies can compare argument
            // kinds. Entering them into a scope, with the test for repeats, waits for
            // CheckFunction or CheckNative.
            Symbol* s = NewSymbol(SymbolKind::Param, p.name, p.range, &fn);
            s->type = t;
            s->function = &fn;
            s->byref = p.byref;
            p.symbol = s;
        }
    }

    // ---------------------------------------------------------------- pass 2

    void CheckModule(Module& module) {
        // Files are numbered from 1, and the first is the main file. Statements and SETTINGs are
        // accepted there and refused in included files.
        bool main = module.file == 1;
        for (auto& stp : module.stmts) {
            // Once the diagnostics are full there is nothing more to tell, so the walk stops;
            // CheckBlock makes the same test inside bodies.
            if (m_diags.Full()) return;
            Stmt& st = *stp;
            // Top-level statements share this scope, so a LOCAL of the main program is seen by the
            // statements after it but not by any FUNCTION, which gets a scope of its own.
            m_scope = &m_mainScope;
            switch (st.kind) {
                case StmtKind::Function:
                    CheckFunction(st);
                    break;
                case StmtKind::Native:
                    CheckNative(st);
                    break;
                case StmtKind::Global:
                    CheckGlobal(st);
                    break;
                case StmtKind::Const:
                    for (VarDecl& d : st.decls) {
                        // A CONST with a refused name has no symbol and is passed over. One that
                        // an earlier expression needed is already computed, and the call returns
                        // at once.
                        if (d.symbol) EnsureConst(d.symbol);
                    }
                    break;
                case StmtKind::Setting:
                    CheckSetting(st, main);
                    break;
                case StmtKind::Data:
                    CheckData(st);
                    break;
                case StmtKind::Type:
                case StmtKind::Label:
                case StmtKind::Include:
                case StmtKind::Error:
                    break;
                default:
                    // What is left are executable statements, which make up the main program.
                    if (main) {
                        CheckStmt(st);
                    } else {
                        Diagnostic& d = m_diags.Error(
                            st.range, "an included file holds declarations only, not statements");
                        d.help.push_back(
                            "move this into a FUNCTION, or into the main file's program");
                    }
                    break;
            }
        }
    }

    void CheckFunction(Stmt& fn) {
        // Lives on the stack, so m_scope must leave it before this method returns; the last line
        // sees to that.
        FnScope scope;
        scope.fn = &fn;
        m_scope = &scope;
        for (Param& p : fn.params) {
            // The answer is not needed: a refused parameter has been reported and keeps its
            // symbol, so calls are still checked against its kind.
            if (p.symbol) DeclareLocal(p.symbol);
        }
        // Names enter the scope as their statements are walked, so a LOCAL is unknown above its
        // line. Blocks open no scope: one declared inside an IF is visible after the ENDIF too.
        CheckBlock(fn.body);
        WarnUnused(scope);
        m_scope = &m_mainScope;
    }

    void CheckNative(Stmt& fn) {
        FnScope scope;
        scope.fn = &fn;
        m_scope = &scope;
        for (Param& p : fn.params) {
            // A NATIVE has no body; the scope exists just to report reserved and repeated
            // parameter names.
            if (p.symbol) DeclareLocal(p.symbol);
        }
        m_scope = &m_mainScope;
    }

    void WarnUnused(const FnScope& scope) {
        if (m_diags.Full()) return;
        for (const Symbol* s : scope.locals) {
            // `uses` counts reads, assignments, DIMs and loop variables alike, so a local that is
            // assigned but not read gives no warning.
            if (s->uses == 0) m_diags.Warning(s->declared, "local " + s->name + " is never used");
        }
    }

    // Runs `f` with the names of top-level constants only (GLOBAL
    // initialisers, top-level CONSTs, DATA, SETTING).
    template <class F>
    void InConstScope(F f) {
        // The previous scope is saved rather than assumed to be the main one: a CONST can be
        // needed halfway through a function body or while another CONST is being computed.
        FnScope* saved = m_scope;
        m_scope = &m_constScope;
        f();
        m_scope = saved;
    }

    void CheckGlobal(Stmt& st) {
        InConstScope([&] {
            for (VarDecl& d : st.decls) {
                for (auto& size : d.sizes) {
                    TypeRef t = Number(*size, "an array size");
                    // A size that is no number has been reported by Number, so constness is tested
                    // for numbers alone and one size gives one message.
                    if (t.kind == Kind::Num && !size->isConstant) {
                        Diagnostic& e =
                            m_diags.Error(NonConstantRange(*size),
                                          "the size of GLOBAL " + d.name + " is not a constant");
                        // The commas keep the rank: `GLOBAL grid(w, h)` with a variable size gets
                        // the advice `GLOBAL grid(,)`, one comma for two sizes.
                        e.help.push_back("declare it `GLOBAL " + d.name + "(" +
                                         std::string(d.sizes.size() - 1, ',') +
                                         ")` and DIM it in the program");
                    }
                }
                if (d.init) {
                    TypeRef t = Value(*d.init);
                    // The initial value is checked even for a refused GLOBAL, but without a symbol
                    // there is no kind to compare it with.
                    if (!d.symbol || t.kind == Kind::Error) continue;
                    if (!Assignable(d.symbol->type, t, Whole(*d.init), d.name)) continue;
                    // Kind before constness: a value of the wrong kind gets the message about the
                    // kind and no second one.
                    if (!d.init->isConstant) {
                        Diagnostic& e = m_diags.Error(
                            NonConstantRange(*d.init),
                            "the initial value of GLOBAL " + d.name + " is not a constant");
                        e.help.push_back(kConstantHelp);
                        e.help.push_back("give it its value in the program: `" + d.name +
                                         " = ...`");
                    }
                }
            }
        });
    }

    // Computes a top-level CONST (once; on first use or at its line).
    void EnsureConst(Symbol* s) {
        auto it = m_constDecls.find(s);
        // CONSTs inside functions are computed where they stand and are not in this map, so
        // nothing is to be done for them.
        if (it == m_constDecls.end()) return;
        int& state = m_constState[s];
        if (state == 2) return;
        // The CONST was reached from its own initialiser. With `CONST A = B + 1` and `CONST B =
        // A`, computing A starts B, which asks for A again: A is reported, B takes the error
        // quietly, and A's own ConstValue stops when it sees its kind.
        if (state == 1) {
            m_diags.Error(s->declared, s->name + " is defined by itself");
            s->type = Make(Kind::Error);
            return;
        }
        // Set before the initialiser is walked; otherwise a cycle would recurse without end
        // instead of being noticed.
        state = 1;
        VarDecl& d = *it->second;
        // The constant scope matters when the first use is inside a function, whose locals must
        // not take part in a top-level constant.
        InConstScope([&] { ConstValue(*s, d); });
        m_constState[s] = 2;
    }

    // The value of a CONST declaration into its symbol.
    void ConstValue(Symbol& s, VarDecl& d) {
        if (!d.init) {
            // Without a value the constant has no kind to offer, and an error kind keeps its uses
            // from giving messages.
            s.type = Make(Kind::Error);
            return;
        }
        TypeRef t = Value(*d.init);
        // The test stands after Value because walking the initialiser is what can set the symbol's
        // kind to an error.
        if (s.type.kind == Kind::Error) return;  // defined by itself: reported
        if (t.kind == Kind::Error) {
            s.type = Make(Kind::Error);
            return;
        }
        if (!Assignable(s.type, t, Whole(*d.init), d.name)) {
            s.type = Make(Kind::Error);
            return;
        }
        if (!d.init->isConstant) {
            Diagnostic& e = m_diags.Error(NonConstantRange(*d.init),
                                          "the value of CONST " + d.name + " is not a constant");
            e.help.push_back(kConstantHelp);
            s.type = Make(Kind::Error);
            return;
        }
        // Both fields are copied whatever the kind: a number leaves the text empty and a text
        // leaves the number at 0.
        s.constValue = d.init->constValue;
        s.constText = d.init->constText;
    }

    void CheckSetting(Stmt& st, bool main) {
        if (!main) {
            Diagnostic& d = m_diags.Error(st.range, "SETTING belongs in the main file");
            d.help.push_back("move it into the main file");
            return;
        }
        std::string key = Upper(st.name);
        // Tested ahead of the table so that it gets its own explanation rather than "is not a
        // setting".
        if (key == "DEBUG") {
            m_diags.Error(st.nameRange,
                          "DEBUG follows the build mode: development builds have it, --release "
                          "builds do not");
            return;
        }
        // Keys are in upper case to match `key`. FULLSCREEN and MOUSE are numbers here because
        // TRUE and FALSE are numbers, 1 and 0.
        static const std::map<std::string, Kind> kSettings = {
            {"TITLE", Kind::Str},      {"WIDTH", Kind::Num},     {"HEIGHT", Kind::Num},
            {"FULLSCREEN", Kind::Num}, {"FRAMERATE", Kind::Num}, {"MOUSE", Kind::Num}};
        auto it = kSettings.find(key);
        if (it == kSettings.end()) {
            Diagnostic& d = m_diags.Error(st.nameRange, st.name + " is not a setting");
            d.help.push_back(kSettingList);
            return;
        }
        auto seen = m_settingsSeen.find(key);
        if (seen != m_settingsSeen.end()) {
            Diagnostic& d = m_diags.Error(st.nameRange, key + " is set twice");
            d.notes.push_back({seen->second->nameRange, key + " set here"});
            return;
        }
        // Recorded before the value is examined, so a second SETTING of the same name is reported
        // even when the first one has a bad value.
        m_settingsSeen[key] = &st;
        if (!st.value) return;
        bool ok = false;
        InConstScope([&] {
            TypeRef t = Value(*st.value);
            if (t.kind == Kind::Error) return;
            if (t.kind != it->second) {
                Diagnostic& d = m_diags.Error(
                    Whole(*st.value),
                    key + " must be " + KindPhrase(Make(it->second)) + ", not " + KindPhrase(t));
                ConversionHelp(d, it->second, t.kind);
                return;
            }
            if (!st.value->isConstant) {
                Diagnostic& d = m_diags.Error(NonConstantRange(*st.value),
                                              "the value of SETTING " + key + " is not a constant");
                d.help.push_back(kConstantHelp);
                return;
            }
            ok = true;
        });
        // The program's list gets a setting just when its value has the right kind and is
        // constant, so a reader of the list may use constValue or constText directly.
        if (ok) m_program.settings.push_back(&st);
    }

    void CheckData(Stmt& st) {
        InConstScope([&] {
            for (auto& item : st.values) {
                // The walk leaves each item's kind and constant value on its expression, and
                // OrderData later lists those same expressions.
                TypeRef t = Value(*item);
                if (t.kind == Kind::Error) continue;
                if (!IsValueKind(t.kind)) {
                    m_diags.Error(Whole(*item),
                                  "a DATA item is a number or text, not " + KindPhrase(t));
                } else if (!item->isConstant) {
                    Diagnostic& d =
                        m_diags.Error(NonConstantRange(*item), "a DATA item must be a constant");
                    d.help.push_back(kConstantHelp);
                }
            }
        });
    }

    // ---------------------------------------------------------------- statements

    void CheckBlock(Block& block) {
        // No scope is opened for a block, and an empty one, such as the ELSE part of an IF without
        // ELSE, passes through without effect.
        for (auto& st : block.stmts) {
            if (m_diags.Full()) return;
            CheckStmt(*st);
        }
    }

    void CheckStmt(Stmt& st) {
        switch (st.kind) {
            case StmtKind::Call:
                CheckCallStmt(st);
                break;
            case StmtKind::Assign:
                CheckAssign(st);
                break;
            case StmtKind::Const:
                CheckLocalConst(st);
                break;
            case StmtKind::Local:
                CheckLocal(st);
                break;
            case StmtKind::Dim:
                CheckDim(st);
                break;
            case StmtKind::Read:
                for (auto& target : st.targets) {
                    if (!target) continue;
                    TypeRef t = Target(*target);
                    // A bare array or a record is a fine target in itself, but a DATA item is one
                    // number or one text and cannot fill it.
                    if (t.kind != Kind::Error && !IsValueKind(t.kind)) {
                        m_diags.Error(Whole(*target),
                                      "READ reads a number or text, not " + KindPhrase(t));
                    }
                }
                break;
            case StmtKind::Restore:
                CheckRestore(st);
                break;
            case StmtKind::If:
                for (IfBranch& b : st.branches) {
                    // Branches are walked in source order, so a LOCAL declared in the first body
                    // is known to the condition of a later ELSEIF.
                    if (b.condition) Condition(*b.condition);
                    CheckBlock(b.body);
                }
                CheckBlock(st.elseBody);
                break;
            case StmtKind::While:
                // The condition comes before the body, as in the source, so it cannot see a LOCAL
                // declared inside the loop.
                if (st.condition) Condition(*st.condition);
                ++m_scope->loops;
                CheckBlock(st.body);
                --m_scope->loops;
                break;
            case StmtKind::Repeat:
                ++m_scope->loops;
                // Here the body comes first: the UNTIL condition stands after it and may use
                // LOCALs declared in it.
                CheckBlock(st.body);
                --m_scope->loops;
                if (st.condition) Condition(*st.condition);
                break;
            case StmtKind::For:
                CheckFor(st);
                break;
            case StmtKind::Select:
                CheckSelect(st);
                break;
            case StmtKind::Break:
            case StmtKind::Continue:
                // Loops are counted per function, and SELECT does not count as one: BREAK inside a
                // SELECT means the loop around it.
                if (m_scope->loops == 0) {
                    const char* word = st.kind == StmtKind::Break ? "BREAK" : "CONTINUE";
                    Diagnostic& d =
                        m_diags.Error(st.range, std::string("'") + word + "' outside a loop");
                    if (m_scope->selects > 0) {
                        d.help.push_back(std::string("'") + word +
                                         "' in a SELECT leaves the loop around it, and this "
                                         "SELECT has none");
                    }
                }
                break;
            case StmtKind::Return:
                CheckReturn(st);
                break;
            case StmtKind::End:
            case StmtKind::Error:
                break;
            case StmtKind::Setting:
            case StmtKind::Include:
            case StmtKind::Native:
            case StmtKind::Global:
            case StmtKind::Type:
            case StmtKind::Function:
            case StmtKind::Data:
            case StmtKind::Label: {
                // CheckModule deals with these at the top level, so reaching this point means that
                // the statement stands inside a block. CONST and LOCAL have cases of their own
                // above, since they are allowed there.
                static const std::map<StmtKind, const char*> kWords = {
                    {StmtKind::Setting, "SETTING"}, {StmtKind::Include, "INCLUDE"},
                    {StmtKind::Native, "NATIVE"},   {StmtKind::Global, "GLOBAL"},
                    {StmtKind::Type, "TYPE"},       {StmtKind::Function, "FUNCTION"},
                    {StmtKind::Data, "DATA"},       {StmtKind::Label, "LABEL"}};
                m_diags.Error(st.range, std::string("'") + kWords.at(st.kind) +
                                            "' belongs at the top level of a file");
                break;
            }
        }
    }

    // `start:` first on its line: a name alone, then ':'.
    bool LooksLikeLineLabel(const Expr& e) const {
        if (e.kind != ExprKind::Name) return false;
        const SourceLoc& at = e.range.begin;
        // Guards the lookup of the source text: file numbers run from 1, so a range that points
        // nowhere gives false.
        if (at.file < 1 || at.file > m_program.sources.Count()) return false;
        std::string_view line = m_program.sources.File(at.file).Line(at.line);
        // Columns count from 1 and string positions from 0.
        std::size_t col = static_cast<std::size_t>(at.col - 1);
        if (col > line.size()) return false;
        for (std::size_t i = 0; i < col; ++i) {
            // Anything but blanks before the name means that it is a later statement on the line,
            // where the ':' after it is not taken as a label's.
            if (line[i] != ' ' && line[i] != '\t') return false;
        }
        // Blanks between the name and the ':' are allowed, so `start :` looks like a label as
        // well.
        std::size_t i = col + static_cast<std::size_t>(e.range.length);
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        return i < line.size() && line[i] == ':';
    }

    // A line label: a name that nothing declares, alone before ':' at the
    // start of a line, and not a misspelt command or function; true when
    // reported.
    bool LineLabel(Expr& e) {
        // Runs before the name is resolved, since resolving it would report it as undeclared. A
        // name close to a known one returns false and takes the normal path, where it gets "did
        // you mean".
        if (!LooksLikeLineLabel(e) || Lookup(e.text) || IsBuiltinName(Fold(e.text)) ||
            FindConstant(e.text) || FindCommand(e.text) || !SuggestFor(e.text, true).empty()) {
            return false;
        }
        Diagnostic& d = m_diags.Error(e.range, "line labels are not part of Tarnex BASIC");
        d.help.push_back("use a loop, IF or a FUNCTION instead of jumping to a label");
        e.type = Make(Kind::Error);
        return true;
    }

    void CheckCallStmt(Stmt& st) {
        if (!st.expr) return;
        Expr& e = *st.expr;
        if (LineLabel(e)) return;
        // Raw and not Value: a command that gives no value is just what a statement usually calls.
        TypeRef t = Raw(e);
        if (t.kind == Kind::Error) return;
        if (e.kind != ExprKind::Name && e.kind != ExprKind::Call) return;
        // A lone variable, element or constant resolves without error but does nothing as a
        // statement, so it is reported here.
        if (e.resolved == Resolved::Variable || e.resolved == Resolved::Element ||
            e.resolved == Resolved::Constant) {
            Diagnostic& d = m_diags.Error(
                e.range, e.text + " is " + KindPhrase(t) + ", not a command or a function");
            // A constant cannot be given a value, so it does not get this advice.
            if (e.resolved != Resolved::Constant) {
                d.help.push_back("to give it a value, write `" + e.text + " = ...`");
            }
        }
    }

    void CheckAssign(Stmt& st) {
        TypeRef target = st.target ? Target(*st.target) : Make(Kind::Error);
        if (IsArrayKind(target.kind)) {
            // The right side is still walked, so its own mistakes are reported and its names count
            // as used. Raw accepts a bare array, so `a = b` with two arrays gives one message and
            // not two.
            if (st.expr) Raw(*st.expr);
            Diagnostic& d = m_diags.Error(st.target->range,
                                          st.target->text + " is an array and cannot be assigned");
            d.help.push_back("assign its elements, `" + st.target->text + "(" +
                             IndexNames(target.rank) + ") = ...`, or DIM it anew");
            return;
        }
        // The target was resolved first, so messages come in reading order. The value is checked
        // even when the target is in error.
        TypeRef value = st.expr ? Value(*st.expr) : Make(Kind::Error);
        if (target.kind == Kind::Error || value.kind == Kind::Error) return;
        const Expr* base = Unparen(st.target.get());
        std::string name = base->kind == ExprKind::Field ? base->text : base->text;
        Assignable(target, value, st.target->range, name);
    }

    // Whether a value of kind `value` may be stored in `name` of kind
    // `target`; reports it when not.
    bool Assignable(const TypeRef& target, const TypeRef& value, SourceRange range,
                    const std::string& name) {
        // False without a message: one of the two was reported before. Callers must therefore not
        // take false as a sign that this method wrote something.
        if (target.kind == Kind::Error || value.kind == Kind::Error) return false;
        // Two records agree when they are of the same TYPE; having the same fields is not enough.
        // Two arrays of one kind get past this test but not the inner one, and end at the array
        // message below.
        if (target.kind == value.kind &&
            (target.kind != Kind::Record || target.record == value.record)) {
            if (IsValueKind(target.kind) || target.kind == Kind::Record) return true;
        }
        if (IsArrayKind(target.kind)) {
            Diagnostic& d = m_diags.Error(range, name + " is an array and cannot be assigned");
            d.help.push_back("assign its elements: `" + name + "(...) = ...`");
            return false;
        }
        if (target.kind == Kind::Record) {
            Diagnostic& d = m_diags.Error(range, "cannot assign " + KindPhrase(value) + " to " +
                                                     name + ", which is " + KindPhrase(target));
            // Between two different records the advice about fields is left out, because the value
            // is not something a field could take.
            if (value.kind != Kind::Record) {
                d.help.push_back("assign its fields: `" + name + ".field = ...`");
            }
            return false;
        }
        Diagnostic& d = m_diags.Error(range, "cannot assign " + KindPhrase(value) + " to " + name +
                                                 ", which is " + KindPhrase(target));
        ConversionHelp(d, target.kind, value.kind);
        return false;
    }

    SourceRange NonConstantRange(const Expr& e) {
        // Marks the guilty part: in `10 * speed` with a variable the message stands under `speed`.
        const Expr* part = FirstNonConstant(e);
        return Whole(part ? *part : e);
    }

    // Covers the two mix-ups that a builtin can mend. Other pairs, such as a record for a number,
    // add no help.
    void ConversionHelp(Diagnostic& d, Kind want, Kind got) {
        if (want == Kind::Str && got == Kind::Num) {
            d.help.push_back("`STR$(n)` gives the text form of a number");
        } else if (want == Kind::Num && got == Kind::Str) {
            d.help.push_back("`VAL(t$)` gives the number value of a text");
        }
    }

    void CheckLocalConst(Stmt& st) {
        for (VarDecl& d : st.decls) {
            if (d.symbol) {  // a top-level CONST of the main file
                EnsureConst(d.symbol);
                continue;
            }
            Symbol* s = NewSymbol(SymbolKind::Const, d.name, d.range, &st);
            s->function = m_scope->fn;
            s->type = Make(IsTextName(d.name) ? Kind::Str : Kind::Num);
            // The value comes before the declaration, so the constant's own name still means
            // whatever it meant above this line.
            ConstValue(*s, d);
            // The node gets the symbol when the name was accepted. On a clash with a top-level
            // name the symbol is still in the scope, for the uses that follow.
            if (DeclareLocal(s)) d.symbol = s;
        }
    }

    void CheckLocal(Stmt& st) {
        for (VarDecl& d : st.decls) {
            // The count is taken before anything of this declaration is checked and compared at
            // the end, which covers errors in the type, the sizes, the value and the name.
            int errors = m_diags.ErrorCount();
            TypeRef t = DeclType(d.name, d.typeName, d.typeRange, d.rank);
            // Sizes need to be numbers but not constants, unlike those of a GLOBAL.
            for (auto& size : d.sizes) Number(*size, "an array size");
            if (d.init) {
                // The name is not declared yet, so `LOCAL x = x` reads the GLOBAL x and counts as
                // a use of it.
                TypeRef v = Value(*d.init);
                Assignable(t, v, Whole(*d.init), d.name);
            }
            Symbol* s = NewSymbol(SymbolKind::Local, d.name, d.range, &st);
            s->function = m_scope->fn;
            s->type = t;
            if (DeclareLocal(s)) {
                d.symbol = s;
                // A declaration already reported is not warned about as well.
                if (m_diags.ErrorCount() == errors) m_scope->locals.push_back(s);
            }
        }
    }

    void CheckDim(Stmt& st) {
        for (DimItem& item : st.dims) {
            for (auto& size : item.sizes) Number(*size, "an array size");
            Symbol* s = Lookup(item.name);
            // The declaration of this name was refused and reported, so the DIM says nothing more.
            if (!s && m_scope->refused.count(Fold(item.name))) continue;
            if (!s) {
                // Undeclared wants an expression to mark and to take the range from. DIM has none,
                // so a temporary one stands in and is dropped.
                Expr probe;
                probe.range = item.range;
                Undeclared(probe, item.name, true);
                continue;
            }
            // Sizing an array counts as using it, so a LOCAL that is only DIMmed gives no warning.
            ++s->uses;
            bool variable = s->kind == SymbolKind::Global || s->kind == SymbolKind::Local ||
                            s->kind == SymbolKind::Param;
            if (s->type.kind == Kind::Error) continue;
            // Array parameters are accepted along with GLOBALs and LOCALs. A FUNCTION, CONST, TYPE
            // or LABEL has no storage to size.
            if (!variable || !IsArrayKind(s->type.kind)) {
                Diagnostic& d = m_diags.Error(
                    item.range, "DIM sizes an array, and " + item.name + " is " + NamePhrase(*s));
                d.notes.push_back({s->declared, s->name + " declared here"});
                continue;
            }
            int given = static_cast<int>(item.sizes.size());
            // The declaration fixes the rank and DIM may change sizes alone. After `GLOBAL a(,)`,
            // `DIM a(5)` gives "a has 2 dimensions, DIM gives 1 size".
            if (given != s->type.rank) {
                Diagnostic& d =
                    m_diags.Error(item.range, item.name + " has " +
                                                  Plural(s->type.rank, "dimension", "dimensions") +
                                                  ", DIM gives " + Plural(given, "size", "sizes"));
                d.notes.push_back({s->declared, s->name + " declared here"});
                continue;
            }
            // Set after every test has passed, so a DimItem with a symbol is known to name an
            // array of matching rank.
            item.symbol = s;
        }
    }

    // "a number", "a FUNCTION", "a constant" ...: what a name is.
    std::string NamePhrase(const Symbol& s) {
        // For names that are not variables the sort of declaration says more than the kind: a
        // CONST is "a constant", not "a number".
        switch (s.kind) {
            case SymbolKind::Function:
            case SymbolKind::Native:
                return "a FUNCTION";
            case SymbolKind::Type:
                return "a TYPE";
            case SymbolKind::Label:
                return "a LABEL";
            case SymbolKind::Const:
                return "a constant";
            case SymbolKind::Global:
            case SymbolKind::Local:
            case SymbolKind::Param:
                break;
        }
        return KindPhrase(s.type);
    }

    void CheckRestore(Stmt& st) {
        // RESTORE without a name is complete as it stands and has no label to resolve.
        if (st.name.empty()) return;
        // Looks among the top-level names directly rather than through Lookup, because labels are
        // declared there and a LOCAL or parameter must not get in the way.
        auto it = m_globals.find(Fold(st.name));
        if (it == m_globals.end()) {
            Diagnostic& d = m_diags.Error(st.nameRange, st.name + " is not declared");
            std::string near = Suggest(
                st.name, [](const Symbol* s) { return s->kind == SymbolKind::Label; }, false);
            if (!near.empty()) d.help.push_back("did you mean `" + near + "`?");
            return;
        }
        Symbol* s = it->second;
        if (s->kind != SymbolKind::Label) {
            Diagnostic& d = m_diags.Error(
                st.nameRange, "RESTORE needs a LABEL, and " + st.name + " is " + NamePhrase(*s));
            d.notes.push_back({s->declared, s->name + " declared here"});
            return;
        }
        ++s->uses;
        st.symbol = s;
    }

    void CheckFor(Stmt& st) {
        Symbol* s = Lookup(st.name);
        bool ok = true;
        // A FOR variable that nobody declared is declared by the loop itself, as a number of the
        // function or main program.
        if (!s) {
            if (IsTextName(st.name)) {
                m_diags.Error(st.nameRange,
                              "a FOR variable is a number, and " + st.name + " is text");
                ok = false;
            } else if (!Reserved(st.name, st.nameRange)) {
                s = NewSymbol(SymbolKind::Local, st.name, st.nameRange, &st);
                s->function = m_scope->fn;
                s->type = Make(Kind::Num);
                // Entered straight into the scope, where it stays after the NEXT, so a second `FOR
                // i` finds it and uses the same variable. It is not added to `locals`, so it gives
                // no warning when the body ignores it.
                m_scope->names[Fold(st.name)] = s;
            } else {
                ok = false;
            }
        } else {
            ++s->uses;
            bool variable = s->kind == SymbolKind::Global || s->kind == SymbolKind::Local ||
                            s->kind == SymbolKind::Param;
            if (s->type.kind == Kind::Error) {
                // The variable's declaration was reported earlier; the loop stays quiet but gets
                // no symbol.
                ok = false;
            } else if (!variable || s->type.kind != Kind::Num) {
                Diagnostic& d = m_diags.Error(st.nameRange, "a FOR variable is a number, and " +
                                                                st.name + " is " + NamePhrase(*s));
                d.notes.push_back({s->declared, s->name + " declared here"});
                ok = false;
            }
        }
        // The bounds and the body are walked whatever became of the variable, so one bad name does
        // not hide mistakes inside the loop.
        if (ok) st.symbol = s;
        if (st.from) Number(*st.from, "the start of a FOR loop");
        if (st.to) Number(*st.to, "the end of a FOR loop");
        if (st.step) {
            TypeRef t = Number(*st.step, "a STEP");
            // Just a constant step can be judged here, but folding catches more than a literal:
            // `STEP 1 - 1` is 0 as well. A variable that holds 0 is not noticed.
            if (t.kind == Kind::Num && st.step->isConstant && st.step->constValue == 0) {
                Diagnostic& d =
                    m_diags.Error(Whole(*st.step), "a FOR loop with 'STEP' 0 never ends");
                d.help.push_back("use a WHILE loop to repeat without counting");
            }
        }
        ++m_scope->loops;
        CheckBlock(st.body);
        --m_scope->loops;
    }

    void CheckSelect(Stmt& st) {
        TypeRef v = st.value ? Value(*st.value) : Make(Kind::Error);
        if (v.kind != Kind::Error && !IsValueKind(v.kind)) {
            m_diags.Error(Whole(*st.value),
                          "SELECT compares numbers or text, not " + KindPhrase(v));
            // From here on the kind is an error, which keeps every CASE value from being compared
            // with it and reported in turn.
            v = Make(Kind::Error);
        }
        ++m_scope->selects;
        for (SelectCase& c : st.cases) {
            for (CaseValue& cv : c.values) {
                // `high` is null for a single value, hence the test inside. Both ends of `low TO
                // high` must have the kind of the SELECT value.
                for (Expr* e : {cv.low.get(), cv.high.get()}) {
                    if (!e) continue;
                    TypeRef t = Value(*e);
                    if (t.kind == Kind::Error || v.kind == Kind::Error || t.kind == v.kind) {
                        continue;
                    }
                    Diagnostic& d =
                        m_diags.Error(Whole(*e), "this CASE value is " + KindPhrase(t) +
                                                     ", but the SELECT value is " + KindPhrase(v));
                    ConversionHelp(d, v.kind, t.kind);
                }
            }
            CheckBlock(c.body);
        }
        CheckBlock(st.elseBody);
        --m_scope->selects;
    }

    void CheckReturn(Stmt& st) {
        // A scope without a function is the main program. The value is still walked, for its own
        // mistakes and for the count of uses.
        if (!m_scope->fn) {
            Diagnostic& d = m_diags.Error(st.range, "'RETURN' outside a function");
            d.help.push_back("`END` ends the program");
            if (st.expr) Value(*st.expr);
            return;
        }
        // A RETURN without a value is accepted in any FUNCTION, whether it gives a number or text.
        if (!st.expr) return;
        TypeRef t = Value(*st.expr);
        if (t.kind == Kind::Error) return;
        const Stmt& fn = *m_scope->fn;
        // Taken from the name, not from the symbol, which is null when the function's declaration
        // was refused.
        Kind want = IsTextName(fn.name) ? Kind::Str : Kind::Num;
        if (t.kind == want) return;
        Diagnostic& d =
            m_diags.Error(Whole(*st.expr), fn.name + " gives " + KindPhrase(Make(want)) +
                                               ": RETURN cannot give " + KindPhrase(t));
        ConversionHelp(d, want, t.kind);
    }

    // ---------------------------------------------------------------- expressions

    // The kind of an expression that stands where a value is needed: a
    // command without a value, a bare array or a TYPE is reported here.
    TypeRef Value(Expr& e) { return AsValue(e, Raw(e)); }

    // The same for an expression already checked (its kind `t`).
    TypeRef AsValue(Expr& e, const TypeRef& t) {
        if (t.kind == Kind::Void) {
            // Looks through parentheses, so the message names the command or array itself even
            // when it is written `(a)`.
            const Expr* base = Unparen(&e);
            // A command is named with the spelling of the command table, anything else as it was
            // written.
            std::string name = base->command ? base->command->name : base->text;
            m_diags.Error(Whole(e), name + " gives no value");
            e.type = Make(Kind::Error);
        } else if (IsArrayKind(t.kind)) {
            const Expr* base = Unparen(&e);
            Diagnostic& d = m_diags.Error(e.range, base->text + " is an array, not a value");
            d.help.push_back("an element is `" + base->text + "(" + IndexNames(t.rank) + ")`");
            // Setting the kind is what the return below relies on: it hands back e.type, which is
            // now an error, while `t` may be a copy that still says array.
            e.type = Make(Kind::Error);
        }
        return e.type;
    }

    // `what` opens the message, so callers pass a phrase with its article, such as "an array
    // size". The result is Num or Error and no other kind, so callers need just one test.
    TypeRef Number(Expr& e, const char* what) {
        TypeRef t = Value(e);
        if (t.kind == Kind::Error || t.kind == Kind::Num) return t;
        Diagnostic& d =
            m_diags.Error(Whole(e), std::string(what) + " must be a number, not " + KindPhrase(t));
        ConversionHelp(d, Kind::Num, t.kind);
        // The expression keeps its own kind in e.type; the error kind goes to the caller alone.
        return Make(Kind::Error);
    }

    TypeRef Condition(Expr& e) {
        TypeRef t = Value(e);
        if (t.kind == Kind::Error || t.kind == Kind::Num) return t;
        Diagnostic& d =
            m_diags.Error(Whole(e), "a condition must be a number, not " + KindPhrase(t));
        // Text has no truth value here. The help shows the usual meaning, a test for not being
        // empty; for a record there is no such advice.
        if (t.kind == Kind::Str) d.help.push_back("compare it: `t$ <> \"\"`");
        return Make(Kind::Error);
    }

    // The kind of an expression as it is: arrays (a bare array name) and Void
    // (a command without a value) included. Sets e.type.
    TypeRef Raw(Expr& e) {
        // The error kind is the starting point, so a branch that reports something and returns has
        // already given the right answer. A branch that succeeds must set the kind itself.
        e.type = Make(Kind::Error);
        switch (e.kind) {
            case ExprKind::Number:
                e.type = Make(Kind::Num);
                SetNum(e, e.number);
                break;
            case ExprKind::Bool:
                e.type = Make(Kind::Num);
                // With a spelling present, the word decides; without one, the number that came
                // with the node does.
                SetNum(e, e.text.empty() ? e.number : Fold(e.text) == "true" ? 1 : 0);
                break;
            case ExprKind::String:
                e.type = Make(Kind::Str);
                SetText(e, e.text);
                break;
            case ExprKind::Name:
                ResolveName(e);
                break;
            case ExprKind::Call:
                ResolveCall(e);
                break;
            case ExprKind::Field:
                CheckField(e);
                break;
            case ExprKind::Unary:
                CheckUnary(e);
                break;
            case ExprKind::Binary:
                CheckBinary(e);
                break;
            case ExprKind::Paren:
                if (!e.args.empty() && e.args[0]) {
                    Expr& inner = *e.args[0];
                    // The inner kind passes through unchanged, arrays and Void included, so `(a)`
                    // can still be an array argument and `(x)` a BYREF one. The constant value is
                    // copied up for the operators around it.
                    e.type = Raw(inner);
                    if (inner.isConstant) {
                        e.isConstant = true;
                        e.constValue = inner.constValue;
                        e.constText = inner.constText;
                    }
                }
                break;
            case ExprKind::Error:
                break;
        }
        return e.type;
    }

    // Marks the expression as constant and stores the value. The kind is the caller's to set,
    // since these two helpers do not touch e.type.
    static void SetNum(Expr& e, double v) {
        e.isConstant = true;
        e.constValue = v;
    }
    static void SetText(Expr& e, std::string t) {
        e.isConstant = true;
        e.constText = std::move(t);
    }

    void ResolveName(Expr& e) {
        Symbol* s = Lookup(e.text);
        if (s) {
            // Counted before the kind of symbol is looked at, so a wrong use still counts and the
            // name is not called unused as well.
            ++s->uses;
            e.symbol = s;
            switch (s->kind) {
                case SymbolKind::Global:
                case SymbolKind::Local:
                case SymbolKind::Param:
                    e.resolved = Resolved::Variable;
                    e.type = s->type;
                    return;
                case SymbolKind::Const:
                    // Must run before the symbol's kind is read: computing the constant can turn
                    // that kind into an error. For a constant already computed, or a local one, it
                    // returns at once.
                    EnsureConst(s);
                    e.resolved = Resolved::Constant;
                    e.type = s->type;
                    if (s->type.kind != Kind::Error) {
                        e.isConstant = true;
                        e.constValue = s->constValue;
                        e.constText = s->constText;
                    }
                    return;
                case SymbolKind::Function:
                case SymbolKind::Native:
                    // A function's name without parentheses is a call with no arguments, so one
                    // that has parameters gets the message about the count.
                    CheckUserCall(e, *s);
                    return;
                case SymbolKind::Type:
                case SymbolKind::Label: {
                    Diagnostic& d =
                        m_diags.Error(e.range, e.text + " is " + NamePhrase(*s) + ", not a value");
                    d.notes.push_back({s->declared, s->name + " declared here"});
                    return;
                }
            }
            return;
        }
        std::string folded = Fold(e.text);
        // Stands before the builtins, constants and commands: a local called like a command was
        // refused and reported, and its uses must not turn into calls of that command.
        if (m_scope->refused.count(folded)) {
            e.type = Make(Kind::Error);
            return;
        }
        // The order of the three lookups below is the order in which Reserved tests them, leaving
        // out keywords.
        if (IsBuiltinName(folded)) {
            CheckBuiltin(e);
            return;
        }
        if (const NamedConstant* c = FindConstant(e.text)) {
            e.resolved = Resolved::Constant;
            e.constant = c;
            e.type = Make(Kind::Num);
            SetNum(e, c->value);
            return;
        }
        if (const Command* c = FindCommand(e.text)) {
            // A command written without parentheses, as a call with no arguments.
            CheckCommandCall(e, *c);
            return;
        }
        Undeclared(e, e.text, false);
    }

    void ResolveCall(Expr& e) {
        Symbol* s = Lookup(e.text);
        // An array keeps its local meaning, since `a(1)` is then an element. Any other refused
        // local gives way: for a parameter `area` that clashes with a FUNCTION area, `area(2)`
        // calls the function.
        if (s && !IsArrayKind(s->type.kind) && m_scope->refused.count(Fold(e.text))) {
            // A refused variable called: the call means the top-level name.
            auto g = m_globals.find(Fold(e.text));
            s = g == m_globals.end() ? nullptr : g->second;
        }
        if (s) {
            ++s->uses;
            e.symbol = s;
            switch (s->kind) {
                case SymbolKind::Global:
                case SymbolKind::Local:
                case SymbolKind::Param:
                    CheckElement(e, *s);
                    return;
                case SymbolKind::Function:
                case SymbolKind::Native:
                    CheckUserCall(e, *s);
                    return;
                case SymbolKind::Const:
                case SymbolKind::Type:
                case SymbolKind::Label: {
                    // The arguments are walked although the call is wrong, so that their names
                    // count as used and their own mistakes are reported.
                    CheckArgs(e);
                    Diagnostic& d = m_diags.Error(
                        e.range, e.text + " is " + NamePhrase(*s) + ", not an array or a function");
                    d.notes.push_back({s->declared, s->name + " declared here"});
                    return;
                }
            }
            return;
        }
        if (IsBuiltinName(Fold(e.text))) {
            CheckBuiltin(e);
            return;
        }
        if (const NamedConstant* c = FindConstant(e.text)) {
            // Not a function, but its arguments are still walked, as for a CONST above.
            CheckArgs(e);
            m_diags.Error(e.range, std::string(c->name) + " is a named constant, not a function");
            return;
        }
        if (const Command* c = FindCommand(e.text)) {
            CheckCommandCall(e, *c);
            return;
        }
        // Arguments first, so undeclared names inside the parentheses are reported before the name
        // in front of them.
        CheckArgs(e);
        Undeclared(e, e.text, true);
    }

    // Checks the arguments of a call that is reported as a whole.
    void CheckArgs(Expr& e) {
        for (auto& a : e.args) {
            if (a) Raw(*a);
        }
    }

    // The columns of a whole expression, from its first token to its last,
    // when they are on one line; else its first token.
    SourceRange Whole(const Expr& e) {
        // The range of a Binary node is its operator, so the leftmost operand has to be looked up.
        // A call, a unary or a parenthesis starts with its own token and ends the descent.
        const Expr* first = &e;
        while ((first->kind == ExprKind::Binary || first->kind == ExprKind::Field) &&
               !first->args.empty() && first->args[0]) {
            first = first->args[0].get();
        }
        // A Unary is followed to the right as well, because its operand ends later than its sign;
        // a Field's own range is already the right end.
        const Expr* last = &e;
        while ((last->kind == ExprKind::Binary || last->kind == ExprKind::Unary) &&
               !last->args.empty() && last->args.back()) {
            last = last->args.back().get();
        }
        SourceRange begin = first->range;
        // For a parenthesis the stored range is the opening one, so the closing one is searched in
        // the source line; a call is extended to its closing parenthesis in the same way.
        SourceRange end =
            last->kind == ExprKind::Paren ? ParenSpan(last->range, 0) : CallSpan(*last);
        // An expression broken over lines, or one whose ends are out of order, has no single span
        // of columns, so just its first token is marked.
        if (begin.begin.file != end.begin.file || begin.begin.line != end.begin.line ||
            end.begin.col < begin.begin.col) {
            return begin;
        }
        // For `a + b * c` starting at column 5, `c` is at column 13 with length 1, and the length
        // is 13 + 1 - 5 = 9.
        begin.length = end.begin.col + end.length - begin.begin.col;
        return begin;
    }

    // The range of a call from its name to its closing parenthesis, when that
    // is on the same line.
    SourceRange CallSpan(const Expr& e) {
        // A name without parentheses ends where its token ends; searching further could take in a
        // parenthesis that belongs to something else.
        if (!e.parens) return e.range;
        return ParenSpan(e.range, e.range.length);
    }

    // From `r` to the parenthesis that closes the one at or after `skip`
    // columns into it, on the same line.
    SourceRange ParenSpan(SourceRange r, int skip) {
        // Whatever goes wrong here, an unknown file, no '(' or no match on the line, gives `r`
        // back unchanged, so the message still has a valid range.
        if (r.begin.file < 1 || r.begin.file > m_program.sources.Count()) return r;
        std::string_view line = m_program.sources.File(r.begin.file).Line(r.begin.line);
        std::size_t start = static_cast<std::size_t>(r.begin.col > 0 ? r.begin.col - 1 : 0);
        std::size_t i = start + static_cast<std::size_t>(skip);
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] != '(') return r;
        int depth = 0;
        bool text = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (text) {
                // A parenthesis inside quotes must not be counted. A doubled quote needs no case
                // of its own: the first ends the text and the second opens it again.
                if (c == '"') text = false;
            } else if (c == '"') {
                text = true;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                // The closing parenthesis is included. For `max(a, (b))` at column 1 the outer ')'
                // has index 10, so the length is 11; the inner pair only takes the depth to 2 and
                // back.
                r.length = static_cast<int>(i + 1 - start);
                return r;
            }
        }
        return r;
    }

    void CheckElement(Expr& e, Symbol& s) {
        // The indices are checked first and in any case, so they are examined even when the name
        // turns out to be no array.
        for (auto& a : e.args) {
            if (a) Number(*a, "an index");
        }
        if (s.type.kind == Kind::Error) return;
        if (!IsArrayKind(s.type.kind)) {
            Diagnostic& d = m_diags.Error(
                e.range, e.text + " is " + KindPhrase(s.type) + ", not an array or a function");
            d.notes.push_back({s.declared, s.name + " declared here"});
            return;
        }
        int given = static_cast<int>(e.args.size());
        // Every dimension needs its index, and there is no way to name a row: `a(1)` on an array
        // of rank 2 is an error.
        if (given != s.type.rank) {
            Diagnostic& d = m_diags.Error(
                CallSpan(e), e.text + " has " + Plural(s.type.rank, "dimension", "dimensions") +
                                 ", " + Plural(given, "index", "indices") + " given");
            d.notes.push_back({s.declared, s.name + " declared here"});
            return;
        }
        e.resolved = Resolved::Element;
        e.type = Make(s.type.kind == Kind::StrArray ? Kind::Str : Kind::Num);
    }

    // Whether an argument can receive a value (a variable, element or field).
    static bool IsPlace(const Expr& e) {
        // A field needs no look at its object: functions and commands give numbers, text or
        // nothing, so a record can come just from a variable or from a field of one.
        const Expr* b = Unparen(&e);
        if (b->kind == ExprKind::Field) return true;
        return (b->kind == ExprKind::Name && b->resolved == Resolved::Variable) ||
               (b->kind == ExprKind::Call && b->resolved == Resolved::Element);
    }

    static bool IsWholeArray(const Expr& e) {
        // Reads `resolved` and the kind, so Raw must have run on the argument. An element has the
        // kind of its value, not an array kind, and gives false.
        const Expr* b = Unparen(&e);
        return b->kind == ExprKind::Name && b->resolved == Resolved::Variable &&
               IsArrayKind(b->type.kind);
    }

    std::string CountText(int given, int required, int count) {
        // With equal limits this reads "takes 2 arguments, 3 given", with different ones "takes 1
        // to 3 arguments, 4 given".
        std::string takes = required == count ? Plural(count, "argument", "arguments")
                                              : std::to_string(required) + " to " +
                                                    Plural(count, "argument", "arguments");
        return "takes " + takes + ", " + std::to_string(given) + " given";
    }

    void CheckUserCall(Expr& e, Symbol& s) {
        e.resolved = Resolved::Function;
        e.symbol = &s;
        std::vector<TypeRef> kinds;
        // Raw, because a bare array name is right for an array parameter. Whether each argument
        // fits is decided below, once the parameter is known.
        for (auto& a : e.args) kinds.push_back(a ? Raw(*a) : Make(Kind::Error));
        // The result kind stands even if an argument is wrong, so a bad argument does not also
        // spoil the expression around the call. A wrong count sets it back to an error.
        e.type = s.type;
        const Stmt& fn = *s.decl;
        int count = static_cast<int>(fn.params.size());
        int given = static_cast<int>(e.args.size());
        if (given != count) {
            Diagnostic& d =
                m_diags.Error(CallSpan(e), e.text + " " + CountText(given, count, count));
            d.notes.push_back({s.declared, s.name + " declared here"});
            for (std::size_t i = 0; i < e.args.size(); ++i) {
                // Without matching parameters no kinds can be compared, but an argument that is no
                // value at all is still reported.
                if (e.args[i]) RejectNonValue(*e.args[i], kinds[i]);
            }
            e.type = Make(Kind::Error);
            return;
        }
        for (int i = 0; i < count; ++i) {
            Expr& arg = *e.args[static_cast<std::size_t>(i)];
            const Param& p = fn.params[static_cast<std::size_t>(i)];
            TypeRef got = kinds[static_cast<std::size_t>(i)];
            // The parameter's symbol was made in pass 1, so this works for functions whose body
            // has not been walked yet. An error kind means that the parameter's own declaration
            // was reported.
            TypeRef want = p.symbol ? p.symbol->type : Make(Kind::Error);
            if (got.kind == Kind::Error || want.kind == Kind::Error) continue;
            std::string which = "argument " + std::to_string(i + 1) + " of " + s.name;
            if (IsArrayKind(want.kind)) {
                // Kind and rank must both match, and just the array's name will do: a number array
                // of 2 dimensions does not go where 1 is declared.
                if (!IsWholeArray(arg) || got.kind != want.kind || got.rank != want.rank) {
                    Diagnostic& d =
                        m_diags.Error(Whole(arg), which + " must be " + KindPhrase(want) + " of " +
                                                      Plural(want.rank, "dimension", "dimensions") +
                                                      ", not " + ArgPhrase(got));
                    d.notes.push_back({p.range, p.name + " declared here"});
                }
                continue;
            }
            // From here on the parameter wants a single value or a record, so a bare array or a
            // command without a result is refused before the kinds are compared.
            if (RejectNonValue(arg, got)) continue;
            if (want.kind == Kind::Record) {
                // As with assignment, the record must be of the very same TYPE.
                if (got.kind != Kind::Record || got.record != want.record) {
                    Diagnostic& d =
                        m_diags.Error(Whole(arg), which + " must be " + KindPhrase(want) +
                                                      ", not " + KindPhrase(got));
                    d.notes.push_back({p.range, p.name + " declared here"});
                }
                continue;
            }
            if (got.kind != want.kind) {
                Diagnostic& d = m_diags.Error(Whole(arg), which + " must be " + KindPhrase(want) +
                                                              ", not " + KindPhrase(got));
                ConversionHelp(d, want.kind, got.kind);
                continue;
            }
            // The called function writes through a BYREF parameter, so `f(x + 1)` or a CONST is
            // refused. The test is reached for number and text parameters; arrays and records have
            // left the loop above.
            if (p.byref && !IsPlace(arg)) {
                Diagnostic& d = m_diags.Error(Whole(arg), which + " must be a variable: BYREF " +
                                                              p.name + " receives a value");
                d.notes.push_back({p.range, p.name + " declared here"});
            }
        }
    }

    // "an array of numbers of 2 dimensions": arrays with their rank.
    std::string ArgPhrase(const TypeRef& t) {
        if (IsArrayKind(t.kind)) {
            return KindPhrase(t) + " of " + Plural(t.rank, "dimension", "dimensions");
        }
        return KindPhrase(t);
    }

    // Reports an argument that is no value where a value is needed (nothing,
    // or a bare array); true when reported.
    bool RejectNonValue(Expr& arg, const TypeRef& got) {
        // A record passes as a value here, since some parameters take one. AsValue writes the
        // message and sets the argument's kind to an error.
        if (got.kind == Kind::Void || IsArrayKind(got.kind)) {
            AsValue(arg, got);
            return true;
        }
        return false;
    }

    void CheckBuiltin(Expr& e) {
        std::string folded = Fold(e.text);
        bool val = folded == "val";
        e.resolved = Resolved::Builtin;
        // The spelling is normalised in the tree, so later stages can compare with "VAL" and
        // "STR$" whatever case was written.
        e.text = val ? "VAL" : "STR$";
        Kind want = val ? Kind::Str : Kind::Num;
        std::vector<TypeRef> kinds;
        // The arguments are walked before the count is tested, so each one is examined even when
        // there are too many.
        for (auto& a : e.args) kinds.push_back(a ? Value(*a) : Make(Kind::Error));
        if (e.args.size() != 1) {
            Diagnostic& d = m_diags.Error(
                CallSpan(e), e.text + " " + CountText(static_cast<int>(e.args.size()), 1, 1));
            d.help.push_back(val ? "write `VAL(t$)`" : "write `STR$(n)`");
            // The kind is still the error that Raw began with, so the expression around this call
            // stays quiet.
            return;
        }
        // The result kind is known even if the argument was in error. The call is not marked as
        // constant, so `CONST a = VAL("3")` is refused although the value could be worked out.
        e.type = Make(val ? Kind::Num : Kind::Str);
        TypeRef got = kinds[0];
        if (got.kind == Kind::Error || got.kind == want) return;
        Diagnostic& d = m_diags.Error(Whole(*e.args[0]), "argument 1 of " + e.text + " must be " +
                                                             KindPhrase(Make(want)) + ", not " +
                                                             KindPhrase(got));
        if (val && got.kind == Kind::Num) d.help.push_back("it is a number already");
        if (!val && got.kind == Kind::Str) d.help.push_back("it is text already");
        e.type = Make(Kind::Error);
    }

    static bool Fits(ParamKind p, const TypeRef& t) {
        // A reference parameter is compared by kind here, just like a plain one; whether the
        // argument is a place is tested after the overload has been chosen. For arrays the rank
        // plays no part.
        switch (p) {
            case ParamKind::Num:
            case ParamKind::NumRef:
                return t.kind == Kind::Num;
            case ParamKind::Str:
            case ParamKind::StrRef:
                return t.kind == Kind::Str;
            case ParamKind::NumArray:
                return t.kind == Kind::NumArray;
            case ParamKind::StrArray:
                return t.kind == Kind::StrArray;
        }
        return false;
    }

    // Used for wording and to tell arrays from values. The rank of 1 is a placeholder that does
    // not reach the message, because KindPhrase leaves ranks out.
    static TypeRef ParamType(ParamKind p) {
        switch (p) {
            case ParamKind::Num:
            case ParamKind::NumRef:
                return Make(Kind::Num);
            case ParamKind::Str:
            case ParamKind::StrRef:
                return Make(Kind::Str);
            case ParamKind::NumArray:
                return Make(Kind::NumArray, 1);
            case ParamKind::StrArray:
                return Make(Kind::StrArray, 1);
        }
        return Make(Kind::Error);
    }

    static TypeRef ResultType(ResultKind r) {
        switch (r) {
            case ResultKind::Void:
                return Make(Kind::Void);
            case ResultKind::Num:
                return Make(Kind::Num);
            case ResultKind::Str:
                return Make(Kind::Str);
        }
        return Make(Kind::Error);
    }

    // "1", "1 to 3", "1 or 3", "0, 2 or 4"
    static std::string CountList(const std::set<int>& counts) {
        std::vector<int> v(counts.begin(), counts.end());
        if (v.empty()) return "0";
        // The set is sorted and free of repeats, so last - first + 1 equals the size exactly when
        // no number is missing. {1, 2, 3} gives "1 to 3"; {1, 3} spans 3 with 2 entries and falls
        // through to "1 or 3".
        if (v.size() > 1 && v.back() - v.front() + 1 == static_cast<int>(v.size())) {
            return std::to_string(v.front()) + " to " + std::to_string(v.back());
        }
        std::string out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // The last number is joined with "or" and the others with commas: {0, 2, 4} gives "0,
            // 2 or 4".
            if (i > 0) out += i + 1 == v.size() ? " or " : ", ";
            out += std::to_string(v[i]);
        }
        return out;
    }

    void CheckCommandCall(Expr& e, const Command& c) {
        e.resolved = Resolved::Command;
        e.command = &c;
        std::vector<TypeRef> kinds;
        bool anyError = false;
        for (auto& a : e.args) {
            TypeRef t = a ? Raw(*a) : Make(Kind::Error);
            // A command without a value is wrong for any parameter, so it is reported now. Bare
            // arrays are left alone until the overload is known.
            if (t.kind == Kind::Void) t = AsValue(*a, t);  // a command without a value
            kinds.push_back(t);
            if (t.kind == Kind::Error) anyError = true;
        }
        int given = static_cast<int>(e.args.size());
        std::set<int> counts;
        const CommandOverload* chosen = nullptr;
        std::vector<const CommandOverload*> sameCount;
        for (int i = 0; i < c.overloadCount; ++i) {
            const CommandOverload& o = c.overloads[i];
            // Collected from every overload, fitting or not, for the message about the count. One
            // that needs 1 of its 3 parameters adds 1, 2 and 3.
            for (int n = o.requiredCount; n <= o.paramCount; ++n) counts.insert(n);
            if (given < o.requiredCount || given > o.paramCount) continue;
            sameCount.push_back(&o);
            bool fits = true;
            for (int k = 0; k < given && fits; ++k) {
                const TypeRef& t = kinds[static_cast<std::size_t>(k)];
                // An argument already in error fits anything, so the choice rests on the remaining
                // ones and its mistake does not bring a second message about the call.
                fits = t.kind == Kind::Error || Fits(o.params[k].kind, t);
            }
            // The first overload that fits is taken, in the order of the table, with no ranking.
            // All are still visited, because `counts` and `sameCount` must be complete.
            if (fits && !chosen) chosen = &o;
        }
        std::string usage = c.usage && *c.usage ? std::string("`") + c.usage + "`" : "";
        // No overload takes this many arguments, so the kinds are not worth mentioning.
        if (sameCount.empty()) {
            Diagnostic& d = m_diags.Error(
                CallSpan(e), std::string(c.name) + " takes " + CountList(counts) + " " +
                                 (counts == std::set<int>{1} ? "argument" : "arguments") + ", " +
                                 std::to_string(given) + " given");
            if (!usage.empty()) d.help.push_back("usage: " + usage);
            e.type = Make(Kind::Error);
            return;
        }
        if (!chosen) {
            // An argument was reported before, and the misfit of another may follow from the same
            // mistake. The call keeps the error kind it got in Raw.
            if (anyError) return;
            // With one candidate the message can point at the argument that is wrong. With several
            // it would be a guess, so the kinds of all arguments are listed instead.
            if (sameCount.size() == 1) {
                const CommandOverload& o = *sameCount[0];
                for (int k = 0; k < given; ++k) {
                    const TypeRef& t = kinds[static_cast<std::size_t>(k)];
                    if (Fits(o.params[k].kind, t)) continue;
                    Expr& arg = *e.args[static_cast<std::size_t>(k)];
                    TypeRef want = ParamType(o.params[k].kind);
                    if (IsArrayKind(t.kind) && !IsArrayKind(want.kind)) {
                        // "is an array, not a value" with an example of an element helps more here
                        // than a message about kinds.
                        AsValue(arg, t);  // a bare array where a value is wanted
                        break;
                    }
                    Diagnostic& d = m_diags.Error(
                        Whole(arg), "argument " + std::to_string(k + 1) + " of " + c.name +
                                        " must be " + KindPhrase(want) + ", not " + KindPhrase(t));
                    ConversionHelp(d, want.kind, t.kind);
                    // Just the first argument that does not fit is reported.
                    break;
                }
            } else {
                std::string list;
                for (std::size_t k = 0; k < kinds.size(); ++k) {
                    list += (k ? ", " : "") + KindPhrase(kinds[k]);
                }
                Diagnostic& d = m_diags.Error(
                    e.range, std::string("no form of ") + c.name + " takes (" + list + ")");
                if (!usage.empty()) d.help.push_back("usage: " + usage);
            }
            e.type = Make(Kind::Error);
            return;
        }
        e.overload = chosen;
        // The result kind is set before the tests below, which report without changing it, so a
        // wrong reference argument gives one message.
        e.type = ResultType(chosen->result);
        // The loop runs over the arguments that were written; parameters left to their defaults
        // have nothing to test.
        for (int k = 0; k < given; ++k) {
            Expr& arg = *e.args[static_cast<std::size_t>(k)];
            const CommandParam& p = chosen->params[k];
            const TypeRef& t = kinds[static_cast<std::size_t>(k)];
            if (t.kind == Kind::Error) continue;
            bool array = p.kind == ParamKind::NumArray || p.kind == ParamKind::StrArray;
            bool ref = p.kind == ParamKind::NumRef || p.kind == ParamKind::StrRef;
            if (array && !IsWholeArray(arg)) {
                m_diags.Error(Whole(arg), "argument " + std::to_string(k + 1) + " of " + c.name +
                                              " must be an array: write its name alone");
            } else if (ref && !IsPlace(arg)) {
                m_diags.Error(Whole(arg), "argument " + std::to_string(k + 1) + " of " + c.name +
                                              " must be a variable: it receives the " +
                                              (p.name ? p.name : "result"));
            }
        }
    }

    void CheckField(Expr& e) {
        if (e.args.empty() || !e.args[0]) return;
        Expr& object = *e.args[0];
        // Value and not Raw, so a bare array before the '.' gets the advice about its elements,
        // and the code below sees records or single values.
        TypeRef t = Value(object);
        if (t.kind == Kind::Error) return;
        if (t.kind != Kind::Record) {
            const Expr* b = Unparen(&object);
            m_diags.Error(e.range,
                          b->text + " is " + KindPhrase(t) + ": it has no field " + e.text);
            return;
        }
        auto& fields = m_fields[t.record];
        auto it = fields.find(Fold(e.text));
        if (it == fields.end()) {
            Diagnostic& d = m_diags.Error(e.range, t.record->name + " has no field " + e.text);
            std::string key = Fold(e.text);
            std::string best;
            // Starts one beyond what is allowed, so a field must be within the limit to be taken
            // at all.
            std::size_t bestDistance = MaxDistance(key.size()) + 1;
            for (const VarDecl& f : t.record->decls) {
                std::size_t dist = EditDistance(key, Fold(f.name), bestDistance);
                // The comparison is strict, so of two equally close fields the one declared first
                // stays. As in Suggest, a distance as long as the name itself is no resemblance,
                // and `$` must agree.
                if (dist < bestDistance && dist < f.name.size() &&
                    IsTextName(f.name) == IsTextName(key)) {
                    best = f.name;
                    bestDistance = dist;
                }
            }
            if (!best.empty()) d.help.push_back("did you mean `" + best + "`?");
            d.notes.push_back({t.record->nameRange, t.record->name + " declared here"});
            return;
        }
        // This can be an error kind, for a field with a bad AS clause or one that made its TYPE
        // contain itself; the use then stays quiet.
        e.type = it->second.type;
    }

    void CheckUnary(Expr& e) {
        if (e.args.empty() || !e.args[0]) return;
        Expr& a = *e.args[0];
        if (e.op == Op::Not) {
            TypeRef t = Condition(a);
            if (t.kind != Kind::Num) return;
            e.type = Make(Kind::Num);
            // NOT folds to exactly 1 or 0: `NOT 5` is 0 and `NOT 0` is 1, so NOT applied twice
            // does not give back the 5.
            if (a.isConstant) SetNum(e, a.constValue == 0 ? 1 : 0);
            return;
        }
        TypeRef t = Value(a);
        if (t.kind == Kind::Error) return;
        if (t.kind != Kind::Num) {
            Diagnostic& d = m_diags.Error(e.range, std::string("'") + OpSpelling(e.op) +
                                                       "' needs a number, not " + KindPhrase(t));
            ConversionHelp(d, Kind::Num, t.kind);
            return;
        }
        e.type = Make(Kind::Num);
        // A sign in front of a constant is folded at once, so `-1` can stand in a CONST or DATA
        // like any literal.
        if (a.isConstant) SetNum(e, e.op == Op::Neg ? -a.constValue : a.constValue);
    }

    // Whether comparison `op` holds for operands in that order.
    static bool Holds(Op op, bool less, bool equal, bool greater) {
        // Takes the outcome of a comparison rather than the operands, so numbers and texts share
        // it. With NaN all three flags are false: `<>` holds and the other five do not.
        switch (op) {
            case Op::Eq:
                return equal;
            case Op::Ne:
                return !equal;
            case Op::Lt:
                return less;
            case Op::Gt:
                return greater;
            case Op::Le:
                return less || equal;
            // Stands for `>=`; the caller passes none but the six comparison operators.
            default:
                return greater || equal;
        }
    }

    void CheckBinary(Expr& e) {
        if (e.args.size() < 2 || !e.args[0] || !e.args[1]) return;
        Expr& a = *e.args[0];
        Expr& b = *e.args[1];
        if (e.op == Op::And || e.op == Op::Or) {
            TypeRef l = Condition(a);
            TypeRef r = Condition(b);
            if (l.kind != Kind::Num || r.kind != Kind::Num) return;
            e.type = Make(Kind::Num);
            // Folded when both sides are constant. `0 AND x` is not, although the left side
            // settles it, so it cannot stand where a constant is required.
            if (a.isConstant && b.isConstant) {
                bool x = a.constValue != 0, y = b.constValue != 0;
                SetNum(e, (e.op == Op::And ? (x && y) : (x || y)) ? 1 : 0);
            }
            return;
        }
        TypeRef l = Value(a);
        TypeRef r = Value(b);
        // Both operands have been walked by now, so each has reported its own mistakes, and the
        // operator adds nothing to them.
        if (l.kind == Kind::Error || r.kind == Kind::Error) return;
        bool constant = a.isConstant && b.isConstant;
        std::string op = std::string("'") + OpSpelling(e.op) + "'";
        switch (e.op) {
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Gt:
            case Op::Le:
            case Op::Ge: {
                if (!IsValueKind(l.kind) || !IsValueKind(r.kind)) {
                    // Names the operand at fault: if the left one is a number or text, the right
                    // one must be the record.
                    m_diags.Error(e.range, op + " compares numbers or text, not " +
                                               KindPhrase(IsValueKind(l.kind) ? r : l));
                    return;
                }
                // A number and a text are not converted for a comparison, although `+` converts
                // when it joins.
                if (l.kind != r.kind) {
                    Diagnostic& d = m_diags.Error(
                        e.range, "cannot compare " + KindPhrase(l) + " with " + KindPhrase(r));
                    d.help.push_back(
                        "`VAL(t$)` gives the number value of a text, `STR$(n)` "
                        "the text form of a number");
                    return;
                }
                e.type = Make(Kind::Num);
                // The kind of the result is settled; without two constants there is no value to
                // compute.
                if (!constant) return;
                bool less, equal, greater;
                if (l.kind == Kind::Num) {
                    double x = a.constValue, y = b.constValue;  // NaN: none of the three
                    less = x<y, equal = x == y, greater = x> y;
                } else {
                    // Compares character by character without regard to language or case rules, so
                    // "B" comes before "a".
                    int cmp = a.constText.compare(b.constText);
                    less = cmp<0, equal = cmp == 0, greater = cmp> 0;
                }
                SetNum(e, Holds(e.op, less, equal, greater) ? 1 : 0);
                return;
            }
            case Op::Add:
                // One text operand is enough to make `+` a join, and the number on the other side
                // is turned into text: "x" + 1.5 gives "x1.5". Two numbers go on to the arithmetic
                // below.
                if (l.kind == Kind::Str || r.kind == Kind::Str) {
                    if (!IsValueKind(l.kind) || !IsValueKind(r.kind)) break;
                    e.type = Make(Kind::Str);
                    if (constant) {
                        // The same ten-digit form is used on either side, so "a" + 0.1 folds to
                        // "a0.1" and 0.1 + "a" to "0.1a".
                        std::string x =
                            l.kind == Kind::Str ? a.constText : NumberText(a.constValue);
                        std::string y =
                            r.kind == Kind::Str ? b.constText : NumberText(b.constValue);
                        SetText(e, x + y);
                    }
                    return;
                }
                break;
            default:
                break;
        }
        if (l.kind == Kind::Num && r.kind == Kind::Num) {
            e.type = Make(Kind::Num);
            if (!constant) return;
            double x = a.constValue, y = b.constValue;
            switch (e.op) {
                case Op::Add:
                    SetNum(e, x + y);
                    break;
                case Op::Sub:
                    SetNum(e, x - y);
                    break;
                case Op::Mul:
                    SetNum(e, x * y);
                    break;
                case Op::Div:
                    SetNum(e, x / y);
                    break;
                case Op::Mod:
                    // The plain remainder of two doubles would differ for fractions: 7.5 MOD 2 is
                    // 1 here, because both operands are truncated first.
                    SetNum(e, RuntimeMod(x, y));
                    break;
                case Op::Pow:
                    SetNum(e, std::pow(x, y));
                    break;
                default:
                    break;
            }
            return;
        }
        // Picks an operand that is not a number; when neither is, the left one is named.
        TypeRef bad = l.kind == Kind::Num ? r : l;
        if (bad.kind == Kind::Str) {
            Diagnostic& d = m_diags.Error(e.range, op + " cannot be used on text");
            if (e.op == Op::Add) {
                d.help.push_back("`+` joins text with text or a number");
            } else {
                d.help.push_back(
                    "only `+` works on text (it joins); `VAL(t$)` gives the number "
                    "value of a text");
            }
            return;
        }
        m_diags.Error(e.range, op + " needs numbers, not " + KindPhrase(bad));
    }

    // The target of an assignment or a READ: a variable, an element or a field.
    TypeRef Target(Expr& e) {
        // Names are handled here rather than by Raw, for two reasons: a constant or function gets
        // a message about assigning, and a bare array is returned as it is for the caller to
        // judge.
        if (e.kind == ExprKind::Name) {
            Symbol* s = Lookup(e.text);
            if (!s) {
                std::string folded = Fold(e.text);
                // The declaration of this name has been reported, so assigning to it adds nothing.
                if (m_scope->refused.count(folded)) {
                    e.type = Make(Kind::Error);
                    return e.type;
                }
                // No declaration exists, but the name may belong to the language; saying so is
                // clearer than "not declared".
                const char* what = FindConstant(e.text)    ? " is a named constant"
                                   : FindCommand(e.text)   ? " is a command"
                                   : IsBuiltinName(folded) ? " is a function of the language"
                                                           : nullptr;
                if (what) {
                    m_diags.Error(e.range, e.text + what + " and cannot be assigned");
                    e.type = Make(Kind::Error);
                    return e.type;
                }
                Undeclared(e, e.text, false);
                return e.type;
            }
            // Being assigned counts as a use, so the warning about unused locals is kept for names
            // that are not mentioned again.
            ++s->uses;
            e.symbol = s;
            bool variable = s->kind == SymbolKind::Global || s->kind == SymbolKind::Local ||
                            s->kind == SymbolKind::Param;
            if (!variable) {
                Diagnostic& d = m_diags.Error(
                    e.range, e.text + " is " + NamePhrase(*s) + " and cannot be assigned");
                d.notes.push_back({s->declared, s->name + " declared here"});
                if (s->kind == SymbolKind::Function) {
                    d.help.push_back("a FUNCTION gives its value with `RETURN value`");
                }
                e.type = Make(Kind::Error);
                return e.type;
            }
            e.resolved = Resolved::Variable;
            e.type = s->type;
            return e.type;
        }
        // Resolves a call to an element, or a field to its TYPE, and reports what is wrong inside
        // them.
        TypeRef t = Raw(e);
        if (t.kind == Kind::Error) return t;
        if (e.kind == ExprKind::Field) return t;
        if (e.kind == ExprKind::Call && e.resolved == Resolved::Element) return t;
        // Reached by expressions that have a kind but no storage, such as a function call `f(1) =
        // 2`, and also by a name in parentheses, since the node's own kind is what is tested.
        m_diags.Error(e.range, "only a variable, an element or a field can be assigned");
        e.type = Make(Kind::Error);
        return e.type;
    }

    // ---------------------------------------------------------------- DATA order

    // As if each file's text stood at its first INCLUDE, depth first, from the
    // main file.
    void OrderData() {
        // Indexed by file number, which starts at 1, so slot 0 is spare.
        std::vector<bool> visited(m_program.modules.size() + 1, false);
        WalkData(1, visited);
    }

    void WalkData(int file, std::vector<bool>& visited) {
        // File number 0 marks an INCLUDE that was not read; it has no module to walk.
        if (file < 1 || file > static_cast<int>(m_program.modules.size())) return;
        // A file contributes at its first INCLUDE alone. This also ends the recursion when two
        // files include each other.
        if (visited[static_cast<std::size_t>(file)]) return;
        visited[static_cast<std::size_t>(file)] = true;
        for (auto& st : m_program.modules[static_cast<std::size_t>(file - 1)]->stmts) {
            switch (st->kind) {
                case StmtKind::Data:
                    // The list holds plain pointers into the tree, so the modules must stay alive
                    // as long as the list is used.
                    for (auto& item : st->values) m_program.data.push_back(item.get());
                    break;
                case StmtKind::Label:
                    if (st->symbol) {
                        // The number of items listed so far is the index of the next one. For DATA
                        // 1, 2, then LABEL b, then DATA 3, the label gets 2. A label after the
                        // last DATA gets the length of the list, one past its end.
                        st->symbol->dataIndex = static_cast<int>(m_program.data.size());
                    }
                    break;
                case StmtKind::Include:
                    // The included file is walked before the next statement of this one, so its
                    // items land between those above and those below the INCLUDE.
                    WalkData(st->includedFile, visited);
                    break;
                default:
                    break;
            }
        }
    }
};

}  // namespace

// Leaves its results in `program`: kinds and symbols on the tree, the accepted settings, the DATA
// items in order, and the errors and warnings in its diagnostics. A program without modules is
// left untouched.
void Check(Program& program) {
    Checker checker(program);
    checker.Run();
}

}  // namespace tbas

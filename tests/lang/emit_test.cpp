// The emitter against the C++ it feeds: no name the run-time's library
// defines can be a program's C++ name, and every program the checker accepts
// compiles without a warning of -Wall -Wextra, sampled over random programs
// of every construct.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "front/commands.h"
#include "front/emit_names.h"
#include "lang_support.h"
#include "support/fixtures.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace {

using tarnex_test::CommandOutput;

// Every name the library gives the linker at the top level of __TARNEX__ (functions,
// objects, classes, namespaces) is one the emitter never gives a program's
// name, so that a new one cannot clash with a user's name at link time.
// Names starting with `_` cannot be written in the language.
TEST(RunTimeNames, EveryNameTheLibraryDefinesIsReserved) {
    // Names are read demangled, since the pattern below looks for the namespace in plain form.
    // Undefined symbols belong to other libraries and local ones cannot clash at link time, so
    // both are left out.
    int status = -1;
    const std::string symbols = CommandOutput(
        "nm -C --defined-only --extern-only " +
            tarnex_test::ShellQuote(TARNEX_BUILD_DIR "/runtime/libtarnex.a") + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << "nm could not read the run-time's library";
    // The match takes the first identifier after the namespace: a symbol
    // `__TARNEX__::Foo::Bar(int)` gives only `Foo`, the part that could clash with a program's
    // name. The same name turns up for many members, hence the set.
    const std::regex name("__TARNEX__::([A-Za-z][A-Za-z0-9_]*)");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(symbols.begin(), symbols.end(), name);
         it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1].str());
    }
    // Without this floor, a change in nm's output that left nothing to match would make the test
    // pass with no names checked.
    ASSERT_GT(names.size(), 100u) << "too few names: did nm's form change?\n"
                                  << symbols.substr(0, 2000);
    // The names are gathered first so that one run reports the full list to reserve, not just the
    // first.
    std::vector<std::string> free;
    for (const std::string& n : names) {
        if (!tbas::IsReservedCpp(n)) free.push_back(n);
    }
    std::string list;
    for (const std::string& n : free) list += " " + n;
    EXPECT_TRUE(free.empty()) << "names of the library a program's name could take:" << list;
}

// A function ends in `return 0;` (or "") only where it can fall off its end:
// after a last RETURN that line is dead code.
TEST(EmittedFunctions, EndInADefaultReturnOnlyWhereTheyCanFallOffTheirEnd) {
    // `definition` is the function's exact C++ text, from its result type to the closing brace.
    // The rows cover a last RETURN, a RETURN under a condition, an empty body and a RETURN inside
    // a loop; the last three can reach the end and so need the default.
    struct Row {
        const char* source;
        const char* definition;
    };
    const Row rows[] = {
        {"FUNCTION F(x)\n    RETURN x + 1\nENDFUNCTION\n",
         "double F(double x) {\n    return x + 1.0;\n}\n"},
        {"FUNCTION F(x)\n    IF x THEN RETURN 2\nENDFUNCTION\n",
         "double F(double x) {\n    if (x != 0) {\n        return 2.0;\n    }\n    return 0;\n}\n"},
        {"FUNCTION F$()\nENDFUNCTION\n", "WyStr F_Str() {\n    return WyStr();\n}\n"},
        {"FUNCTION F$(a$)\n    WHILE a$ = \"\"\n        RETURN a$\n    WEND\nENDFUNCTION\n",
         "WyStr F_Str(WyStr a_Str) {\n    while (__TextCompare(a_Str, \"\") == 0) {\n"
         "        return a_Str;\n    }\n    return WyStr();\n}\n"},
    };
    for (const Row& row : rows) {
        auto program = langtest::AnalyseSources({{"main.tbas", row.source}});
        ASSERT_FALSE(program->diags.HasErrors()) << langtest::Messages(*program);
        // The expected texts contain no statements that track source lines, so they hold for this
        // setting of the option only.
        const tbas::EmittedProgram out = tbas::Emit(*program, tbas::EmitOptions{false});
        ASSERT_FALSE(out.units.empty());
        const std::string& unit = out.units[0].text;
        const std::string definition = row.definition;
        // The search text runs up to the brace and keeps the space before it, as in `double
        // F(double x) `. A mere declaration, where a semicolon follows the parenthesis, does not
        // match.
        const std::size_t begin = unit.find(definition.substr(0, definition.find('{')));
        ASSERT_NE(begin, std::string::npos) << unit;
        // Inner braces are indented, so the first brace alone at the start of a line closes the
        // function. The length adds 3 to take in the newline, the brace and the newline after it.
        const std::size_t end = unit.find("\n}\n", begin);
        EXPECT_EQ(unit.substr(begin, end + 3 - begin), definition) << row.source;
    }
}

// ---- random programs

// A small deterministic generator (the same programs on every library).
class Random {
public:
    // The seed is mixed first so that the neighbouring seeds 1, 2, 3 the test uses start from
    // states far apart. Unsigned arithmetic wraps modulo 2^64, which the generator relies on.
    explicit Random(std::uint64_t seed) : m_state(seed * 2862933555777941757ull + 3037000493ull) {}
    // Gives 0 to n - 1; n must not be 0, as it is the divisor. The low bits of such a generator
    // repeat after short periods, so the result is taken from bit 33 upwards.
    unsigned Below(unsigned n) {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((m_state >> 33) % n);
    }
    // True once in n draws on average: OneIn(3) holds when Below(3) gives 0, and not for 1 or 2.
    bool OneIn(unsigned n) { return Below(n) == 0; }
    template <typename T>
    const T& Pick(const std::vector<T>& v) {
        // The vector must not be empty, as its size becomes the divisor in Below. The result
        // refers into the vector and lives no longer than it.
        return v[Below(static_cast<unsigned>(v.size()))];
    }

private:
    std::uint64_t m_state;
};

// Commands whose parameters all take plain values (numbers and texts), by result.
struct CommandPool {
    // The pointers lead into the global command table, so the pool owns nothing.
    std::vector<const tbas::Command*> statements, numbers, texts;
    CommandPool() {
        for (int i = 0; i < tbas::kCommandCount; ++i) {
            const tbas::Command& c = tbas::kCommands[i];
            // Only the first overload is looked at, and Args writes arguments for that same one;
            // the two must stay in step.
            const tbas::CommandOverload& o = c.overloads[0];
            // A command without parameters passes, as the loop has nothing to reject.
            bool plain = true;
            for (int k = 0; k < o.paramCount; ++k) {
                plain = plain && (o.params[k].kind == tbas::ParamKind::Num ||
                                  o.params[k].kind == tbas::ParamKind::Str);
            }
            const std::string name = c.name;
            // The language's own statements and operator, not calls.
            if (!plain || name == "DIM" || name == "END" || name == "MOD") continue;
            // A command lands in at most one list, and one with any other kind of result in none,
            // since the expression writers could not place its value.
            if (o.result == tbas::ResultKind::Void) statements.push_back(&c);
            if (o.result == tbas::ResultKind::Num) numbers.push_back(&c);
            if (o.result == tbas::ResultKind::Str) texts.push_back(&c);
        }
    }
};

// Writes one program: records, globals, constants, DATA, functions with
// every kind of parameter, and statements and expressions of every kind
// over the names in scope.
class ProgramWriter {
public:
    // The pool is kept by reference and must outlive the writer.
    ProgramWriter(std::uint64_t seed, const CommandPool& pool) : m_rng(seed), m_pool(pool) {}

    // main.tbas and lib.tbas.
    langtest::Files Write() {
        // These names are written out again in the scopes and in Num, Text, Call and Statement, so
        // a name changed here must change there too. `later(,)` has two dimensions but no size
        // until a DIM gives it one.
        std::string lib =
            "TYPE Vec\n    x, y\n    tag$\nENDTYPE\n"
            "TYPE Body\n    pos AS Vec\n    mass\n    name$\nENDTYPE\n"
            "GLOBAL gn, gm = 2, gt$, gu$ = \"u\", arr(4), grid(3, 3), names$(3), v AS Vec, "
            "b AS Body, later(,)\n"
            "CONST KN = 3, KS$ = \"k\"\n"
            "DATA 1, \"two\", 3.5\nLABEL more\nDATA -4, \"five\"\n";
        m_scope = Scope{{"gn", "gm", "KN"}, {"gt$", "gu$", "KS$"}, {"gn", "gm"}, {"gt$", "gu$"}};
        lib += Function("Calc", false) + Function("Name$", true);
        std::string main = "INCLUDE \"lib.tbas\"\n";
        if (m_rng.OneIn(2)) main += "SETTING TITLE = \"random\"\nSETTING WIDTH = 320\n";
        main += Function("Other", false);
        // Function puts its own scope in place, so this has to follow the last call of it;
        // otherwise main's statements would name parameters and locals that exist only inside a
        // function. KN and KS$ are constants and stand only in the readable lists.
        m_scope = Scope{{"gn", "gm", "KN", "mn"},
                        {"gt$", "gu$", "KS$", "ms$"},
                        {"gn", "gm", "mn"},
                        {"gt$", "gu$", "ms$"}};
        main += "LOCAL mn = " + NumberLiteral() + ", ms$\n";
        // Function leaves the depth at 1, while main's statements start at the margin.
        m_depth = 0;
        main += Block(6, 1, false);
        return {{"main.tbas", main}, {"lib.tbas", lib}};
    }

private:
    // What can be assigned can also be read, but not the other way round: constants and the
    // variables of running FOR loops are readable only.
    struct Scope {
        std::vector<std::string> nums, texts;        // readable
        std::vector<std::string> numVars, textVars;  // assignable
    };

    std::string Indent() const { return std::string(static_cast<std::size_t>(m_depth) * 4, ' '); }

    std::string Function(const std::string& name, bool text) {
        // The parameters `p` and `t()` and the constant LK are in no list, so the body does not
        // use them. The emitted C++ still has to pass -Wextra, which warns of unused parameters.
        m_scope = Scope{{"gn", "gm", "KN", "a", "r", "la"},
                        {"gt$", "gu$", "KS$", "s$", "ls$"},
                        {"gn", "gm", "a", "r", "la"},
                        {"gt$", "gu$", "s$", "ls$"}};
        m_depth = 1;
        m_inFunction = true;
        // Must be set before the body is written: Statement takes the kind of a RETURN's value
        // from the name, and Call and Text use it to avoid a call of the function itself.
        m_function = name;
        std::string out = "FUNCTION " + name + "(a, s$, BYREF r, p AS Vec, t())\n";
        out += "    LOCAL la = a * 2, ls$ = s$ + \"!\"\n";
        out += "    CONST LK = 2\n";
        out += Block(4, 1, false);
        // Often the last RETURN; else the function falls off its end.
        if (!m_rng.OneIn(3)) out += "    RETURN " + (text ? Text(2) : Num(2)) + "\n";
        out += "ENDFUNCTION\n";
        // Cleared so that main gets no RETURN and may call all three functions.
        m_inFunction = false;
        return out;
    }

    std::string Block(int count, int level, bool inLoop) {
        std::string out;
        for (int i = 0; i < count; ++i) out += Statement(level, inLoop);
        return out;
    }

    // Raises the indent and the nesting level together. The indent is a member and has to be put
    // back, while the level is an argument and falls back by itself.
    std::string Nested(int count, int level, bool inLoop) {
        ++m_depth;
        std::string out = Block(count, level + 1, inLoop);
        --m_depth;
        return out;
    }

    std::string Statement(int level, bool inLoop) {
        const std::string in = Indent();
        // Picks 0 to 8 open no block. From level 3 on only these are drawn, which ends the
        // recursion: a block at level 1 may hold one at level 2, whose body at level 3 holds
        // simple statements only.
        const unsigned pick = m_rng.Below(level >= 3 ? 9 : 18);
        switch (pick) {
            case 0:
                return in + m_rng.Pick(m_scope.numVars) + " = " + Num(3) + "\n";
            case 1: {
                const std::string t = m_rng.Pick(m_scope.textVars);
                // Often a join into its own target.
                return in + t + " = " + (m_rng.OneIn(2) ? t + " + " : "") + Text(3) + "\n";
            }
            case 2:
                // An index may well be outside the array. That does no harm, as the programs are
                // compiled and not run.
                return in + "arr(" + Num(1) + ") = " + Num(2) + " : grid(" + Num(1) + ", " +
                       Num(1) + ") = " + Num(2) + "\n";
            case 3:
                return in + "names$(" + Num(1) + ") = names$(" + Num(0) + ") + " + Text(2) +
                       " : v.tag$ = v.tag$ + " + Text(1) + " : b.pos.x = b.pos.y + " + Num(1) +
                       "\n";
            case 4:
                return in + CommandStatement() + "\n";
            case 5:
                return in + Call(m_rng.OneIn(2)) + "\n";
            case 6:
                return in + "IF " + Cond(2) + " THEN " + m_rng.Pick(m_scope.numVars) + " = " +
                       Num(1) + (m_rng.OneIn(2) ? " ELSE " + CommandStatement() : "") + "\n";
            case 7:
                // BREAK and CONTINUE need a loop around them. `inLoop` is passed on through IF and
                // SELECT, so they also turn up inside those when a loop lies further out.
                if (inLoop) return in + (m_rng.OneIn(2) ? "BREAK" : "CONTINUE") + "\n";
                return in + "READ " + m_rng.Pick(m_scope.numVars) + ", " +
                       m_rng.Pick(m_scope.textVars) + " : RESTORE" +
                       (m_rng.OneIn(2) ? " more" : "") + "\n";
            case 8:
                // A trailing `$` in the function's name marks a text result, and the RETURN has to
                // match it. Testing m_inFunction first keeps RETURN out of main.
                if (m_inFunction && m_rng.OneIn(2))
                    return in + "RETURN " + (m_function.back() == '$' ? Text(2) : Num(2)) + "\n";
                // The two sizes match the two dimensions `later` is declared with.
                return in + "DIM later(" + Num(1) + ", " + Num(1) + ")\n";
            case 9:
            case 10: {
                std::string out = in + "IF " + Cond(2) + " THEN\n" + Nested(2, level, inLoop);
                if (m_rng.OneIn(2))
                    out += in + "ELSEIF " + Cond(2) + " THEN\n" + Nested(1, level, inLoop);
                if (m_rng.OneIn(2)) out += in + "ELSE\n" + Nested(1, level, inLoop);
                return out + in + "ENDIF\n";
            }
            case 11:
            case 12: {
                // Naming the variable after the level keeps nested loops apart, as in i1 around
                // i2, while loops that follow each other at one level use the same name again.
                const std::string var = "i" + std::to_string(level);
                std::string step;
                // One loop in three gets an expression as its step, two in nine get -1 and the
                // other four in nine have no STEP.
                if (m_rng.OneIn(3))
                    step = " STEP " + Num(1);
                else if (m_rng.OneIn(3))
                    step = " STEP -1";
                std::string out =
                    in + "FOR " + var + " = " + Num(1) + " TO " + Num(2) + step + "\n";
                // The variable is readable in the body but not put among the assignable ones, so
                // no generated assignment changes it. It comes off the list straight after the
                // body, so later statements cannot name it outside its loop.
                m_scope.nums.push_back(var);
                out += Nested(2, level, true);
                m_scope.nums.pop_back();
                return out + in + "NEXT" + (m_rng.OneIn(2) ? " " + var : "") + "\n";
            }
            case 13:
                return in + "WHILE " + Cond(2) + "\n" + Nested(2, level, true) + in + "WEND\n";
            case 14:
                return in + "REPEAT\n" + Nested(2, level, true) + in + "UNTIL " + Cond(2) + "\n";
            case 15: {
                // Drawn once for the whole SELECT, because the value tested and each CASE value
                // must be of the same kind.
                const bool text = m_rng.OneIn(2);
                std::string out = in + "SELECT " + (text ? Text(2) : Num(2)) + "\n";
                const int cases = 1 + static_cast<int>(m_rng.Below(3));
                for (int c = 0; c < cases; ++c) {
                    // Labels are literals only. A line can hold a range, a list or both, such as
                    // `CASE 1 TO 7, 2`.
                    auto value = [&] { return text ? TextLiteral() : NumberLiteral(); };
                    std::string line = value();
                    if (m_rng.OneIn(2)) line += " TO " + value();
                    if (m_rng.OneIn(2)) line += ", " + value();
                    out += in + "CASE " + line + "\n" + Nested(1, level, inLoop);
                }
                if (m_rng.OneIn(2)) out += in + "DEFAULT\n" + Nested(1, level, inLoop);
                return out + in + "ENDSELECT\n";
            }
            case 16: {
                // Locals never used, or only assigned to.
                const std::string name = "q" + std::to_string(++m_locals);
                if (m_rng.OneIn(2))
                    return in + "LOCAL " + name + ", " + name + "$, " + name + "v AS Vec, " + name +
                           "a(2)\n";
                return in + "LOCAL " + name + " = " + Num(2) + ", " + name + "$ = " + Text(2) +
                       " : " + name + " = " + Num(1) + "\n";
            }
            default: {
                // Assigns a variable to itself, bare or in parentheses: `gn = gn` or `gn = (gn)`.
                // Some compilers warn of the plain C++ form of this.
                const std::string v = m_rng.Pick(m_scope.numVars);
                return in + v + " = " + (m_rng.OneIn(2) ? v : "(" + v + ")") + "\n";
            }
        }
    }

    std::string NumberLiteral() {
        // Besides plain digits there are forms whose spelling the emitter has to handle: a sign,
        // an exponent, hexadecimal and a missing leading zero.
        static const std::vector<std::string> v = {"0",  "1",   "2",    "7",  "0.5",
                                                   "-3", "1e3", "0x1F", ".25"};
        return m_rng.Pick(v);
    }
    std::string TextLiteral() {
        // These test the quoting of texts in C++: doubled quotes, a trigraph sequence, a backslash
        // that is an ordinary character in the language, and bytes above ASCII. The `\?` belongs
        // to this file only; the program receives two plain question marks.
        static const std::vector<std::string> v = {
            "\"\"",     "\"a\"",           "\"say \"\"hi\"\"\"",
            "\"?\?=\"", "\"back\\slash\"", "\"caf\xc3\xa9\""};
        return m_rng.Pick(v);
    }

    std::string Args(const tbas::Command& c) {
        const tbas::CommandOverload& o = c.overloads[0];
        std::string out;
        for (int k = 0; k < o.paramCount; ++k) {
            if (k) out += ", ";
            // The pool admits numbers and texts only, so whatever is not a text is a number.
            out += o.params[k].kind == tbas::ParamKind::Str ? Text(1) : Num(1);
        }
        return out;
    }

    std::string CommandStatement() {
        const tbas::Command& c = *m_rng.Pick(m_pool.statements);
        const std::string args = Args(c);
        // Without arguments the bare name is the whole statement; otherwise both forms of call are
        // written, with and without parentheses.
        if (args.empty()) return c.name;
        return m_rng.OneIn(2) ? std::string(c.name) + " " + args
                              : std::string(c.name) + "(" + args + ")";
    }

    // A call of a user function, with a variable for BYREF, a record and an array.
    // Never of the function being written: a call on every path through it
    // is an endless recursion, which compilers rightly warn of.
    std::string Call(bool text) {
        // Name$ is the only function with a text result, so inside it a text call has to become a
        // numeric one.
        if (text && m_inFunction && m_function == "Name$") text = false;
        std::string name = text ? "Name$" : (m_rng.OneIn(2) ? "Calc" : "Other");
        // Calc and Other stand in for each other: inside Calc a draw of Calc becomes Other, and
        // inside Other it becomes Calc. They may thus call one another, but not themselves
        // directly.
        if (m_inFunction && name == m_function) name = name == "Calc" ? "Other" : "Calc";
        // The order follows the parameter list in Function: a number, a text, the BYREF variable,
        // a Vec and an array. The third comes from the assignable names, since a constant or an
        // expression is no variable.
        return name + "(" + Num(1) + ", " + Text(1) + ", " + m_rng.Pick(m_scope.numVars) + ", " +
               (m_rng.OneIn(2) ? "v" : "b.pos") + ", arr)";
    }

    std::string Num(int depth) {
        // At depth 0 a leaf is certain, and above it one draw in three stops early. The arguments
        // of commands and of user functions start again at depth 1 whatever the depth here, so
        // nesting through them ends by these leaf draws and not by the count.
        if (depth <= 0 || m_rng.OneIn(3)) {
            switch (m_rng.Below(6)) {
                case 0:
                    return NumberLiteral();
                case 1:
                case 2:
                    return m_rng.Pick(m_scope.nums);
                case 3:
                    return "arr(" + m_rng.Pick(m_scope.nums) + ")";
                case 4:
                    return m_rng.OneIn(2) ? "v.x" : "b.pos.y";
                default:
                    return m_rng.OneIn(2) ? "TRUE" : "KN";
            }
        }
        // The spaces matter: Joined recognises a difference by " - " with both of them.
        static const std::vector<std::string> ops = {" + ", " - ", " * ", " / ", " MOD ", " ^ "};
        switch (m_rng.Below(9)) {
            case 0:
            case 1:
                // No parentheses are added, so a chain such as `a - b * c ^ d` leaves the grouping
                // to the language's precedence, which the emitted C++ must express.
                return Num(depth - 1) + m_rng.Pick(ops) + Num(depth - 1);
            case 2:
                return "(" + Num(depth - 1) + ")";
            // The operand can itself begin with a sign, giving `--3`: two negations in the
            // language, but a decrement if C++ received the signs unseparated.
            case 3:
                return "-" + Num(depth - 1);
            case 4:
                return "(" + Cond(depth - 1) + ")";
            case 5:
                return m_rng.OneIn(2) ? "VAL(" + Text(depth - 1) + ")"
                                      : "LEN(" + Text(depth - 1) + ")";
            case 6: {
                const tbas::Command& c = *m_rng.Pick(m_pool.numbers);
                return std::string(c.name) + "(" + Args(c) + ")";
            }
            case 7:
                return "grid(" + Num(depth - 1) + ", " + Num(0) + ")";
            default:
                return m_rng.OneIn(3) ? Call(false) : "BOUNDS(arr, 0)";
        }
    }

    // A number joined after a text: a difference in parentheses (`t$ + a - b`
    // would take b from a text).
    static std::string Joined(const std::string& num) {
        // `a - b` becomes `(a - b)`, while `-3` has no spaces around its sign and stays as it is.
        // A difference already in parentheses gets a second pair, which changes nothing.
        return num.find(" - ") == std::string::npos ? num : "(" + num + ")";
    }

    std::string Cond(int depth) {
        static const std::vector<std::string> cmp = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
        // The three-part conditions are picks 5 and 6, which can be drawn only while depth
        // remains, so Cond's recursion into itself ends at depth 0.
        switch (m_rng.Below(depth > 0 ? 7 : 5)) {
            case 5:  // AND inside OR, on either side
            case 6:
                // The two operators are drawn separately, so AND and OR mix in either order or
                // repeat. -Wall can warn of an && inside an || without parentheses, which the
                // emitted C++ has to avoid.
                return Cond(depth - 1) + (m_rng.OneIn(2) ? " AND " : " OR ") + Cond(depth - 1) +
                       (m_rng.OneIn(2) ? " OR " : " AND ") + Cond(depth - 1);
            case 0:
                return Num(depth) + m_rng.Pick(cmp) + Num(depth);
            case 1:
                return Text(depth) + m_rng.Pick(cmp) + Text(depth);
            case 2:
                return "NOT " + Num(depth);
            case 3:
                return Num(depth) + (m_rng.OneIn(2) ? " AND " : " OR ") + Num(depth);
            default:
                return Num(depth);
        }
    }

    std::string Text(int depth) {
        // The same stopping rule as in Num.
        if (depth <= 0 || m_rng.OneIn(3)) {
            switch (m_rng.Below(5)) {
                case 0:
                    return TextLiteral();
                case 1:
                case 2:
                    return m_rng.Pick(m_scope.texts);
                case 3:
                    return "names$(" + Num(0) + ")";
                default:
                    return m_rng.OneIn(2) ? "v.tag$" : "b.name$";
            }
        }
        switch (m_rng.Below(6)) {
            case 0:
            case 1:
                return Text(depth - 1) + " + " +
                       (m_rng.OneIn(2) ? Text(depth - 1) : Joined(Num(depth - 1)));
            case 2:
                // Here the number comes first, so the join has to turn it into text on the left
                // side as well as on the right.
                return Num(depth - 1) + " + " + Text(depth - 1) + " + " + Joined(Num(depth - 1));
            case 3:
                return "STR$(" + Num(depth - 1) + ")";
            case 4: {
                const tbas::Command& c = *m_rng.Pick(m_pool.texts);
                return std::string(c.name) + "(" + Args(c) + ")";
            }
            default:
                // Inside Name$ the parenthesised text is the only choice, which keeps the function
                // from calling itself. Elsewhere the call passes `gn` for BYREF, a global variable
                // that is in scope everywhere.
                if (m_rng.OneIn(2) || (m_inFunction && m_function == "Name$"))
                    return "(" + Text(depth - 1) + ")";
                return "Name$(" + Num(0) + ", " + Text(0) + ", gn, v, arr)";
        }
    }

    // One generator serves the whole program, so a draw added anywhere changes everything written
    // after it for the same seed.
    Random m_rng;
    const CommandPool& m_pool;
    Scope m_scope;
    // Counts indentation only; the limit on nesting is the `level` argument.
    int m_depth = 0;
    bool m_inFunction = false;
    std::string m_function;
    int m_locals = 0;
};

// The C++ compiler and the run-time's include flags, as tarnexc finds them,
// with the warnings of a game's own build made errors.
std::string CompileCommand() {
    // An empty CXX counts as unset, and `c++` is used.
    const char* cxx = std::getenv("CXX");
    const std::string flags = CommandOutput(
        "PKG_CONFIG_PATH=" + tarnex_test::ShellQuote(TARNEX_BUILD_DIR "/lang/pkgconfig") +
        " pkg-config --cflags tarnex");
    std::string line = flags;
    // pkg-config ends its output with a newline. Callers append the file's name to this command,
    // and a newline left in would end the shell command before it.
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    // The compiler only checks the code, so no object is written and nothing needs linking.
    // -Werror turns a warning into a failing exit status, which is how callers notice it.
    return std::string(cxx && *cxx ? cxx : "c++") +
           " -std=c++17 -fsyntax-only -Wall -Wextra -Werror " + line;
}

TEST(AcceptedPrograms, CompileAsCpp) {
    constexpr int kPrograms = 60;
    const CommandPool pool;
    // Pick cannot draw from an empty list, so this must hold before the first program is written.
    ASSERT_FALSE(pool.statements.empty() || pool.numbers.empty() || pool.texts.empty());
    const std::string dir = tarnex_test::FreshDir();
    std::vector<std::string> sources(kPrograms);
    int accepted = 0;
    for (int i = 0; i < kPrograms; ++i) {
        const langtest::Files files =
            ProgramWriter(static_cast<std::uint64_t>(i) + 1, pool).Write();
        // Kept for refused programs as well, so that the index matches the program's number when a
        // failure is reported below.
        sources[i] = files.at("main.tbas") + "---- lib.tbas\n" + files.at("lib.tbas");
        auto program = langtest::AnalyseSources(files);
        // A refused program is no failure by itself, as the generator may break a rule of the
        // language by chance. The count below keeps this from hiding too many.
        if (program->diags.HasErrors()) continue;
        ++accepted;
        // Both settings of the option get compiled: of the 60 numbers, the 20 divisible by 3 use
        // false and the other 40 use true.
        const tbas::EmittedProgram out = tbas::Emit(*program, tbas::EmitOptions{i % 3 != 0});
        // The number in the folder's name is read back from the failure list further down.
        const std::string folder = dir + "p" + std::to_string(i) + "/";
        std::filesystem::create_directories(folder);
        tarnex_test::WriteFile(folder + out.header.name, out.header.text);
        for (const auto& unit : out.units) tarnex_test::WriteFile(folder + unit.name, unit.text);
    }
    std::cout << "[          ] " << accepted << " of " << kPrograms
              << " random programs accepted by the checker\n";
    // Most programs are meant to be valid: a generator the checker refuses
    // wholesale would prove nothing.
    EXPECT_GE(accepted, kPrograms / 2);

    // Every unit of every accepted program, compiled in parallel; a unit that
    // fails leaves its messages beside it.
    const unsigned jobs = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    // Each unit gets a shell of its own, which prints the unit's name only if the compiler fails.
    // The output is therefore the list of failed units, such as `p7/lib.cpp`, and the compiler's
    // messages go to `p7/lib.cpp.log`.
    const std::string script =
        "cd " + tarnex_test::ShellQuote(dir) + " && ls -d p*/*.cpp 2>/dev/null | xargs -P " +
        std::to_string(jobs) + " -I{} sh -c " +
        tarnex_test::ShellQuote(CompileCommand() + " {} > {}.log 2>&1 || echo {}");
    int status = -1;
    const std::string failed = CommandOutput(script, &status);
    std::istringstream lines(failed);
    std::string unit;
    while (std::getline(lines, unit)) {
        if (unit.empty()) continue;
        // Takes the digits between the `p` and the slash: in `p12/main.cpp` the slash is at 3, so
        // two characters from position 1 give 12.
        const int index = std::stoi(unit.substr(1, unit.find('/') - 1));
        // Does not stop the test, so each failed unit is reported with its program. The log is cut
        // to 3000 characters because one error can bring a very long trail.
        ADD_FAILURE() << unit << " does not compile:\n"
                      << tarnex_test::ReadFile(dir + unit + ".log").substr(0, 3000)
                      << "\nthe program:\n"
                      << sources[static_cast<std::size_t>(index)];
    }
}

// A comment that ends in a path ends on its line: a final backslash would
// take the next declaration into the comment.
TEST(EmittedComments, APathEndingInABackslashKeepsTheNextLine) {
    // In the language a backslash is an ordinary character, so the first path is `native\`. The
    // PRINT line calls both functions, so whichever declaration a comment swallowed, its call
    // would fail to compile.
    auto program = langtest::AnalyseSources(
        {{"main.tbas",
          "NATIVE \"native\\\" FUNCTION Ext(a)\nNATIVE \"more.cpp\" FUNCTION More(a)\n"
          "PRINT Ext(1) + More(2), 0, 0\n"}});
    ASSERT_FALSE(program->diags.HasErrors()) << langtest::Messages(*program);
    const tbas::EmittedProgram out = tbas::Emit(*program, tbas::EmitOptions{false});
    ASSERT_FALSE(out.units.empty());
    const std::string dir = tarnex_test::FreshDir();
    // Header and unit are written side by side so that the unit's include finds the header.
    tarnex_test::WriteFile(dir + out.header.name, out.header.text);
    tarnex_test::WriteFile(dir + out.units[0].name, out.units[0].text);
    int status = -1;
    // Standard error is merged in so that the compiler's messages appear in the failure text. The
    // native files need not exist, since nothing is linked.
    const std::string log = CommandOutput(
        CompileCommand() + " " + tarnex_test::ShellQuote(dir + out.units[0].name) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << log << out.header.text;
}

}  // namespace

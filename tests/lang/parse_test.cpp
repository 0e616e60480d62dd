// The lexer and parser: precedence, the tree of each construct, recovery and
// its messages, and program loading with INCLUDE.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "front/lexer.h"
#include "front/parser.h"
#include "lang_support.h"
#include "support/fixtures.h"
#include "support/tempdir.h"

namespace {

using langtest::Messages;
using langtest::ParseSource;
using tbas::Expr;
using tbas::ExprKind;
using tbas::Op;
using tbas::Stmt;
using tbas::StmtKind;

// An expression fully parenthesised; a Paren node is shown as [x].
std::string Dump(const Expr* e);

// An empty list gives an empty string, so a call with parentheses and no arguments prints as
// `f()`. The separator is chosen by whether anything has been written yet.
std::string DumpList(const std::vector<tbas::ExprPtr>& list) {
    std::string s;
    for (const auto& a : list) s += (s.empty() ? "" : ", ") + Dump(a.get());
    return s;
}

// Recurses through DumpList and itself, adding parentheses around each unary and binary node, so
// the string shows the shape of the tree: `a - b - c` becomes `((a - b) - c)`. It indexes args
// without a check: Field, Unary and Paren need one child, Binary two.
std::string Dump(const Expr* e) {
    // A child the parser left out shows up as "null" in the comparison instead of being
    // dereferenced.
    if (!e) return "null";
    switch (e->kind) {
        // A number is printed from its source text, not from its value, so these dumps do not
        // check the conversion to a double; the Tokens helper does that.
        case ExprKind::Number:
        case ExprKind::Name:
            return e->text;
        case ExprKind::String:
            // The text is printed as decoded, without doubling inner quotes again: the source
            // `"a""b"` appears as `"a"b"`.
            return "\"" + e->text + "\"";
        case ExprKind::Bool:
            // TRUE and FALSE have no text to rely on here: the value sits in the number field, and
            // any non-zero value reads as TRUE.
            return e->number ? "TRUE" : "FALSE";
        case ExprKind::Call:
            // The parens flag keeps `PRINT(a)` and `PRINT a` apart. A call with neither
            // parentheses nor arguments would leave a trailing space, so the expected `call
            // SHOWSCREEN` also demands that a bare name does not arrive as such a node.
            return e->text + (e->parens ? "(" + DumpList(e->args) + ")" : " " + DumpList(e->args));
        case ExprKind::Field:
            return Dump(e->args[0].get()) + "." + e->text;
        case ExprKind::Unary:
            // NOT needs its own spelling with a space, or `NOT a` would run together as `NOTa`; a
            // sign stands directly before its operand, as in `(-a)`.
            return std::string("(") + (e->op == Op::Not ? "NOT " : tbas::OpSpelling(e->op)) +
                   Dump(e->args[0].get()) + ")";
        case ExprKind::Binary:
            return "(" + Dump(e->args[0].get()) + " " + tbas::OpSpelling(e->op) + " " +
                   Dump(e->args[1].get()) + ")";
        case ExprKind::Paren:
            return "[" + Dump(e->args[0].get()) + "]";
        case ExprKind::Error:
            return "error";
    }
    // Reached only by a kind outside the listed ones. The switch has no default, so a compiler
    // that warns about unhandled enumerators points here when a kind is added.
    return "?";
}

std::string Dump(const Stmt& s);

// The string starts with the opening brace, so a length above 1 means that a statement is already
// written. Two statements give `{x := 1; y := 2}`, an empty block gives `{}`.
std::string DumpBlock(const tbas::Block& b) {
    std::string out = "{";
    for (const auto& s : b.stmts) out += (out.size() > 1 ? "; " : "") + Dump(*s);
    return out + "}";
}

// Prints the parts in source order: name, sizes or rank, type, initial value. Given sizes win over
// a bare rank, so `b(4, 3)` shows its sizes and `a(,)` just its commas.
std::string DumpDecl(const tbas::VarDecl& d) {
    std::string s = d.name;
    if (!d.sizes.empty()) {
        s += "(" + DumpList(d.sizes) + ")";
    } else if (d.rank > 0) {
        // A rank of r is written with r - 1 commas: `h()` has rank 1 and none, `a(,)` has rank 2
        // and one. The test for rank > 0 keeps the subtraction from going negative, which the cast
        // would turn into a huge count.
        s += "(" + std::string(static_cast<std::size_t>(d.rank - 1), ',') + ")";
    }
    if (!d.typeName.empty()) s += " AS " + d.typeName;
    if (d.init) s += " = " + Dump(d.init.get());
    return s;
}

// The parentheses are added even for an empty list, so a function without parameters reads `G$()`.
std::string DumpParams(const std::vector<tbas::Param>& params) {
    std::string s;
    for (const auto& p : params) {
        if (!s.empty()) s += ", ";
        if (p.byref) s += "BYREF ";
        s += p.name;
        // Any non-zero rank marks an array parameter, with the same r - 1 commas as in DumpDecl:
        // `img(,)` has rank 2. A negative rank would wrap in the cast, so the parser must not
        // produce one.
        if (p.rank) s += "(" + std::string(static_cast<std::size_t>(p.rank - 1), ',') + ")";
        if (!p.typeName.empty()) s += " AS " + p.typeName;
    }
    return "(" + s + ")";
}

// The first declaration follows the keyword after a space and the later ones after a comma, so
// with an empty list the result is the keyword alone.
std::string Decls(const char* kw, const std::vector<tbas::VarDecl>& decls) {
    std::string s = kw;
    for (std::size_t i = 0; i < decls.size(); ++i) s += (i ? ", " : " ") + DumpDecl(decls[i]);
    return s;
}

// A statement in a compact form of its own: blocks in {}, statements split by ';'.
std::string Dump(const Stmt& s) {
    // Each case reads just the fields that its kind of statement uses. A field that is not printed
    // here, such as a range or the name after NEXT, can be wrong without any tree comparison
    // noticing.
    switch (s.kind) {
        case StmtKind::Call:
            return "call " + Dump(s.expr.get());
        case StmtKind::Assign:
            return Dump(s.target.get()) + " := " + Dump(s.expr.get());
        case StmtKind::Const:
            return Decls("CONST", s.decls);
        case StmtKind::Local:
            return Decls("LOCAL", s.decls);
        case StmtKind::Global:
            return Decls("GLOBAL", s.decls);
        case StmtKind::Type:
            // The temporary string behind c_str() lives until the end of the full expression, so
            // it is still valid while Decls copies it.
            return Decls(("TYPE " + s.name).c_str(), s.decls);
        case StmtKind::Dim: {
            std::string out = "DIM";
            // DIM fills s.dims, not s.decls: its entries are printed with a name and sizes, and
            // have no type or initial value here.
            for (std::size_t i = 0; i < s.dims.size(); ++i) {
                out += (i ? ", " : " ") + s.dims[i].name + "(" + DumpList(s.dims[i].sizes) + ")";
            }
            return out;
        }
        case StmtKind::Read:
            return "READ " + DumpList(s.targets);
        case StmtKind::Restore:
            // One branch is a std::string, so the conditional yields a std::string and the + joins
            // texts rather than moving a pointer. RETURN below relies on the same.
            return "RESTORE" + (s.name.empty() ? "" : " " + s.name);
        case StmtKind::If: {
            // IF1 marks the form with its statements on the THEN line. Without the mark, `IF a
            // THEN x = 1` and the block form would dump alike, and a mix-up between them would go
            // unseen.
            std::string out = s.singleLine ? "IF1" : "IF";
            for (std::size_t i = 0; i < s.branches.size(); ++i) {
                // The first branch is the IF itself and the following ones are its ELSEIF parts,
                // in source order; the ELSE is kept apart because it has no condition.
                out += (i ? " ELSEIF " : " ") + Dump(s.branches[i].condition.get()) + " " +
                       DumpBlock(s.branches[i].body);
            }
            // The flag is tested rather than the body, so an ELSE with no statements still shows
            // as `ELSE {}` and differs from an IF without one.
            if (s.hasElse) out += " ELSE " + DumpBlock(s.elseBody);
            return out;
        }
        case StmtKind::While:
            return "WHILE " + Dump(s.condition.get()) + " " + DumpBlock(s.body);
        case StmtKind::Repeat:
            // REPEAT uses the same condition and body fields as WHILE; printing the body first
            // follows the source, where the condition stands after UNTIL.
            return "REPEAT " + DumpBlock(s.body) + " UNTIL " + Dump(s.condition.get());
        case StmtKind::For:
            // A null step means that no STEP was written; the default is not filled in here, so
            // `FOR i = 1 TO 3` and the same loop with `STEP 1` give different strings.
            return "FOR " + s.name + " = " + Dump(s.from.get()) + " TO " + Dump(s.to.get()) +
                   (s.step ? " STEP " + Dump(s.step.get()) : "") + " " + DumpBlock(s.body);
        case StmtKind::Select: {
            std::string out = "SELECT " + Dump(s.value.get());
            for (const auto& c : s.cases) {
                out += " CASE";
                for (std::size_t i = 0; i < c.values.size(); ++i) {
                    // A case value is a range when high is set and a single value when it is null:
                    // `CASE 1, 3 TO 5` has a low of 1 alone, then the pair 3 and 5.
                    out += (i ? ", " : " ") + Dump(c.values[i].low.get());
                    if (c.values[i].high) out += " TO " + Dump(c.values[i].high.get());
                }
                out += " " + DumpBlock(c.body);
            }
            if (s.hasElse) out += " DEFAULT " + DumpBlock(s.elseBody);
            return out;
        }
        case StmtKind::Break:
            return "BREAK";
        case StmtKind::Continue:
            return "CONTINUE";
        case StmtKind::Return:
            return "RETURN" + (s.expr ? " " + Dump(s.expr.get()) : "");
        case StmtKind::End:
            return "END";
        case StmtKind::Setting:
            return "SETTING " + s.name + " = " + Dump(s.value.get());
        case StmtKind::Include:
            return "INCLUDE \"" + s.path + "\"";
        case StmtKind::Native:
            // A NATIVE statement keeps the C++ file in path and the function in name. It shares
            // DumpParams with FUNCTION but has no body to print.
            return "NATIVE \"" + s.path + "\" " + s.name + DumpParams(s.params);
        case StmtKind::Function:
            return "FUNCTION " + s.name + DumpParams(s.params) + " " + DumpBlock(s.body);
        case StmtKind::Data:
            return "DATA " + DumpList(s.values);
        case StmtKind::Label:
            return "LABEL " + s.name;
        case StmtKind::Error:
            return "error";
    }
    return "?";
}

// Top-level statements go one to a line, unlike the `; ` inside blocks, so an expected tree shows
// at a glance which statements are nested. An empty module gives an empty string.
std::string DumpModule(const tbas::Module& m) {
    std::string out;
    for (const auto& s : m.stmts) out += (out.empty() ? "" : "\n") + Dump(*s);
    return out;
}

// ---- expressions

struct PrecedenceCase {
    // Just the right-hand side of an assignment; the test puts `x = ` in front and a line end
    // behind.
    const char* expr;
    const char* tree;
};

// From tightest to loosest the rows fix this order: `^`, sign, `*` and `/`, MOD, `+` and `-`,
// comparison, NOT, AND, OR. The power groups to the right, so `2^3^2` is `(2 ^ (3 ^ 2))`, and its
// right side may carry a sign, as in `2^-1`. Changing a level in the parser changes the meaning of
// existing programs.
TEST(ParseExpr, PrecedenceAndAssociativity) {
    const PrecedenceCase cases[] = {
        {"-2^2", "(-(2 ^ 2))"},
        {"2^3^2", "(2 ^ (3 ^ 2))"},
        {"2^-1", "(2 ^ (-1))"},
        {"-a.x^2", "(-(a.x ^ 2))"},
        {"a - b - c", "((a - b) - c)"},
        {"a / b * c", "((a / b) * c)"},
        {"x MOD y * z", "(x MOD (y * z))"},
        {"a + b MOD c", "(a + (b MOD c))"},
        {"a MOD b MOD c", "((a MOD b) MOD c)"},
        {"a OR b AND NOT c = d", "(a OR (b AND (NOT (c = d))))"},
        {"NOT NOT a", "(NOT (NOT a))"},
        {"a + b < c * d", "((a + b) < (c * d))"},
        {"a <> b OR c >= d AND e <= f", "((a <> b) OR ((c >= d) AND (e <= f)))"},
        {"(a + b) * c", "([(a + b)] * c)"},
        {"- -a", "(-(-a))"},
        {"+a * b", "((+a) * b)"},
        {"p.q.x + a(i).y", "(p.q.x + a(i).y)"},
        {"f() + g", "(f() + g)"},
        {"TRUE AND false", "(TRUE AND FALSE)"},
        {"\"a\"\"b\" + s$", "(\"a\"b\" + s$)"},
    };
    for (const auto& c : cases) {
        auto p = ParseSource(std::string("x = ") + c.expr + "\n");
        // The assertion leaves the test when the count is wrong, so the index below stays in
        // range.
        ASSERT_EQ(p->module->stmts.size(), 1u) << c.expr;
        const Stmt& s = *p->module->stmts[0];
        // Anything but an assignment is turned into "error", which matches no expected tree,
        // rather than dumping an expression that belongs to another kind of statement.
        std::string got = s.kind == StmtKind::Assign ? Dump(s.expr.get()) : "error";
        EXPECT_EQ(got, c.tree) << c.expr;
    }
}

// ---- statements: every construct into its tree

struct TreeCase {
    // A source and its expected compact form. The lexer's test reuses the struct with a token list
    // in the tree field.
    const char* source;
    const char* tree;
};

// The hard part is a `(` after a command's name. In `PRINT (a)` the group is the whole argument
// list, so it dumps as the call form `PRINT(a)`; in `PRINT (a), b` more follows the group, so it
// is the first argument and stays as the Paren node `[a]`. The parser has to look past the
// matching `)` to choose.
TEST(ParseStmt, EveryConstructGivesItsTree) {
    const TreeCase cases[] = {
        // calls: statement form, call form, and a group that starts the first argument
        {"SHOWSCREEN", "call SHOWSCREEN"},
        {"PRINT a$, 10, 20", "call PRINT a$, 10, 20"},
        {"PRINT(a, b)", "call PRINT(a, b)"},
        {"PRINT (a), b", "call PRINT [a], b"},
        {"PRINT (a) + 1, b", "call PRINT ([a] + 1), b"},
        {"PRINT (a)", "call PRINT(a)"},
        {"PRINT (p).x, 2", "call PRINT [p].x, 2"},
        {"PRINT -1", "call PRINT (-1)"},
        {"CLS()", "call CLS()"},
        // assignments to names, elements and fields
        {"x = 1", "x := 1"},
        {"a(i, j) = 2", "a(i, j) := 2"},
        {"p.x = 3", "p.x := 3"},
        {"a(i).x = 4", "a(i).x := 4"},
        {"p.q.x = 5", "p.q.x := 5"},
        {"x = y = 1", "x := (y = 1)"},
        // declarations
        {"CONST k = 3, t$ = \"a\"", "CONST k = 3, t$ = \"a\""},
        {"LOCAL x, s$ = \"q\", p AS Vec, a(,), b(4, 3)",
         "LOCAL x, s$ = \"q\", p AS Vec, a(,), b(4, 3)"},
        {"GLOBAL g = 1, h()", "GLOBAL g = 1, h()"},
        {"DIM a(4), b$(2, 3)", "DIM a(4), b$(2, 3)"},
        {"READ x, a(1), p.name$", "READ x, a(1), p.name$"},
        {"RESTORE", "RESTORE"},
        {"RESTORE levels", "RESTORE levels"},
        {"DATA 1, -2.5, \"x\"", "DATA 1, (-2.5), \"x\""},
        {"LABEL levels", "LABEL levels"},
        {"SETTING TITLE = \"Game\"", "SETTING TITLE = \"Game\""},
        {"INCLUDE \"lib/util.tbas\"", "INCLUDE \"lib/util.tbas\""},
        {"NATIVE \"fast.cpp\" FUNCTION Blur(img(,), BYREF n, s$)",
         "NATIVE \"fast.cpp\" Blur(img(,), BYREF n, s$)"},
        {"TYPE Vec\n x, y AS Num\n tag$\nEND TYPE", "TYPE Vec x, y AS Num, tag$"},
        {"FUNCTION F(a, BYREF r, p AS Vec, t())\n RETURN a\nENDFUNCTION",
         "FUNCTION F(a, BYREF r, p AS Vec, t()) {RETURN a}"},
        {"FUNCTION G$()\nEND FUNCTION", "FUNCTION G$() {}"},
        // blocks and their closers in both spellings
        {"IF a THEN\n x = 1\nELSEIF b THEN\n x = 2\nELSE\n x = 3\nENDIF",
         "IF a {x := 1} ELSEIF b {x := 2} ELSE {x := 3}"},
        {"if a then\n BREAK\nend if", "IF a {BREAK}"},
        {"IF a THEN x = 1 : y = 2 ELSE z = 3 : CONTINUE",
         "IF1 a {x := 1; y := 2} ELSE {z := 3; CONTINUE}"},
        {"IF a THEN IF b THEN x = 1 ELSE x = 2", "IF1 a {IF1 b {x := 1} ELSE {x := 2}}"},
        {"IF a THEN PRINT ELSE END", "IF1 a {call PRINT} ELSE {END}"},
        {"WHILE a > 0\n a = a - 1\nWEND", "WHILE (a > 0) {a := (a - 1)}"},
        {"WHILE a\nENDWHILE", "WHILE a {}"},
        {"WHILE a\nEND WHILE", "WHILE a {}"},
        {"REPEAT\n a = a + 1\nUNTIL a >= 3", "REPEAT {a := (a + 1)} UNTIL (a >= 3)"},
        {"FOR i = 1 TO 10 STEP -1\n PRINT i\nNEXT i", "FOR i = 1 TO 10 STEP (-1) {call PRINT i}"},
        {"FOR i = 1 TO 3 : x = i : NEXT", "FOR i = 1 TO 3 {x := i}"},
        {"SELECT k\nCASE 1, 3 TO 5\n x = 1\nCASE 2\nDEFAULT\n x = 0\nENDSELECT",
         "SELECT k CASE 1, 3 TO 5 {x := 1} CASE 2 {} DEFAULT {x := 0}"},
        {"SELECT t$\nCASE \"a\"\nEND SELECT", "SELECT t$ CASE \"a\" {}"},
        {"END", "END"},
        {"RETURN", "RETURN"},
        // layout: separators, comments, continuation
        {"x = 1 : y = 2 ' note\n\n", "x := 1\ny := 2"},
        {"REM all of it\nremark = 1", "remark := 1"},
        {"x = 1 + _\n  2", "x := (1 + 2)"},
        {"PRINT(a,\n b)", "call PRINT(a, b)"},
        {"x = f(\n a)", "x := f(a)"},
        {"x = 1 ' a comment _\ny = 2", "x := 1\ny := 2"},
        {"x = 1\r\ny = 2\r\n", "x := 1\ny := 2"},
    };
    for (const auto& c : cases) {
        auto p = ParseSource(c.source);
        // A source here must give no message at all. Checking this beside the tree catches a
        // parser that recovers into the right tree but still complains.
        EXPECT_EQ(Messages(*p), "") << c.source;
        EXPECT_EQ(DumpModule(*p->module), c.tree) << c.source;
    }
}

// ---- rendering

TEST(Diagnostics, RenderInGccForm) {
    tbas::SourceSet sources;
    // Files are numbered from 1 in the order they are added, so at(1, ...) below means main.tbas
    // and at(2, ...) means lib/world.tbas.
    sources.Add("main.tbas", "main.tbas", "x = 1\n");
    // The line begins with a tab and ends in \r\n. A tab counts as one column and is rendered as
    // one space, and the \r is not shown, so the marker still lands under column 5, where ply_pos
    // starts.
    sources.Add("lib/world.tbas", "lib/world.tbas", "\tIF ply_pos(n) > 0 THEN\r\nLOCAL unused\n");
    tbas::Diagnostics diags;
    auto at = [](int file, int line, int col, int length) {
        return tbas::SourceRange{tbas::SourceLoc{file, line, col}, length};
    };
    // The notes and help are attached through the returned reference before the next message is
    // added, so the test does not depend on the reference surviving later additions. A length of
    // 10 renders as `^` and nine `~`.
    tbas::Diagnostic& e = diags.Error(at(2, 1, 5, 10), "ply_pos has 2 dimensions, 1 index given");
    e.notes.push_back({at(1, 1, 1, 1), "ply_pos declared here"});
    // A default range has file 0, which stands for no position: the line is printed without a file
    // name, and no source line follows it.
    e.notes.push_back({tbas::SourceRange{}, "a note without a position"});
    e.help.push_back("did you mean `ply_vel`?");
    diags.Warning(at(2, 2, 7, 6), "unused is never used");
    diags.Error(tbas::SourceRange{}, "cannot read \"x.tbas\": no such file");
    // The line `x = 1` ends at column 5, so a range of 40 columns that starts there is drawn as a
    // single `^`.
    diags.Error(at(1, 1, 5, 40), "a range past the line's end is cut at it");
    // Warnings and notes are not counted, so four messages give three errors.
    EXPECT_EQ(diags.ErrorCount(), 3);
    // Messages come out in the order they were reported, not sorted by file or line: the one in
    // lib/world.tbas stands first although main.tbas has the lower number. Help lines follow all
    // notes of their message.
    EXPECT_EQ(diags.Render(sources),
              "lib/world.tbas:1:5: error: ply_pos has 2 dimensions, 1 index given\n"
              " IF ply_pos(n) > 0 THEN\n"
              "    ^~~~~~~~~~\n"
              "main.tbas:1:1: note: ply_pos declared here\n"
              "note: a note without a position\n"
              "help: did you mean `ply_vel`?\n"
              "lib/world.tbas:2:7: warning: unused is never used\n"
              "LOCAL unused\n"
              "      ^~~~~~\n"
              "error: cannot read \"x.tbas\": no such file\n"
              "main.tbas:1:5: error: a range past the line's end is cut at it\n"
              "x = 1\n"
              "    ^\n");
}

// Past twenty errors, errors are dropped and one line says so; warnings stay.
TEST(Diagnostics, AtMostTwentyErrors) {
    tbas::SourceSet sources;
    sources.Add("main.tbas", "main.tbas", "x\n");
    tbas::Diagnostics diags;
    tbas::SourceRange r{tbas::SourceLoc{1, 1, 1}, 1};
    // Help is attached to all 25 errors, so Error must return a usable object even for the five
    // that it drops.
    for (int i = 0; i < 25; ++i)
        diags.Error(r, "error " + std::to_string(i + 1)).help.push_back("h");
    diags.Warning(r, "a warning after the cap");
    // The count stops at the limit rather than going on to 25, and the warning added afterwards
    // leaves it unchanged.
    EXPECT_EQ(diags.ErrorCount(), 20);
    EXPECT_TRUE(diags.Full());
    std::string out = diags.Render(sources);
    EXPECT_NE(out.find("error: error 20\n"), std::string::npos);
    // The numbered texts show which errors were kept: the first twenty stay, so the twenty-first
    // must be absent from the output.
    EXPECT_EQ(out.find("error 21"), std::string::npos);
    EXPECT_NE(out.find("warning: a warning after the cap\n"), std::string::npos);
    const std::string last = "too many errors: only the first 20 are shown\n";
    // Without this check a shorter output would make the unsigned subtraction wrap, and substr
    // would throw instead of reporting a plain failure.
    ASSERT_GE(out.size(), last.size());
    // The closing line must be the very end of the output, after the warning that was reported
    // later than the last error.
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

// ---- the lexer

// Tokens in a compact form: NL for a line end, #value for a number, 'text' for a text.
std::string Tokens(const std::string& text) {
    // Lex needs just a source file, so one is built directly with number 1, without a SourceSet.
    // No diagnostics are passed in either: a character the lexer cannot use comes back as a Bad
    // token, printed by its text.
    tbas::SourceFile file(1, "main.tbas", "main.tbas", text);
    std::string out;
    for (const tbas::Token& t : tbas::Lex(file)) {
        std::string one;
        switch (t.kind) {
            case tbas::Tok::End:
                // This goes on with the loop, not just out of the switch, so the end token adds
                // neither text nor a separator, and an empty source gives an empty string.
                continue;
            case tbas::Tok::Newline:
                one = "NL";
                break;
            case tbas::Tok::Number: {
                char buf[64];
                // Seventeen significant digits are enough to tell any two doubles apart, and %g
                // drops trailing zeros, so `2E+2` prints as #200 and `1e-3` as #0.001. The longest
                // such output is far below the buffer's 64 bytes.
                std::snprintf(buf, sizeof buf, "#%.17g", t.number);
                one = buf;
                break;
            }
            case tbas::Tok::String:
                // The decoded value is shown, not the source spelling: `"a""b"` gives 'a"b', and a
                // text that holds one quote gives '"'.
                one = "'" + t.value + "'";
                break;
            // A name keeps the case it was written in, while keywords take their fixed spelling in
            // the default branch. So `Print If then END$` gives `Print IF THEN END$`: with the `$`
            // attached, END$ is a name and not the keyword.
            case tbas::Tok::Name:
            case tbas::Tok::Bad:
                one = t.text;
                break;
            default:
                one = tbas::TokSpelling(t.kind);
        }
        out += (out.empty() ? "" : " ") + one;
    }
    return out;
}

// Numbers with a leading zero are decimal (`010` is 10), and hexadecimal may be written with 0x or
// &H. For line ends the lexer tracks open parentheses: in `f((a),` the inner `)` closes just one
// level, so the line after the comma still continues. A line end before the comma, as in `f(a` and
// then `, b)`, is kept as NL.
TEST(Lex, NumbersTextsCommentsAndLineEnds) {
    const TreeCase cases[] = {
        {"12 3.5 .5 1e-3 2E+2 7.", "#12 #3.5 #0.5 #0.001 #200 #7"},
        {"0x1F &H1F &hff 0XA", "#31 #31 #255 #10"},
        {"010 007", "#10 #7"},
        {"\"a\"\"b\" \"\" \"\"\"\"", "'a\"b' '' '\"'"},
        {"REM a comment\nremark rem_x rem$ x REM tail", "NL remark rem_x rem$ x"},
        {"x ' comment\ny", "x NL y"},
        {"Print If then END$", "Print IF THEN END$"},
        {"a<=b<>c>=d<e>f", "a <= b <> c >= d < e > f"},
        // a line continues after " _", and inside parentheses after ',' or '('
        {"a _\nb", "a b"},
        {"a _  \r\nb", "a b"},
        {"f(a,\nb)", "f ( a , b )"},
        {"f(\nb)", "f ( b )"},
        {"f(a, ' note\nb)", "f ( a , b )"},
        {"f((a),\nb)", "f ( ( a ) , b )"},
        {"f(a\n, b)", "f ( a NL , b )"},
        {"a,\nb", "a , NL b"},
        {"f(a,\n\nb)", "f ( a , b )"},
        {"(a)\n(b,\nc)", "( a ) NL ( b , c )"},
        {"a_b _c", "a_b _ c"},
    };
    // The tree field holds the expected tokens here. Each mismatch is reported and the loop goes
    // on to the next source.
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.source), c.tree) << c.source;
}

// A text of exactly 1,023 bytes is the longest a WyStr holds.
TEST(Lex, TextLengthLimit) {
    // The limit counts the bytes between the quotes: 1,023 of them pass although the literal with
    // its quotes takes 1,025.
    std::string ok = "x = \"" + std::string(1023, 'a') + "\"\n";
    EXPECT_EQ(Messages(*ParseSource(ok)), "");
    std::string over = "x = \"" + std::string(1024, 'a') + "\"\n";
    auto p = ParseSource(over);
    // One byte more gives one message, and the assertion protects the two uses of All()[0] that
    // follow.
    ASSERT_EQ(p->diags.All().size(), 1u);
    EXPECT_EQ(p->diags.All()[0].message, "text is longer than 1,023 bytes");
    // Column 5 is the opening quote after `x = `, not the byte at which the text became too long.
    EXPECT_EQ(p->diags.All()[0].range.begin.col, 5);
}

// ---- mistakes: each gives exactly its messages, rendered as the compiler shows them

struct ErrorCase {
    // The source of one case and the complete rendered output it must give, so positions, markers,
    // notes and help are all compared.
    const char* source;
    const char* messages;
};

TEST(ParseErrors, OneMistakeGivesOneMessage) {
    const ErrorCase cases[] = {
        // a missing ENDIF, at the end of the file and at an enclosing block's closer
        {"IF a THEN\n  x = 1\nx = 2\n",
         "main.tbas:3:6: error: 'IF' on line 1 is not closed before the end of the file\n"
         "x = 2\n"
         "     ^\n"
         "main.tbas:1:1: note: 'IF' opened here\n"
         "help: close it with `ENDIF`\n"},
        {"FOR i = 1 TO 3\n  IF x THEN\n    y = 1\nNEXT\n",
         "main.tbas:4:1: error: 'IF' on line 2 is not closed before 'NEXT' on line 4\n"
         "NEXT\n"
         "^~~~\n"
         "main.tbas:2:3: note: 'IF' opened here\n"
         "help: close it with `ENDIF`\n"},
        {"WHILE a\n  IF b THEN\n    FOR i = 1 TO 2\n  END WHILE\n",
         "main.tbas:4:3: error: 'FOR' on line 3 is not closed before 'END WHILE' on line 4\n"
         "  END WHILE\n"
         "  ^~~~~~~~~\n"
         "main.tbas:3:5: note: 'FOR' opened here\n"
         "help: close it with `NEXT`\n"},
        // a missing ENDFUNCTION, at the next FUNCTION and at the end of the file
        {"FUNCTION F()\n  x = 1\nFUNCTION G()\nENDFUNCTION\n",
         "main.tbas:3:1: error: 'FUNCTION' on line 1 is not closed before 'FUNCTION' on line 3\n"
         "FUNCTION G()\n"
         "^~~~~~~~\n"
         "main.tbas:1:1: note: 'FUNCTION' opened here\n"
         "help: close it with `ENDFUNCTION`\n"},
        {"x = 1\nFUNCTION F(a)\n  RETURN a\n",
         "main.tbas:3:11: error: 'FUNCTION' on line 2 is not closed before the end of the file\n"
         "  RETURN a\n"
         "          ^\n"
         "main.tbas:2:1: note: 'FUNCTION' opened here\n"
         "help: close it with `ENDFUNCTION`\n"},
        {"TYPE Vec\n  x, y\nGLOBAL v AS Vec\n",
         "main.tbas:3:1: error: 'TYPE' on line 1 is not closed before 'GLOBAL' on line 3\n"
         "GLOBAL v AS Vec\n"
         "^~~~~~\n"
         "main.tbas:1:1: note: 'TYPE' opened here\n"
         "help: close it with `ENDTYPE`\n"},
        // stray closers; one that stands for the open block's own closer closes it
        {"x = 1\nNEXT i\ny = 2\n",
         "main.tbas:2:1: error: 'NEXT' without 'FOR'\n"
         "NEXT i\n"
         "^~~~\n"},
        {"IF a THEN x = 1\n  y = 2\nENDIF\n",
         "main.tbas:3:1: error: 'ENDIF' without 'IF'\n"
         "ENDIF\n"
         "^~~~~\n"
         "main.tbas:1:1: note: this 'IF' has statements after 'THEN' on its line, so it ends "
         "with the line\n"
         "help: start the statements on the line after 'THEN' to make it a block 'IF'\n"},
        {"WHILE x\n  END IF\nWEND\n",
         "main.tbas:2:3: error: 'END IF' without 'IF'\n"
         "  END IF\n"
         "  ^~~~~~\n"},
        {"REPEAT\n  x = 1\nWEND\ny = 2\n",
         "main.tbas:3:1: error: 'WEND' without 'WHILE'\n"
         "WEND\n"
         "^~~~\n"
         "main.tbas:1:1: note: 'REPEAT' opened here\n"
         "help: close the 'REPEAT' with `UNTIL`\n"},
        // an unclosed '(' ends at the line end and does not swallow the next line
        {"x = (1 + 2\ny = 3\n",
         "main.tbas:1:11: error: expected ')'\n"
         "x = (1 + 2\n"
         "          ^\n"
         "main.tbas:1:5: note: to match this '('\n"},
        {"PRINT(a, b\nPRINT c\n",
         "main.tbas:1:11: error: expected ')'\n"
         "PRINT(a, b\n"
         "          ^\n"
         "main.tbas:1:6: note: to match this '('\n"},
        {"\tx = f(1 ' why\n",
         "main.tbas:1:10: error: expected ')'\n"
         " x = f(1 ' why\n"
         "         ^\n"
         "main.tbas:1:7: note: to match this '('\n"},
        // an unterminated text is one message, whatever it leaves open
        {"PRINT \"abc\ny = 1\n",
         "main.tbas:1:7: error: text is not closed before the end of the line\n"
         "PRINT \"abc\n"
         "      ^~~~\n"
         "help: end it with `\"`; a `\"` inside a text is written `\"\"`\n"},
        {"x = LEN(\"abc) + 1\n",
         "main.tbas:1:9: error: text is not closed before the end of the line\n"
         "x = LEN(\"abc) + 1\n"
         "        ^~~~~~~~~\n"
         "help: end it with `\"`; a `\"` inside a text is written `\"\"`\n"},
        // left out on purpose
        {"GOTO 10\n",
         "main.tbas:1:1: error: 'GOTO' is not part of Tarnex BASIC\n"
         "GOTO 10\n"
         "^~~~\n"
         "help: use a loop, IF or a FUNCTION\n"},
        {"IF a THEN gosub Here\n",
         "main.tbas:1:11: error: 'GOSUB' is not part of Tarnex BASIC\n"
         "IF a THEN gosub Here\n"
         "          ^~~~~\n"
         "help: use a loop, IF or a FUNCTION\n"},
        {"10 PRINT \"x\"\n",
         "main.tbas:1:1: error: line numbers are not part of Tarnex BASIC\n"
         "10 PRINT \"x\"\n"
         "^~\n"
         "help: leave the number out; use a loop, IF or a FUNCTION instead of jumps\n"},
        {"n% = 1\n",
         "main.tbas:1:2: error: type suffixes are not part of Tarnex BASIC\n"
         "n% = 1\n"
         " ^\n"
         "help: every number is a double: write `n` without `%`\n"},
        {"LOCAL n AS Integer\n",
         "main.tbas:1:12: error: integer types are not part of Tarnex BASIC\n"
         "LOCAL n AS Integer\n"
         "           ^~~~~~~\n"
         "help: every number is a double: leave out `AS Integer`\n"},
        // comparisons do not chain
        {"IF a < b < c THEN\nENDIF\n",
         "main.tbas:1:10: error: comparisons do not chain\n"
         "IF a < b < c THEN\n"
         "         ^\n"
         "help: write `a < b AND b < c`\n"},
        {"x = 0 <= f(i) <= n - 1\n",
         "main.tbas:1:15: error: comparisons do not chain\n"
         "x = 0 <= f(i) <= n - 1\n"
         "              ^~\n"
         "help: write `0 <= f(i) AND f(i) <= n - 1`\n"},
        // continuation: only " _", or inside parentheses after ',' or '('
        {"x = 1 +\n  2\n",
         "main.tbas:1:8: error: expected an expression, found the end of the line\n"
         "x = 1 +\n"
         "       ^\n"
         "help: a statement continues on the next line only after ` _`\n"},
        {"x = 1 _ + 2\n",
         "main.tbas:1:7: error: unexpected character '_'\n"
         "x = 1 _ + 2\n"
         "      ^\n"
         "help: a line continues only with ` _` at its end\n"},
        // mistakes in a block's header keep the block
        {"IF x = THEN\n  y = 1\nENDIF\n",
         "main.tbas:1:8: error: expected an expression, found 'THEN'\n"
         "IF x = THEN\n"
         "       ^~~~\n"},
        {"IF x\n  y = 1\nEND IF\n",
         "main.tbas:1:5: error: expected 'THEN', found the end of the line\n"
         "IF x\n"
         "    ^\n"},
        {"FOR i = 1, 3\nNEXT\n",
         "main.tbas:1:10: error: expected 'TO', found ','\n"
         "FOR i = 1, 3\n"
         "         ^\n"},
        {"FOR i = 1 TO 3\nNEXT j\n",
         "main.tbas:2:6: error: 'NEXT j' does not match 'FOR i' on line 1\n"
         "NEXT j\n"
         "     ^\n"
         "help: write `NEXT i` or `NEXT`\n"},
        {"SELECT x\n  y = 1\nCASE 1\nENDSELECT\n",
         "main.tbas:2:3: error: expected 'CASE', found y\n"
         "  y = 1\n"
         "  ^\n"},
        // declarations out of place
        {"FUNCTION F()\n  GLOBAL g\nENDFUNCTION\n",
         "main.tbas:2:3: error: 'GLOBAL' must stand at the top level of a file\n"
         "  GLOBAL g\n"
         "  ^~~~~~\n"
         "help: inside a FUNCTION, declare it with `LOCAL`\n"},
        {"x = 1 2\n",
         "main.tbas:1:7: error: expected the end of the statement, found 2\n"
         "x = 1 2\n"
         "      ^\n"},
        // a value right after an argument: the comma is missing
        {"PRINT \"x\" 10, 10\n",
         "main.tbas:1:11: error: expected ',' between the arguments, found 10\n"
         "PRINT \"x\" 10, 10\n"
         "          ^~\n"
         "help: separate the arguments with `,`\n"},
        // MOD, DIM and END where a value is wanted
        {"x = MOD(n + 1, 2)\n",
         "main.tbas:1:5: error: 'MOD' is an operator, not a function\n"
         "x = MOD(n + 1, 2)\n"
         "    ^~~~~~~~~~~~~\n"
         "help: write `(n + 1) MOD 2`\n"},
        {"PRINT DIM(a), 0, 0\n",
         "main.tbas:1:7: error: 'DIM' is a statement and gives no value\n"
         "PRINT DIM(a), 0, 0\n"
         "      ^~~~~~\n"
         "help: `DIM a(n)` on a line of its own sizes an array; `BOUNDS(a, d)` gives a size\n"},
        {"IF END() THEN x = 1\n",
         "main.tbas:1:4: error: 'END' is a statement and gives no value\n"
         "IF END() THEN x = 1\n"
         "   ^~~~~\n"
         "help: `END` on a line of its own ends the program\n"},
        // `END` alone where `END IF` was meant
        {"IF a THEN\n  x = 1\nEND\n",
         "main.tbas:3:4: error: 'IF' on line 1 is not closed before the end of the file\n"
         "END\n"
         "   ^\n"
         "main.tbas:1:1: note: 'IF' opened here\n"
         "main.tbas:3:1: note: this 'END' ends the program: it does not close the 'IF'\n"
         "help: close it with `ENDIF` or `END IF`\n"},
        {"FUNCTION F()\n  END\nFUNCTION G()\nENDFUNCTION\n",
         "main.tbas:3:1: error: 'FUNCTION' on line 1 is not closed before 'FUNCTION' on line 3\n"
         "FUNCTION G()\n"
         "^~~~~~~~\n"
         "main.tbas:1:1: note: 'FUNCTION' opened here\n"
         "main.tbas:2:3: note: this 'END' ends the program: it does not close the 'FUNCTION'\n"
         "help: close it with `ENDFUNCTION` or `END FUNCTION`\n"},
        // an END inside an inner block that closed is no hint for the outer one
        {"IF a THEN\n  WHILE b\n    END\n  WEND\n",
         "main.tbas:4:7: error: 'IF' on line 1 is not closed before the end of the file\n"
         "  WEND\n"
         "      ^\n"
         "main.tbas:1:1: note: 'IF' opened here\n"
         "help: close it with `ENDIF`\n"},
        // a line label that a GOTO names: the GOTO's message is enough
        {"start:\n  x = 1\nGOTO start\n",
         "main.tbas:3:1: error: 'GOTO' is not part of Tarnex BASIC\n"
         "GOTO start\n"
         "^~~~\n"
         "help: use a loop, IF or a FUNCTION\n"},
        // two independent mistakes: both, and nothing else
        {"x = (1 + 2\nFOR i = 1 TO 3\n  PRINT i y\nNEXT\nz = 3\n",
         "main.tbas:1:11: error: expected ')'\n"
         "x = (1 + 2\n"
         "          ^\n"
         "main.tbas:1:5: note: to match this '('\n"
         "main.tbas:3:11: error: expected ',' between the arguments, found y\n"
         "  PRINT i y\n"
         "          ^\n"
         "help: separate the arguments with `,`\n"},
        {"IF a THEN\n  WHILE b\n  ENDIF\nx = \"open\n",
         "main.tbas:3:3: error: 'WHILE' on line 2 is not closed before 'ENDIF' on line 3\n"
         "  ENDIF\n"
         "  ^~~~~\n"
         "main.tbas:2:3: note: 'WHILE' opened here\n"
         "help: close it with `WEND`\n"
         "main.tbas:4:5: error: text is not closed before the end of the line\n"
         "x = \"open\n"
         "    ^~~~~\n"
         "help: end it with `\"`; a `\"` inside a text is written `\"\"`\n"},
    };
    for (const auto& c : cases) {
        auto p = ParseSource(c.source);
        // The whole text is compared, so one message too many fails just as a wrong column does. A
        // change to any wording or to the renderer has to be carried into the table.
        EXPECT_EQ(Messages(*p), c.messages) << c.source;
    }
}

// Spellings of other languages: one message each, with what to write instead.
TEST(ParseErrors, OtherLanguagesSpellingsSayWhatToWrite) {
    // The sources have no line end of their own; the loop adds it. The col field is the 1-based
    // column at which the message starts: in `x=a!=b` the `!` is column 4. Line and length are not
    // compared here.
    struct Case {
        const char* source;
        int col;
        const char* message;
        const char* help;
    };
    const Case cases[] = {
        {"IF a != b THEN x = 1", 6, "'!=' is not an operator of Tarnex BASIC",
         "write `<>` for not equal"},
        {"x=a!=b", 4, "'!=' is not an operator of Tarnex BASIC", "write `<>` for not equal"},
        {"IF a == b THEN x = 1", 6, "'==' is not an operator of Tarnex BASIC",
         "write a single `=` to compare"},
        {"IF a = = b THEN x = 1", 8, "expected an expression, found '='",
         "compare with a single `=`"},
        {"x = a && b", 7, "'&&' is not an operator of Tarnex BASIC", "write `AND`"},
        {"x = a || b", 7, "'||' is not an operator of Tarnex BASIC", "write `OR`"},
        {"x$ = a$ & b$", 9, "unexpected character '&'", "join texts with `+`"},
        {"PRINT a; b", 8, "unexpected character ';'", "separate arguments with `,`"},
        {"LOCAL to = 1", 7, "expected a name, found 'TO'",
         "'TO' is a keyword: choose another name"},
        {"x# = 1.5", 2, "type suffixes are not part of Tarnex BASIC",
         "every number is a double: write `x` without `#`"},
        {"GLOBAL s AS STRING", 13, "'AS STRING' is not part of Tarnex BASIC",
         "a name ending in `$` holds text: write `name$`"},
        {"GLOBAL v(3) AS Vec", 13, "arrays of records are not part of Tarnex BASIC",
         "keep one array for each field of the record"},
    };
    for (const auto& c : cases) {
        auto p = ParseSource(std::string(c.source) + "\n");
        // Exactly one message is required, so `a != b` may not also complain about the `=` that
        // follows. On a failure the rendered messages show what else was reported.
        ASSERT_EQ(p->diags.All().size(), 1u) << Messages(*p);
        const tbas::Diagnostic& d = p->diags.All()[0];
        EXPECT_EQ(d.range.begin.col, c.col) << c.source;
        EXPECT_EQ(d.message, c.message) << c.source;
        // The single help line is asserted before help[0] is read, since a message without help
        // would leave the list empty.
        ASSERT_EQ(d.help.size(), 1u) << c.source;
        EXPECT_EQ(d.help[0], c.help) << c.source;
    }
}

// `ELSE IF` opens a second IF; the one left open says so.
TEST(ParseErrors, ElseIfWrittenAsTwoWords) {
    auto p = ParseSource("IF a THEN\n  x = 1\nELSE IF b THEN\n  x = 2\nENDIF\ny = 1\n");
    EXPECT_EQ(Messages(*p),
              "main.tbas:6:6: error: 'IF' on line 1 is not closed before the end of the file\n"
              "y = 1\n"
              "     ^\n"
              "main.tbas:1:1: note: 'IF' opened here\n"
              "main.tbas:3:6: note: 'ELSE IF' opens an 'IF' of its own inside the 'ELSE'\n"
              "help: close it with `ENDIF`\n"
              "help: write `ELSEIF` to go on with the same 'IF'\n");
}

// After a mistake the tree keeps what was read, with Error nodes where it broke,
// so that the declarations around it still stand for the checker.
TEST(ParseErrors, ErrorNodesKeepTheStatement) {
    // Each mistake sits on a line of its own: an operand and a `)` left out, a comparison without
    // its right side, and a statement that the language does not have.
    auto p = ParseSource("LOCAL a, b = (1 +\nWHILE a = \nWEND\nGOTO 1\n");
    // The group keeps its Paren node although the `)` is absent, with an Error node as the right
    // operand of the `+`. Both names of the LOCAL survive, and WEND still finds its WHILE.
    EXPECT_EQ(DumpModule(*p->module), "LOCAL a, b = [(1 + error)]\nWHILE (a = error) {}\nerror");
    EXPECT_EQ(p->diags.ErrorCount(), 3);
}

// Past twenty errors one line says that more were left out.
TEST(ParseErrors, AtMostTwentyErrors) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "NEXT\n";
    auto p = ParseSource(text);
    EXPECT_EQ(p->diags.ErrorCount(), 20);
    std::string out = Messages(*p);
    EXPECT_NE(out.find("main.tbas:20:1: error: 'NEXT' without 'FOR'"), std::string::npos);
    EXPECT_EQ(out.find("main.tbas:21:1"), std::string::npos);
    const std::string last = "too many errors: only the first 20 are shown\n";
    // Keeps the subtraction below from wrapping when the output is shorter than the expected last
    // line.
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

// Nesting past the parser's limits is one message, and no tree gets too deep
// for the stages after it.
TEST(ParseErrors, LimitsOfNesting) {
    // The 150 loops are all closed, so depth is the one thing wrong with them. Once past its limit
    // the parser still has to pair up or skip the WENDs, or each one left over would add an error
    // of its own.
    std::string blocks;
    for (int i = 0; i < 150; ++i) blocks += "WHILE a\n";
    for (int i = 0; i < 150; ++i) blocks += "WEND\n";
    std::string sum;
    // A long sum is deep without any parentheses: `1 + 1 + 1` groups as `((1 + 1) + 1)`, so 1,500
    // terms would nest 1,500 levels on the left, and code that walks the tree by recursion would
    // go equally deep.
    for (int i = 0; i < 1500; ++i) sum += " + 1";
    // Parentheses and signs nest through different rules of the grammar, so each is tried with 300
    // levels; both must stop with the same message.
    const std::pair<std::string, std::string> cases[] = {
        {"x = " + std::string(300, '(') + "1" + std::string(300, ')'),
         "the expression is nested too deeply"},
        {"x = " + std::string(300, '-') + "1", "the expression is nested too deeply"},
        {"x = 1" + sum, "the expression is too long"},
        {blocks, "blocks are nested too deeply"},
    };
    for (const auto& [source, message] : cases) {
        auto p = ParseSource(source + "\n");
        // A limit that was reported again at each level while the parser unwinds would show up
        // here as more than one message.
        ASSERT_EQ(p->diags.All().size(), 1u) << Messages(*p);
        EXPECT_EQ(p->diags.All()[0].message, message);
    }
}

// ---- the ranges later stages point at

TEST(ParseStmt, RangesOfStatementsNamesAndClosers) {
    // The six lines hold three blocks whose closers differ in form: `NEXT` without a name, `END
    // IF` as two words and `ENDFUNCTION` as one.
    auto p =
        ParseSource("FOR idx = 1 TO 2\nNEXT\nIF a THEN\nEND IF\nFUNCTION Fn(q)\nENDFUNCTION\n");
    // A reference into the module that p owns, so p has to stay alive until the last check.
    const auto& s = p->module->stmts;
    ASSERT_EQ(s.size(), 3u);
    // Writes a range as line:column+length; the file number is left out because there is one file.
    auto at = [](const tbas::SourceRange& r) {
        return std::to_string(r.begin.line) + ":" + std::to_string(r.begin.col) + "+" +
               std::to_string(r.length);
    };
    // The range of a statement covers its opening keyword alone, here the three letters of FOR,
    // not the whole block.
    EXPECT_EQ(at(s[0]->range), "1:1+3");
    // The name starts at column 5, after `FOR ` with its four columns, and idx is three long.
    EXPECT_EQ(at(s[0]->nameRange), "1:5+3");
    EXPECT_EQ(at(s[0]->endRange), "2:1+4");
    // A closer of two words is one range that includes the space, so `END IF` has the length 6.
    EXPECT_EQ(at(s[1]->endRange), "4:1+6");
    EXPECT_EQ(at(s[2]->nameRange), "5:10+2");
    // In `FUNCTION Fn(q)` the name takes columns 10 and 11 and the `(` column 12, which puts the
    // parameter at 13.
    EXPECT_EQ(at(s[2]->params[0].range), "5:13+1");
    EXPECT_EQ(at(s[2]->endRange), "6:1+11");
}

// ---- program loading

// A reader over files in memory that counts what it was asked for.
struct CountingReader {
    langtest::Files files;
    // Counts by the path exactly as requested, found or not, so the same file asked for under two
    // spellings would appear as two entries.
    std::map<std::string, int> reads;

    // The lambda captures this, so the object must outlive the reader and stay where it is, unlike
    // MemoryReader, whose lambda shares ownership of its files.
    tbas::FileReader Reader() {
        return [this](const std::string& path) -> std::optional<std::string> {
            // The index operator creates an entry with 0 on first use, so the first request counts
            // as 1. It runs before the lookup, so failed requests are counted too.
            ++reads[path];
            auto it = files.find(path);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
    }
};

// The first message of the program with this text, or "" when none has it.
std::string MessageWith(const tbas::Program& program, const std::string& part) {
    // Returns the whole message, not just the part that matched. An empty result means that none
    // matched, which a test can compare with "" to prove a message absent.
    for (const auto& d : program.diags.All()) {
        if (d.message.find(part) != std::string::npos) return d.message;
    }
    return "";
}

TEST(LoadProgram, IncludesDepthFirstEachFileOnce) {
    CountingReader r;
    // The keys are plain paths with `/`. As the reader compares them exactly, the loader has to
    // reduce `lib/../b.tbas`, `./c.tbas` and a path with a backslash to these forms before it
    // asks, or the lookup fails.
    r.files = {
        {"game/main.tbas", "INCLUDE \"lib/a.tbas\"\nINCLUDE \"b.tbas\"\n"},
        {"game/lib/a.tbas", "INCLUDE \"../b.tbas\"\nINCLUDE \"./c.tbas\"\n"},
        {"game/b.tbas", "INCLUDE \"main.tbas\"\nCONST k = 1\n"},
        {"game/lib/c.tbas", "INCLUDE \"..\\b.tbas\"\n"},
    };
    // The numbers follow the order of first meeting: main.tbas is 1, its first INCLUDE lib/a.tbas
    // is 2, b.tbas reached from there is 3, and lib/c.tbas is 4. The second INCLUDE of the main
    // file then finds b.tbas already loaded.
    auto program = tbas::Analyse("game/main.tbas", r.Reader());
    ASSERT_EQ(program->sources.Count(), 4);
    // Asserted along with the count of sources because the loop below indexes modules and asks for
    // files up to number 4.
    ASSERT_EQ(program->modules.size(), 4u);
    const char* const display[] = {"main.tbas", "lib/a.tbas", "b.tbas", "lib/c.tbas"};
    for (int id = 1; id <= 4; ++id) {
        // File numbers start at 1 and the vector at 0, so file n has its module at index n - 1.
        EXPECT_EQ(program->modules[static_cast<std::size_t>(id - 1)]->file, id);
        // The display name is relative to the folder of the main file, so `game/` is left off even
        // for files reached from lib.
        EXPECT_EQ(program->sources.File(id).Display(), display[id - 1]);
    }
    // b.tbas is named by three files and main.tbas is included by b.tbas, yet each may be
    // requested once. A loader that followed the cycle again would show a count of 2 or never
    // finish.
    for (const auto& [path, count] : r.reads) EXPECT_EQ(count, 1) << path;
    // Takes a file number from 1 and a statement index from 0, and gives the number of the file
    // that this INCLUDE stands for.
    auto included = [&](int file, std::size_t stmt) {
        return program->modules[static_cast<std::size_t>(file - 1)]->stmts[stmt]->includedFile;
    };
    EXPECT_EQ(included(1, 0), 2);  // lib/a.tbas
    EXPECT_EQ(included(2, 0), 3);  // b.tbas, read from lib/a.tbas
    EXPECT_EQ(included(3, 0), 1);  // back to the main file: nothing read
    EXPECT_EQ(included(2, 1), 4);  // lib/c.tbas
    EXPECT_EQ(included(4, 0), 3);  // b.tbas again, written with '\'
    EXPECT_EQ(included(1, 1), 3);  // b.tbas again
}

TEST(LoadProgram, FilesThatCannotBeRead) {
    auto program = langtest::AnalyseSources({{"main.tbas", "x = 1\nINCLUDE \"gone.tbas\"\n"}});
    // The message is searched for rather than taken as the first, so the test does not depend on
    // what else is reported or in which order. The pointer refers into the program's own list,
    // which does not change afterwards.
    const tbas::Diagnostic* missing = nullptr;
    for (const auto& d : program->diags.All()) {
        if (d.message == "cannot read \"gone.tbas\": no such file") missing = &d;
    }
    // Stops the test before the null pointer is used, and prints what was reported instead.
    ASSERT_NE(missing, nullptr) << Messages(*program);
    EXPECT_EQ(missing->range.begin.line, 2);
    // `INCLUDE` and its space take eight columns, so column 9 is the opening quote of the path:
    // the message points at the path, not at the keyword.
    EXPECT_EQ(missing->range.begin.col, 9);
    // Numbers of files start at 1, so 0 marks an INCLUDE that led to no file. The statement itself
    // stays in the tree at index 1.
    EXPECT_EQ(program->Main().stmts[1]->includedFile, 0);

    // A main file that cannot be read is one message without a position.
    auto none = tbas::Analyse("nothing.tbas", langtest::MemoryReader({}));
    ASSERT_FALSE(none->diags.All().empty());
    // File 0 is the mark of a message without a position, as no source exists that it could point
    // into.
    EXPECT_EQ(none->diags.All()[0].range.begin.file, 0);
    std::string out = Messages(*none);
    // Just the first line is compared, so anything reported after it does not matter here.
    EXPECT_EQ(out.substr(0, out.find('\n')), "error: cannot read \"nothing.tbas\": no such file");
    // An empty module still stands in for the unreadable main file, so Main() can be called
    // without first checking whether loading worked.
    ASSERT_EQ(none->modules.size(), 1u);
    EXPECT_TRUE(none->Main().stmts.empty());
}

// A mistake in an included file names that file as the main file's folder sees it.
TEST(LoadProgram, MessagesNameTheIncludedFile) {
    auto program = langtest::AnalyseSources({
        {"main.tbas", "INCLUDE \"lib/util.tbas\"\n"},
        {"lib/util.tbas", "CONST k = (1\n"},
    });
    // `CONST k = (1` is 12 columns long, so the message stands at column 13, one past its end. The
    // source line shown below it must come from the included file too.
    EXPECT_NE(Messages(*program).find("lib/util.tbas:1:13: error: expected ')'\nCONST k = (1\n"),
              std::string::npos)
        << Messages(*program);
    // Shows that the INCLUDE itself was found, so the message above comes from parsing
    // lib/util.tbas and not from a failed load.
    EXPECT_EQ(MessageWith(*program, "cannot read"), "");
}

// A statement the parser could not read leaves Error nodes that the checker
// passes over: the whole front end gives the parser's one message.
TEST(LoadProgram, BrokenStatementsGiveNoFurtherMessages) {
    // Bodies that follow a common first line, each with the one message expected from parser and
    // checker together. In `b = LEN(STR$(b) +` an operand and a `)` are both absent, and still a
    // single message is allowed.
    const std::pair<const char*, const char*> cases[] = {
        {"PRINT STR$(b, 0, 0\n", "expected ')'"},
        {"PRINT b b\n", "expected ',' between the arguments, found b"},
        {"PRINT \"x\" 0, 0\n", "expected ',' between the arguments, found 0"},
        {"b = MOD(b, 2)\n", "'MOD' is an operator, not a function"},
        {"b = 1\nstart:\nGOTO start\n", "'GOTO' is not part of Tarnex BASIC"},
        {"b = LEN(STR$(b) +\n", "expected an expression, found the end of the line"},
        {"b = b(1\n", "expected ')'"},
        {"a(1 = 2\n", "expected ')'"},
        {"READ a(1\n", "expected ')'"},
        {"IF b = THEN\n  b = 0\nENDIF\n", "expected an expression, found 'THEN'"},
        {"FOR i = 1 TO b)\n  b = b + i\nNEXT\n", "expected the end of the statement, found ')'"},
        {"LOCAL c = (1 +\nb = c\n", "expected an expression, found the end of the line"},
    };
    for (const auto& [body, message] : cases) {
        std::string source = std::string("GLOBAL b, a(3)\n") + body;
        auto program = langtest::AnalyseSources({{"main.tbas", source}});
        // AnalyseSources runs the checker as well, unlike ParseSource, so a complaint about a name
        // or type inside a broken statement would raise the count above 1.
        ASSERT_EQ(program->diags.All().size(), 1u) << source << Messages(*program);
        EXPECT_EQ(program->diags.All()[0].message, message) << source;
    }
}

// The reader of the file system: a file's bytes as they are, nothing for a
// missing file or a folder; Analyse on disk reads includes beside the main file.
TEST(LoadProgram, ReadsFromDisk) {
    // The names below are appended directly, so this code needs the returned path to end with a
    // separator.
    const std::string dir = tarnex_test::FreshDir();
    // The subfolder is made before the file inside it is written, and it serves again below as a
    // path that is a folder.
    std::filesystem::create_directories(dir + "lib");
    // The \r\n and the absent line end at the close are deliberate test data: reading in a mode
    // that translates line ends, or adding a final one, would break the exact comparison below.
    tarnex_test::WriteFile(dir + "main.tbas", "INCLUDE \"lib/util.tbas\"\r\nx = 1");
    tarnex_test::WriteFile(dir + "lib/util.tbas", "CONST k = 2\n");
    EXPECT_EQ(tbas::ReadFromDisk(dir + "main.tbas"), "INCLUDE \"lib/util.tbas\"\r\nx = 1");
    // A file that does not exist gives nullopt and not an empty string, so the loader can tell it
    // from an empty file.
    EXPECT_EQ(tbas::ReadFromDisk(dir + "missing.tbas"), std::nullopt);
    // On some systems a folder can be opened like a file and fails only when read, so opening
    // alone does not prove that there is a text to return.
    EXPECT_EQ(tbas::ReadFromDisk(dir + "lib"), std::nullopt);

    // Called without a reader, Analyse takes the files from disk; the INCLUDE is resolved against
    // the folder of main.tbas, not the working directory of the test.
    auto program = tbas::Analyse(dir + "main.tbas");
    ASSERT_EQ(program->sources.Count(), 2);
    // The temporary folder does not appear in the display name, so messages read the same wherever
    // the program lies.
    EXPECT_EQ(program->sources.File(1).Display(), "main.tbas");
    EXPECT_EQ(program->sources.File(2).Display(), "lib/util.tbas");
    EXPECT_EQ(program->Main().stmts[0]->includedFile, 2);
}

}  // namespace

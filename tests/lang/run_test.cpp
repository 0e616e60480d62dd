// Run and compare: small Tarnex BASIC programs built with tarnexc and run
// headless; each writes what it computed with PUTFILE, one value a line, and
// the lines are compared with what the language defines. The rows aim at
// semantics a translation to C++ gets wrong easily: integer arithmetic, the
// direction and the end value of FOR, text joins of literals and numbers,
// MOD's sign, short-circuit AND/OR, DATA order over files, scope, BYREF,
// records, arrays, SELECT, REPEAT, recursion, and names C++ gives a meaning.
// The error rows run a program into a fatal run-time error and expect its
// source position (file and line) and line on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_support.h"

namespace {

using tarnex_test::BuildAndRun;
using tarnex_test::SettingsLines;
using tarnex_test::SourceFiles;

// Included by every output row: Num and Txt write the next line of out.txt.
constexpr const char* kOutput = R"(GLOBAL out_line
FUNCTION Num(v)
    PUTFILE("out.txt", out_line, v)
    out_line = out_line + 1
ENDFUNCTION
FUNCTION Txt(t$)
    PUTFILE("out.txt", out_line, t$)
    out_line = out_line + 1
ENDFUNCTION
)";

struct RunCase {
    const char* name;
    SourceFiles files;  // the first is main.tbas (INCLUDE "out.tbas" is added)
    std::vector<std::string> expected;
    bool release = false;
};

std::ostream& operator<<(std::ostream& os, const RunCase& c) {
    return os << c.name;
}

const RunCase kRuns[] = {
    {"Arithmetic",
     {{"main.tbas", R"(LOCAL a = 10, b = 4, c = 1
CONST half = 7 / 2, big = 2 ^ 10, neg = -3 MOD 2
Num(7 / 2)
Num(-2 ^ 2)
Num(2 ^ 3 ^ 2)
Num(-7 MOD 3)
Num(7 MOD -3)
Num(1 + 2 * 3 MOD 4)
Num(10 - 2 - 3)
Num(a - (b - c))
Num(a / (b * 2))
Num(a / b * 2)
Num(2 - -3)
Num(-(-4))
Num(1 / 3)
Num(0.1 + 0.2)
Num(0x1F + &H10 + 010)
Num(1e-3 + .5)
Num(1e20)
Num((3 < 4) + (4 < 3) + (2 = 2) + (1 <> 1) + (2 <= 2) + (3 >= 4))
Num((NOT 0) * 10 + (NOT 5))
Num((5 AND 3) * 10 + (0 OR 0))
Num(TRUE + TRUE + FALSE)
Num(half + big + neg)
Num(123456789012345678 - 123456789012345600)
Num((0.30000000000000004 - 0.3) * 1e17)
)"}},
     {"3.5", "-4", "512", "-1",           "1",   "3",          "5",     "7",     "1.25",
      "5",   "5",  "4",   "0.3333333333", "0.3", "57",         "0.501", "1e+20", "3",
      "10",  "10", "2",   "1026.5",       "80",  "5.551115123"}},

    {"TextJoinsAndComparisons",
     {{"main.tbas", R"(LOCAL n = 3, s$ = "ab"
CONST greet$ = "hi", third$ = "x" + 1 / 3 + "|" + 2 ^ 40, before = "B" < "a"
Txt(third$ + "|" + before)
Txt("Run " + n)
Txt(1 + 2 + "a")
Txt("a" + 1 + 2)
Txt("x" + 0.5 + "|" + -2)
Txt("ab" + "cd")
Txt(greet$ + greet$ + "!")
Txt("a" + ("b" + s$))
Txt(s$ + 2 * 3)
Txt(STR$(2.50) + "|" + STR$(-0.5) + "|" + STR$(1 / 3))
Txt("t" + 1e20)
Num(VAL("12abc") + VAL(s$) + 1)
Num(LEN("abc") + LEN(s$))
Num(("abc" < "abd") + ("b" > "abc") + (s$ = "ab") + ("a" <> "a") + ("Z" < "a"))
Txt("say ""hi"" \ ok")
Txt(CHR$(65) + CHR$(97))
Txt("??=??/")
Txt("caf" + CHR$(233) + "|" + "café")
)"}},
     {"x0.3333333333|1.099511628e+12|1", "Run 3", "3a", "a12", "x0.5|-2", "abcd", "hihi!", "abab",
      "ab6", "2.5|-0.5|0.3333333333", "t1e+20", "13", "5", "4", "say \"hi\" \\ ok", "Aa",
      "?\?=?\?/", "caf\xe9|caf\xc3\xa9"}},

    {"ForLoops",
     {{"main.tbas", R"(LOCAL s, n, st, t$
FOR i = 1 TO 3
    s = s + i
NEXT
Num(s * 10 + i)
FOR i = 3 TO 1 STEP -1
    t$ = t$ + i
NEXT i
Txt(t$ + "|" + i)
FOR x = 1 TO 0 STEP -0.25
    n = n + 1
NEXT
Txt(n + "|" + x)
n = 3 : s = 0
FOR i = 1 TO n
    n = n + 1
    s = s + 1
NEXT
Num(s)
st = 2 : s = 0
FOR i = 0 TO 6 STEP st
    st = 100
    s = s + 1
NEXT
Txt(s + "|" + i)
st = -1 : t$ = ""
FOR i = 3 TO 1 STEP st
    t$ = t$ + i
NEXT
Txt(t$ + "|" + i)
st = -1 : t$ = ""
FOR i = 2 TO 1 STEP st
    FOR j = 1 TO 2 STEP -st
        t$ = t$ + i + j
    NEXT
NEXT
Txt(t$ + "|" + i + j)
s = 0
FOR i = 5 TO 1
    s = s + 1
NEXT
Num(s * 10 + i)
FOR i = 1 TO 10
    IF i = 4 THEN BREAK
NEXT
Num(i)
s = 0
FOR i = 1 TO 5
    IF i MOD 2 = 0 THEN CONTINUE
    s = s + i
NEXT
Num(s)
)"}},
     {"64", "321|0", "5|-0.25", "3", "4|8", "321|0", "21221112|03", "5", "4", "9"}},

    {"ConditionsAndShortCircuit",
     {{"main.tbas", R"(GLOBAL calls
FUNCTION Bump()
    calls = calls + 1
    RETURN 1
ENDFUNCTION
LOCAL r, w
r = 0 AND Bump()
Num(r * 10 + calls)
r = 1 OR Bump()
Num(r * 10 + calls)
r = 1 AND Bump()
Num(r * 10 + calls)
r = 0 OR Bump()
Num(r * 10 + calls)
IF 0 AND Bump() THEN calls = 100
Num(calls)
r = 0
IF r = 1 THEN
    Txt("one")
ELSEIF Bump() = 1 THEN
    Txt("bump")
ELSEIF Bump() = 1 THEN
    Txt("twice")
ELSE
    Txt("else")
ENDIF
Num(calls)
IF r THEN Txt("yes") ELSE Txt("no") : Txt("no2")
IF 1 THEN Txt("a") : Txt("b")
WHILE w < 3
    w = w + 1
WEND
Num(w)
Num((NOT (1 AND 0)) * 10 + (3 AND 2 OR 0))
)"}},
     {"0", "10", "11", "12", "2", "bump", "3", "no", "no2", "a", "b", "3", "11"}},

    {"DataOverIncludedFiles",
     {{"main.tbas", R"(DATA 1, 2
INCLUDE "b.tbas"
DATA 6
INCLUDE "lib/util.tbas"
INCLUDE "util.tbas"
LOCAL a, t$
FOR i = 1 TO 4
    READ a
    Num(a)
NEXT
READ t$, a
Txt(t$ + "|" + a)
READ a
Num(a)
RESTORE later
READ t$
Txt(t$)
RESTORE
READ a
Num(a)
Txt(Twice$("x") + Thrice$("y"))
Num(counter)
)"},
      {"b.tbas",
       "GLOBAL counter = 42\nDATA 3\nINCLUDE \"c.tbas\"\nLABEL later\nDATA \"four\", 5\n"},
      {"c.tbas", "DATA 3.5\n"},
      {"util.tbas", "FUNCTION Twice$(s$)\n    RETURN s$ + s$\nENDFUNCTION\n"},
      {"lib/util.tbas", "FUNCTION Thrice$(s$)\n    RETURN s$ + s$ + s$\nENDFUNCTION\n"}},
     {"1", "2", "3", "3.5", "four|5", "6", "four", "1", "xxyyy", "42"}},

    {"ScopeAndRecursion",
     {{"main.tbas", R"(GLOBAL x = 5
GLOBAL seen
FUNCTION Hide()
    seen = x
    LOCAL x = 7
    x = x + 1
    RETURN x
ENDFUNCTION
FUNCTION Count()
    FOR i = 1 TO 3
        LOCAL n
        LOCAL m = 10
        n = n + 1
        m = m + i
    NEXT
    RETURN n * 100 + m
ENDFUNCTION
FUNCTION Fact(n)
    IF n <= 1 THEN RETURN 1
    RETURN n * Fact(n - 1)
ENDFUNCTION
FUNCTION Fib(n)
    IF n < 2 THEN RETURN n
    LOCAL a = Fib(n - 1)
    LOCAL b = Fib(n - 2)
    RETURN a + b
ENDFUNCTION
FUNCTION Doubled(x)
    x = x * 2
    RETURN x
ENDFUNCTION
FUNCTION Nothing()
ENDFUNCTION
FUNCTION Empty$()
ENDFUNCTION
Num(Hide())
Num(seen * 10 + x)
Num(Count())
Num(Count())
Num(Fact(10))
Num(Fib(15))
Num(Doubled(4) * 10 + x)
Txt("[" + Nothing() + Empty$() + "]")
)"}},
     {"8", "55", "313", "313", "3628800", "610", "85", "[0]"}},

    {"ByReference",
     {{"main.tbas", R"(TYPE Pair
    a, b
ENDTYPE
GLOBAL p AS Pair
GLOBAL arr(2)
FUNCTION Swap(BYREF a, BYREF b)
    LOCAL t = a
    a = b
    b = t
ENDFUNCTION
FUNCTION Append(BYREF s$, t$)
    s$ = s$ + t$
    t$ = "changed"
ENDFUNCTION
FUNCTION Keep(v)
    v = 9
ENDFUNCTION
LOCAL x = 1, y = 2, s$ = "a", t$ = "b", v = 3
Swap(x, y)
Num(x * 10 + y)
Append(s$, t$)
Txt(s$ + t$)
Keep(v)
Num(v)
arr(0) = 5 : arr(1) = 6
Swap(arr(0), arr(1))
Num(arr(0) * 10 + arr(1))
p.a = 1 : p.b = 2
Swap(p.a, p.b)
Num(p.a * 10 + p.b)
)"}},
     {"21", "abb", "3", "65", "21"}},

    {"Records",
     {{"main.tbas", R"(TYPE Body
    pos AS Vec
    vel AS Vec
    name$
ENDTYPE
TYPE Vec
    x, y
ENDTYPE
GLOBAL b AS Body
FUNCTION Move(v AS Vec, dx)
    v.x = v.x + dx
    v.y = v.y - dx
ENDFUNCTION
FUNCTION Advance(it AS Body)
    Move(it.pos, it.vel.x)
    it.name$ = it.name$ + "!"
ENDFUNCTION
FUNCTION Len2(v AS Vec)
    RETURN v.x * v.x + v.y * v.y
ENDFUNCTION
b.pos.x = 1 : b.pos.y = 2
b.vel.x = 3
b.name$ = "ball"
Advance(b)
Num(b.pos.x * 10 + b.pos.y)
Txt(b.name$)
Num(Len2(b.pos))
LOCAL w AS Vec
Num(w.x + w.y + b.vel.y)
)"}},
     {"39", "ball!", "17", "0"}},

    {"Arrays",
     {{"main.tbas", R"(GLOBAL grid(3, 2)
GLOBAL names$(2)
GLOBAL deep(,,,,,,,)
FUNCTION Total(t(,))
    LOCAL s
    FOR i = 0 TO BOUNDS(t, 0) - 1
        FOR j = 0 TO BOUNDS(t, 1) - 1
            s = s + t(i, j)
        NEXT
    NEXT
    RETURN s
ENDFUNCTION
FUNCTION Fill(t())
    FOR i = 0 TO BOUNDS(t, 0) - 1
        t(i) = i * i
    NEXT
ENDFUNCTION
FOR i = 0 TO 2
    FOR j = 0 TO 1
        grid(i, j) = i * 10 + j
    NEXT
NEXT
Num(Total(grid))
Num(BOUNDS(grid, 0) * 10 + BOUNDS(grid, 1))
LOCAL sq(4)
Fill(sq)
Num(sq(3) + sq(2))
names$(1) = "bee"
Txt(names$(0) + "|" + names$(1))
DIM deep(2, 2, 2, 2, 2, 2, 2, 3)
deep(1, 1, 1, 1, 1, 1, 1, 2) = 8
deep(0, 1, 0, 1, 0, 1, 0, 1) = 1
Num(deep(1, 1, 1, 1, 1, 1, 1, 2) * 10 + deep(0, 1, 0, 1, 0, 1, 0, 1))
Num(BOUNDS(deep, 7))
DIM grid(2, 2)
Num(grid(1, 1))
)"}},
     {"63", "32", "13", "|bee", "81", "3", "0"}},

    {"Select",
     {{"main.tbas", R"(GLOBAL evals
FUNCTION Four()
    evals = evals + 1
    RETURN 4
ENDFUNCTION
FUNCTION Kind$(n)
    SELECT n
        CASE 1, 2
            RETURN "small"
        CASE 3 TO 5
            RETURN "middle"
        CASE 4
            RETURN "never"
        CASE -10 TO 0.5
            RETURN "low"
        DEFAULT
            RETURN "other"
    ENDSELECT
ENDFUNCTION
FUNCTION Animal$(t$)
    SELECT t$
        CASE "cat", "dog"
            RETURN "pet"
        CASE "a" TO "c"
            RETURN "early"
    ENDSELECT
    RETURN "?"
ENDFUNCTION
Txt(Kind$(2) + " " + Kind$(4) + " " + Kind$(5) + " " + Kind$(0) + " " + Kind$(9))
Txt(Animal$("dog") + " " + Animal$("b") + " " + Animal$("zebra") + " " + Animal$("c"))
SELECT Four()
    CASE 1
        Txt("one")
    CASE 4
        Txt("four")
    CASE 4
        Txt("again")
ENDSELECT
Num(evals)
LOCAL n
FOR i = 1 TO 10
    SELECT i
        CASE 3
            BREAK
        DEFAULT
            n = n + 1
    ENDSELECT
NEXT
Num(i * 10 + n)
)"}},
     {"small middle middle low other", "pet early ? early", "four", "1", "32"}},

    {"RepeatAndWhile",
     {{"main.tbas", R"(LOCAL i, n
REPEAT
    i = i + 1
    IF i MOD 2 = 0 THEN CONTINUE
    n = n + 1
UNTIL i >= 6
Num(i * 10 + n)
REPEAT
    i = i + 1
UNTIL TRUE
Num(i)
WHILE i > 0
    i = i - 2
    IF i = 3 THEN CONTINUE
    n = n + 1
WEND
Num(i * 10 + n)
)"}},
     {"63", "7", "-4"}},

    {"NamesCppGivesAMeaning",
     {{"main.tbas", R"(GLOBAL new = 1, new_ = 2, x = 3, x$ = "t", x_Str = 4, int = 5
GLOBAL WyStr = 6, linux = 7, NULL = 8, std = 9, Iridel = 10
TYPE class
    int, double$
ENDTYPE
GLOBAL obj AS class
FUNCTION delete(this)
    LOCAL new = this * 2, double = 1
    RETURN new + new_ + double
ENDFUNCTION
FUNCTION main()
    RETURN 100
ENDFUNCTION
obj.int = 11 : obj.double$ = "d"
Num(new + new_ + x + x_Str + int + WyStr + linux + NULL + std + Iridel)
Txt(x$ + obj.double$ + obj.int)
Num(delete(10) + main())
)"}},
     {"55", "td11", "123"}},

    {"NativeFunctions",
     {{"main.tbas", R"(NATIVE "native/helpers.cpp" FUNCTION Scaled(v, BYREF out, t$)
NATIVE "native/helpers.cpp" FUNCTION Tag$(s$, a())
GLOBAL a(2)
LOCAL r
a(1) = 7
Num(Scaled(2, r, "abc") * 100 + r)
Txt(Tag$("x", a))
)"},
      {"native/helpers.cpp", R"(#include <tarnex/tarnex.h>
namespace __TARNEX__ {
double Scaled(double v, double& out, WyStr t_Str) {
    out = LEN(t_Str);
    return v * 2;
}
WyStr Tag_Str(WyStr s_Str, WyIntArray& a) {
    return s_Str + a(1);
}
}  // namespace __TARNEX__
)"}},
     {"403", "x7"}},

    // Joins that append to their target, and those that must not: the target
    // read again later in the join, shared through BYREF or a global a called
    // function changes (operands run left to right), an element, and the
    // 1,023-byte cut at every step.
    {"JoinsIntoTheirTarget",
     {{"main.tbas", R"(GLOBAL g$, names$(2)
FUNCTION Both(BYREF a$, BYREF b$)
    a$ = a$ + "-" + b$
ENDFUNCTION
FUNCTION Bump$()
    g$ = g$ + "!"
    RETURN "b"
ENDFUNCTION
FUNCTION Twice$(BYREF s$)
    s$ = s$ + s$
    RETURN s$
ENDFUNCTION
LOCAL t$ = "ab", u$ = "x", n = 7
t$ = t$ + t$
Txt(t$)
t$ = u$ + t$ + u$
Txt(t$)
t$ = t$ + n + "|" + (t$ + "?")
Txt(t$)
u$ = "x"
Both(u$, u$)
Txt(u$)
g$ = "g"
g$ = g$ + Bump$() + g$
Txt(g$)
g$ = "g"
g$ = g$ + Bump$()
Txt(g$)
g$ = "h"
g$ = Bump$() + g$
Txt(g$)
u$ = "k"
t$ = u$ + Twice$(u$) + u$
Txt(t$)
names$(1) = "n"
names$(1) = names$(1) + 1 + names$(0) + "e"
names$(0) = "z" + names$(1) + 2
Txt(names$(0) + "|" + names$(1))
t$ = ""
FOR i = 1 TO 1020
    t$ = t$ + "."
NEXT
t$ = t$ + "abcdef" + "X"
Txt(LEN(t$) + MID$(t$, 1018, 9))
t$ = "<" + n + t$ + "X"
Txt(LEN(t$) + MID$(t$, 0, 3) + MID$(t$, 1020, 3))
)"}},
     {"abab", "xababx", "xababx7|xababx?", "x-x", "gbg!", "gb", "bh!", "kkkkk", "zn1e2|n1e",
      "1023..abc", "1023<7...a"}},

    {"SettingsReachWinMain",
     {{"main.tbas", R"(SETTING WIDTH = 320
SETTING HEIGHT = 200
SETTING TITLE = "Settings"
LOCAL w, h
GETSCREENSIZE(w, h)
Num(w * 1000 + h)
)"}},
     {"320200"}},

    {"ReleaseBuild",
     {{"main.tbas", R"(LOCAL t$
FUNCTION Half$(n)
    RETURN "h" + n / 2
ENDFUNCTION
FOR i = 3 TO 0 STEP -1.5
    t$ = t$ + Half$(i) + ","
NEXT
Txt(t$ + i)
Num(-7 MOD 2 + 2 ^ 3 ^ 2)
DATA 9, "x"
LOCAL a
READ a, t$
Txt(a + t$)
)"}},
     {"h1.5,h0.75,h0,-1.5", "511", "9x"},
     true},
};

class Run : public ::testing::TestWithParam<RunCase> {};

TEST_P(Run, WritesWhatTheLanguageDefines) {
    const RunCase& c = GetParam();
    SourceFiles files = c.files;
    files[0].second += "INCLUDE \"out.tbas\"\n";
    files.push_back({"out.tbas", kOutput});
    const auto run = BuildAndRun(files, c.release);
    ASSERT_TRUE(run.built) << run.buildLog;
    EXPECT_EQ(run.status, 0) << run.stdErr;
    EXPECT_EQ(SettingsLines(run.dir + "out.txt"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, Run, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A fatal run-time error: status 1, and standard error names the file and
// line of the statement (or loop test) that failed, then that line.
struct ErrorCase {
    const char* name;
    SourceFiles files;
    std::string position;  // "main.tbas:4:"
    std::string line;      // the source line as written
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) {
    return os << c.name;
}

const ErrorCase kErrors[] = {
    {"IndexOutsideTheArray",
     {{"main.tbas", "GLOBAL a(3, 2)\nLOCAL i = 3\na(0, 1) = 1\na(i, 0) = 2\n"}},
     "main.tbas:4: error 9",
     "a(i, 0) = 2"},
    {"ReadPastTheData",
     {{"main.tbas", "DATA 1\nLOCAL a\nREAD a\nREAD a\na = 2\n"}},
     "main.tbas:4:",
     "READ a"},
    // The WHILE test runs after the body's lines and the function's: it marks its own.
    {"InAWhileTest",
     {{"main.tbas",
       "GLOBAL a(3)\nFUNCTION One()\n    RETURN 1\nENDFUNCTION\nLOCAL i\nWHILE a(i) = 0\n"
       "    i = i + One()\nWEND\n"}},
     "main.tbas:6: error 9",
     "WHILE a(i) = 0"},
    // A function gives its caller's position back when it returns.
    {"AfterAFunctionReturned",
     {{"main.tbas",
       "GLOBAL a(2)\nFUNCTION One()\n    RETURN 1\nENDFUNCTION\nLOCAL x\n"
       "x = a(One() + 4)\n"}},
     "main.tbas:6: error 9",
     "x = a(One() + 4)"},
    {"InAnIncludedFile",
     {{"main.tbas", "GLOBAL t(2)\nINCLUDE \"lib/get.tbas\"\nLOCAL v = Get(7)\n"},
      {"lib/get.tbas", "FUNCTION Get(i)\n    RETURN t(i)\nENDFUNCTION\n"}},
     "lib/get.tbas:2: error 9",
     "RETURN t(i)"},
    // The file comes back with the line when a function of another file returns.
    {"InTheMainFileAfterAnIncludedFunction",
     {{"main.tbas", "GLOBAL t(2)\nINCLUDE \"lib/get.tbas\"\nLOCAL v = Get(1)\nv = t(Get(1) + 5)\n"},
      {"lib/get.tbas", "FUNCTION Get(i)\n    RETURN t(i)\nENDFUNCTION\n"}},
     "main.tbas:4: error 9",
     "v = t(Get(1) + 5)"},
    {"InAnIncludedLoopTestAfterACallToTheMainFile",
     {{"main.tbas",
       "GLOBAL t(3)\nINCLUDE \"lib/scan.tbas\"\nFUNCTION One()\n    RETURN 1\nENDFUNCTION\n"
       "Scan()\n"},
      {"lib/scan.tbas",
       "FUNCTION Scan()\n    LOCAL i\n    WHILE t(i) = 0\n        i = i + One()\n    WEND\n"
       "ENDFUNCTION\n"}},
     "lib/scan.tbas:3: error 9",
     "WHILE t(i) = 0"},
};

class RunTimeError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RunTimeError, NamesItsSourcePosition) {
    const ErrorCase& c = GetParam();
    const auto run = BuildAndRun(c.files);
    ASSERT_TRUE(run.built) << run.buildLog;
    EXPECT_EQ(run.status, 1) << run.stdErr;
    EXPECT_NE(run.stdErr.find(c.position), std::string::npos) << run.stdErr;
    EXPECT_NE(run.stdErr.find(c.line), std::string::npos) << run.stdErr;
}

INSTANTIATE_TEST_SUITE_P(Programs, RunTimeError, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

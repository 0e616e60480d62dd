// The command table: made from the headers and the key table by cmdtable,
// the same as the one this build compiled in, one manual line per command,
// and the generator's refusals.
#include "front/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnex/gfx2d.h>
#include <utime.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/keytable.h"
#include "support/fixtures.h"
#include "support/tempdir.h"

namespace {

using tarnex_test::CommandOutput;
using tarnex_test::FreshDir;
using tarnex_test::ReadFile;
using tarnex_test::WriteFile;
using namespace tbas;

// TARNEX_BUILD_DIR and TARNEX_TEST_DIR must be defined by the build as string literals, since they
// are joined to the text after them at compile time.
const std::string kCmdTable = TARNEX_BUILD_DIR "/lang/cmdtable";
const std::string kRuntime = TARNEX_TEST_DIR "/../../runtime";

// Runs cmdtable; its standard error and exit code.
std::string RunCmdTable(const std::string& runtime, const std::string& out, int* code) {
    // The single quotes let a path contain spaces. Standard error is folded into the captured
    // output, so refusals can be searched for in the returned text.
    return CommandOutput("'" + kCmdTable + "' '" + runtime + "' '" + out + "' 2>&1", code);
}

const char* Kind(ParamKind k) {
    switch (k) {
        case ParamKind::Num:
            return "Num";
        case ParamKind::Str:
            return "Str";
        case ParamKind::NumRef:
            return "NumRef";
        case ParamKind::StrRef:
            return "StrRef";
        case ParamKind::NumArray:
            return "NumArray";
        case ParamKind::StrArray:
            return "StrArray";
    }
    // Reached only by a value outside the cases above; the question mark then shows up as a
    // mismatch in the compared signature.
    return "?";
}

// "Num(Str file, Num line, StrRef value)"; a parameter with a default ends in '?'.
std::vector<std::string> Signatures(const Command& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.overloadCount; ++i) {
        const CommandOverload& o = c.overloads[i];
        // Only Void and Num are tested for; any other result kind is written as Str.
        std::string s = o.result == ResultKind::Void  ? "Void("
                        : o.result == ResultKind::Num ? "Num("
                                                      : "Str(";
        for (int p = 0; p < o.paramCount; ++p) {
            // The separator goes before every parameter but the first, so an overload without
            // parameters comes out as "Void()". The std::string wrapper is needed because two C
            // strings cannot be added.
            s += std::string(p ? ", " : "") + Kind(o.params[p].kind) + " " + o.params[p].name;
            if (o.params[p].hasDefault) s += "?";
        }
        out.push_back(s + ")");
    }
    return out;
}

TEST(CommandTable, TheGeneratorMakesTheTableThisBuildCompiled) {
    const std::string out = FreshDir() + "table.cpp";
    int code = -1;
    const std::string err = RunCmdTable(kRuntime, out, &code);
    ASSERT_EQ(code, 0) << err;
    const std::string made = ReadFile(out);
    // Two empty texts would compare equal below, so an empty result has to stop the test here.
    ASSERT_FALSE(made.empty());
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not both whole
    // files.
    EXPECT_TRUE(made == ReadFile(TARNEX_BUILD_DIR "/lang/commandtable.cpp"))
        << "the command table this build compiled is not what the headers give now";
}

// The reference (cmdref, checked against the headers by its own test) lists
// the declarations of every command: the table holds exactly those.
TEST(CommandTable, HoldsEveryCommandTheReferenceDeclares) {
    std::istringstream ref(ReadFile(TARNEX_TEST_DIR "/../../docs/commands.md"));
    std::set<std::string> declared;
    bool inCode = false;
    for (std::string l; std::getline(ref, l);) {
        // A line that starts with three backquotes opens or closes a code block, so the flag flips
        // and the fence itself is skipped.
        if (l.rfind("```", 0) == 0) {
            inCode = !inCode;
            continue;
        }
        const std::size_t open = l.find('(');
        if (!inCode || open == std::string::npos) continue;
        // The name runs from after the last space before the parenthesis up to the parenthesis. In
        // "WyStr MID_Str(CyStr text" the parenthesis is at 13 and the space at 5, giving seven
        // characters from 6, "MID_Str". Without a space rfind gives npos, and adding 1 wraps it to
        // 0, the start of the line.
        const std::size_t start = l.rfind(' ', open) + 1;
        declared.insert(l.substr(start, open - start));
    }
    // Guards against a reference that could not be read or whose layout changed: a nearly empty
    // set would otherwise make the comparison below misleading.
    ASSERT_GT(declared.size(), 100u);
    std::set<std::string> table;
    // The reference shows C++ declarations, so the C++ name is collected: MID_Str, not MID$.
    for (int i = 0; i < kCommandCount; ++i) table.insert(kCommands[i].cppName);
    EXPECT_EQ(table, declared);
    // The sets drop repeats, so equal sets alone would miss a command entered twice. Overloads
    // share one entry and one declared name, hence the counts must agree as well.
    EXPECT_EQ(kCommandCount, static_cast<int>(declared.size()));
}

TEST(CommandTable, KnownCommandsHaveTheirHeadersSignatures) {
    struct Case {
        const char* name;
        const char* cppName;
        std::vector<std::string> overloads;
    } cases[] = {
        {"MID$", "MID_Str", {"Str(Str text, Num start, Num count)"}},
        {"GETSCREENSIZE", "GETSCREENSIZE", {"Void(NumRef width, NumRef height)"}},
        {"GETFILE",
         "GETFILE",
         {"Num(Str file, Num line, StrRef value)", "Num(Str file, Num line, NumRef value)"}},
        {"FINDPATH",
         "FINDPATH",
         {"Num(NumArray map, NumArray path, Num weight, Num sx, Num sy, Num gx, Num gy)"}},
        {"BOUNDS", "BOUNDS", {"Num(NumArray a, Num dim)", "Num(StrArray a, Num dim)"}},
        {"DIM",
         "DIM",
         {"Void(NumArray a, Num d1, Num d2?, Num d3?, Num d4?, Num d5?, Num d6?, Num d7?, Num d8?)",
          "Void(StrArray a, Num d1, Num d2?, Num d3?, Num d4?, Num d5?, Num d6?, Num d7?, Num "
          "d8?)"}},
        {"END", "END", {"Num()"}},
        {"SHOWSCREEN", "SHOWSCREEN", {"Void()"}},
        {"X_LOADOBJ", "X_LOADOBJ", {"Void(Str name, Num slot)"}},
        {"INPUT",
         "INPUT",
         {"Void(StrRef text, Num x, Num y)", "Void(NumRef number, Num x, Num y)"}},
        {"GETFILELIST", "GETFILELIST", {"Num(Str pattern, StrArray list)"}},
    };
    for (const Case& c : cases) {
        const Command* cmd = FindCommand(c.name);
        // A missing command ends the whole test here, because the lines below dereference the
        // pointer.
        ASSERT_NE(cmd, nullptr) << c.name;
        EXPECT_STREQ(cmd->name, c.name);
        EXPECT_STREQ(cmd->cppName, c.cppName);
        // The vectors compare in order, so the order of the overloads is checked too: for GETFILE
        // the StrRef form comes before the NumRef form.
        EXPECT_EQ(Signatures(*cmd), c.overloads) << c.name;
    }
    const Command* dim = FindCommand("DIM");
    ASSERT_NE(dim, nullptr);
    // Only the array and d1 have no default, which makes two required; the array and the eight
    // dimensions together make nine.
    EXPECT_EQ(dim->overloads[0].requiredCount, 2);
    EXPECT_EQ(dim->overloads[0].paramCount, 9);

    const Command* mid = FindCommand("MID$");
    ASSERT_NE(mid, nullptr);
    // Besides the kinds, the table keeps the C++ side: the header's bare name, each parameter's
    // type as spelled, and the whole declaration on one line.
    EXPECT_STREQ(mid->header, "wystr.h");
    EXPECT_STREQ(mid->overloads[0].params[0].cppType, "CyStr");
    EXPECT_STREQ(mid->overloads[0].declaration,
                 "WyStr MID_Str(CyStr text, double start, double count);");
    EXPECT_STREQ(FindCommand("X_SAVEOBJ")->overloads[0].params[0].cppType, "const WyStr&");
    // The kind and the C++ type are separate facts: this parameter has kind NumArray, while its
    // cppType keeps the const and the reference.
    EXPECT_STREQ(FindCommand("BOUNDS")->overloads[0].params[0].cppType, "const WyIntArray&");
}

// Only upper-case free functions of the run-time's namespace are commands.
TEST(CommandTable, LooksUpNamesInEitherCaseAndKnowsNoOtherFunctions) {
    for (const char* name : {"mid$", "Mid$", "showscreen", "x_loadobj", "key"})
        EXPECT_NE(FindCommand(name), nullptr) << name;
    // Near misses: MID lacks the dollar sign, MID_Str is the C++ name and not the command's, and
    // MID$$ is one character too long. The empty string must give null as well.
    for (const char* name : {"MID", "MID_Str", "MID$$", "", "WinMain", "WINMAIN", "LogLine",
                             "Hksrand", "NumberToText", "__VAL", "__READ", "__Error", "__dLn",
                             "RANDSIZL", "kErrorFile", "ReverseSlashes", "TRANSPARENT"})
        EXPECT_EQ(FindCommand(name), nullptr) << name;
    // Every entry is found by its own name: the table is in the order the search needs.
    for (int i = 0; i < kCommandCount; ++i) {
        std::string lower = kCommands[i].name;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, and plain char may be signed.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Addresses are compared, so the search has to return this very entry and not another of
        // the same name.
        EXPECT_EQ(FindCommand(lower), &kCommands[i]) << kCommands[i].name;
    }
    for (int i = 0; i < kNamedConstantCount; ++i)
        EXPECT_EQ(FindConstant(kNamedConstants[i].name), &kNamedConstants[i])
            << kNamedConstants[i].name;
}

TEST(CommandTable, EveryCommandHasAManualLineOfItsOwn) {
    std::set<std::string> manuals, usages;
    for (int i = 0; i < kCommandCount; ++i) {
        const Command& c = kCommands[i];
        const std::string usage = c.usage;
        const std::size_t n = std::string(c.name).size();
        EXPECT_EQ(usage.compare(0, n, c.name), 0) << c.name << ": " << usage;
        // The character after the name must end it, so a usage beginning "FOOBAR" would not do for
        // FOO. The length is tested first, for a usage that is the name alone.
        EXPECT_TRUE(usage.size() == n || usage[n] == ' ' || usage[n] == '(')
            << c.name << ": " << usage;
        EXPECT_NE(std::string(c.manual), "") << c.name;
        // insert reports false in second when the text is already in the set, which is how two
        // commands sharing a manual text are caught.
        EXPECT_TRUE(manuals.insert(c.manual).second) << c.name << " shares: " << c.manual;
        EXPECT_TRUE(usages.insert(usage).second) << c.name << " shares: " << usage;
    }
}

// ---- the generator's refusals, on a tiny run-time of one header

struct Fixture {
    std::string header;  // one.h
    // A valid row by default, so a case about headers gives only its header and the key table
    // cannot be the cause of a refusal.
    std::string keys = "TARNEX_KEY(41, 0x01, \"Escape\", ESCAPE)\n";
};

// RUNTIME_DIR with include/tarnex/tarnex.h including one.h, and the key table.
std::string MakeRuntime(const Fixture& f) {
    // The paths below are appended without a slash, so the directory's name has to end in one.
    const std::string dir = FreshDir();
    // mkdir makes one level at a time, so include must exist before include/tarnex.
    mkdir((dir + "include").c_str(), 0755);
    mkdir((dir + "include/tarnex").c_str(), 0755);
    mkdir((dir + "input").c_str(), 0755);
    WriteFile(dir + "include/tarnex/tarnex.h", std::string("#include <tarnex/one.h>\n"));
    WriteFile(dir + "include/tarnex/one.h", f.header);
    WriteFile(dir + "input/keytable.inc", f.keys);
    return dir;
}

std::string Header(const std::string& manual, const std::string& declarations) {
    return "// one.h — a command for the test.\n//\n" + manual +
           "#pragma once\n\nnamespace __TARNEX__ {\n\n" + declarations +
           "\n}  // namespace __TARNEX__\n";
}

TEST(CommandTableGenerator, ReadsATinyRuntime) {
    // Covers a manual entry and a declaration that each span two lines, a default value, a
    // constant described by its trailing comment, and a function that must be left out because its
    // name is not upper-case.
    const std::string dir =
        MakeRuntime({Header("//   FOO$ (a, b)   what FOO does,\n//                 in two lines\n",
                            "WyStr FOO_Str(CyStr a,\n              double b = 0);\n"
                            "constexpr double kHalf = 0.5;  // HALF: one half\n"
                            "void Helper(double x);\n")});
    int code = -1;
    const std::string out = dir + "table.cpp";
    const std::string err = RunCmdTable(dir, out, &code);
    ASSERT_EQ(code, 0) << err;
    const std::string table = ReadFile(out);
    // Only fragments are looked for, so the rest of the table's layout may change without breaking
    // this test. The two manual lines come out joined by one space, and the key's 0x01 as 1.0.
    for (const char* part :
         {"{\"FOO$\", \"FOO_Str\", \"one.h\",", "\"what FOO does, in two lines\"",
          "{ParamKind::Str, \"a\", \"CyStr\", false}", "{ParamKind::Num, \"b\", \"double\", true}",
          "{\"HALF\", 0.5, \"one half\"}", "{\"KEY_ESCAPE\", 1.0, \"the Escape key\"}",
          "const int kCommandCount = 1;", "static_cast<WyStr (*)(CyStr, double)>(&FOO_Str)",
          "static_assert(kHalf == 0.5);"})
        EXPECT_NE(table.find(part), std::string::npos) << part << "\n" << table;
    // The name must not occur anywhere in the output, not even in a comment.
    EXPECT_EQ(table.find("Helper"), std::string::npos);

    // Made again from the same sources, the file is left alone (no rebuild).
    utimbuf old{1000000, 1000000};
    // The file is dated far back, so a second run that rewrote it would give it a present-day time
    // and fail the check below.
    ASSERT_EQ(utime(out.c_str(), &old), 0);
    RunCmdTable(dir, out, &code);
    EXPECT_EQ(code, 0);
    // The struct keyword is needed because stat also names the function called next.
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000);
}

TEST(CommandTableGenerator, RefusesWhatItCannotReadWithTheHeadersLine) {
    const std::string line = "//   FOO (n)   does foo\n";
    struct Case {
        const char* what;
        Fixture fixture;
        const char* message;
    } cases[] = {
        {"an unknown parameter type",
         {Header(line, "void FOO(int n);\n")},
         "include/tarnex/one.h:8: unknown parameter type 'int' in FOO"},
        {"a pointer",
         {Header(line, "void FOO(double x,\n         const char* n);\n")},
         "include/tarnex/one.h:8: unknown parameter type 'const char*' in FOO"},
        {"an unknown result type",
         {Header(line, "float FOO(double n);\n")},
         "include/tarnex/one.h:8: unknown result type 'float' in FOO"},
        {"a command without a manual line",
         {Header(line, "void FOO(double n);\nvoid BAR(double n);\n")},
         "include/tarnex/one.h:9: BAR has no manual line of its own"},
        {"a line two commands share",
         {Header("//   FOO BAR   both\n", "void FOO(double n);\nvoid BAR(double n);\n")},
         "include/tarnex/one.h:9: BAR has no manual line of its own"},
        {"two lines for one command",
         {Header(line + "//   FOO (s$)  does foo to text\n",
                 "void FOO(double n);\nvoid FOO(CyStr s);\n")},
         "include/tarnex/one.h:4: FOO has a second manual line (the first is line 3)"},
        {"a manual line saying nothing",
         {Header("//   FOO (n)\n", "void FOO(double n);\n")},
         "include/tarnex/one.h:3: FOO's manual line says nothing"},
        {"a malformed key row",
         {Header(line, "void FOO(double n);\n"), "TARNEX_KEY(41, 0x01, Escape, ESCAPE)\n"},
         "input/keytable.inc:1: a key row is TARNEX_KEY("},
        {"a constant named as a command",
         {Header(line, "void FOO(double n);\nconstexpr double kFoo = 1;  // FOO: a number\n")},
         "include/tarnex/one.h:9: FOO is a constant and a command"},
        {"two keys of one name",
         {Header(line, "void FOO(double n);\n"),
          "TARNEX_KEY(41, 0x01, \"Escape\", ESCAPE)\nTARNEX_KEY(42, 0x02, \"Esc\", ESCAPE)\n"},
         "input/keytable.inc:2: two constants are named KEY_ESCAPE"},
    };
    for (const Case& c : cases) {
        const std::string dir = MakeRuntime(c.fixture);
        int code = -1;
        const std::string err = RunCmdTable(dir, dir + "table.cpp", &code);
        // Exactly 1 is expected, not just any failure, so a crash or a command that could not be
        // started does not pass for a refusal.
        EXPECT_EQ(code, 1) << c.what << "\n" << err;
        // The message is searched for as a part of the output, so an expected text may stop early,
        // as the one for the key row does.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
        EXPECT_EQ(ReadFile(dir + "table.cpp"), "") << c.what << ": no table is written";
    }
}

// ---- named constants

TEST(NamedConstants, EveryKeyIsItsNumberInTheKeyTable) {
    struct Row {
        const char* name;
        const char* constant;
    };
    // The key table is expanded a second time here with a local macro that keeps only the label
    // and the name. The # operator quotes the constant's name, and the adjacent literals join:
    // ESCAPE becomes "KEY_ESCAPE".
    const Row rows[] = {
#define TARNEX_KEY(scancode, dik, name, constant) {name, "KEY_" #constant},
#include "input/keytable.inc"
#undef TARNEX_KEY
    };
    // Both arrays are walked with one index below, so unequal sizes must stop the test before the
    // loop.
    ASSERT_EQ(sizeof rows / sizeof rows[0], __TARNEX__::kKeyTableSize);
    for (std::size_t i = 0; i < __TARNEX__::kKeyTableSize; ++i) {
        const NamedConstant* k = FindConstant(rows[i].constant);
        ASSERT_NE(k, nullptr) << rows[i].constant;
        // Confirms that row i and entry i are the same key before their values are compared.
        EXPECT_STREQ(rows[i].name, __TARNEX__::kKeyTable[i].name);
        EXPECT_EQ(k->value, __TARNEX__::kKeyTable[i].dik) << rows[i].constant;
        EXPECT_EQ(std::string(k->manual), std::string("the ") + rows[i].name + " key");
    }
    // The keys and the transparent colour, nothing else.
    EXPECT_EQ(kNamedConstantCount, static_cast<int>(__TARNEX__::kKeyTableSize) + 1);
}

// The numbers are written out here, so a wrong value in the key table itself is noticed; the test
// above only compares the table with what was made from it. Values may repeat where names may not:
// KEY_BACKSLASH and KEY_HASH are both 43.
TEST(NamedConstants, KnownValues) {
    struct Case {
        const char* name;
        double value;
    } cases[] = {
        {"KEY_ESCAPE", 1},
        {"key_escape", 1},
        {"KEY_LEFT", 203},
        {"KEY_A", 30},
        {"KEY_1", 2},
        {"KEY_0", 11},
        {"KEY_RETURN", 28},
        {"KEY_SPACE", 57},
        {"KEY_LEFT_CTRL", 29},
        {"KEY_KEYPAD_1", 79},
        {"KEY_F1", 59},
        {"KEY_MINUS", 12},
        {"KEY_BACKSLASH", 43},
        {"KEY_HASH", 43},
        {"KEY_UP", 200},
        {"KEY_DOWN", 208},
        {"TRANSPARENT", 8388863},
        {"transparent", 8388863},
    };
    for (const Case& c : cases) {
        const NamedConstant* k = FindConstant(c.name);
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(k->value, c.value) << c.name;
    }
    // Red is in the lowest byte and blue in the third: 255 + 0 + 8388608 = 8388863, the value
    // expected of TRANSPARENT above.
    EXPECT_EQ(__TARNEX__::kTransparentColour, 255 + 0 * 256 + 128 * 65536);
    // A name must match whole: neither the bare prefix, nor a key without it, nor a shortened key,
    // nor the C++ name of the colour is found.
    for (const char* name : {"KEY_", "KEY", "ESCAPE", "KEY_ESC", "kTransparentColour"})
        EXPECT_EQ(FindConstant(name), nullptr) << name;
}

}  // namespace

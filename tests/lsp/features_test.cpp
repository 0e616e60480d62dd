// What the server answers about a program of two files, as an editor asks:
// completion, hover, signature help, definition, references, rename and the
// symbols of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "lsp/text.h"
#include "lsp_support.h"
#include "support/fixtures.h"
#include "support/tempdir.h"

namespace {

using lsptest::Json;
using lsptest::Labels;
using lsptest::Obj;
using lsptest::Session;

const char* const kMain =
    "INCLUDE \"lib/shapes.tbas\"\n"         // 0
    "GLOBAL score, name$\n"                 // 1
    "GLOBAL grid(4)\n"                      // 2
    "GLOBAL ply AS Vec\n"                   // 3
    "CONST kLives = 3\n"                    // 4
    "LABEL levels\n"                        // 5
    "DATA 1, 2, 3\n"                        // 6
    "\n"                                    // 7
    "FUNCTION Collision(a, BYREF b, t$)\n"  // 8
    "  LOCAL hits, score\n"                 // 9
    "  hits = a + b\n"                      // 10
    "  RETURN hits + score\n"               // 11
    "ENDFUNCTION\n"                         // 12
    "\n"                                    // 13
    "FUNCTION Other()\n"                    // 14
    "  LOCAL mine\n"                        // 15
    "  mine = 1\n"                          // 16
    "  RETURN mine\n"                       // 17
    "ENDFUNCTION\n"                         // 18
    "\n"                                    // 19
    "DIM grid(4)\n"                         // 20
    "ply.pos.x = Area(2)\n"                 // 21
    "score = Collision(1, score, name$)\n"  // 22
    "FOR i = 1 TO kLives\n"                 // 23
    "  grid(i - 1) = i\n"                   // 24
    "NEXT i\n"                              // 25
    "PRINT name$, 10, 20\n";                // 26

const char* const kShapes =
    "TYPE Point\n"            // 0
    "  x, y\n"                // 1
    "ENDTYPE\n"               // 2
    "TYPE Vec\n"              // 3
    "  pos AS Point\n"        // 4
    "  tag$\n"                // 5
    "ENDTYPE\n"               // 6
    "FUNCTION Area(side)\n"   // 7
    "  RETURN side * side\n"  // 8
    "ENDFUNCTION\n";          // 9

// The two-file program and the session that the tests below share in form. A test asks first and
// keeps the ids, then runs the session, and only then looks up the answers by id.
class LspFeatures : public ::testing::Test {
protected:
    // Both files are on the disk before the main one is opened, since the server finds the
    // included text only there. A test that needs other text in the main file sends a change after
    // this.
    void SetUp() override {
        dir = tarnex_test::FreshDir();
        main = dir + "main.tbas";
        shapes = dir + "lib/shapes.tbas";
        lsptest::WriteSource(main, kMain);
        lsptest::WriteSource(shapes, kShapes);
        s.Open(main, kMain);  // the included file is read from the disk
    }
    // Runs the session and checks the fixture itself is clean.
    void Run() {
        // Call this after the last request and before the first answer is read. It fits only tests
        // that leave the buffer as kMain; those that change the text shut down and run the session
        // themselves, since they do not ask for a program without messages.
        s.Shutdown();
        ASSERT_EQ(s.Run(), 0);
        ASSERT_EQ(s.Diagnostics(main).Size(), 0u) << s.Diagnostics(main).Dump();
    }
    static bool Has(const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    }
    // (line, character) of a range's start.
    static std::pair<int, int> Start(const Json& range) {
        return {range["start"]["line"].AsInt(), range["start"]["character"].AsInt()};
    }

    std::string dir, main, shapes;
    // GoogleTest builds a new fixture object for each test, so no session or directory is carried
    // over from one test to the next.
    Session s;
};

TEST_F(LspFeatures, CompletionOffersWhatIsInScope) {
    int inFunction = s.At("textDocument/completion", main, 10, 2);
    int atTop = s.At("textDocument/completion", main, 26, 0);
    Run();
    std::vector<std::string> in = Labels(s.Result(inFunction));
    for (const char* name : {"hits", "a", "b", "t$", "score", "name$", "Collision", "Area",
                             "kLives", "Vec", "PRINT", "IF", "ENDFUNCTION", "KEY_ESCAPE", "VAL"})
        EXPECT_TRUE(Has(in, name)) << name;
    EXPECT_FALSE(Has(in, "mine"));  // another function's
    EXPECT_FALSE(Has(in, "i"));     // the main program's
    EXPECT_FALSE(Has(in, "GOTO"));  // not in the language
    // A local that hides a GLOBAL of its name is offered once, as the local.
    EXPECT_EQ(std::count(in.begin(), in.end(), "score"), 1);
    // The detail tells which of the two declarations was kept; the count of 1 above would also
    // hold if the GLOBAL had won.
    EXPECT_EQ(lsptest::ItemOf(s.Result(inFunction), "score")["detail"].AsString(), "LOCAL score");

    std::vector<std::string> top = Labels(s.Result(atTop));
    EXPECT_TRUE(Has(top, "i"));
    EXPECT_FALSE(Has(top, "hits"));

    // A command's usage line and manual; a user function's declaration.
    Json print = lsptest::ItemOf(s.Result(inFunction), "PRINT");
    EXPECT_EQ(print["detail"].AsString(), "PRINT (text or number, x, y)");
    EXPECT_EQ(print["documentation"].AsString(), "writes the text, top-left at (x, y)");
    // In LSP's list of completion kinds 3 is Function, and 21, asked of KEY_ESCAPE below, is
    // Constant.
    EXPECT_EQ(print["kind"].AsInt(), 3);
    Json area = lsptest::ItemOf(s.Result(inFunction), "Area");
    EXPECT_EQ(area["detail"].AsString(), "FUNCTION Area(side)");
    EXPECT_EQ(lsptest::ItemOf(s.Result(inFunction), "KEY_ESCAPE")["kind"].AsInt(), 21);
}

// The added lines are 27 to 32, and the positions stand where the typing stopped: "ply." gives
// column 4, "ply.pos." column 8. The lists are compared whole, so an extra name or another order
// fails too.
TEST_F(LspFeatures, CompletionOnHalfTypedLines) {
    std::string text = kMain;
    text +=
        "ply.\nply.pos.\nx = ply.pos.x + ply.t\nPRINT \"ply.\", 0, 0\nGLOBAL w AS \nRESTORE l\n";
    s.Change(main, text);
    int record = s.At("textDocument/completion", main, 27, 4);
    int nested = s.At("textDocument/completion", main, 28, 8);
    // Column 21 is after the t of "ply.t". The answer still holds pos: the server gives all fields
    // of the record and does not narrow them by the letters typed so far.
    int partial = s.At("textDocument/completion", main, 29, 21);
    // Column 11 is between the dot and the closing quote of "ply.", so a dot inside a text must
    // not be taken for a record's.
    int inText = s.At("textDocument/completion", main, 30, 11);
    int type = s.At("textDocument/completion", main, 31, 12);
    int label = s.At("textDocument/completion", main, 32, 9);
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    using V = std::vector<std::string>;
    EXPECT_EQ(Labels(s.Result(record)), (V{"pos", "tag$"}));
    EXPECT_EQ(Labels(s.Result(nested)), (V{"x", "y"}));
    EXPECT_EQ(Labels(s.Result(partial)), (V{"pos", "tag$"}));
    EXPECT_EQ(Labels(s.Result(inText)), V{});
    // Where only a TYPE or a LABEL fits, only those.
    EXPECT_EQ(Labels(s.Result(type)), (V{"Point", "Vec"}));
    EXPECT_EQ(Labels(s.Result(label)), V{"levels"});
    // The half-typed lines are errors, and still the earlier lines are answered.
    EXPECT_GT(s.Diagnostics(main).Size(), 0u);
}

TEST_F(LspFeatures, HoverOnCommandsDeclarationsAndArrays) {
    int grid = s.At("textDocument/hover", main, 24, 3);
    int print = s.At("textDocument/hover", main, 26, 2);
    int area = s.At("textDocument/hover", main, 21, 13);
    int field = s.At("textDocument/hover", main, 21, 5);
    int param = s.At("textDocument/hover", main, 10, 13);
    int blank = s.At("textDocument/hover", main, 7, 0);
    Run();
    auto text = [&](int id) { return s.Result(id)["contents"]["value"].AsString(); };
    EXPECT_NE(text(grid).find("GLOBAL grid()"), std::string::npos) << text(grid);
    // The size is a count and the indexes start at 0, so grid(4) has 4 elements, the last of them
    // 3.
    EXPECT_NE(text(grid).find("4 elements (0 to 3)"), std::string::npos) << text(grid);
    EXPECT_NE(text(grid).find("declared in main.tbas, line 3"), std::string::npos);
    EXPECT_NE(text(print).find("PRINT(text$, x, y)"), std::string::npos) << text(print);
    EXPECT_NE(text(print).find("PRINT(number, x, y)"), std::string::npos);
    EXPECT_NE(text(print).find("writes the text, top-left at (x, y)"), std::string::npos);
    EXPECT_NE(text(area).find("FUNCTION Area(side)"), std::string::npos) << text(area);
    EXPECT_NE(text(area).find("declared in lib/shapes.tbas, line 8"), std::string::npos);
    EXPECT_NE(text(field).find("a field of Vec"), std::string::npos) << text(field);
    EXPECT_NE(text(param).find("BYREF b"), std::string::npos) << text(param);
    // The range covers the whole word, so it starts at column 12 although the question was about
    // column 13.
    EXPECT_EQ(Start(s.Result(area)["range"]), std::make_pair(21, 12));
    EXPECT_TRUE(s.Result(blank).IsNull());
}

// With the added line grid is given 4 elements in one place and 8 in another. Either number could
// be wrong at the line asked about, so the hover must leave the size out.
TEST_F(LspFeatures, HoverSaysNoSizeWhenTheSizesDiffer) {
    std::string text = std::string(kMain) + "DIM grid(8)\n";
    s.Change(main, text);
    int grid = s.At("textDocument/hover", main, 24, 3);
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    std::string hover = s.Result(grid)["contents"]["value"].AsString();
    EXPECT_EQ(hover.find("elements"), std::string::npos) << hover;
}

TEST_F(LspFeatures, SignatureHelpCountsTheCommas) {
    // Inside the user function's parentheses, after "1, score, ".
    int user = s.At("textDocument/signatureHelp", main, 22, 28);
    // PRINT's statement form after "name$, ".
    int command = s.At("textDocument/signatureHelp", main, 26, 13);
    // A nested call: the innermost call that is a function.
    std::string text = std::string(kMain) + "score = Collision(Area(grid(1), \n" +
                       "  0)\nPRINT name$, _\n  10, \nscore = Collision(1,\n  2, \n";
    // The first two requests were sent before this change, but it only adds lines after 26, so
    // their positions mean the same in both texts.
    s.Change(main, text);
    int nested = s.At("textDocument/signatureHelp", main, 27, 32);
    int outside = s.At("textDocument/signatureHelp", main, 1, 3);
    // Statements that go on over lines: after " _", and inside parentheses after ','.
    int continued = s.At("textDocument/signatureHelp", main, 30, 6);
    int wrapped = s.At("textDocument/signatureHelp", main, 32, 5);
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);

    const Json& u = s.Result(user);
    ASSERT_EQ(u["signatures"].Size(), 1u);
    const Json& sig = u["signatures"].Items()[0];
    EXPECT_EQ(sig["label"].AsString(), "Collision(a, BYREF b, t$)");
    EXPECT_EQ(u["activeParameter"].AsInt(), 2);
    // Each parameter's offsets pick its own text out of the label.
    std::vector<std::string> params;
    for (const Json& p : sig["parameters"].Items()) {
        // LSP lets a parameter's label be a pair of offsets into the signature's label, the end
        // not included. In "Collision(a, BYREF b, t$)" they are 10 to 11, 13 to 20 and 22 to 24.
        // They count UTF-16 units, which equal bytes here because the label is plain ASCII.
        int b = p["label"].Items()[0].AsInt(), e = p["label"].Items()[1].AsInt();
        params.push_back(sig["label"].AsString().substr(b, e - b));
    }
    EXPECT_EQ(params, (std::vector<std::string>{"a", "BYREF b", "t$"}));

    const Json& c = s.Result(command);
    EXPECT_EQ(c["activeParameter"].AsInt(), 1);
    EXPECT_EQ(c["signatures"].Items().at(0)["label"].AsString(), "PRINT(text$, x, y)");

    EXPECT_EQ(s.Result(nested)["signatures"].Items().at(0)["label"].AsString(), "Area(side)");
    // Area has one parameter, number 0, yet the answer is 1: the commas are counted as typed and
    // not held to the last parameter.
    EXPECT_EQ(s.Result(nested)["activeParameter"].AsInt(), 1);
    EXPECT_TRUE(s.Result(outside).IsNull());
    EXPECT_EQ(s.Result(continued)["activeParameter"].AsInt(), 2);
    EXPECT_EQ(s.Result(continued)["signatures"].Items().at(0)["label"].AsString(),
              "PRINT(text$, x, y)");
    EXPECT_EQ(s.Result(wrapped)["activeParameter"].AsInt(), 2);
    EXPECT_EQ(s.Result(wrapped)["signatures"].Items().at(0)["label"].AsString(),
              "Collision(a, BYREF b, t$)");
}

TEST_F(LspFeatures, DefinitionAcrossFiles) {
    struct Row {
        int line, character;
        bool inShapes;
        int toLine, toCharacter;
    } rows[] = {
        {21, 13, true, 7, 9},   // Area, a function of the included file
        {21, 5, true, 4, 2},    // pos, a field there
        {21, 9, true, 1, 2},    // x, a field of the nested record
        {25, 5, false, 23, 4},  // NEXT i: the FOR variable
        {10, 9, false, 8, 19},  // a parameter
        {3, 15, true, 3, 5},    // the type of AS Vec
        {22, 22, false, 1, 7},  // score
    };
    std::vector<int> ids;
    for (const Row& r : rows)
        ids.push_back(s.At("textDocument/definition", main, r.line, r.character));
    int command = s.At("textDocument/definition", main, 26, 1);
    Run();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Row& r = rows[i];
        const Json& loc = s.Result(ids[i]);
        EXPECT_EQ(loc["uri"].AsString(), lsptest::Uri(r.inShapes ? shapes : main)) << i;
        EXPECT_EQ(Start(loc["range"]), std::make_pair(r.toLine, r.toCharacter)) << i;
    }
    // A command of the language is declared in no file, so there is no place to go to.
    EXPECT_TRUE(s.Result(command).IsNull());
}

TEST_F(LspFeatures, ReferencesWithAndWithoutTheDeclaration) {
    int all = s.At("textDocument/references", main, 22, 0,
                   Obj({{"context", Obj({{"includeDeclaration", true}})}}));
    int uses = s.At("textDocument/references", main, 22, 0,
                    Obj({{"context", Obj({{"includeDeclaration", false}})}}));
    int loop = s.At("textDocument/references", main, 23, 4,
                    Obj({{"context", Obj({{"includeDeclaration", true}})}}));
    int field = s.At("textDocument/references", main, 21, 5,
                     Obj({{"context", Obj({{"includeDeclaration", true}})}}));
    int fieldUses = s.At("textDocument/references", main, 21, 5,
                         Obj({{"context", Obj({{"includeDeclaration", false}})}}));
    Run();
    // This drops the URI, so it can tell places apart only within one file; the field, found in
    // two files, has its URIs checked one by one.
    auto places = [&](int id) {
        std::vector<std::pair<int, int>> out;
        for (const Json& loc : s.Result(id).Items()) out.push_back(Start(loc["range"]));
        return out;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(places(all), (P{{1, 7}, {22, 0}, {22, 21}}));
    EXPECT_EQ(places(uses), (P{{22, 0}, {22, 21}}));
    EXPECT_EQ(places(loop), (P{{23, 4}, {24, 7}, {24, 16}, {25, 5}}));
    // A field: its line in the TYPE of the included file is the declaration.
    ASSERT_EQ(s.Result(field).Size(), 2u);
    EXPECT_EQ(s.Result(field).Items()[0]["uri"].AsString(), lsptest::Uri(main));
    EXPECT_EQ(Start(s.Result(field).Items()[0]["range"]), std::make_pair(21, 4));
    EXPECT_EQ(s.Result(field).Items()[1]["uri"].AsString(), lsptest::Uri(shapes));
    EXPECT_EQ(Start(s.Result(field).Items()[1]["range"]), std::make_pair(4, 2));
    EXPECT_EQ(places(fieldUses), (P{{21, 4}}));
}

// Applies a WorkspaceEdit's changes to one file's text.
std::string Apply(const std::string& text, const Json& edits) {
    // An edit is kept as its byte offset, the length it replaces and the new text. All offsets
    // refer to the text before any edit, as LSP defines them.
    std::vector<std::pair<std::size_t, std::pair<std::size_t, std::string>>> flat;
    auto offset = [&](const Json& pos) {
        std::size_t at = 0;
        // Each step goes past one newline, so the line must exist in the text: after a failed find
        // the sum would wrap round to 0.
        for (int l = 0; l < pos["line"].AsInt(); ++l) at = text.find('\n', at) + 1;
        std::string_view line = tbas::lsp::LineOf(text, pos["line"].AsInt());
        // LSP gives the column in UTF-16 units while the string is cut by bytes, hence the
        // conversion within the line.
        return at + static_cast<std::size_t>(tbas::lsp::ByteColumn(line, pos["character"].AsInt()));
    };
    for (const Json& e : edits.Items()) {
        std::size_t b = offset(e["range"]["start"]), end = offset(e["range"]["end"]);
        flat.push_back({b, {end - b, e["newText"].AsString()}});
    }
    // The last edit goes first, so the offsets still to come stay right. With i renamed to step in
    // "  grid(i - 1) = i", replacing column 16 and then 7 works; the other way round the second i
    // would have moved to column 19.
    std::sort(flat.rbegin(), flat.rend());
    std::string out = text;
    for (auto& [b, rest] : flat) out.replace(b, rest.first, rest.second);
    return out;
}

// A rename answers with edits and leaves the server's buffer alone, so all rows are asked in one
// session against the same text. The edits are then applied here, and the result is checked as a
// new program.
TEST_F(LspFeatures, RenameEditsEveryFileAndTheProgramStillChecks) {
    struct Row {
        int line, character;
        const char* newName;
        const char* expectMain;    // a line the renamed main file must hold
        const char* expectShapes;  // and the included file ("" when it is not touched)
    } rows[] = {
        {21, 13, "Surface", "ply.pos.x = Surface(2)", "FUNCTION Surface(side)"},
        {21, 5, "place", "ply.place.x = Area(2)", "  place AS Point"},
        {3, 15, "Body", "GLOBAL ply AS Body", "TYPE Body"},
        {25, 5, "k", "NEXT k", ""},
        {10, 2, "mine", "  mine = a + b", ""},  // another function's local name is free
    };
    std::vector<int> ids;
    for (const Row& r : rows)
        ids.push_back(
            s.At("textDocument/rename", main, r.line, r.character, Obj({{"newName", r.newName}})));
    int prepare = s.At("textDocument/prepareRename", main, 21, 14);
    Run();
    EXPECT_EQ(Start(s.Result(prepare)), std::make_pair(21, 12));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Row& r = rows[i];
        const Json& changes = s.Result(ids[i])["changes"];
        // The whole response is printed on failure, because a refused rename has an error in place
        // of a result.
        ASSERT_TRUE(changes.IsObject()) << s.Response(ids[i]).Dump();
        std::string newMain = Apply(kMain, changes[lsptest::Uri(main)]);
        std::string newShapes = Apply(kShapes, changes[lsptest::Uri(shapes)]);
        EXPECT_NE(newMain.find(r.expectMain), std::string::npos) << newMain;
        // For a name used only in the main file there must be no entry at all for the included
        // file, which is stricter than an entry without edits.
        if (*r.expectShapes)
            EXPECT_NE(newShapes.find(r.expectShapes), std::string::npos) << newShapes;
        else
            EXPECT_FALSE(changes.Has(lsptest::Uri(shapes)));
        // The renamed program means what it meant: it still checks clean.
        std::string d = tarnex_test::FreshDir();
        // A new directory and a new session keep the old files and buffers out of the check. The
        // included file has to be written too, since only the main one is opened and the other is
        // read from the disk.
        lsptest::WriteSource(d + "main.tbas", newMain);
        lsptest::WriteSource(d + "lib/shapes.tbas", newShapes);
        Session again;
        again.Open(d + "main.tbas", newMain);
        again.Shutdown();
        ASSERT_EQ(again.Run(), 0);
        EXPECT_EQ(again.Diagnostics(d + "main.tbas").Size(), 0u)
            << r.newName << ": " << again.Diagnostics(d + "main.tbas").Dump();
        EXPECT_EQ(again.Diagnostics(d + "lib/shapes.tbas").Size(), 0u) << r.newName;
    }
}

TEST_F(LspFeatures, RenameRefusals) {
    struct Row {
        int line, character;
        const char* newName;
        const char* reason;  // a part of the refusal
    } rows[] = {
        {26, 1, "Show", "PRINT: it is a command"},
        {9, 8, "a", "a is taken"},         // hits -> a parameter of its function
        {9, 8, "Area", "Area is taken"},   // -> a function of the program
        {22, 0, "mine", "mine is taken"},  // a global -> a local somewhere
        {9, 8, "PRINT", "PRINT is a command"},
        {9, 8, "if", "if is a keyword"},
        {9, 8, "KEY_ESCAPE", "constant"},
        {9, 8, "9lives", "not a name"},
        {9, 8, "hits$", "its new name cannot end in `$`"},
        {1, 15, "title", "its new name must end in `$`"},
        {21, 9, "Y", "Point already has a field Y"},
    };
    std::vector<int> ids;
    for (const Row& r : rows)
        ids.push_back(
            s.At("textDocument/rename", main, r.line, r.character, Obj({{"newName", r.newName}})));
    Run();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Json& error = s.Response(ids[i])["error"];
        // This is LSP's RequestFailed: the request was well formed but could not be carried out.
        // The refusals "if" and "Y" also show that names are compared without regard to case,
        // since Point's field is written y; the message repeats the name as it was typed.
        EXPECT_EQ(error["code"].AsInt(), -32803) << rows[i].newName;
        EXPECT_NE(error["message"].AsString().find(rows[i].reason), std::string::npos)
            << rows[i].newName << ": " << error["message"].AsString();
    }
}

TEST_F(LspFeatures, DocumentSymbolsOfEachFile) {
    int ofMain = s.Request("textDocument/documentSymbol",
                           Obj({{"textDocument", Obj({{"uri", lsptest::Uri(main)}})}}));
    // The editor never opened this file; the server must know it as a part of the main file's
    // program.
    int ofShapes = s.Request("textDocument/documentSymbol",
                             Obj({{"textDocument", Obj({{"uri", lsptest::Uri(shapes)}})}}));
    Run();
    std::map<std::string, int> kinds;
    for (const Json& sym : s.Result(ofMain).Items())
        kinds[sym["name"].AsString()] = sym["kind"].AsInt();
    // LSP's symbol kinds: 12 is Function, 13 Variable, 14 Constant and 20 Key, used for a LABEL.
    // The maps must be equal, so the loop variable i may not appear, and the locals of a function
    // may not stand at the top level. The order is not checked here, as a map sorts by name.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"score", 13},
                                                 {"name$", 13},
                                                 {"grid", 13},
                                                 {"ply", 13},
                                                 {"kLives", 14},
                                                 {"levels", 20},
                                                 {"Collision", 12},
                                                 {"Other", 12}}));
    for (const Json& sym : s.Result(ofMain).Items()) {
        if (sym["name"].AsString() != "Collision") continue;
        EXPECT_EQ(Start(sym["range"]), std::make_pair(8, 0));
        EXPECT_EQ(sym["range"]["end"]["line"].AsInt(), 12);
        EXPECT_EQ(Start(sym["selectionRange"]), std::make_pair(8, 9));
        std::vector<std::string> children;
        for (const Json& c : sym["children"].Items()) children.push_back(c["name"].AsString());
        // Parameters come first and then the locals, in the order they are declared. This is where
        // Collision's own score belongs, apart from the GLOBAL in the map above.
        EXPECT_EQ(children, (std::vector<std::string>{"a", "b", "t$", "hits", "score"}));
    }
    std::vector<std::string> shapesNames;
    for (const Json& sym : s.Result(ofShapes).Items())
        shapesNames.push_back(sym["name"].AsString());
    EXPECT_EQ(shapesNames, (std::vector<std::string>{"Point", "Vec", "Area"}));
}

}  // namespace

// The compiler's messages as the editor gets them: for every file of the
// program on every open and change, with LSP ranges, notes and help lines,
// and a file of a program found with its main file.
#include <gtest/gtest.h>

#include "lsp_support.h"
#include "support/fixtures.h"
#include "support/tempdir.h"

namespace {

using lsptest::Json;
using lsptest::Obj;
using lsptest::Session;

std::pair<int, int> Start(const Json& d) {
    return {d["range"]["start"]["line"].AsInt(), d["range"]["start"]["character"].AsInt()};
}
std::pair<int, int> End(const Json& d) {
    return {d["range"]["end"]["line"].AsInt(), d["range"]["end"]["character"].AsInt()};
}

TEST(LspDiagnostics, RangesNotesAndHelpLines) {
    const std::string dir = tarnex_test::FreshDir();
    const std::string main = dir + "main.tbas";
    // A tab, a two-byte letter in a text and a four-byte one before the
    // mistake: LSP counts UTF-16 units where the compiler counts bytes.
    const std::string text =
        "GLOBAL ply_pos(3, 2), ply_vel\n"
        "\tPRINT \"\xC3\xA9\xF0\x9F\x98\x80\", ply_pos(1), 0\n"
        "x = ply_vl + 1\n"
        "LOCAL unused\n";
    Session s;
    s.Open(main, text);  // never written to the disk
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    Json list = s.Diagnostics(main);
    ASSERT_GE(list.Size(), 3u) << list.Dump();

    const Json& index = list.Items()[0];
    EXPECT_EQ(index["severity"].AsInt(), 1);
    EXPECT_EQ(index["source"].AsString(), "tarnexc");
    EXPECT_EQ(index["message"].AsString(), "ply_pos has 2 dimensions, 1 index given");
    // Byte 17 from 0; in UTF-16 units 14 (the letters take 1 and 2 units).
    EXPECT_EQ(Start(index), std::make_pair(1, 14));
    EXPECT_EQ(End(index), std::make_pair(1, 24));  // "ply_pos(1)"
    const Json& note = index["relatedInformation"].Items().at(0);
    EXPECT_EQ(note["message"].AsString(), "ply_pos declared here");
    EXPECT_EQ(note["location"]["uri"].AsString(), lsptest::Uri(main));
    EXPECT_EQ(Start(note["location"]), std::make_pair(0, 7));

    // The help line goes with the message.
    bool suggested = false, warned = false;
    for (const Json& d : list.Items()) {
        const std::string& m = d["message"].AsString();
        if (Start(d) == std::make_pair(2, 4) &&
            m.find("\nhelp: did you mean `ply_vel`?") != std::string::npos)
            suggested = true;
        if (d["severity"].AsInt() == 2 && Start(d).first == 3) warned = true;
    }
    EXPECT_TRUE(suggested) << list.Dump();
    EXPECT_TRUE(warned) << list.Dump();
}

TEST(LspDiagnostics, EveryFileOfTheProgramOnOpenAndChange) {
    const std::string dir = tarnex_test::FreshDir();
    const std::string main = dir + "main.tbas", lib = dir + "lib.tbas", util = dir + "util.tbas";
    lsptest::WriteSource(
        lib, "INCLUDE \"util.tbas\"\nFUNCTION Twice(n)\n  RETURN n * tow\nENDFUNCTION\n");
    lsptest::WriteSource(util, "CONST two = 2\n");
    const std::string good = "INCLUDE \"lib.tbas\"\nGLOBAL x\nx = Twice(3)\n";
    Session s;
    s.Open(main, good);
    // The included file opened and fixed in the editor: its buffer wins over the disk.
    s.Open(lib, "INCLUDE \"util.tbas\"\nFUNCTION Twice(n)\n  RETURN n * two\nENDFUNCTION\n");
    s.Change(main, good + "x = Twice(1, 2)\n");
    s.Close(main);
    s.Close(lib);
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);

    std::vector<Json> ofMain = s.Published(main), ofLib = s.Published(lib),
                      ofUtil = s.Published(util);
    ASSERT_GE(ofLib.size(), 3u);
    ASSERT_GE(ofMain.size(), 3u);
    ASSERT_GE(ofUtil.size(), 3u);
    // On opening the main file: the mistake of the file read from the disk, on that file.
    EXPECT_EQ(ofMain[0].Size(), 0u);
    ASSERT_EQ(ofLib[0].Size(), 1u) << ofLib[0].Dump();
    EXPECT_EQ(Start(ofLib[0].Items()[0]), std::make_pair(2, 13));
    EXPECT_EQ(ofUtil[0].Size(), 0u);
    // On opening the fixed buffer: every file clean.
    EXPECT_EQ(ofLib[1].Size(), 0u);
    EXPECT_EQ(ofMain[1].Size(), 0u);
    // A change of the main file: its own mistake, the others published again, clean.
    ASSERT_EQ(ofMain[2].Size(), 1u);
    EXPECT_EQ(Start(ofMain[2].Items()[0]), std::make_pair(3, 4));
    EXPECT_EQ(ofLib[2].Size(), 0u);
    // Once nothing of the program is open, its messages are taken away.
    EXPECT_EQ(ofMain.back().Size(), 0u);
    EXPECT_EQ(ofUtil.back().Size(), 0u);
}

TEST(LspDiagnostics, AnIncludedFileOpenedAloneIsCheckedWithItsMainFile) {
    const std::string dir = tarnex_test::FreshDir();
    const std::string main = dir + "game.tbas", part = dir + "parts/moves.tbas";
    lsptest::WriteSource(main, "INCLUDE \"parts/moves.tbas\"\nGLOBAL speed\nspeed = Advance(1)\n");
    const std::string moves = "FUNCTION Advance(n)\n  RETURN n * speed\nENDFUNCTION\n";
    lsptest::WriteSource(part, moves);
    Session s;
    s.Open(part, moves + "FUNCTION Bad()\n  RETURN speeed\nENDFUNCTION\n");
    int def = s.At("textDocument/definition", part, 1, 14);
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    // speed is the main file's GLOBAL: only the misspelling is an error.
    Json list = s.Diagnostics(part);
    ASSERT_EQ(list.Size(), 1u) << list.Dump();
    EXPECT_EQ(Start(list.Items()[0]), std::make_pair(4, 9));
    EXPECT_EQ(s.Diagnostics(main).Size(), 0u);
    EXPECT_EQ(s.Result(def)["uri"].AsString(), lsptest::Uri(main));
}

TEST(LspDiagnostics, TheMainFileIsTheOneThatHoldsTheMostFiles) {
    // game.tbas includes both; actors.tbas, first by name, includes moves.tbas too.
    const std::string dir = tarnex_test::FreshDir();
    lsptest::WriteSource(dir + "game.tbas",
                         "INCLUDE \"actors.tbas\"\nINCLUDE \"moves.tbas\"\nGLOBAL speed\n");
    lsptest::WriteSource(dir + "actors.tbas", "INCLUDE \"moves.tbas\"\n");
    const std::string moves = dir + "moves.tbas";
    lsptest::WriteSource(moves, "FUNCTION Advance(n)\n  RETURN n * speed\nENDFUNCTION\n");
    Session s;
    s.Open(moves, "FUNCTION Advance(n)\n  RETURN n * speed\nENDFUNCTION\n");
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Diagnostics(moves).Size(), 0u) << s.Diagnostics(moves).Dump();
    EXPECT_TRUE(s.Diagnostics(dir + "game.tbas").IsArray());
}

TEST(LspDiagnostics, AFileWhoseIncludeIsTakenOutStandsAlone) {
    const std::string dir = tarnex_test::FreshDir();
    const std::string main = dir + "main.tbas", lib = dir + "lib.tbas";
    const std::string libText = "FUNCTION Bump()\n  RETURN level + 1\nENDFUNCTION\n";
    Session s;
    s.Open(main, "INCLUDE \"lib.tbas\"\nGLOBAL level\nlevel = Bump()\n");
    s.Open(lib, libText);
    s.Change(main, "GLOBAL level\n");
    s.Change(lib, libText + "\n");
    int hover = s.At("textDocument/hover", lib, 0, 10);
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    // Without the main file's GLOBAL, level is not declared in the file alone.
    Json list = s.Diagnostics(lib);
    ASSERT_EQ(list.Size(), 1u) << list.Dump();
    EXPECT_EQ(list.Items()[0]["message"].AsString().rfind("level is not declared", 0), 0u);
    EXPECT_EQ(s.Diagnostics(main).Size(), 0u);
    EXPECT_NE(s.Result(hover)["contents"]["value"].AsString().find("FUNCTION Bump()"),
              std::string::npos);
}

TEST(LspDiagnostics, AMessageWithoutAPlaceStandsAtTheTopOfTheMainFile) {
    const std::string dir = tarnex_test::FreshDir();
    const std::string main = dir + "main.tbas";
    Session s;
    s.Open(main, "INCLUDE \"missing.tbas\"\n");
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    Json list = s.Diagnostics(main);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_NE(list.Items()[0]["message"].AsString().find("cannot read \"missing.tbas\""),
              std::string::npos);
    EXPECT_EQ(Start(list.Items()[0]).first, 0);
}

}  // namespace

namespace {

// A buffer not yet saved has a URI of another scheme: it is checked alone,
// and its messages go back to that URI as the editor wrote it.
TEST(LspDiagnostics, AnUnsavedBufferIsCheckedUnderItsOwnUri) {
    Session s;
    s.Notify("textDocument/didOpen", Obj({{"textDocument", Obj({{"uri", "untitled:Untitled-1"},
                                                                {"languageId", "tarnexbasic"},
                                                                {"version", 1},
                                                                {"text", "GLOBAL a\na = b\n"}})}}));
    int hover = s.Request("textDocument/hover",
                          Obj({{"textDocument", Obj({{"uri", "untitled:Untitled-1"}})},
                               {"position", Obj({{"line", 1}, {"character", 0}})}}));
    s.Shutdown();
    ASSERT_EQ(s.Run(), 0);
    Json list;
    for (const Json& m : s.Messages()) {
        if (m["params"]["uri"].AsString() == "untitled:Untitled-1")
            list = m["params"]["diagnostics"];
    }
    ASSERT_EQ(list.Size(), 1u) << list.Dump();
    EXPECT_EQ(Start(list.Items()[0]), std::make_pair(1, 4));
    EXPECT_NE(s.Result(hover)["contents"]["value"].AsString().find("GLOBAL a"), std::string::npos);
}

}  // namespace

// The server's JSON and its positions: what a client sends must read back
// exactly, what the server writes must be valid JSON and UTF-8 whatever the
// source bytes are, and LSP's UTF-16 columns must match the front end's bytes.
#include "lsp/json.h"

#include <gtest/gtest.h>

#include "lsp/text.h"

namespace {

using tbas::lsp::Json;
using tbas::lsp::ParseJson;

TEST(LspJson, ReadsWhatClientsSend) {
    std::optional<Json> j = ParseJson(
        R"( {"id": 7, "method": "textDocument/hover", "params": {"position": {"line": 3,
        "character": 0}, "list": [true, false, null, -1.5e2, "a\"b\\c\/\n\u00e9\ud83d\ude00"]}} )");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["id"].AsInt(), 7);
    EXPECT_EQ((*j)["method"].AsString(), "textDocument/hover");
    EXPECT_EQ((*j)["params"]["position"]["line"].AsInt(), 3);
    const Json::Array& list = (*j)["params"]["list"].Items();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(list[0].AsBool());
    EXPECT_TRUE(list[2].IsNull());
    EXPECT_EQ(list[3].AsNumber(), -150);
    EXPECT_EQ(list[4].AsString(), "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
    // What it writes reads back as the same value.
    EXPECT_EQ(ParseJson(j->Dump()), j);
}

TEST(LspJson, RefusesWhatIsNotJson) {
    const char* bad[] = {
        "",    "{", "{\"a\" 1}", "[1,]", "[1 2]", "{\"a\":1,}",  "\"open", "\"\\x\"",
        "01x", "-", "1.",        "tru",  "{} {}", "\"\\u12G4\"", "{1: 2}", "\"tab\tin\"",
    };
    for (const char* text : bad) EXPECT_FALSE(ParseJson(text)) << text;
    // Nesting has a limit, so a hostile message cannot exhaust the stack.
    EXPECT_FALSE(ParseJson(std::string(100000, '[') + std::string(100000, ']')));
    EXPECT_TRUE(ParseJson(std::string(150, '[') + std::string(150, ']')));
}

TEST(LspJson, WritesValidUtf8AndEscapes) {
    Json j = tbas::lsp::Obj({{"s", std::string("ok \xC3\xA9 bad \xFF\xC3 end\x01\"")},
                             {"n", 3.0},
                             {"f", 0.25},
                             {"big", 1e300}});
    EXPECT_EQ(j.Dump(),
              "{\"s\":\"ok \xC3\xA9 bad \xEF\xBF\xBD\xEF\xBF\xBD end\\u0001\\\"\","
              "\"n\":3,\"f\":0.25,\"big\":1.0000000000000001e+300}");
}

TEST(LspText, UrisAndPathsBothWays) {
    struct Row {
        const char* path;
        const char* uri;
    } rows[] = {
        {"/home/a/game/main.tbas", "file:///home/a/game/main.tbas"},
        {"/home/a/my game/w#1.tbas", "file:///home/a/my%20game/w%231.tbas"},
        {"/tmp/\xC3\xA9t\xC3\xA9.tbas", "file:///tmp/%C3%A9t%C3%A9.tbas"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(tbas::lsp::PathToUri(r.path), r.uri);
        EXPECT_EQ(tbas::lsp::UriToPath(r.uri), r.path);
    }
    // Lower-case escapes and an encoded colon, as some editors write them.
    EXPECT_EQ(tbas::lsp::UriToPath("file:///c%3a/x%2fy.tbas"), "/c:/x/y.tbas");
}

TEST(LspText, Utf16ColumnsOfByteColumns) {
    // "é" is 2 bytes and 1 unit, "😀" 4 bytes and 2 units; a stray byte counts one.
    const std::string line =
        "a\xC3\xA9"
        "b\xF0\x9F\x98\x80"
        "c\xFF"
        "d";
    struct Row {
        int bytes, units;
    } rows[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {8, 5}, {9, 6}, {10, 7}, {11, 8}};
    for (const Row& r : rows) {
        EXPECT_EQ(tbas::lsp::Utf16Column(line, r.bytes), r.units) << r.bytes;
        EXPECT_EQ(tbas::lsp::ByteColumn(line, r.units), r.bytes) << r.units;
    }
    // A column past the end of the line stays at its end.
    EXPECT_EQ(tbas::lsp::ByteColumn(line, 100), 11);
}

}  // namespace

namespace {

// The columns of a line with bytes that are not UTF-8 must agree with what
// the client gets: the writer makes each such byte one U+FFFD.
TEST(LspText, ColumnsAgreeWithTheWrittenText) {
    const char* lines[] = {
        "\xF7\xA2\xA2",   // a lead byte past U+10FFFF with continuations
        "\xE0\x80\x80x",  // an overlong form
        "\xED\xA0\x80y",  // a surrogate
        "\xF0\x9F\x98",   // a sequence cut short
        "ok \xC3\xA9\xF0\x9F\x98\x80",
    };
    for (const char* line : lines) {
        std::string written;
        tbas::lsp::WriteJsonString(written, line);
        std::optional<Json> back = ParseJson(written);
        ASSERT_TRUE(back) << written;
        const std::string& text = back->AsString();
        int n = static_cast<int>(std::string(line).size());
        EXPECT_EQ(tbas::lsp::Utf16Column(line, n),
                  tbas::lsp::Utf16Column(text, static_cast<int>(text.size())))
            << written;
    }
}

}  // namespace

// The server as a JSON-RPC peer: its life cycle, and what it does with
// requests it does not know and messages it cannot read.
#include <gtest/gtest.h>

#include "lsp_support.h"

namespace {

using lsptest::Frame;
using lsptest::Json;
using lsptest::Obj;
using lsptest::Session;

TEST(LspProtocol, InitializeAnnouncesTheFeatures) {
    // A default Session has already queued initialize as request 1, which is why its answer is
    // read with Result(1) and shutdown's with Result(2).
    Session s;
    s.Shutdown();
    EXPECT_EQ(s.Run(), 0);
    const Json& caps = s.Result(1)["capabilities"];
    EXPECT_EQ(caps["textDocumentSync"]["change"].AsInt(), 1);  // full documents
    EXPECT_TRUE(caps["textDocumentSync"]["openClose"].AsBool());
    EXPECT_EQ(caps["completionProvider"]["triggerCharacters"].Items().at(0).AsString(), ".");
    for (const char* feature :
         {"hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider"})
        EXPECT_TRUE(caps[feature].AsBool()) << feature;
    EXPECT_TRUE(caps["renameProvider"]["prepareProvider"].AsBool());
    EXPECT_TRUE(caps["signatureHelpProvider"].IsObject());
    EXPECT_TRUE(s.Result(2).IsNull());  // shutdown's
}

TEST(LspProtocol, ExitStatusSaysWhetherShutdownCameFirst) {
    Session clean;
    clean.Shutdown();
    EXPECT_EQ(clean.Run(), 0);

    // Initialize is sent here but no shutdown, so exit alone must give status 1.
    Session abrupt;
    abrupt.Notify("exit", Json());
    EXPECT_EQ(abrupt.Run(), 1);

    Session cut;  // the input ends without exit
    EXPECT_EQ(cut.Run(), 1);
}

TEST(LspProtocol, UnknownMethodsAndEarlyRequests) {
    // Passing false leaves out the automatic initialize, so the hover request below really is the
    // first message the server reads.
    Session early(false);
    // Requests are only queued until Run; the returned id finds the matching answer afterwards.
    int before = early.Request("textDocument/hover", Json::MakeObject());
    early.Request("initialize", Json::MakeObject());
    early.Notify("$/setTrace", Obj({{"value", "off"}}));  // an unknown notification: no answer
    int unknown = early.Request("workspace/executeCommand", Json::MakeObject());
    int noUri = early.Request("textDocument/hover", Json::MakeObject());
    // Shutdown queues the request and the exit notification after it. The five answers counted
    // below are thus for the early hover, initialize, the unknown command, the hover without a
    // document and shutdown.
    early.Shutdown();
    EXPECT_EQ(early.Run(), 0);
    // JSON-RPC and LSP codes: -32002 is a server not yet initialized, -32601 an unknown method and
    // -32602 invalid parameters.
    EXPECT_EQ(early.Response(before)["error"]["code"].AsInt(), -32002);
    EXPECT_EQ(early.Response(unknown)["error"]["code"].AsInt(), -32601);
    EXPECT_EQ(early.Response(noUri)["error"]["code"].AsInt(), -32602);
    // Exactly one answer per request and none for notifications.
    EXPECT_EQ(early.Messages().size(), 5u);
}

TEST(LspProtocol, MalformedMessagesAreAnsweredAndTheServerGoesOn) {
    struct Row {
        const char* what;
        std::string bytes;
        int code;
    } rows[] = {
        {"not JSON", Frame("{\"jsonrpc\": \"2.0\", \"id\": 5, \"method\""), -32700},
        {"no length", "X-Other: 1\r\n\r\n", -32700},
        {"not an object", Frame("[1, 2]"), -32600},
        {"an id of the wrong kind", Frame(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"),
         -32600},
    };
    for (const Row& r : rows) {
        Session s;
        // The bad bytes sit between initialize and a valid request, so the server must find the
        // start of the next frame again to answer it.
        s.Raw(r.bytes);
        // This document was never opened, yet the request must still get a result and not an
        // error.
        int after = s.Request("textDocument/documentSymbol",
                              Obj({{"textDocument", Obj({{"uri", "file:///nowhere/x.tbas"}})}}));
        s.Shutdown();
        EXPECT_EQ(s.Run(), 0) << r.what;
        EXPECT_TRUE(s.WellFramed()) << r.what;
        bool answered = false;
        for (const Json& m : s.Messages()) {
            // The error has to carry a null id, even for the cut JSON whose text contains id 5, so
            // it is searched for among all messages instead of by id.
            if (m["error"]["code"].AsInt() == r.code && m["id"].IsNull()) answered = true;
        }
        EXPECT_TRUE(answered) << r.what;
        EXPECT_TRUE(s.Response(after).Has("result")) << r.what;
    }
}

TEST(LspProtocol, HeadersInAnyCaseAndTheFramingOfLongMessages) {
    Session s;
    std::string body = R"({"jsonrpc":"2.0","id":40,"method":"shutdown"})";
    s.Raw("content-length: " + std::to_string(body.size()) +
          "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + body);
    // Exit is sent by itself because the raw message above is already the shutdown request, and
    // Shutdown would add a second one.
    s.Notify("exit", Json());
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.Response(40).Has("result"));
}

}  // namespace

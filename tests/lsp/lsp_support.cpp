// The language server sessions of the tests.
#include "lsp_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lsp/server.h"
#include "lsp/text.h"

namespace lsptest {

std::string Uri(const std::string& path) {
    return tbas::lsp::PathToUri(path);
}

// Binary mode keeps line ends and stray bytes as given. The temporary stream closes at the end of
// the statement, so the file is complete when this returns.
void WriteSource(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The length counts bytes, not characters, so an "é" in the body adds 2.
std::string Frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// initialize takes id 1, so a test's first own request gets 2, or 1 when initialize is false.
Session::Session(bool initialize) {
    if (!initialize) return;
    Request("initialize", Obj({{"processId", nullptr}, {"capabilities", Json::MakeObject()}}));
    Notify("initialized", Json::MakeObject());
}

void Session::Notify(const std::string& method, Json params) {
    m_input +=
        Frame(Obj({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}).Dump());
}

// Only queues the message; the returned id finds the answer through Response or Result once Run
// has finished.
int Session::Request(const std::string& method, Json params) {
    int id = m_nextId++;
    m_input += Frame(
        Obj({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}})
            .Dump());
    return id;
}

void Session::Open(const std::string& path, const std::string& text) {
    Notify("textDocument/didOpen", Obj({{"textDocument", Obj({{"uri", Uri(path)},
                                                              {"languageId", "tarnexbasic"},
                                                              {"version", 1},
                                                              {"text", text}})}}));
}

void Session::Change(const std::string& path, const std::string& text) {
    Json change = Json::MakeArray();
    // Without a range the entry replaces the whole text.
    change.Push(Obj({{"text", text}}));
    Notify("textDocument/didChange",
           Obj({{"textDocument", Obj({{"uri", Uri(path)}, {"version", 2}})},
                {"contentChanges", change}}));
}

void Session::Close(const std::string& path) {
    Notify("textDocument/didClose", Obj({{"textDocument", Obj({{"uri", Uri(path)}})}}));
}

int Session::At(const std::string& method, const std::string& path, int line, int character,
                Json extra) {
    // extra carries what the method needs besides a position, such as newName for a rename.
    Json params = std::move(extra);
    params.Set("textDocument", Obj({{"uri", Uri(path)}}));
    params.Set("position", Obj({{"line", line}, {"character", character}}));
    return Request(method, std::move(params));
}

void Session::Shutdown() {
    Request("shutdown", Json());
    Notify("exit", Json());
}

// Plays the whole queue in one go, so messages must be queued before it. The queue is not emptied:
// a second call would replay it and append its messages to the earlier ones, which may also
// invalidate references got from Response.
int Session::Run() {
    std::istringstream in(m_input);
    std::ostringstream out;
    int status = tbas::RunLanguageServer(in, out);
    std::string text = out.str();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n\r\n", pos);
        const std::string prefix = "Content-Length: ";
        // The header must start exactly where the last body ended, so a wrong length shows up here
        // at the next message. Messages read before the break are kept.
        if (end == std::string::npos || text.compare(pos, prefix.size(), prefix) != 0) {
            m_framed = false;
            break;
        }
        std::size_t length =
            std::stoul(text.substr(pos + prefix.size(), end - pos - prefix.size()));
        std::optional<Json> message = tbas::lsp::ParseJson(text.substr(end + 4, length));
        // substr stops quietly at the end of the output, so a body shorter than announced could
        // still parse; comparing the length catches it.
        if (!message || end + 4 + length > text.size()) {
            m_framed = false;
            break;
        }
        m_messages.push_back(std::move(*message));
        pos = end + 4 + length;
    }
    return status;
}

const Json& Session::Response(int id) const {
    // Static, so that the returned reference outlives the call.
    static const Json kNone;
    for (const Json& m : m_messages) {
        // A message with both an id and a method is a request from the server, whose id may equal
        // one of ours.
        if (m["id"].IsNumber() && m["id"].AsInt() == id && !m.Has("method")) return m;
    }
    return kNone;
}

std::vector<Json> Session::Published(const std::string& path) const {
    std::vector<Json> out;
    for (const Json& m : m_messages) {
        if (m["method"].AsString() == "textDocument/publishDiagnostics" &&
            m["params"]["uri"].AsString() == Uri(path))
            out.push_back(m["params"]["diagnostics"]);
    }
    return out;
}

Json Session::Diagnostics(const std::string& path) const {
    std::vector<Json> all = Published(path);
    // Null means nothing was published, unlike an empty list, which means the file was published
    // without diagnostics.
    return all.empty() ? Json() : all.back();
}

std::vector<std::string> Labels(const Json& completion) {
    std::vector<std::string> out;
    // LSP allows a completion result to be a bare array or an object holding items.
    const Json& items = completion.IsArray() ? completion : completion["items"];
    for (const Json& item : items.Items()) out.push_back(item["label"].AsString());
    return out;
}

Json ItemOf(const Json& completion, const std::string& label) {
    const Json& items = completion.IsArray() ? completion : completion["items"];
    for (const Json& item : items.Items()) {
        // The first match wins when labels repeat, as with overloads or a name in two scopes.
        if (item["label"].AsString() == label) return item;
    }
    return Json();
}

}  // namespace lsptest

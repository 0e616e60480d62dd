// lsp_support.h — a language server session as an editor would drive it.
//
//   Session        queues messages (initialize first), runs RunLanguageServer
//                  over them on string streams, and parses every answer
//   Session::At    a request about a position of a file (line, character from 0)
//   Frame          one message with its Content-Length header
//   Uri            the file: URI of a path
#pragma once

#include <string>
#include <vector>

#include "lsp/json.h"

namespace lsptest {

using tbas::lsp::Json;
using tbas::lsp::Obj;

std::string Uri(const std::string& path);
// Writes a source file, making its folders.
void WriteSource(const std::string& path, const std::string& text);
std::string Frame(const std::string& body);

class Session {
public:
    // initialize and initialized come first unless `initialize` is false.
    explicit Session(bool initialize = true);

    void Open(const std::string& path, const std::string& text);
    void Change(const std::string& path, const std::string& text);
    void Close(const std::string& path);
    void Notify(const std::string& method, Json params);
    int Request(const std::string& method, Json params);
    int At(const std::string& method, const std::string& path, int line, int character,
           Json extra = Json::MakeObject());
    void Raw(const std::string& bytes) { m_input += bytes; }
    void Shutdown();  // shutdown, then exit

    // Runs the server over everything queued; its exit status.
    int Run();

    const std::vector<Json>& Messages() const { return m_messages; }
    // The answer to request id (null when none came).
    const Json& Response(int id) const;
    const Json& Result(int id) const { return Response(id)["result"]; }
    // Every diagnostics list published for path, in order.
    std::vector<Json> Published(const std::string& path) const;
    // The last one (null when none was).
    Json Diagnostics(const std::string& path) const;
    // Whether the output was well framed (every message with its length).
    bool WellFramed() const { return m_framed; }

private:
    std::string m_input;
    std::vector<Json> m_messages;
    int m_nextId = 1;
    bool m_framed = true;
};

// The labels of a completion result's items.
std::vector<std::string> Labels(const Json& completion);
// The item of that label, or null.
Json ItemOf(const Json& completion, const std::string& label);

}  // namespace lsptest

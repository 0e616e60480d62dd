// The server loop: framing, JSON-RPC dispatch, and the document life cycle.
#include "lsp/server.h"

#include <exception>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "lsp/features.h"
#include "lsp/json.h"
#include "lsp/text.h"
#include "lsp/workspace.h"

namespace tbas::lsp {

namespace {

// JSON-RPC's and LSP's error codes.
constexpr int kParseError = -32700;
// Sent with a null id when the message is no object or its id is neither number nor string.
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
// Answers a known document method whose uri, position or newName is missing.
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;
// Used when Rename fills its error string; the request itself was well formed.
constexpr int kRequestFailed = -32803;
constexpr int kInternalError = -32603;

// Everything runs on one thread of control: Run takes a message, Handle sorts it into request or
// notification, and the answer is written before the next message is read. Notifications change
// m_workspace and publish diagnostics; requests read the program that the workspace holds for a
// path and analyse one only when there is none.
class Server {
public:
    Server(std::istream& in, std::ostream& out) : m_in(in), m_out(out) {}

    int Run() {
        std::string body;
        for (;;) {
            int status = ReadMessage(body);
            if (status < 0) break;  // the end of input
            if (status == 0) {
                Error(Json(), kParseError, "a message needs a Content-Length header");
                continue;
            }
            std::optional<Json> message = ParseJson(body);
            if (!message) {
                Error(Json(), kParseError, "the message is not JSON");
                continue;
            }
            // A fault of the server's own is answered, and the editor's session
            // goes on (the fuzz harness fails on such an answer).
            try {
                // A notification that throws is answered as well; it has no id, so the error goes
                // out with a null one.
                Handle(*message);
            } catch (const std::exception& e) {
                const Json& id = (*message)["id"];
                Error(id.IsNumber() || id.IsString() ? id : Json(), kInternalError,
                      std::string("internal error: ") + e.what());
            }
            // Tested after Handle, so an exit notification ends the loop without another read,
            // which could block.
            if (m_exit) break;
        }
        // Input that ends without exit gives 1, even when shutdown was answered.
        return m_exit && m_shutdown ? 0 : 1;
    }

private:
    // 1: a message in body; 0: a header block without a length; -1: the end of input.
    int ReadMessage(std::string& body) {
        long long length = -1;
        bool any = false;
        std::string line;
        for (;;) {
            if (!std::getline(m_in, line)) return -1;
            // getline strips only the '\n'; without this the blank line that ends the headers
            // would still hold '\r' and never look empty.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) {
                if (!any) continue;  // blank lines between messages
                break;
            }
            any = true;
            std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            if (Fold(line.substr(0, colon)) != "content-length") continue;
            std::string value = line.substr(colon + 1);
            std::size_t i = value.find_first_not_of(" \t");
            if (i == std::string::npos) continue;
            long long n = 0;
            bool digits = false;
            for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
                digits = true;
                n = n * 10 + (value[i] - '0');
                // Stopping here keeps n * 10 far from overflow. A larger value is not taken as a
                // length at all, because the test after the loop fails too.
                if (n > (1LL << 32)) break;
            }
            if (digits && n <= (1LL << 32)) length = n;
        }
        if (length < 0) return 0;
        body.clear();
        char buffer[65536];
        long long left = length;
        while (left > 0) {
            // The body grows as bytes arrive, so a large announced length reserves nothing up
            // front. A length of 100000 is read as 65536 and then 34464 bytes.
            std::streamsize want =
                static_cast<std::streamsize>(std::min<long long>(left, sizeof buffer));
            m_in.read(buffer, want);
            std::streamsize got = m_in.gcount();
            // Input that ends inside a body counts as the end of input; the partial text is not
            // parsed.
            if (got <= 0) return -1;
            body.append(buffer, static_cast<std::size_t>(got));
            left -= got;
        }
        return 1;
    }

    void Send(const Json& message) {
        // Dumped first because the header needs the size in bytes of the finished text, not its
        // characters.
        std::string text = message.Dump();
        m_out << "Content-Length: " << text.size() << "\r\n\r\n" << text;
        // The editor waits for this message, so it must not linger in the stream's buffer.
        m_out.flush();
    }

    // A null result is still written as a member, which is how a request with nothing to show is
    // answered.
    void Reply(const Json& id, Json result) {
        Send(Obj({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
    }

    void Error(const Json& id, int code, std::string message) {
        Send(Obj({{"jsonrpc", "2.0"},
                  {"id", id},
                  {"error", Obj({{"code", code}, {"message", std::move(message)}})}}));
    }

    void Notify(const char* method, Json params) {
        Send(Obj({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
    }

    // The order of the tests matters: the id is checked before it is echoed in any reply, and
    // initialize comes before the test that turns away other requests.
    void Handle(const Json& message) {
        if (!message.IsObject()) {
            Error(Json(), kInvalidRequest, "a message is a JSON object");
            return;
        }
        const Json& id = message["id"];
        // Has tells a missing id from a null one. {"id": null, "method": "x"} is refused below,
        // while the same message without id is a notification.
        const bool request = message.Has("id");
        if (request && !id.IsNumber() && !id.IsString()) {
            Error(Json(), kInvalidRequest, "a request's id is a number or a string");
            return;
        }
        if (!message["method"].IsString()) {
            // A response to a request of ours (none are sent), or nonsense.
            if (request && !message.Has("result") && !message.Has("error"))
                Error(id, kInvalidRequest, "a request needs a method");
            return;
        }
        const std::string& method = message["method"].AsString();
        // Missing params give a null value, and looking up keys in that gives null again, so the
        // handlers can chain lookups without testing each step.
        const Json& params = message["params"];
        if (!request) {
            Notification(method, params);
            return;
        }
        if (method == "initialize") {
            m_initialized = true;
            Reply(id, Capabilities());
            return;
        }
        if (!m_initialized) {
            Error(id, kServerNotInitialized, "the server is not initialized yet");
            return;
        }
        if (method == "shutdown") {
            // Only recorded here; the loop goes on until exit, and Run then turns the flag into
            // its return value.
            m_shutdown = true;
            Reply(id, Json());
            return;
        }
        Request(id, method, params);
    }

    static Json Capabilities() {
        // Change 1 asks for the whole text on every change. Notification relies on it: it stores
        // the last change as the complete buffer, so partial edits would replace the document with
        // a fragment.
        Json sync = Obj({{"openClose", true}, {"change", 1}, {"save", false}});
        Json caps = Obj({
            {"textDocumentSync", sync},
            {"completionProvider",
             Obj({{"triggerCharacters", Json(Json::Array{"."})}, {"resolveProvider", false}})},
            {"hoverProvider", true},
            {"signatureHelpProvider",
             Obj({{"triggerCharacters", Json(Json::Array{"(", ",", " "})}})},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"renameProvider", Obj({{"prepareProvider", true}})},
            {"documentSymbolProvider", true},
        });
        return Obj({{"capabilities", caps}, {"serverInfo", Obj({{"name", "tarnexc lsp"}})}});
    }

    void Notification(const std::string& method, const Json& params) {
        // Handled before the initialized test, so that a client can end the server at any time.
        if (method == "exit") {
            m_exit = true;
            return;
        }
        // Dropped silently, since a notification has no id to answer.
        if (!m_initialized) return;
        const Json& doc = params["textDocument"];
        const std::string& uri = doc["uri"].AsString();
        if (method == "textDocument/didOpen") {
            if (uri.empty()) return;
            m_workspace.Open(uri, doc["text"].AsString());
            Publish(UriToPath(uri));
        } else if (method == "textDocument/didChange") {
            if (uri.empty()) return;
            const Json::Array& changes = params["contentChanges"].Items();
            // back() below needs at least one element.
            if (changes.empty()) return;
            // Full sync: the last change holds the whole text.
            m_workspace.Change(uri, changes.back()["text"].AsString());
            Publish(UriToPath(uri));
        } else if (method == "textDocument/didClose") {
            if (uri.empty()) return;
            std::string path = UriToPath(uri);
            // Closing comes before DropUnused, which keeps a program as long as one of its files
            // is open. From here on Read takes this path from the disk, so the Publish at the end
            // of this branch checks the saved text.
            m_workspace.Close(uri);
            // These are the paths a dropped program had published; the empty lists remove their
            // messages from the editor.
            for (const std::string& p : m_workspace.DropUnused())
                Notify("textDocument/publishDiagnostics",
                       Obj({{"uri", m_workspace.UriOf(p)}, {"diagnostics", Json::MakeArray()}}));
            // A file that stays in an open program keeps its messages.
            if (m_workspace.ProgramOf(path)) Publish(path);
        }
        // Everything else (initialized, didSave, $/...) needs nothing.
    }

    // Analyses again each program that holds path and sends a list for each of its files that has
    // one or had one before. An included file can belong to several programs, hence the loop.
    void Publish(const std::string& path) {
        UriFor uriFor = [this](const std::string& p) { return m_workspace.UriOf(p); };
        for (Analysis* a : m_workspace.Update(path)) {
            std::map<std::string, Json> lists = PublishDiagnostics(*a->program, uriFor);
            for (const std::string& old : a->published) {
                // The editor keeps the last list it got for a file, so a file without messages now
                // needs an empty one to clear the old.
                if (!lists.count(old)) lists[old] = Json::MakeArray();
            }
            a->published.clear();
            for (auto& [p, list] : lists) {
                // Emptied paths are recorded too, so a path once published gets a list on each
                // later round.
                a->published.insert(p);
                Notify("textDocument/publishDiagnostics",
                       Obj({{"uri", m_workspace.UriOf(p)}, {"diagnostics", std::move(list)}}));
            }
            m_index.reset();
        }
        // Comes last: Analyse set the replaced programs aside in m_replaced, and the index built
        // from one of them is dropped first.
        m_workspace.ReleaseReplaced();
    }

    void Request(const Json& id, const std::string& method, const Json& params) {
        static const char* const kDocumentMethods[] = {
            "textDocument/completion", "textDocument/hover",         "textDocument/signatureHelp",
            "textDocument/definition", "textDocument/references",    "textDocument/prepareRename",
            "textDocument/rename",     "textDocument/documentSymbol"};
        // Checked before the parameters, so an unknown method gets kMethodNotFound even without a
        // uri. The last else below takes whatever is left of this list as rename; a method added
        // here needs its own branch.
        bool known = false;
        for (const char* m : kDocumentMethods) known = known || method == m;
        if (!known) {
            Error(id, kMethodNotFound, "unknown method " + method);
            return;
        }
        const std::string& uri = params["textDocument"]["uri"].AsString();
        if (uri.empty()) {
            Error(id, kInvalidParams, "textDocument.uri is missing");
            return;
        }
        const std::string path = UriToPath(uri);
        Analysis* analysis = m_workspace.ProgramOf(path);
        if (!analysis) {
            // A file the editor did not open: read it from the disk.
            if (!m_workspace.Read(path)) {
                Reply(id, Json());
                return;
            }
            // Unlike Publish, this sends no diagnostics. The index goes because Update may have
            // replaced the program it was built from.
            m_workspace.Update(path);
            analysis = m_workspace.ProgramOf(path);
            m_index.reset();
        }
        const Program* program = analysis ? analysis->program.get() : nullptr;
        // Files are numbered from 1, so 0 stands for a path that is not in the program.
        int file = program ? Workspace::FileNumber(*program, path) : 0;
        if (!file) {
            Reply(id, Json());
            return;
        }
        // Answered before the position is read, as this method has none.
        if (method == "textDocument/documentSymbol") {
            Reply(id, DocumentSymbols(*program, file));
            return;
        }
        const Json& pos = params["position"];
        if (!pos["line"].IsNumber() || !pos["character"].IsNumber()) {
            Error(id, kInvalidParams, "position is missing");
            return;
        }
        Place at = ToPlace(*program, file, pos["line"].AsInt(), pos["character"].AsInt());
        // Built on the first request with a position and reused until a publish drops it or a
        // request concerns another program.
        if (m_indexed != program || !m_index) {
            m_index = std::make_unique<Index>(*program);
            m_indexed = program;
        }
        UriFor uriFor = [this](const std::string& p) { return m_workspace.UriOf(p); };
        if (method == "textDocument/completion") {
            Reply(id, Completion(*program, at));
        } else if (method == "textDocument/hover") {
            Reply(id, Hover(*program, *m_index, at));
        } else if (method == "textDocument/signatureHelp") {
            Reply(id, SignatureHelp(*program, at));
        } else if (method == "textDocument/definition") {
            Reply(id, Definition(*program, *m_index, at, uriFor));
        } else if (method == "textDocument/references") {
            // A missing includeDeclaration counts as true.
            Reply(id, References(*program, *m_index, at,
                                 params["context"]["includeDeclaration"].AsBool(true), uriFor));
        } else if (method == "textDocument/prepareRename") {
            Reply(id, PrepareRename(*program, *m_index, at));
        } else {
            if (!params["newName"].IsString()) {
                Error(id, kInvalidParams, "newName is missing");
                return;
            }
            std::string error;
            Json edit = Rename(*program, *m_index, at, params["newName"].AsString(), uriFor, error);
            // The error string, not the returned value, tells whether Rename succeeded.
            if (!error.empty())
                Error(id, kRequestFailed, error);
            else
                Reply(id, std::move(edit));
        }
    }

    std::istream& m_in;
    std::ostream& m_out;
    Workspace m_workspace;
    // Declared after m_workspace and therefore destroyed before it, while the programs still
    // exist.
    std::unique_ptr<Index> m_index;
    // Only compared with the current program to see whether m_index fits, never dereferenced.
    const Program* m_indexed = nullptr;
    bool m_initialized = false;
    bool m_shutdown = false;
    bool m_exit = false;
};

}  // namespace

// The state lives in a temporary, so each call starts with no documents and uninitialized.
int RunLanguageServer(std::istream& in, std::ostream& out) {
    return Server(in, out).Run();
}

}  // namespace tbas::lsp

// libFuzzer harness of the language server: the input is a list of edits
// (insert, delete or replace a range of bytes) to a valid two-file program;
// each edit is sent as a didChange and followed by completion, hover and
// one of signature help, definition, references and rename at a position the
// input gives. The server must not crash or hang, must answer every request, and
// every position it publishes or answers must lie inside its document as it
// was then.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/json.h"
#include "lsp/server.h"
#include "lsp/text.h"
#include "lsp_support.h"

namespace {

using tbas::lsp::Json;
using tbas::lsp::Obj;

// The URIs are also the keys of the document maps. Published and answered URIs are looked up by
// exact string, so one the server spells differently from what was sent is passed over, not
// checked.
const char* const kMainUri = "file:///nonexistent-tarnex-fuzz/main.tbas";
const char* const kLibUri = "file:///nonexistent-tarnex-fuzz/lib.tbas";

const char* const kMainSeed =
    "INCLUDE \"lib.tbas\"\n"
    "SETTING TITLE = \"fuzz\"\n"
    "GLOBAL score, name$, grid(4, 3)\n"
    "GLOBAL ply AS Vec\n"
    "CONST kMax = 10, kName$ = \"x\"\n"
    "LABEL levels\n"
    "DATA 1, \"two\", 3.5\n"
    "FUNCTION Collision(a, BYREF b, t$, arr(,))\n"
    "  LOCAL hits = 0, s$\n"
    "  FOR i = 0 TO 3 STEP 1\n"
    "    IF arr(i, 0) > a THEN hits = hits + 1 ELSE hits = hits - 1\n"
    "  NEXT i\n"
    "  SELECT t$\n"
    "  CASE \"a\", \"b\"\n"
    "    s$ = t$ + STR$(hits)\n"
    "  CASE \"c\" TO \"f\"\n"
    "    BREAK\n"
    "  DEFAULT\n"
    "    s$ = MID$(t$, 0, 1)\n"
    "  ENDSELECT\n"
    "  RETURN hits + VAL(s$)\n"
    "ENDFUNCTION\n"
    "DIM grid(4, 3)\n"
    "ply.pos.x = Area(2) ' a comment\n"
    "WHILE score < kMax\n"
    "  score = score + Collision(1, score, name$, grid)\n"
    "  IF KEY(KEY_ESCAPE) THEN\n"
    "    END\n"
    "  ELSEIF score MOD 2 = 0 THEN\n"
    "    CONTINUE\n"
    "  ENDIF\n"
    "WEND\n"
    "REPEAT\n"
    "  READ score\n"
    "UNTIL score > 3 OR NOT (score = 1)\n"
    "RESTORE levels\n"
    "PRINT \"score: \" + score, 10, _\n"
    "  20\n";

const char* const kLibSeed =
    "TYPE Point\n"
    "  x, y\n"
    "ENDTYPE\n"
    "TYPE Vec\n"
    "  pos AS Point\n"
    "  tag$\n"
    "ENDTYPE\n"
    "FUNCTION Area(side)\n"
    "  RETURN side * side ^ 2\n"
    "ENDFUNCTION\n";

// Hands out the fuzzer's bytes from front to back. Reading past the end gives zeros or a shorter
// string instead of failing, so a step begun with the last byte still runs to its end. m_pos never
// passes m_size, which keeps the pointer arithmetic in Bytes inside the buffer.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    unsigned Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    unsigned Word() { return Byte() | (Byte() << 8); }
    std::string Bytes(std::size_t n) {
        // Asking for five bytes when two are left gives those two.
        n = std::min(n, m_size - std::min(m_pos, m_size));
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A negative id leaves the field out, which in JSON-RPC makes the message a notification that gets
// no answer. Only messages with an id may count towards the expected answers.
Json Message(int id, const std::string& method, Json params) {
    Json m = Obj({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    if (id >= 0) m.Set("id", id);
    return m;
}

Json Open(const char* uri, const std::string& text) {
    return Obj(
        {{"textDocument",
          Obj({{"uri", uri}, {"languageId", "tarnexbasic"}, {"version", 1}, {"text", text}})}});
}

// A position inside text, or after its end.
bool Inside(const std::string& text, const Json& pos) {
    if (!pos["line"].IsNumber() || !pos["character"].IsNumber()) return false;
    int line = pos["line"].AsInt(-1), character = pos["character"].AsInt(-1);
    // Lines count from 0, so a line equal to LineCount is already outside.
    if (line < 0 || character < 0 || line >= tbas::lsp::LineCount(text)) return false;
    std::string_view l = tbas::lsp::LineOf(text, line);
    // The end of the line is a valid position, hence <=. Columns are UTF-16 units, not bytes: a
    // line "aé" has 3 bytes but 2 units, so character 2 is inside and 3 is not.
    return character <= tbas::lsp::Utf16Column(l, static_cast<int>(l.size()));
}

// Aborts on a bad range, because libFuzzer reports an abort as a crash and keeps the input. An
// empty range, with start equal to end, is accepted.
void CheckRange(const std::string& text, const Json& range, const char* what) {
    const Json &a = range["start"], &b = range["end"];
    // Characters are compared only on the same line: 3:8 to 4:2 is in order although 8 is greater
    // than 2.
    bool ordered =
        a["line"].AsInt() < b["line"].AsInt() || (a["line"].AsInt() == b["line"].AsInt() &&
                                                  a["character"].AsInt() <= b["character"].AsInt());
    if (!Inside(text, a) || !Inside(text, b) || !ordered) {
        std::fprintf(stderr, "%s: range %s outside the document\n", what, range.Dump().c_str());
        std::abort();
    }
}

// Every {uri, range} inside a value, and every edit of a WorkspaceEdit.
void CheckLocations(const std::map<std::string, std::string>& texts, const Json& v) {
    if (v.IsArray()) {
        for (const Json& item : v.Items()) CheckLocations(texts, item);
        return;
    }
    if (!v.IsObject()) return;
    // A range is measured against the text that the uri beside it names. A URI outside the map has
    // no known text and is skipped.
    auto text = texts.find(v["uri"].AsString());
    if (text != texts.end() && v.Has("range")) CheckRange(text->second, v["range"], "location");
    if (v.Has("changes")) {
        // The edits here carry no uri of their own; the member's key names the document they apply
        // to.
        for (const auto& [uri, edits] : v["changes"].Members()) {
            auto t = texts.find(uri);
            if (t == texts.end()) continue;
            for (const Json& e : edits.Items()) CheckRange(t->second, e["range"], "edit");
        }
    }
    // Goes on into nested values, which is how the location inside an item of relatedInformation
    // is reached.
    for (const auto& member : v.Members()) CheckLocations(texts, member.second);
}

}  // namespace

// Works in two passes. The first builds the whole session as one string and keeps a copy of both
// documents after each edit; the server then runs over it once. The second walks the output and
// uses the request ids to tell which copy each range must be checked against.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    std::vector<std::map<std::string, std::string>> steps;  // the documents after each step
    std::map<std::string, std::string> docs = {{kMainUri, kMainSeed}, {kLibUri, kLibSeed}};
    std::string input;
    input += lsptest::Frame(Message(0, "initialize", Json::MakeObject()).Dump());
    input += lsptest::Frame(Message(-1, "textDocument/didOpen", Open(kLibUri, kLibSeed)).Dump());
    input += lsptest::Frame(Message(-1, "textDocument/didOpen", Open(kMainUri, kMainSeed)).Dump());
    // steps[0] holds the seeds and steps[k] the documents after edit k, so a step number is also
    // an index here.
    steps.push_back(docs);
    // The end of step 0: an answer every later publication comes after.
    input += lsptest::Frame(
        Message(1, "textDocument/documentSymbol", Obj({{"textDocument", Obj({{"uri", kMainUri}})}}))
            .Dump());
    // Starts at 1 for the documentSymbol request above. initialize and shutdown are left out and
    // added in the final comparison.
    int requests = 1;
    // The order matters: the first two are asked in each step and one of the remaining five is
    // picked by index. A method added here needs the modulus below changed too.
    const char* const kAsk[] = {"textDocument/completion",    "textDocument/hover",
                                "textDocument/signatureHelp", "textDocument/definition",
                                "textDocument/references",    "textDocument/rename",
                                "textDocument/prepareRename"};
    for (int step = 1; step <= 12 && !in.Empty(); ++step) {
        // One byte steers the step: bits 0 and 1 pick the edit, bit 2 the edited file, bit 3 the
        // file asked about and the high four bits the extra request. For example 0x5A replaces
        // text in main, asks about the library and adds signatureHelp, since 5 % 5 is 0.
        unsigned op = in.Byte();
        const char* uri = (op & 4) ? kLibUri : kMainUri;
        std::string& text = docs[uri];
        // The + 1 lets the offset fall just after the last byte.
        std::size_t at = text.empty() ? 0 : in.Word() % (text.size() + 1);
        // At most 31, and cut so that at + length stays within the text.
        std::size_t length = std::min<std::size_t>(in.Byte() % 32, text.size() - at);
        switch (op & 3) {
            case 0:
                text.insert(at, in.Bytes(length));
                break;
            case 1:
                text.erase(at, length);
                break;
            default: {
                std::string with = in.Bytes(in.Byte() % 16);
                text.replace(at, length, with);
            }
        }
        if (text.size() > 1 << 16) text.resize(1 << 16);
        Json changes = Json::MakeArray();
        // A change without a range replaces the whole document in LSP, so the server's text and
        // the copy in docs stay equal even when an edit splits a UTF-8 sequence.
        changes.Push(Obj({{"text", text}}));
        input += lsptest::Frame(
            Message(-1, "textDocument/didChange",
                    Obj({{"textDocument", Obj({{"uri", uri}, {"version", step + 1}})},
                         {"contentChanges", changes}}))
                .Dump());
        steps.push_back(docs);
        // The position is not fitted to the document: the library seed has 10 lines while line
        // goes up to 47, so the server is also asked about places that do not exist.
        int line = static_cast<int>(in.Byte() % 48), character = static_cast<int>(in.Byte() % 80);
        const char* target = (op & 8) ? kLibUri : kMainUri;
        // Completion and hover always, and one more the edit's high bits choose.
        const char* const asked[] = {kAsk[0], kAsk[1], kAsk[2 + (op >> 4) % 5]};
        for (const char* method : asked) {
            Json params = Obj({{"textDocument", Obj({{"uri", target}})},
                               {"position", Obj({{"line", line}, {"character", character}})}});
            // LSP requires newName for a rename and context for references.
            if (std::string(method) == "textDocument/rename") params.Set("newName", "renamed");
            if (std::string(method) == "textDocument/references")
                params.Set("context", Obj({{"includeDeclaration", true}}));
            // The hundreds of the id are the step: step 1 sends 101 to 103, step 2 sends 204 to
            // 206. Twelve steps of three requests keep the counter below 100, so ids stay unique;
            // raising either number needs a wider factor here and in the reading loop.
            input += lsptest::Frame(Message(step * 100 + requests++ % 100, method, params).Dump());
        }
    }
    input += lsptest::Frame(Message(99999, "shutdown", Json()).Dump());
    input += lsptest::Frame(Message(-1, "exit", Json()).Dump());

    std::istringstream is(input);
    std::ostringstream os;
    // In LSP the exit status is 0 only when shutdown came before exit.
    if (tbas::RunLanguageServer(is, os) != 0) std::abort();

    // Read the answers back, keeping track of the step they belong to.
    const std::string out = os.str();
    // step is the index of the documents that the next diagnostics describe. It moves on when an
    // answer is read, so an edit's diagnostics must be written before the first answer of its
    // step.
    std::size_t pos = 0, step = 0;
    int answers = 0;
    while (pos < out.size()) {
        std::size_t end = out.find("\r\n\r\n", pos);
        if (end == std::string::npos) std::abort();
        // 16 is the length of "Content-Length: ", which must therefore be the first header.
        std::size_t length = std::strtoul(out.c_str() + pos + 16, nullptr, 10);
        std::string_view body = std::string_view(out).substr(end + 4, length);
        pos = end + 4 + length;
        // An answer without a position (a completion list) is only counted:
        // the server writes its id first.
        const std::string_view idKey = "{\"jsonrpc\":\"2.0\",\"id\":";
        if (body.find("\"range\"") == std::string_view::npos &&
            body.find("\"error\"") == std::string_view::npos &&
            body.substr(0, idKey.size()) == idKey) {
            ++answers;
            // The copy gives strtol a terminated string, which a string_view does not promise.
            long id = std::strtol(std::string(body.substr(idKey.size(), 12)).c_str(), nullptr, 10);
            if (id == 1) step = 1;
            if (id >= 100 && id < 99999) step = static_cast<std::size_t>(id / 100) + 1;
            continue;
        }
        std::optional<Json> m = tbas::lsp::ParseJson(body);
        if (!m) std::abort();
        if ((*m)["method"].AsString() == "textDocument/publishDiagnostics") {
            // After the answers of the last step, step is one past the end, so it is held at the
            // final documents.
            const auto& texts = steps[std::min(step, steps.size() - 1)];
            auto text = texts.find((*m)["params"]["uri"].AsString());
            if (text == texts.end()) continue;  // a file of the disk an edit included
            for (const Json& d : (*m)["params"]["diagnostics"].Items()) {
                CheckRange(text->second, d["range"], "diagnostic");
                CheckLocations(texts, d["relatedInformation"]);
            }
            continue;
        }
        // Whatever is not publishDiagnostics counts as an answer, so another kind of notification
        // from the server would upset the total.
        ++answers;
        // -32603 is JSON-RPC's internal error. Other error codes are accepted, as a request at an
        // arbitrary position may be refused.
        if ((*m)["error"]["code"].AsInt() == -32603) {
            std::fprintf(stderr, "%s\n", m->Dump().c_str());
            std::abort();
        }
        int id = (*m)["id"].AsInt(-1);
        if (id == 1) step = 1;
        if (id >= 100 && id < 99999) {
            // An answer is checked against the documents of its own step, taken from its id, not
            // against the running step, which the step's first answer has already moved on.
            CheckLocations(steps[std::min<std::size_t>(id / 100, steps.size() - 1)],
                           (*m)["result"]);
            step = static_cast<std::size_t>(id / 100) + 1;
        }
    }
    // A full input of 12 steps makes 1 + 36 requests and so needs 39 answers.
    if (answers != requests + 2) std::abort();  // initialize, shutdown and every request
    return 0;
}

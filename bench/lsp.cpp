// The language server as an editor sees it: from a didChange of a generated
// 5,000-line program to its published diagnostics (the whole front end runs
// on every change), a hover right after a change (the index of names is made
// again), and a completion list. The server runs on its own thread, fed through a stream that
// waits for input the way standard input does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <istream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "lsp/json.h"
#include "lsp/server.h"

namespace {

using tbas::lsp::Json;
using tbas::lsp::Obj;

// A stream buffer one thread writes into and another reads from, waiting.
class Pipe : public std::streambuf {
public:
    void Write(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending += bytes;
        m_ready.notify_one();
    }

protected:
    int_type underflow() override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_pending.empty(); });
        m_current.swap(m_pending);
        m_pending.clear();
        setg(m_current.data(), m_current.data(), m_current.data() + m_current.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::string m_pending, m_current;
};

// Counts the diagnostics the server publishes and the answers it gives.
class Sink : public std::streambuf {
public:
    // Waits until that many of each have come.
    void WaitFor(long diagnostics, long answers = 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_seen.wait(lock, [&] { return m_diagnostics >= diagnostics && m_answers >= answers; });
    }
    long Diagnostics() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_diagnostics;
    }
    long Answers() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers;
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        m_text.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) m_text += static_cast<char>(c);
        return c;
    }
    // The server flushes after every message.
    int sync() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_text.find("/publishDiagnostics\"") != std::string::npos)
            ++m_diagnostics;
        else if (m_text.find("\"result\"") != std::string::npos)
            ++m_answers;
        m_text.clear();
        m_seen.notify_all();
        return 0;
    }

private:
    std::string m_text;
    std::mutex m_mutex;
    std::condition_variable m_seen;
    long m_diagnostics = 0, m_answers = 0;
};

std::string Frame(const Json& message) {
    std::string body = message.Dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A program of about `lines` lines: globals, a record, functions with loops,
// branches, text and commands, and a main program calling them.
std::string Program(int lines, int variant) {
    std::string s =
        "GLOBAL g_score, g_name$\n"
        "GLOBAL g_grid(64, 64)\n"
        "TYPE Vec\n"
        "  x, y, z\n"
        "ENDTYPE\n"
        "GLOBAL g_pos AS Vec\n"
        "CONST kLimit = " +
        std::to_string(100 + variant) + "\n";
    int functions = 0;
    while (static_cast<int>(std::count(s.begin(), s.end(), '\n')) < lines - 30) {
        std::string n = std::to_string(functions);
        s += "FUNCTION Work" + n +
             "(a, b)\n"
             "  LOCAL total, k\n"
             "  total = 0\n"
             "  FOR k = 0 TO 63\n"
             "    IF g_grid(k, a) > b THEN\n"
             "      total = total + g_grid(k, a) * 2\n"
             "    ELSEIF k MOD 2 = 0 THEN\n"
             "      total = total - 1\n"
             "    ELSE\n"
             "      g_name$ = g_name$ + STR$(k)\n"
             "    ENDIF\n"
             "  NEXT k\n"
             "  WHILE total > kLimit\n"
             "    total = total / 2\n"
             "  WEND\n"
             "  g_pos.x = g_pos.x + total\n"
             "  PRINT \"work \" + STR$(total), 10, 20\n";
        s += functions ? "  RETURN total + Work" + std::to_string(functions - 1) + "(a, b)\n"
                       : "  RETURN total\n";
        s += "ENDFUNCTION\n";
        ++functions;
    }
    s += "DIM g_grid(64, 64)\n";
    for (int i = 0; i < 25; ++i)
        s += "g_score = g_score + Work" + std::to_string((i * 7) % functions) + "(" +
             std::to_string(i % 64) + ", 3)\n";
    // One mistake, so that there is something to publish.
    s += "g_score = g_scor" + std::to_string(variant % 2) + "\n";
    return s;
}

class Session {
public:
    Session()
        : m_in(&m_pipe),
          m_out(&m_sink),
          m_thread([this] { tbas::RunLanguageServer(m_in, m_out); }) {
        Send(Obj({{"jsonrpc", "2.0"},
                  {"id", 0},
                  {"method", "initialize"},
                  {"params", Json::MakeObject()}}));
    }
    ~Session() {
        Send(Obj({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "shutdown"}}));
        Send(Obj({{"jsonrpc", "2.0"}, {"method", "exit"}}));
        m_thread.join();
    }
    void Send(const Json& message) { m_pipe.Write(Frame(message)); }
    void Text(const std::string& method, const std::string& text, int version) {
        Json doc = Obj({{"uri", kUri}, {"version", version}});
        Json params = Obj({{"textDocument", doc}});
        if (method == "textDocument/didOpen") {
            doc.Set("text", text);
            doc.Set("languageId", "tarnexbasic");
            params.Set("textDocument", doc);
        } else {
            Json changes = Json::MakeArray();
            changes.Push(Obj({{"text", text}}));
            params.Set("contentChanges", changes);
        }
        Send(Obj({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
    }
    Sink& Output() { return m_sink; }

    static constexpr const char* kUri = "file:///nonexistent-tarnex-bench/main.tbas";

private:
    Pipe m_pipe;
    Sink m_sink;
    std::istream m_in;
    std::ostream m_out;
    std::thread m_thread;
};

void BM_DidChangeToDiagnostics(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string texts[2] = {Program(lines, 0), Program(lines, 1)};
    Session session;
    session.Text("textDocument/didOpen", texts[0], 1);
    session.Output().WaitFor(1);
    int version = 2;
    for (auto _ : state) {
        long before = session.Output().Diagnostics();
        session.Text("textDocument/didChange", texts[version % 2], version);
        ++version;
        session.Output().WaitFor(before + 1);
    }
    state.counters["lines"] =
        static_cast<double>(std::count(texts[0].begin(), texts[0].end(), '\n'));
}
BENCHMARK(BM_DidChangeToDiagnostics)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hover just after a change: the change's analysis and the index of every name.
void BM_HoverAfterChange(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string texts[2] = {Program(lines, 0), Program(lines, 1)};
    Session session;
    session.Text("textDocument/didOpen", texts[0], 1);
    session.Output().WaitFor(1, 1);  // and initialize's answer
    int version = 2;
    for (auto _ : state) {
        long answers = session.Output().Answers();
        session.Text("textDocument/didChange", texts[version % 2], version);
        // g_grid in the first function's IF line.
        session.Send(Obj({{"jsonrpc", "2.0"},
                          {"id", 100 + version},
                          {"method", "textDocument/hover"},
                          {"params", Obj({{"textDocument", Obj({{"uri", Session::kUri}})},
                                          {"position", Obj({{"line", 11}, {"character", 8}})}})}}));
        ++version;
        session.Output().WaitFor(0, answers + 1);
    }
}
BENCHMARK(BM_HoverAfterChange)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A completion list inside a function of the program (names in scope, every
// command, keyword and key constant), the program unchanged.
void BM_Completion(benchmark::State& state) {
    const std::string text = Program(static_cast<int>(state.range(0)), 0);
    Session session;
    session.Text("textDocument/didOpen", text, 1);
    session.Output().WaitFor(1, 1);
    int id = 1000;
    for (auto _ : state) {
        long answers = session.Output().Answers();
        session.Send(Obj({{"jsonrpc", "2.0"},
                          {"id", id++},
                          {"method", "textDocument/completion"},
                          {"params", Obj({{"textDocument", Obj({{"uri", Session::kUri}})},
                                          {"position", Obj({{"line", 12}, {"character", 6}})}})}}));
        session.Output().WaitFor(0, answers + 1);
    }
}
BENCHMARK(BM_Completion)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

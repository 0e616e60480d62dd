// Helpers for the language's tests (see lang_support.h).
#include "lang_support.h"

#include <utility>

#include "front/parser.h"

namespace langtest {

// The lambda shares ownership of the map, so the reader keeps working after the caller's files are
// gone, and copying the reader does not copy the texts.
tbas::FileReader MemoryReader(Files files) {
    auto shared = std::make_shared<Files>(std::move(files));
    return [shared](const std::string& path) -> std::optional<std::string> {
        auto it = shared->find(path);
        if (it == shared->end()) return std::nullopt;
        return it->second;
    };
}

std::unique_ptr<tbas::Program> AnalyseSources(const Files& files) {
    // The || binds before the ?:, so an empty map also gives "main.tbas"; begin() is dereferenced
    // only when there is an entry, and the failed read becomes a diagnostic.
    std::string main =
        files.count("main.tbas") || files.empty() ? "main.tbas" : files.begin()->first;
    return tbas::Analyse(main, MemoryReader(files));
}

std::string Messages(const tbas::Program& program) {
    return program.diags.Render(program.sources);
}

std::unique_ptr<Parsed> ParseSource(const std::string& text) {
    auto parsed = std::make_unique<Parsed>();
    int id = parsed->sources.Add("main.tbas", "main.tbas", text);
    parsed->module = tbas::Parse(parsed->sources.File(id), parsed->diags);
    return parsed;
}

std::string Messages(const Parsed& parsed) {
    return parsed.diags.Render(parsed.sources);
}

}  // namespace langtest

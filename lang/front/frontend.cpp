// Program loading: the main file and every INCLUDE, depth first, each file
// read once; then the checker.
#include "front/frontend.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "front/checker.h"
#include "front/parser.h"

namespace tbas {

std::optional<std::string> ReadFromDisk(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;  // a folder reads as ""
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

namespace {

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// The path with "." and "dir/.." taken out and '\' read as '/'.
std::string Normalize(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> kept;
    for (const std::string& p : Split(path)) {
        if (p.empty() || p == ".") continue;
        if (p == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (p == ".." && absolute) {
            continue;
        } else {
            kept.push_back(p);
        }
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '/';
        out += kept[i];
    }
    return out;
}

// The folder of a normalized path, with its final '/', or "".
std::string Folder(const std::string& path) {
    std::size_t k = path.rfind('/');
    return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

// path as seen from folder (both normalized, folder with its final '/' or "").
std::string RelativeTo(const std::string& folder, const std::string& path) {
    if (folder.empty()) return path;
    if ((folder[0] == '/') != (!path.empty() && path[0] == '/')) return path;
    std::vector<std::string> f = Split(folder.substr(0, folder.size() - 1));
    std::vector<std::string> p = Split(path);
    std::size_t same = 0;
    while (same < f.size() && same + 1 < p.size() && f[same] == p[same]) ++same;
    std::string out;
    for (std::size_t i = same; i < f.size(); ++i) {
        if (!f[i].empty()) out += "../";
    }
    for (std::size_t i = same; i < p.size(); ++i) {
        out += p[i];
        if (i + 1 < p.size()) out += '/';
    }
    return out;
}

class Loader {
public:
    Loader(Program& program, const FileReader& read, std::string mainFolder)
        : m_program(program), m_read(read), m_mainFolder(std::move(mainFolder)) {}

    // Reads the files module `file` includes, each followed by its own includes.
    void Includes(int file) {
        Module* module = m_program.modules[static_cast<std::size_t>(file - 1)].get();
        const std::string folder = Folder(m_program.sources.File(file).Path());
        for (StmtPtr& s : module->stmts) {
            if (s->kind != StmtKind::Include) continue;
            std::string written = s->path;
            for (char& c : written) {
                if (c == '\\') c = '/';
            }
            std::string path =
                Normalize(!written.empty() && written[0] == '/' ? written : folder + written);
            if (int id = m_program.sources.Find(path)) {
                s->includedFile = id;
                continue;
            }
            std::optional<std::string> text = m_read(path);
            if (!text) {
                m_program.diags.Error(s->nameRange,
                                      "cannot read \"" + s->path + "\": no such file");
                continue;
            }
            s->includedFile = Add(path, RelativeTo(m_mainFolder, path), std::move(*text));
            Includes(s->includedFile);
        }
    }

    int Add(const std::string& path, std::string display, std::string text) {
        int id = m_program.sources.Add(path, std::move(display), std::move(text));
        m_program.modules.push_back(Parse(m_program.sources.File(id), m_program.diags));
        m_program.modules.back()->file = id;
        return id;
    }

private:
    Program& m_program;
    const FileReader& m_read;
    std::string m_mainFolder;
};

}  // namespace

std::unique_ptr<Program> Analyse(const std::string& mainPath, const FileReader& read) {
    auto program = std::make_unique<Program>();
    const std::string path = Normalize(mainPath);
    const std::string folder = Folder(path);
    Loader loader(*program, read, folder);
    std::optional<std::string> text = read(path);
    if (!text) {
        program->diags.Error(SourceRange{}, "cannot read \"" + mainPath + "\": no such file");
        text = std::string();
    }
    int main = loader.Add(path, path.substr(folder.size()), std::move(*text));
    loader.Includes(main);
    // The checker counts its errors on its own, so that the parser's do not
    // use up the cap before the checker reaches the lines above them. After a
    // mistake the parser skipped part of a statement: a local may be used
    // there, so the checker's warnings about unused ones are left out.
    Diagnostics loaded = std::move(program->diags);
    program->diags = Diagnostics();
    Check(*program);
    const bool warnings = !loaded.HasErrors();
    loaded.Merge(std::move(program->diags), warnings);
    program->diags = std::move(loaded);
    return program;
}

}  // namespace tbas

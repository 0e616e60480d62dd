// The open buffers, and which program each belongs to.
#include "lsp/workspace.h"

#include <dirent.h>

#include <algorithm>

#include "lsp/text.h"

namespace tbas::lsp {

namespace {

std::string FolderOf(const std::string& path) {
    std::size_t k = path.rfind('/');
    return k == std::string::npos ? std::string() : path.substr(0, k);
}

std::string BaseName(const std::string& path) {
    std::size_t k = path.rfind('/');
    return k == std::string::npos ? path : path.substr(k + 1);
}

// The .tbas files of a folder, sorted (at most a few hundred are looked at).
std::vector<std::string> SourcesIn(const std::string& folder) {
    std::vector<std::string> out;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() > 5 && Fold(name.substr(name.size() - 5)) == ".tbas")
            out.push_back(folder.empty() || folder.back() == '/' ? folder + name
                                                                 : folder + "/" + name);
        if (out.size() >= 300) break;
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void Workspace::Open(const std::string& uri, std::string text) {
    std::string path = UriToPath(uri);
    m_uris[path] = uri;
    m_buffers[path] = std::move(text);
}

void Workspace::Change(const std::string& uri, std::string text) {
    Open(uri, std::move(text));
}

void Workspace::Close(const std::string& uri) {
    std::string path = UriToPath(uri);
    m_buffers.erase(path);
}

std::optional<std::string> Workspace::Read(const std::string& path) const {
    auto it = m_buffers.find(path);
    if (it != m_buffers.end()) return it->second;
    return ReadFromDisk(path);
}

FileReader Workspace::Reader() const {
    return [this](const std::string& path) { return Read(path); };
}

int Workspace::FileNumber(const Program& program, const std::string& path) {
    return program.sources.Find(path);
}

std::string Workspace::UriOf(const std::string& path) const {
    auto it = m_uris.find(path);
    return it != m_uris.end() ? it->second : PathToUri(path);
}

Analysis* Workspace::Analyse(const std::string& mainPath) {
    auto& slot = m_programs[mainPath];
    if (!slot) {
        slot = std::make_unique<Analysis>();
        slot->mainPath = mainPath;
    }
    if (slot->program) m_replaced.push_back(std::move(slot->program));
    slot->program = tbas::Analyse(mainPath, Reader());
    const SourceSet& sources = slot->program->sources;
    for (int i = 1; i <= sources.Count(); ++i) {
        const std::string& p = sources.File(i).Path();
        // A file stays with the program it was found in, unless that was itself.
        auto it = m_mainOf.find(p);
        if (it == m_mainOf.end() || it->second == p || !m_programs.count(it->second))
            m_mainOf[p] = mainPath;
    }
    // Files analysed alone before are now part of this program.
    Analysis* analysis = slot.get();
    for (int i = 2; i <= sources.Count(); ++i) {
        const std::string& p = sources.File(i).Path();
        if (p != mainPath && m_programs.count(p) && m_mainOf[p] != p) m_programs.erase(p);
    }
    return analysis;
}

std::string Workspace::FindMain(const std::string& path) {
    // An analysed program that holds it.
    for (auto& [main, analysis] : m_programs) {
        if (main != path && analysis->program && FileNumber(*analysis->program, path)) return main;
    }
    // A source beside it, or in the folder above, that includes it (a
    // buffer that is not a file of the disk has no folder to look in).
    if (path.empty() || path[0] != '/') return path;
    const std::string folder = FolderOf(path);
    const std::string base = Fold(BaseName(path));
    std::vector<std::string> candidates = SourcesIn(folder.empty() ? "/" : folder);
    if (!folder.empty()) {
        std::vector<std::string> above = SourcesIn(FolderOf(folder));
        candidates.insert(candidates.end(), above.begin(), above.end());
    }
    // Of the files whose program holds it, the one with the most files: a
    // file that includes it may itself be included by the main file.
    std::string best = path;
    int bestCount = 0;
    for (const std::string& c : candidates) {
        if (c == path) continue;
        std::optional<std::string> text = Read(c);
        if (!text) continue;
        std::string folded = Fold(*text);
        if (folded.find("include") == std::string::npos || folded.find(base) == std::string::npos)
            continue;
        std::unique_ptr<Program> p = tbas::Analyse(c, Reader());
        if (FileNumber(*p, path) && p->sources.Count() > bestCount) {
            best = c;
            bestCount = p->sources.Count();
        }
    }
    return best;
}

std::vector<Analysis*> Workspace::Update(const std::string& path) {
    std::vector<std::string> mains;
    for (auto& [main, analysis] : m_programs) {
        if (main != path && analysis->program && FileNumber(*analysis->program, path))
            mains.push_back(main);
    }
    // A file that is its own main file stays so (the disk is looked at once,
    // when it is first opened).
    if (mains.empty()) mains.push_back(m_programs.count(path) ? path : FindMain(path));
    // A file that was its own main until a program including it came along.
    if (mains.front() != path) m_programs.erase(path);
    for (const std::string& main : mains) Analyse(main);
    std::vector<Analysis*> out;
    for (const std::string& main : mains) {
        auto it = m_programs.find(main);
        if (it != m_programs.end()) out.push_back(it->second.get());
    }
    // The file left the program it was in (its INCLUDE was taken out): alone, then.
    bool held = false;
    for (Analysis* a : out) held = held || FileNumber(*a->program, path);
    if (!held) out.push_back(Analyse(path));
    for (Analysis* a : out) {
        if (FileNumber(*a->program, path)) {
            m_mainOf[path] = a->mainPath;
            break;
        }
    }
    return out;
}

Analysis* Workspace::ProgramOf(const std::string& path) {
    auto it = m_mainOf.find(path);
    if (it != m_mainOf.end()) {
        auto p = m_programs.find(it->second);
        if (p != m_programs.end() && p->second->program && FileNumber(*p->second->program, path))
            return p->second.get();
    }
    for (auto& [main, analysis] : m_programs) {
        if (analysis->program && FileNumber(*analysis->program, path)) return analysis.get();
    }
    return nullptr;
}

std::set<std::string> Workspace::DropUnused() {
    std::set<std::string> cleared;
    for (auto it = m_programs.begin(); it != m_programs.end();) {
        bool used = false;
        const Program& p = *it->second->program;
        for (int i = 1; i <= p.sources.Count() && !used; ++i)
            used = IsOpen(p.sources.File(i).Path());
        if (used) {
            ++it;
            continue;
        }
        cleared.insert(it->second->published.begin(), it->second->published.end());
        for (auto m = m_mainOf.begin(); m != m_mainOf.end();) {
            if (m->second == it->first)
                m = m_mainOf.erase(m);
            else
                ++m;
        }
        it = m_programs.erase(it);
    }
    return cleared;
}

}  // namespace tbas::lsp

// Source files and positions: a file's text split into lines once.
#include "front/source.h"

#include <utility>

namespace tbas {

SourceFile::SourceFile(int id, std::string path, std::string display, std::string text)
    : m_id(id), m_path(std::move(path)), m_display(std::move(display)), m_text(std::move(text)) {
    // Every line starts after a '\n'; a file ending in one has an empty last line.
    m_lineStarts.push_back(0);
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == '\n') m_lineStarts.push_back(i + 1);
    }
}

std::string_view SourceFile::Line(int n) const {
    if (n < 1 || n > LineCount()) return {};
    std::size_t begin = m_lineStarts[static_cast<std::size_t>(n - 1)];
    std::size_t end =
        n < LineCount() ? m_lineStarts[static_cast<std::size_t>(n)] - 1 : m_text.size();
    if (end > begin && m_text[end - 1] == '\r') --end;
    return std::string_view(m_text).substr(begin, end - begin);
}

int SourceSet::Add(std::string path, std::string display, std::string text) {
    int id = Count() + 1;
    m_files.push_back(
        std::make_unique<SourceFile>(id, std::move(path), std::move(display), std::move(text)));
    return id;
}

int SourceSet::Find(const std::string& path) const {
    for (const auto& f : m_files) {
        if (f->Path() == path) return f->Id();
    }
    return 0;
}

}  // namespace tbas

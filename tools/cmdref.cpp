// cmdref — the command reference, made from the public headers.
//
//   cmdref INCLUDE_DIR                 writes the reference (Markdown) to standard output
//   cmdref INCLUDE_DIR --check FILE    exit status 1 when FILE differs from it
//
// INCLUDE_DIR holds tarnex/tarnex.h; its headers are taken in the order it
// includes them. Each header's manual is its comment blocks: the one at the
// top and every block that opens with "// ----". In a block, a line indented
// by two or more blanks is a command line ("NAME (args)   purpose"; a line
// indented deeper continues the purpose of the one above); a line at the left
// followed by command lines is a heading; any other line is prose. The C++
// declarations of the header's upper-case commands follow its manual.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headermanual.h"

namespace {

using namespace headermanual;

// Markdown table cells hold no bare '|'.
std::string Cell(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

struct Row {
    std::string command, purpose;
    std::size_t indent = 0;
};

// One comment block as Markdown.
class Block {
public:
    explicit Block(std::string* out) : m_out(out) {}

    void Line(const std::string& text) { m_lines.push_back(text); }

    void Render() {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const std::string& l = m_lines[i];
            const std::string t = Trim(l);
            if (t.empty()) {
                Flush();
                continue;
            }
            if (Indent(l) >= 2) {
                CommandLine(l);
                continue;
            }
            EndTable();
            if (t.rfind("----", 0) == 0) {
                FlushProse();
                *m_out += "### " + Trim(t.substr(t.find_first_not_of('-'))) + "\n\n";
            } else if (NextIsCommand(i)) {
                FlushProse();
                std::string h = t;
                if (!h.empty() && h.back() == ':') h.pop_back();
                *m_out += "**" + h + "**\n\n";
            } else {
                m_prose += (m_prose.empty() ? "" : " ") + t;
            }
        }
        Flush();
    }

private:
    bool NextIsCommand(std::size_t i) const {
        for (std::size_t k = i + 1; k < m_lines.size(); ++k) {
            if (Trim(m_lines[k]).empty()) return false;
            return Indent(m_lines[k]) >= 2;
        }
        return false;
    }

    void CommandLine(const std::string& l) {
        FlushProse();
        const std::size_t indent = Indent(l);
        if (!m_rows.empty() && indent > m_rows.back().indent) {
            std::string& p = m_rows.back().purpose;
            p += (p.empty() ? "" : " ") + Trim(l);
            return;
        }
        Row r;
        r.indent = indent;
        SplitCommandLine(l.substr(indent), &r.command, &r.purpose);
        m_rows.push_back(r);
    }

    void FlushProse() {
        if (m_prose.empty()) return;
        *m_out += m_prose + "\n\n";
        m_prose.clear();
    }

    void EndTable() {
        if (m_rows.empty()) return;
        *m_out += "| command | what it does |\n|---|---|\n";
        for (const Row& r : m_rows)
            *m_out += "| `" + Cell(r.command) + "` | " + Cell(r.purpose) + " |\n";
        *m_out += "\n";
        m_rows.clear();
    }

    void Flush() {
        EndTable();
        FlushProse();
    }

    std::string* m_out;
    std::vector<std::string> m_lines;
    std::vector<Row> m_rows;
    std::string m_prose;
};

bool Header(const std::string& dir, const std::string& name, std::string* out) {
    std::vector<std::string> lines;
    if (!ReadLines(dir + "/tarnex/" + name, &lines)) {
        std::fprintf(stderr, "cmdref: %s/tarnex/%s cannot be read\n", dir.c_str(), name.c_str());
        return false;
    }
    *out += "## " + name + "\n\n";
    // The first line says "name.h — what it holds": the manual starts with what.
    const std::string dash = name + " \xE2\x80\x94 ";
    if (!lines.empty() && lines[0].rfind("// " + dash, 0) == 0) {
        std::string what = lines[0].substr(3 + dash.size());
        if (!what.empty())
            what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
        lines[0] = "// " + what;
    }
    const HeaderText text = ReadHeader(lines);
    for (const headermanual::Block& b : text.blocks) {
        Block block(out);
        for (const headermanual::Line& l : b) block.Line(l.text);
        block.Render();
    }
    std::vector<std::string> decls;
    for (const Declaration& d : text.declarations)
        if (IsCommandName(DeclaredName(d.text))) decls.push_back(d.text);
    if (!decls.empty()) {
        *out += "Declarations (namespace `__TARNEX__`):\n\n```cpp\n";
        for (const std::string& d : decls) *out += d + "\n";
        *out += "```\n\n";
    }
    return true;
}

bool Reference(const std::string& dir, std::string* out) {
    std::vector<std::string> lines;
    if (!ReadLines(dir + "/tarnex/tarnex.h", &lines)) {
        std::fprintf(stderr, "cmdref: %s/tarnex/tarnex.h cannot be read\n", dir.c_str());
        return false;
    }
    *out +=
        "# Command reference\n\n"
        "Generated by `tools/cmdref` from the public headers in `runtime/include/tarnex/`\n"
        "(`cmdref runtime/include > docs/commands.md`); edit the headers, not this file.\n"
        "A `$` in a command's name is spelt `_Str` in C++ (`MID$` is `MID_Str`). Every number\n"
        "is a `double`; where a command needs a whole number it truncates toward zero.\n\n";
    const std::string tag = "#include <tarnex/";
    for (const std::string& l : lines) {
        if (l.rfind(tag, 0) != 0) continue;
        const std::string name = l.substr(tag.size(), l.find('>') - tag.size());
        if (!Header(dir, name, out)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--check") == 0)) {
        std::fprintf(stderr, "usage: cmdref INCLUDE_DIR [--check FILE]\n");
        return 2;
    }
    std::string ref;
    if (!Reference(argv[1], &ref)) return 1;
    if (argc == 2) {
        std::fwrite(ref.data(), 1, ref.size(), stdout);
        return 0;
    }
    std::ifstream in(argv[3], std::ios::binary);
    std::stringstream have;
    have << in.rdbuf();
    if (!in || have.str() != ref) {
        std::fprintf(stderr,
                     "cmdref: %s is not the reference of the headers in %s; remake it with\n"
                     "  build/tools/cmdref runtime/include > docs/commands.md\n",
                     argv[3], argv[1]);
        return 1;
    }
    return 0;
}

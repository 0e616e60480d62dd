// headermanual.h — how a public header's manual and declarations are read,
// shared by cmdref (the command reference) and the language's cmdtable (the
// compiler's command table), so that both see the same commands and lines.
//
//   ReadHeader        a header's comment blocks and namespace-scope declarations
//   CommandRows       a block's command lines, continuations joined
//   IsCommandName     upper case, digits and '_' ("MID_Str" counts: '$' is "_Str")
//   DeclaredName      the function a declaration declares
//
// The manual is the header's comment blocks: the one at the top and every
// block that opens with "// ----". In a block, a line indented by two or more
// blanks is a command line ("NAME (args)   purpose"; a line indented deeper
// continues the purpose of the one above).
#pragma once

#include <cctype>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace headermanual {

inline std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

inline std::size_t Indent(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? s.size() : a;
}

inline bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path);
    if (!in) return false;
    std::string l;
    while (std::getline(in, l)) lines->push_back(l);
    return true;
}

struct Line {
    int number;  // from 1
    std::string text;
};

// A comment line without its "//" and the one blank after it.
using Block = std::vector<Line>;

struct Declaration {
    int line;          // where it starts
    std::string text;  // on one line, blanks collapsed, comments cut
    bool inTarnex;     // inside namespace __TARNEX__
};

struct HeaderText {
    std::vector<Block> blocks;
    std::vector<Declaration> declarations;  // definitions ('{') left out
};

// Splits a command line, its indent removed, into the command and its purpose:
// they are parted by two blanks, or by one after the ')' when the purpose
// starts in lower case.
inline void SplitCommandLine(const std::string& t, std::string* command, std::string* purpose) {
    std::size_t gap = t.find("  ");
    const std::size_t open = t.find('(');
    if (gap == std::string::npos && open != std::string::npos) {
        const std::size_t close = t.find(')', open);
        if (close != std::string::npos && close + 2 < t.size() && t[close + 1] == ' ' &&
            std::islower(static_cast<unsigned char>(t[close + 2])))
            gap = close + 1;
    }
    *command = Trim(t.substr(0, gap));
    *purpose = gap != std::string::npos ? Trim(t.substr(gap)) : "";
}

struct CommandRow {
    int line;  // of its first line
    std::string command, purpose;
};

// The command lines of one block: a blank line or a line at the left ends a
// run of them; a line indented deeper than the row above continues it.
inline std::vector<CommandRow> CommandRows(const Block& block) {
    std::vector<CommandRow> rows;
    std::size_t runStart = 0, lastIndent = 0;
    for (const Line& l : block) {
        const std::string t = Trim(l.text);
        const std::size_t indent = Indent(l.text);
        if (t.empty() || indent < 2) {
            runStart = rows.size();
            continue;
        }
        if (rows.size() > runStart && indent > lastIndent) {
            std::string& p = rows.back().purpose;
            p += (p.empty() ? "" : " ") + t;
            continue;
        }
        CommandRow r;
        r.line = l.number;
        SplitCommandLine(l.text.substr(indent), &r.command, &r.purpose);
        rows.push_back(r);
        lastIndent = indent;
    }
    return rows;
}

inline bool IsCommandName(std::string name) {
    // A '$' in a command's name is spelt "_Str".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "_Str") == 0)
        name.resize(name.size() - 4);
    if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The name of the function a declaration declares ("" when it is none).
inline std::string DeclaredName(const std::string& decl) {
    const std::size_t open = decl.find('(');
    if (open == std::string::npos) return "";
    std::size_t end = open;
    while (end > 0 && decl[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 &&
           (std::isalnum(static_cast<unsigned char>(decl[start - 1])) || decl[start - 1] == '_'))
        --start;
    return decl.substr(start, end - start);
}

// A header's manual blocks and its declarations at namespace scope. Lines
// inside classes, templates and macro definitions are passed over; a
// preprocessor line ends whatever macro calls were gathered.
inline HeaderText ReadHeader(const std::vector<std::string>& lines) {
    HeaderText h;
    bool inBlock = true;  // the top block
    bool inTarnex = false;
    h.blocks.emplace_back();
    std::string pending;
    int pendingLine = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (l.rfind("//", 0) == 0) {
            const std::string text = l.size() > 2 ? l.substr(l[2] == ' ' ? 3 : 2) : "";
            if (!inBlock && Trim(text).rfind("----", 0) == 0) {
                inBlock = true;
                h.blocks.emplace_back();
            }
            if (inBlock) h.blocks.back().push_back({number, text});
            continue;
        }
        inBlock = false;
        if (l.rfind("namespace __TARNEX__", 0) == 0) inTarnex = true;
        if (l.rfind("}", 0) == 0 && l.find("namespace") != std::string::npos) inTarnex = false;
        if (!l.empty() && l[0] == '#') {
            pending.clear();
            continue;
        }
        if (l.empty() || l[0] == ' ' || l[0] == '}' || l.rfind("namespace", 0) == 0 ||
            l.rfind("extern", 0) == 0 || l.rfind("class", 0) == 0 || l.rfind("struct", 0) == 0 ||
            l.rfind("template", 0) == 0 || l.rfind("using", 0) == 0) {
            if (pending.empty()) continue;
        }
        const std::size_t cut = l.find("//");
        if (pending.empty()) pendingLine = number;
        pending +=
            (pending.empty() ? "" : " ") + Trim(cut == std::string::npos ? l : l.substr(0, cut));
        if (pending.find(';') == std::string::npos && pending.find('{') == std::string::npos)
            continue;
        std::string decl = pending;
        pending.clear();
        if (decl.find('{') != std::string::npos) continue;  // a definition
        while (decl.find("  ") != std::string::npos) decl.replace(decl.find("  "), 2, " ");
        h.declarations.push_back({pendingLine, decl, inTarnex});
    }
    return h;
}

}  // namespace headermanual

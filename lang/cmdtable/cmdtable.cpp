// cmdtable — the language's command table, made from the run-time's public
// headers and its key table at build time.
//
//   cmdtable RUNTIME_DIR OUT.cpp
//
// Reads RUNTIME_DIR/include/tarnex/*.h in the order tarnex.h includes them.
// A command is a function declared in namespace __TARNEX__ whose name is upper
// case, digits and '_' ("MID_Str" is the language's MID$); its overloads are
// its declarations, and its manual entry is the one command line of its
// header's manual that starts with its name (headermanual.h reads both, as
// cmdref does). The named constants are the keys of RUNTIME_DIR/input/keytable.inc
// (KEY_ and the row's constant, worth the key's DirectInput number) and every
// header constant written
//   constexpr double kName = VALUE;  // NAME: what it is
// OUT.cpp defines the tables of lang/front/commands.h, sorted by name, and
// checks every overload's types against the real declaration at compile time.
// It is written only when its text changes.
//
// A parameter or result type the language has no kind for, a command without
// a manual line of its own or with two, and a malformed key row are errors:
// "header:line: message" on standard error and exit status 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "headermanual.h"

namespace {

using namespace headermanual;

struct Param {
    std::string kind, name, type;
    bool hasDefault = false;
};

struct Overload {
    std::string result;  // "Void", "Num", "Str"
    std::string resultType;
    std::vector<Param> params;
    std::string declaration;
};

struct Command {
    std::string name, cppName, header;
    int line = 0;  // of its first declaration
    std::vector<Overload> overloads;
    std::string manual, usage;
    int manualLine = 0;
};

struct Constant {
    std::string name;
    std::string valueText;  // as written, for the output
    std::string manual;
    std::string cppName;  // a header's constant ("" for a key)
    std::string where;    // the file and line it comes from
    int line = 0;
};

// The first error ends the run.
[[noreturn]] void Fail(const std::string& where, int line, const std::string& message) {
    std::fprintf(stderr, "%s:%d: %s\n", where.c_str(), line, message.c_str());
    std::exit(1);
}

bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string LanguageName(const std::string& cppName) {
    if (cppName.size() > 4 && cppName.compare(cppName.size() - 4, 4, "_Str") == 0)
        return cppName.substr(0, cppName.size() - 4) + "$";
    return cppName;
}

// "const WyStr &" -> "const WyStr&": one blank between words, none before & or *.
std::string NormalType(const std::string& t) {
    std::string out;
    for (char c : Trim(t)) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        if ((c == '&' || c == '*') && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    return out;
}

std::string ParamKindOf(const std::string& type) {
    static const std::map<std::string, std::string> kinds = {
        {"double", "Num"},
        {"CyStr", "Str"},
        {"const WyStr&", "Str"},
        {"double&", "NumRef"},
        {"WyStr&", "StrRef"},
        {"WyIntArray&", "NumArray"},
        {"const WyIntArray&", "NumArray"},
        {"WyStrArray&", "StrArray"},
        {"const WyStrArray&", "StrArray"},
    };
    const auto it = kinds.find(type);
    return it == kinds.end() ? "" : it->second;
}

std::string ResultKindOf(const std::string& type) {
    if (type == "void") return "Void";
    if (type == "double") return "Num";
    if (type == "WyStr") return "Str";
    return "";
}

// The parameter list's parts at the top level (no commas inside <> or ()).
std::vector<std::string> SplitParams(const std::string& list) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char c : list) {
        if (c == '(' || c == '<' || c == '[') ++depth;
        if (c == ')' || c == '>' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(Trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!Trim(cur).empty() || !parts.empty()) parts.push_back(Trim(cur));
    if (parts.size() == 1 && parts[0] == "void") parts.clear();
    return parts;
}

Overload ParseDeclaration(const std::string& where, const Declaration& d, const std::string& name) {
    Overload o;
    o.declaration = d.text;
    const std::size_t at = d.text.find(name + "(") != std::string::npos ? d.text.find(name + "(")
                                                                        : d.text.find(name + " (");
    std::string before = d.text.substr(0, at);
    // Attributes ([[noreturn]]) and specifiers say nothing of the type.
    for (std::size_t a; (a = before.find("[[")) != std::string::npos;) {
        const std::size_t b = before.find("]]", a);
        before.erase(a, b == std::string::npos ? std::string::npos : b + 2 - a);
    }
    std::istringstream words(before);
    std::string word, type;
    while (words >> word)
        if (word != "inline" && word != "extern" && word != "static")
            type += (type.empty() ? "" : " ") + word;
    o.resultType = NormalType(type);
    o.result = ResultKindOf(o.resultType);
    if (o.result.empty())
        Fail(where, d.line, "unknown result type '" + o.resultType + "' in " + name);

    const std::size_t open = d.text.find('(', at);
    int depth = 0;
    std::size_t close = open;
    for (; close < d.text.size(); ++close) {
        if (d.text[close] == '(') ++depth;
        if (d.text[close] == ')' && --depth == 0) break;
    }
    for (const std::string& part : SplitParams(d.text.substr(open + 1, close - open - 1))) {
        Param p;
        std::string decl = part;
        int level = 0;
        for (std::size_t i = 0; i < decl.size(); ++i) {
            if (decl[i] == '(' || decl[i] == '<') ++level;
            if (decl[i] == ')' || decl[i] == '>') --level;
            if (decl[i] == '=' && level == 0) {
                p.hasDefault = true;
                decl = Trim(decl.substr(0, i));
                break;
            }
        }
        std::size_t nameStart = decl.size();
        while (nameStart > 0 && IsIdentChar(decl[nameStart - 1])) --nameStart;
        p.type = NormalType(decl.substr(0, nameStart));
        p.name = decl.substr(nameStart);
        if (p.type.empty() || p.type == "const") {  // unnamed: the whole is the type
            p.type = NormalType(decl);
            p.name.clear();
        }
        p.kind = ParamKindOf(p.type);
        if (p.kind.empty())
            Fail(where, d.line, "unknown parameter type '" + p.type + "' in " + name);
        o.params.push_back(p);
    }
    return o;
}

// The manual lines of a header, given to its commands by their first word.
void TakeManual(const std::string& where, const HeaderText& text,
                std::map<std::string, Command>* commands) {
    for (const Block& b : text.blocks) {
        for (const CommandRow& r : CommandRows(b)) {
            std::size_t end = 0;
            while (end < r.command.size() && r.command[end] != ' ' && r.command[end] != '(') ++end;
            const auto it = commands->find(r.command.substr(0, end));
            if (it == commands->end() || it->second.header != where) continue;
            Command& c = it->second;
            if (c.manualLine != 0)
                Fail(where, r.line,
                     c.name + " has a second manual line (the first is line " +
                         std::to_string(c.manualLine) + "); give each command one line");
            if (r.purpose.empty())
                Fail(where, r.line, c.name + "'s manual line says nothing of what it does");
            c.manualLine = r.line;
            c.usage = r.command;
            c.manual = r.purpose;
        }
    }
}

// constexpr double kName = VALUE;  // NAME: what it is
void TakeHeaderConstants(const std::string& where, const std::vector<std::string>& lines,
                         std::vector<Constant>* constants) {
    const std::string tag = "constexpr double ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind(tag, 0) != 0) continue;
        const std::size_t eq = l.find('='), semi = l.find(';'), note = l.find("//");
        if (eq == std::string::npos || semi == std::string::npos || note == std::string::npos)
            continue;
        const std::string comment = Trim(l.substr(note + 2));
        const std::size_t colon = comment.find(": ");
        if (colon == std::string::npos || !IsCommandName(comment.substr(0, colon))) continue;
        Constant c;
        c.cppName = Trim(l.substr(tag.size(), eq - tag.size()));
        c.valueText = Trim(l.substr(eq + 1, semi - eq - 1));
        c.name = comment.substr(0, colon);
        c.manual = Trim(comment.substr(colon + 2));
        c.where = where;
        c.line = static_cast<int>(i) + 1;
        char* stop = nullptr;
        std::strtod(c.valueText.c_str(), &stop);
        if (c.valueText.empty() || *stop != '\0')
            Fail(where, static_cast<int>(i) + 1,
                 "the value of " + c.name + " is not a plain number: '" + c.valueText + "'");
        constants->push_back(c);
    }
}

// A C string literal at s[i] ('"' there); i ends after its closing quote.
bool ReadLiteral(const std::string& s, std::size_t* i, std::string* out) {
    if (*i >= s.size() || s[*i] != '"') return false;
    for (++*i; *i < s.size(); ++*i) {
        if (s[*i] == '"') {
            ++*i;
            return true;
        }
        if (s[*i] == '\\' && *i + 1 < s.size()) ++*i;
        *out += s[*i];
    }
    return false;
}

// TARNEX_KEY(scancode, dik, "name", CONSTANT) rows: KEY_CONSTANT = dik.
void TakeKeys(const std::string& where, std::vector<Constant>* constants) {
    std::vector<std::string> lines;
    if (!ReadLines(where, &lines)) Fail(where, 0, "the key table cannot be read");
    const std::string tag = "TARNEX_KEY(";
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string l = Trim(lines[n]);
        if (l.empty() || l.rfind("//", 0) == 0) continue;
        const int line = static_cast<int>(n) + 1;
        auto bad = [&] {
            Fail(where, line,
                 "a key row is TARNEX_KEY(scan code, number, \"name\", CONSTANT), not '" + l + "'");
        };
        if (l.rfind(tag, 0) != 0) bad();
        std::size_t i = tag.size();
        char* stop = nullptr;
        std::strtol(l.c_str() + i, &stop, 0);  // the scan code
        i = static_cast<std::size_t>(stop - l.c_str());
        if (i >= l.size() || l[i] != ',') bad();
        const long dik = std::strtol(l.c_str() + i + 1, &stop, 0);
        i = static_cast<std::size_t>(stop - l.c_str());
        if (i + 2 >= l.size() || l.compare(i, 2, ", ") != 0 || dik <= 0 || dik > 255) bad();
        i += 2;
        std::string name;
        if (!ReadLiteral(l, &i, &name) || l.compare(i, 2, ", ") != 0) bad();
        i += 2;
        const std::size_t close = l.find(')', i);
        if (close == std::string::npos) bad();
        const std::string constant = l.substr(i, close - i);
        if (!IsCommandName("KEY_" + constant) || constant.empty()) bad();
        Constant c;
        c.name = "KEY_" + constant;
        c.valueText = std::to_string(dik);
        c.manual = "the " + name + " key";
        c.where = where;
        c.line = line;
        constants->push_back(c);
    }
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Number(const std::string& text) {
    return text.find_first_of(".eE") == std::string::npos ? text + ".0" : text;
}

std::string Table(const std::vector<Command>& commands, const std::vector<Constant>& constants) {
    std::string out =
        "// The language's command table, made by cmdtable from the run-time's public\n"
        "// headers and key table. Do not edit: it is made again when they change.\n"
        "#include <tarnex/tarnex.h>\n\n"
        "#include <type_traits>\n\n"
        "#include \"front/commands.h\"\n\n"
        "namespace tbas {\n\nnamespace {\n\n";
    for (const Command& c : commands) {
        for (std::size_t k = 0; k < c.overloads.size(); ++k) {
            const Overload& o = c.overloads[k];
            if (o.params.empty()) continue;
            out += "const CommandParam kParams_" + c.cppName + "_" + std::to_string(k) + "[] = {\n";
            for (const Param& p : o.params)
                out += "    {ParamKind::" + p.kind + ", " + Quote(p.name) + ", " + Quote(p.type) +
                       ", " + (p.hasDefault ? "true" : "false") + "},\n";
            out += "};\n";
        }
        out += "const CommandOverload kOverloads_" + c.cppName + "[] = {\n";
        for (std::size_t k = 0; k < c.overloads.size(); ++k) {
            const Overload& o = c.overloads[k];
            int required = 0;
            for (const Param& p : o.params) required += p.hasDefault ? 0 : 1;
            out += "    {ResultKind::" + o.result + ", " +
                   (o.params.empty() ? std::string("nullptr")
                                     : "kParams_" + c.cppName + "_" + std::to_string(k)) +
                   ", " + std::to_string(o.params.size()) + ", " + std::to_string(required) +
                   ",\n     " + Quote(o.declaration) + "},\n";
        }
        out += "};\n\n";
    }
    out += "}  // namespace\n\nconst Command kCommands[] = {\n";
    for (const Command& c : commands)
        out += "    {" + Quote(c.name) + ", " + Quote(c.cppName) + ", " + Quote(c.header) +
               ",\n     " + Quote(c.manual) + ",\n     " + Quote(c.usage) + ", kOverloads_" +
               c.cppName + ", " + std::to_string(c.overloads.size()) + "},\n";
    out += "};\nconst int kCommandCount = " + std::to_string(commands.size()) + ";\n\n";
    out += "const NamedConstant kNamedConstants[] = {\n";
    for (const Constant& k : constants)
        out +=
            "    {" + Quote(k.name) + ", " + Number(k.valueText) + ", " + Quote(k.manual) + "},\n";
    out += "};\nconst int kNamedConstantCount = " + std::to_string(constants.size()) + ";\n\n";
    out += "}  // namespace tbas\n\n";
    // The table's types are the declarations' own: a command whose header the
    // reading above misunderstood does not compile.
    out += "namespace __TARNEX__ {\n\n";
    for (const Command& c : commands) {
        for (const Overload& o : c.overloads) {
            std::string types;
            for (const Param& p : o.params) types += (types.empty() ? "" : ", ") + p.type;
            const std::string ptr = o.resultType + " (*)(" + types + ")";
            out += "static_assert(std::is_same_v<decltype(static_cast<" + ptr + ">(&" + c.cppName +
                   ")), " + ptr + ">);\n";
        }
    }
    for (const Constant& k : constants)
        if (!k.cppName.empty())
            out += "static_assert(" + k.cppName + " == " + Number(k.valueText) + ");\n";
    out += "\n}  // namespace __TARNEX__\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cmdtable RUNTIME_DIR OUT.cpp\n");
        return 2;
    }
    const std::string runtime = argv[1];
    const std::string include = runtime + "/include/tarnex/";
    std::vector<std::string> top;
    if (!ReadLines(include + "tarnex.h", &top)) Fail(include + "tarnex.h", 0, "cannot be read");

    std::map<std::string, Command> byName;
    std::vector<Constant> constants;
    const std::string tag = "#include <tarnex/";
    for (const std::string& l : top) {
        if (l.rfind(tag, 0) != 0) continue;
        const std::string file = l.substr(tag.size(), l.find('>') - tag.size());
        const std::string where = include + file;
        std::vector<std::string> lines;
        if (!ReadLines(where, &lines)) Fail(where, 0, "cannot be read");
        const HeaderText text = ReadHeader(lines);
        for (const Declaration& d : text.declarations) {
            const std::string cppName = DeclaredName(d.text);
            if (!d.inTarnex || !IsCommandName(cppName) || d.text.rfind("constexpr", 0) == 0)
                continue;
            const std::string name = LanguageName(cppName);
            Command& c = byName[name];
            if (c.name.empty()) {
                c.name = name;
                c.cppName = cppName;
                c.header = where;
                c.line = d.line;
            } else if (c.header != where) {
                Fail(where, d.line,
                     name + " is declared in two headers (first in " + c.header + ")");
            }
            c.overloads.push_back(ParseDeclaration(where, d, cppName));
        }
        TakeManual(where, text, &byName);
        TakeHeaderConstants(where, lines, &constants);
    }
    std::vector<Command> commands;
    for (auto& [name, c] : byName) {
        if (c.manualLine == 0)
            Fail(c.header, c.line,
                 c.name + " has no manual line of its own: add \"  " + c.name +
                     " (args)   what it does\" to the header's manual");
        c.header = c.header.substr(include.size());
        commands.push_back(c);
    }
    TakeKeys(runtime + "/input/keytable.inc", &constants);
    std::stable_sort(constants.begin(), constants.end(),
                     [](const Constant& a, const Constant& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < constants.size(); ++i)
        if (constants[i].name == constants[i - 1].name)
            Fail(constants[i].where, constants[i].line,
                 "two constants are named " + constants[i].name + " (the other: " +
                     constants[i - 1].where + ":" + std::to_string(constants[i - 1].line) + ")");
    for (const Constant& k : constants)
        if (byName.count(k.name)) Fail(k.where, k.line, k.name + " is a constant and a command");

    const std::string table = Table(commands, constants);
    {
        std::ifstream old(argv[2], std::ios::binary);
        std::stringstream have;
        have << old.rdbuf();
        if (old && have.str() == table) return 0;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << table;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cmdtable: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}

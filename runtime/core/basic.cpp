// The support of compiled Tarnex BASIC programs: DATA, VAL and STR$, text
// comparison and the source file table of run-time errors.
#include <tarnex/basic.h>
#include <tarnex/frame.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/report.h"
#include "platform/platform.h"

namespace __TARNEX__ {

namespace {

// Keeps the DATA items and the source file table of a running BASIC program. __SetData loads the
// items and rewinds; each __READ then takes the next one through NextItem, and __RESTORE moves the
// position. __SetSourceFiles loads the file names, from which SourcePositionText and
// SourceLineText turn the current debug file and line into text for a message. All of it is plain
// global state without locks.
struct Item {
    bool isText;
    std::string text;
    double number;
};

std::vector<Item> g_data;
// Index of the item the next READ takes, from 0 up to g_data.size(), where the latter means all
// are used up.
std::size_t g_next = 0;

std::vector<std::string> g_sourceFiles;
std::string g_sourceFolder;  // ends with '/' unless empty

std::string NumberText(double v) {
    char buf[64];
    NumberToText(v, buf, sizeof buf);
    return buf;
}

std::string ItemCount() {
    return g_data.size() == 1 ? "1 item" : std::to_string(g_data.size()) + " items";
}

// A text of the program shown in a message: quoted, control bytes as '?', long ones cut.
std::string Quoted(const std::string& text) {
    constexpr std::size_t kShown = 60;
    // The limit counts bytes: a text of 60 is shown whole, one of 61 as its first 60 and "...".
    std::string shown = text.substr(0, kShown);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

const Item& NextItem() {
    // The access below has no check of its own, so it relies on FatalError not returning. The
    // reference handed out is valid until __SetData replaces the items.
    if (g_next >= g_data.size())
        FatalError(kErrorRange, "READ past the end of the DATA (" + ItemCount() + ")");
    return g_data[g_next++];
}

std::string WithSlash(std::string dir) {
    // An empty folder stays empty, since a slash alone would turn a relative name into one at the
    // root.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir;
}

bool ReadLine(const std::string& path, long lineNumber, std::string* line) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string l;
    // Lines count from 1. *line is written only when the line exists, so a caller trying several
    // folders keeps its old value on a miss.
    for (long n = 1; std::getline(in, l); ++n)
        if (n == lineNumber) {
            // Binary mode leaves the carriage return of a CRLF file in the line.
            if (!l.empty() && l.back() == '\r') l.pop_back();
            *line = l;
            return true;
        }
    return false;
}

// The file table's entry for __g_debugfile, or null.
const std::string* CurrentSourceFile() {
    // Written as !(x > 0) so that a value that is not a number is refused too; the range test
    // below does the same.
    if (g_sourceFiles.empty() || !(__g_debugline > 0)) return nullptr;
    const double f = __g_debugfile;
    if (!(f >= 1 && f <= static_cast<double>(g_sourceFiles.size()))) return nullptr;
    // File numbers start at 1, so number 1 is entry 0.
    return &g_sourceFiles[static_cast<std::size_t>(f) - 1];
}

}  // namespace

void __SetData(const __DataItem* items, int count) {
    g_data.clear();
    g_next = 0;
    for (int i = 0; i < count; ++i) {
        // A null text marks a number; an empty string is still a text item. Texts are copied into
        // std::string.
        if (items[i].text)
            g_data.push_back({true, items[i].text, 0});
        else
            g_data.push_back({false, std::string(), items[i].number});
    }
}

void __READ(double& target) {
    const Item& item = NextItem();
    if (item.isText)
        FatalError(kErrorRange,
                   "READ of the text " + Quoted(item.text) + " into a number variable");
    target = item.number;
}

void __READ(WyStr& target) {
    const Item& item = NextItem();
    if (!item.isText)
        FatalError(kErrorRange,
                   "READ of the number " + NumberText(item.number) + " into a text variable");
    target = item.text.c_str();
}

void __RESTORE(double index) {
    const double count = static_cast<double>(g_data.size());
    // An index equal to the count is allowed: with 3 items, 0 to 3 pass, and after 3 the next READ
    // fails. Fractions and NaN are refused.
    if (!(index >= 0 && index <= count && index == std::floor(index)))
        FatalError(kErrorRange, "RESTORE to item " + NumberText(index) + " outside the DATA (" +
                                    ItemCount() + ")");
    g_next = static_cast<std::size_t>(index);
}

double __VAL(CyStr text) {
    return text.Number();
}

WyStr __STR(double value) {
    return WyStr(value);
}

int __TextCompare(CyStr a, CyStr b) {
    const int c = std::strcmp(a.c_str(), b.c_str());  // compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void __SetSourceFiles(const char* const* names, int count) {
    g_sourceFiles.clear();
    // A null name still takes an entry, so the numbers of the files after it do not shift.
    for (int i = 0; i < count; ++i) g_sourceFiles.push_back(names[i] ? names[i] : "");
    // The folder is stored now, so relative names still resolve after the program changes its
    // current directory.
    g_sourceFolder = WithSlash(plat::GetCurrentDir());
}

void __RunTimeError(double code, const char* message) {
    FatalError(code, message ? message : "");
}

std::string SourcePositionText() {
    const std::string* file = CurrentSourceFile();
    if (!file) return "";
    return *file + ":" + NumberText(std::trunc(__g_debugline));
}

bool SourceLineText(std::string* line) {
    const std::string* file = CurrentSourceFile();
    if (!file) return false;
    const long number = static_cast<long>(__g_debugline);
    // The folder the table was given in; then the program's own, where a
    // program that sets its table before start-up has its sources.
    if (!file->empty() && (*file)[0] == '/') return ReadLine(*file, number, line);
    if (ReadLine(g_sourceFolder + *file, number, line)) return true;
    const std::string program = plat::ProgramPath();
    const std::size_t cut = program.find_last_of("/\\");
    if (cut == std::string::npos) return false;
    const std::string programDir = program.substr(0, cut + 1);
    // Both folders end in a slash, so equal ones compare equal and the same file is not searched
    // twice.
    return programDir != g_sourceFolder && ReadLine(programDir + *file, number, line);
}

}  // namespace __TARNEX__

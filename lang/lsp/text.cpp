// URIs, UTF-16 columns and lines.
#include "lsp/text.h"

namespace tbas::lsp {

namespace {

// The -1 lets UriToPath tell a real escape from a '%' that merely stands in the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes and UTF-16 units of the character at s[i]; a byte that starts
// no valid sequence is one of each (the JSON writer makes it U+FFFD).
void Sequence(std::string_view s, std::size_t i, std::size_t& bytes, int& units) {
    std::size_t n = Utf8Length(s, i);
    // At least one byte, or the loops of the column functions would never advance. Only four-byte
    // characters lie above U+FFFF and need a surrogate pair, hence two units.
    bytes = n ? n : 1;
    units = n == 4 ? 2 : 1;
}

}  // namespace

std::size_t Utf8Length(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    unsigned code;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, so two-byte sequences need no range test at
    // the end.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of s is not valid.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 130, then 8364, which is
        // U+20AC.
        code = (code << 6) | (d & 0x3F);
    }
    // E0 80 80 fails as overlong, ED A0 80 as the surrogate U+D800, and F4 90 80 80 as past
    // U+10FFFF.
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code < 0xE000))
        return 0;
    return n;
}

std::string UriToPath(std::string_view uri) {
    if (uri.substr(0, 7) != "file://") return std::string(uri);
    std::string_view rest = uri.substr(7);
    // file://host/path: only an empty host or localhost is a local file.
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::string(uri);
    rest = rest.substr(slash);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // "%20" becomes 2 * 16 + 0 = 32, a space. A '%' without two hex digits after it is kept as
        // it is.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
            if (hi >= 0 && lo >= 0) {
                path += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        path += rest[i];
    }
    return path;
}

std::string PathToUri(std::string_view path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    if (path.empty() || path[0] != '/') uri += '/';
    for (char ch : path) {
        // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127; C3 A9 becomes
        // "%C3%A9".
        unsigned char c = static_cast<unsigned char>(ch);
        if (IsNameChar(ch) || c == '/' || c == '-' || c == '.' || c == '~') {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// An offset inside a character counts the whole character, and a negative one gives 0.
int Utf16Column(std::string_view line, int bytes) {
    int units = 0;
    std::size_t i = 0;
    std::size_t end = bytes < 0 ? 0 : static_cast<std::size_t>(bytes);
    while (i < end && i < line.size()) {
        std::size_t n;
        int u;
        Sequence(line, i, n, u);
        i += n;
        units += u;
    }
    // With a line of 3 bytes and an offset of 5, this adds 2.
    if (end > line.size()) units += static_cast<int>(end - line.size());
    return units;
}

int ByteColumn(std::string_view line, int units) {
    std::size_t i = 0;
    int seen = 0;
    // A column between the two halves of a surrogate pair lands after the character: unit 1 of a
    // four-byte one gives byte 4.
    while (i < line.size() && seen < units) {
        std::size_t n;
        int u;
        Sequence(line, i, n, u);
        i += n;
        seen += u;
    }
    return static_cast<int>(i);
}

std::string_view LineOf(std::string_view text, int n) {
    std::size_t begin = 0;
    for (int k = 0; k < n; ++k) {
        std::size_t nl = text.find('\n', begin);
        if (nl == std::string_view::npos) return {};
        begin = nl + 1;
    }
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    // The test for end > begin keeps an empty line from looking at the byte before it.
    if (end > begin && text[end - 1] == '\r') --end;
    return text.substr(begin, end - begin);
}

int LineCount(std::string_view text) {
    // Starts at 1 because the text after the last '\n' counts as a line, even when empty: "" has
    // 1, "a\n" has 2.
    int n = 1;
    for (char c : text) n += c == '\n';
    return n;
}

// Changes ASCII letters only, so the length and the bytes of UTF-8 characters stay as they were.
std::string Fold(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Gives the same answer as comparing two Fold results, without building the strings.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace tbas::lsp

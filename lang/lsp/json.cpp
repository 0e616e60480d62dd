// The JSON reader and writer of the language server.
#include "lsp/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lsp/text.h"

namespace tbas::lsp {

namespace {

// Fallbacks that the Json accessors return by reference when a value has another type or a key is
// missing. They live at namespace scope because a local would be gone before the caller could read
// the reference.
const Json kNull;
const std::string kEmptyString;
const Json::Array kEmptyArray;
const Json::Object kEmptyObject;

// Deepest level that Value accepts, with the outermost value at level 0. Parsing recurses once for
// each nested array or object, so this limit is what keeps hostile or broken input from exhausting
// the stack.
constexpr int kMaxDepth = 200;

// Appends one code point as one to four UTF-8 bytes. The lead byte marks the length and each
// following byte carries six bits: 0x20AC becomes E2 82 AC. The function does not check for
// surrogates, so String deals with those before calling it.
void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Recursive descent over a view of the text, with m_pos as the single shared cursor. Each parsing
// method moves the cursor past what it accepts. After a false return the cursor may stand
// anywhere, because nothing backtracks: one failure ends the whole parse.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::optional<Json> Document() {
        Json value;
        if (!Value(value, 0)) return std::nullopt;
        Blanks();
        // Only blanks may follow the value, so "1 2" is refused. This also catches "nullx", since
        // Literal does not look at the character after the word.
        if (m_pos != m_text.size()) return std::nullopt;
        return value;
    }

private:
    void Blanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    // Needs m_pos to be at most the text's size, because substr throws beyond that; Value has
    // checked it before calling. A text that ends early gives a shorter substr, which simply
    // compares unequal.
    bool Literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) return false;
        m_pos += word.size();
        return true;
    }

    // Picks the kind of value from its first character and leaves the cursor just after it. When
    // it returns false, out may already hold a partial value, such as an array with its first
    // items; Document drops it.
    bool Value(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        Blanks();
        if (m_pos >= m_text.size()) return false;
        char c = m_text[m_pos];
        switch (c) {
            case 'n':
                out = Json();
                return Literal("null");
            case 't':
                out = Json(true);
                return Literal("true");
            case 'f':
                out = Json(false);
                return Literal("false");
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = Json(std::move(s));
                return true;
            }
            case '[': {
                ++m_pos;
                out = Json::MakeArray();
                // The empty array is handled before the loop because the loop insists on an item
                // first. That also refuses "[1,]": after the comma, Value meets the bracket, falls
                // through to Number and finds no digits.
                Blanks();
                if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                    ++m_pos;
                    return true;
                }
                for (;;) {
                    Json item;
                    if (!Value(item, depth + 1)) return false;
                    out.Push(std::move(item));
                    Blanks();
                    if (m_pos >= m_text.size()) return false;
                    if (m_text[m_pos] == ',') {
                        ++m_pos;
                        continue;
                    }
                    if (m_text[m_pos] != ']') return false;
                    ++m_pos;
                    return true;
                }
            }
            case '{': {
                ++m_pos;
                out = Json::MakeObject();
                Blanks();
                if (m_pos < m_text.size() && m_text[m_pos] == '}') {
                    ++m_pos;
                    return true;
                }
                for (;;) {
                    Blanks();
                    std::string key;
                    // The test for a quote comes first because String skips one character without
                    // looking at it. After a comma this makes a key compulsory, so {"a":1,} fails
                    // here.
                    if (m_pos >= m_text.size() || m_text[m_pos] != '"' || !String(key))
                        return false;
                    Blanks();
                    if (m_pos >= m_text.size() || m_text[m_pos] != ':') return false;
                    ++m_pos;
                    Json item;
                    if (!Value(item, depth + 1)) return false;
                    // Set replaces the value of a key already present, so with duplicates the last
                    // value wins but keeps the first one's place: {"a":1,"b":2,"a":3} is read as
                    // a=3, b=2.
                    out.Set(std::move(key), std::move(item));
                    Blanks();
                    if (m_pos >= m_text.size()) return false;
                    if (m_text[m_pos] == ',') {
                        ++m_pos;
                        continue;
                    }
                    if (m_text[m_pos] != '}') return false;
                    ++m_pos;
                    return true;
                }
            }
            default:
                return Number(out);
        }
    }

    // Checks the spelling by hand before converting, since strtod alone would also accept forms
    // such as "inf" or hexadecimal. Digits are required before the point, after it and in the
    // exponent, so ".5", "1." and "1e" fail. Any character that starts no other value also ends up
    // here and is refused for lack of digits.
    bool Number(Json& out) {
        std::size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
        std::size_t digits = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
        if (m_pos == digits) return false;
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            std::size_t frac = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
            if (m_pos == frac) return false;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
            std::size_t exp = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
            if (m_pos == exp) return false;
        }
        // strtod needs a terminating zero, which a string_view does not promise, hence the copy. A
        // number too large for a double, such as 1e999, becomes infinity and is later written as
        // null.
        std::string spelling(m_text.substr(start, m_pos - start));
        out = Json(std::strtod(spelling.c_str(), nullptr));
        return true;
    }

    // Reads exactly four hex digits, in either case, into a value from 0 to 0xFFFF. The length is
    // checked up front, so the loop can index without testing again.
    bool Hex4(unsigned& code) {
        if (m_pos + 4 > m_text.size()) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_pos++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Expects the cursor on the opening quote and leaves it after the closing one, with the
    // unescaped text appended to out. Bytes from 0x80 up are copied as they are; UTF-8 is checked
    // only on writing, in WriteJsonString.
    bool String(std::string& out) {
        ++m_pos;  // the opening quote
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"') return true;
            // JSON wants control characters escaped, so a raw line break inside a string fails the
            // parse. The cast matters where char is signed: without it, UTF-8 bytes would be
            // negative and be refused too.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) return false;
            char e = m_text[m_pos++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned code;
                    if (!Hex4(code)) return false;
                    if (code >= 0xD800 && code < 0xDC00) {
                        unsigned low;
                        if (m_text.substr(m_pos, 2) == "\\u") {
                            m_pos += 2;
                            if (!Hex4(low)) return false;
                            if (low >= 0xDC00 && low < 0xE000) {
                                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                            } else {
                                AppendUtf8(out, 0xFFFD);
                                code = low;
                            }
                        } else {
                            code = 0xFFFD;
                        }
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        code = 0xFFFD;
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// JSON has no spelling for infinity or NaN, so both become null. Whole numbers below 1e15 are
// written without fraction or exponent, 3.0 as 3; the rest get 17 significant digits, enough to
// read back the same double, though 0.1 then appears as 0.10000000000000001.
void WriteNumber(std::string& out, double n) {
    if (!std::isfinite(n)) {
        out += "null";
        return;
    }
    char buffer[32];
    if (n == std::floor(n) && std::fabs(n) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", n);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.17g", n);
    }
    out += buffer;
}

}  // namespace

void WriteJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = Utf8Length(s, i);
            // A length of 0 marks a byte that starts no usable sequence. Just that byte is
            // replaced by U+FFFD and the scan resumes at the next, so one bad byte does not
            // swallow the text after it and the output stays valid UTF-8.
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// Gives the fallback unless the number is whole and fits 32 bits: 2.5 and 2147483648 both do. The
// range must be tested before the cast, because converting a double out of int's range is
// undefined. NaN fails the floor comparison, as it equals nothing.
int Json::AsInt(int fallback) const {
    if (!IsNumber() || m_number != std::floor(m_number) || m_number < -2147483648.0 ||
        m_number > 2147483647.0)
        return fallback;
    return static_cast<int>(m_number);
}

const std::string& Json::AsString() const {
    return IsString() ? m_string : kEmptyString;
}
const Json::Array& Json::Items() const {
    return IsArray() ? m_array : kEmptyArray;
}
const Json::Object& Json::Members() const {
    return IsObject() ? m_object : kEmptyObject;
}

// Never fails: a missing key, or a value that is no object, yields the shared null, so lookups can
// be chained, as in j["a"]["b"], without checks between. Use Has to tell a missing key from one
// holding null.
const Json& Json::operator[](std::string_view key) const {
    if (!IsObject()) return kNull;
    for (const Member& m : m_object) {
        if (m.first == key) return m.second;
    }
    return kNull;
}

bool Json::Has(std::string_view key) const {
    if (!IsObject()) return false;
    for (const Member& m : m_object) {
        if (m.first == key) return true;
    }
    return false;
}

// A null value turns into an object on its first Set, so a default Json can be filled directly.
// Keys stay unique through the linear search, and new ones go at the end, which is the order
// DumpTo writes.
Json& Json::Set(std::string key, Json value) {
    if (m_type == Type::Null) m_type = Type::Object;
    for (Member& m : m_object) {
        if (m.first == key) {
            m.second = std::move(value);
            return *this;
        }
    }
    m_object.emplace_back(std::move(key), std::move(value));
    return *this;
}

Json& Json::Push(Json value) {
    if (m_type == Type::Null) m_type = Type::Array;
    m_array.push_back(std::move(value));
    return *this;
}

// Counts items or members; everything else gives 0, strings included.
std::size_t Json::Size() const {
    if (IsArray()) return m_array.size();
    if (IsObject()) return m_object.size();
    return 0;
}

// Appends to the caller's buffer, so nested values share one string rather than building and
// joining their own. The output has no blanks or line breaks.
void Json::DumpTo(std::string& out) const {
    switch (m_type) {
        case Type::Null:
            out += "null";
            break;
        case Type::Bool:
            out += m_bool ? "true" : "false";
            break;
        case Type::Number:
            WriteNumber(out, m_number);
            break;
        case Type::String:
            WriteJsonString(out, m_string);
            break;
        case Type::Array:
            out += '[';
            for (std::size_t i = 0; i < m_array.size(); ++i) {
                if (i) out += ',';
                m_array[i].DumpTo(out);
            }
            out += ']';
            break;
        case Type::Object:
            out += '{';
            for (std::size_t i = 0; i < m_object.size(); ++i) {
                if (i) out += ',';
                WriteJsonString(out, m_object[i].first);
                out += ':';
                m_object[i].second.DumpTo(out);
            }
            out += '}';
            break;
    }
}

std::string Json::Dump() const {
    std::string out;
    DumpTo(out);
    return out;
}

// Deep comparison that depends on member order: {"a":1,"b":2} differs from {"b":2,"a":1}.
bool operator==(const Json& a, const Json& b) {
    if (a.m_type != b.m_type) return false;
    switch (a.m_type) {
        case Json::Type::Null:
            return true;
        case Json::Type::Bool:
            return a.m_bool == b.m_bool;
        case Json::Type::Number:
            return a.m_number == b.m_number;
        case Json::Type::String:
            return a.m_string == b.m_string;
        case Json::Type::Array:
            return a.m_array == b.m_array;
        case Json::Type::Object:
            return a.m_object == b.m_object;
    }
    return false;
}

// An empty optional means malformed text, while the text "null" gives an optional that holds a
// null value.
std::optional<Json> ParseJson(std::string_view text) {
    return Reader(text).Document();
}

Json Obj(std::initializer_list<Json::Member> members) {
    // Starting from MakeObject makes an empty list come out as {} instead of null. Members are
    // copied, since the elements of an initializer_list are const and cannot be moved from.
    Json j = Json::MakeObject();
    for (const Json::Member& m : members) j.Set(m.first, m.second);
    return j;
}

}  // namespace tbas::lsp

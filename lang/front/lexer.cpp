// The lexer: one file's text into tokens (see lexer.h for the rules).
#include "front/lexer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace tbas {

namespace {

// Cuts a source text into tokens and looks words up in the keyword table. Lex makes one Lexer and
// calls Run, which repeats Step until m_i reaches the end of the text; Step looks at the character
// there and hands over to the reader for a line end, comment, name, number or text, or reads an
// operator itself. Each token except the closing End goes through Push, which records its
// position, its place on the line and the parenthesis depth that LineBreak reads later. Mistakes
// are stored in the token. TokSpelling searches the same keyword table the other way, from kind to
// spelling.
struct Keyword {
    const char* name;
    Tok kind;
};

// The order is free, since KeywordKind sorts a copy, but spellings must be in upper case and no
// longer than kLongestKeyword. REM is not listed because it starts a comment and yields no token;
// Name and IsKeyword test for it separately.
const Keyword kKeywords[] = {
    {"AND", Tok::KwAnd},
    {"OR", Tok::KwOr},
    {"NOT", Tok::KwNot},
    {"MOD", Tok::KwMod},
    {"TRUE", Tok::KwTrue},
    {"FALSE", Tok::KwFalse},
    {"IF", Tok::KwIf},
    {"THEN", Tok::KwThen},
    {"ELSE", Tok::KwElse},
    {"ELSEIF", Tok::KwElseIf},
    {"ENDIF", Tok::KwEndIf},
    {"END", Tok::KwEnd},
    {"WHILE", Tok::KwWhile},
    {"WEND", Tok::KwWend},
    {"ENDWHILE", Tok::KwEndWhile},
    {"REPEAT", Tok::KwRepeat},
    {"UNTIL", Tok::KwUntil},
    {"FOR", Tok::KwFor},
    {"TO", Tok::KwTo},
    {"STEP", Tok::KwStep},
    {"NEXT", Tok::KwNext},
    {"SELECT", Tok::KwSelect},
    {"CASE", Tok::KwCase},
    {"DEFAULT", Tok::KwDefault},
    {"ENDSELECT", Tok::KwEndSelect},
    {"FUNCTION", Tok::KwFunction},
    {"ENDFUNCTION", Tok::KwEndFunction},
    {"TYPE", Tok::KwType},
    {"ENDTYPE", Tok::KwEndType},
    {"AS", Tok::KwAs},
    {"BYREF", Tok::KwByref},
    {"GLOBAL", Tok::KwGlobal},
    {"LOCAL", Tok::KwLocal},
    {"CONST", Tok::KwConst},
    {"DIM", Tok::KwDim},
    {"READ", Tok::KwRead},
    {"RESTORE", Tok::KwRestore},
    {"DATA", Tok::KwData},
    {"LABEL", Tok::KwLabel},
    {"BREAK", Tok::KwBreak},
    {"CONTINUE", Tok::KwContinue},
    {"RETURN", Tok::KwReturn},
    {"SETTING", Tok::KwSetting},
    {"INCLUDE", Tok::KwInclude},
    {"NATIVE", Tok::KwNative},
    {"GOTO", Tok::KwGoto},
    {"GOSUB", Tok::KwGosub},
};

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `upper` must already be in upper case. The '\0' test in the loop stops a longer word from
// reading past its end, and the test after the loop refuses a mere prefix: "re" against "REM"
// stops at 'M'.
bool SameFolded(std::string_view a, const char* upper) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (upper[i] == '\0' || UpperAscii(a[i]) != upper[i]) return false;
    }
    return upper[i] == '\0';
}

// KeywordKind turns away longer names before its search and sizes its buffer from this, so a
// longer keyword would not be found until this is raised.
constexpr std::size_t kLongestKeyword = 11;  // ENDFUNCTION

// The keyword kind of a name, or Tok::Name: the name in upper case looked up
// in the keywords sorted once by spelling.
Tok KeywordKind(std::string_view name) {
    static const std::vector<Keyword> sorted = [] {
        std::vector<Keyword> v(std::begin(kKeywords), std::end(kKeywords));
        std::sort(v.begin(), v.end(), [](const Keyword& a, const Keyword& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
        return v;
    }();
    // The upper bound protects the fixed buffer below. No keyword has a single letter, so names
    // such as `x` skip the search.
    if (name.size() < 2 || name.size() > kLongestKeyword) return Tok::Name;
    char upper[kLongestKeyword + 1];
    for (std::size_t i = 0; i < name.size(); ++i) upper[i] = UpperAscii(name[i]);
    upper[name.size()] = '\0';
    // lower_bound gives the first keyword not below the word, which need not be equal: "ENDI"
    // lands on "ENDIF". The comparison afterwards settles it.
    auto it = std::lower_bound(
        sorted.begin(), sorted.end(), upper,
        [](const Keyword& k, const char* word) { return std::strcmp(k.name, word) < 0; });
    return it != sorted.end() && std::strcmp(it->name, upper) == 0 ? it->kind : Tok::Name;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    // The cast matters: a byte above 127 may be a negative char, which the <cctype> functions do
    // not accept.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
// '\n' is left out because Step must turn it into a line break; '\r' is in, so lines ending in
// "\r\n" read like the others.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
bool IsSuffix(char c) {
    return c == '%' || c == '&' || c == '!' || c == '#';
}

// Expects hex digits alone. Summing in a double cannot overflow an integer, though digits beyond
// its precision are rounded. "1F" gives 1, then 1 * 16 + 15 = 31.
double HexValue(std::string_view digits) {
    double v = 0;
    for (char c : digits) {
        int d = IsDigit(c) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        v = v * 16 + d;
    }
    return v;
}

// Good for one Run, which moves the tokens out. It refers to the file and its text, so both must
// outlive it.
class Lexer {
public:
    explicit Lexer(const SourceFile& file) : m_file(file), m_s(file.Text()) {}

    std::vector<Token> Run() {
        // Each Step must move m_i forward, or the loop would not end.
        m_out.reserve(m_s.size() / 6 + 16);  // about a token for every six bytes of a program
        while (m_i < m_s.size()) Step();
        Token end;
        end.kind = Tok::End;
        end.range = EndRange();
        m_out.push_back(std::move(end));
        return std::move(m_out);
    }

private:
    // Correct for positions on the current line alone, so it must be called before NextLine.
    // Columns count bytes from 1: position 44 on a line beginning at 40 is column 5.
    SourceLoc Loc(std::size_t pos) const {
        return SourceLoc{m_file.Id(), m_line, static_cast<int>(pos - m_lineBegin) + 1};
    }

    // The returned reference lasts until the next Push, which may move the vector's storage. An
    // empty span still gets length 1, so that a Newline has something to show.
    Token& Push(Tok kind, std::size_t begin, std::size_t end) {
        Token t;
        t.kind = kind;
        t.range.begin = Loc(begin);
        t.range.length = end > begin ? static_cast<int>(end - begin) : 1;
        t.text = m_s.substr(begin, end - begin);
        t.lineStart = m_atLineStart;
        m_atLineStart = false;
        if (kind == Tok::LParen) ++m_depth;
        // A `)` without its `(` leaves the depth at zero.
        if (kind == Tok::RParen && m_depth > 0) --m_depth;
        m_out.push_back(std::move(t));
        return m_out.back();
    }

    // Where the end of the file is shown: just after the last token.
    SourceRange EndRange() const {
        // Line ends are passed over, so a message about the end of the file points at the last
        // real token rather than at blank lines below it.
        for (auto it = m_out.rbegin(); it != m_out.rend(); ++it) {
            if (it->kind == Tok::Newline) continue;
            SourceRange r;
            r.begin = it->range.begin;
            r.begin.col += it->range.length;
            return r;
        }
        SourceRange r;
        r.begin = SourceLoc{m_file.Id(), 1, 1};
        return r;
    }

    std::size_t LineEnd(std::size_t from) const {
        std::size_t e = m_s.find('\n', from);
        return e == std::string::npos ? m_s.size() : e;
    }

    // Past the '\n' at m_i (or the end of the file): a new physical line.
    void NextLine() {
        // At the end of the text there is no '\n' to pass, so m_i stays in range after a ` _` on
        // the last line.
        if (m_i < m_s.size()) ++m_i;
        ++m_line;
        m_lineBegin = m_i;
    }

    void LineBreak() {
        // When the line continues, no Newline is pushed and m_atLineStart stays false, so the next
        // token does not count as a line's first. Blank lines in between continue too, as the last
        // token is still the comma or `(`.
        bool continues = m_depth > 0 && !m_out.empty() &&
                         (m_out.back().kind == Tok::Comma || m_out.back().kind == Tok::LParen);
        if (!continues) {
            std::size_t at = m_commentAt != std::string::npos ? m_commentAt : m_i;
            // A '\r' before the '\n' is not part of the line as shown.
            if (m_commentAt == std::string::npos && at > m_lineBegin && m_s[at - 1] == '\r') --at;
            Push(Tok::Newline, at, at).text.clear();
            // Starting again from zero keeps a forgotten `)` from joining later lines.
            m_depth = 0;
            // Must follow the Push above, which clears the flag.
            m_atLineStart = true;
        }
        m_commentAt = std::string::npos;
        NextLine();
    }

    void Comment() {
        // The position is kept so that LineBreak can place the Newline where the comment starts.
        // m_i stops at the '\n', which the next Step handles.
        m_commentAt = m_i;
        m_i = LineEnd(m_i);
    }

    // "!=" or "&&" at pos: an operator of another language, not a type suffix.
    bool ForeignAt(std::size_t pos) const {
        char n = pos + 1 < m_s.size() ? m_s[pos + 1] : '\0';
        return (m_s[pos] == '!' && n == '=') || (m_s[pos] == '&' && n == '&');
    }

    // Runs after the name or number has been pushed, so `count%` gives the good Name `count` and
    // then a Bad `%` carrying the message.
    void Suffix(const std::string& what) {
        Token& t = Push(Tok::Bad, m_i, m_i + 1);
        t.error = "type suffixes are not part of Tarnex BASIC";
        t.help = "every number is a double: write `" + what + "` without `" + t.text + "`";
        ++m_i;
    }

    void Name() {
        std::size_t b = m_i;
        while (m_i < m_s.size() && IsNameChar(m_s[m_i])) ++m_i;
        bool text = m_i < m_s.size() && m_s[m_i] == '$';
        if (text) ++m_i;
        std::string_view word(m_s.data() + b, m_i - b);
        // A name with `$` skips the lookup, so `if$` is an ordinary name.
        Tok kind = text ? Tok::Name : KeywordKind(word);
        // The whole word is compared, so `REMARK` stays a name. m_i goes back so that the comment
        // is recorded from its R.
        if (!text && SameFolded(word, "REM")) {
            m_i = b;
            Comment();
            return;
        }
        Push(kind, b, m_i);
        if (kind == Tok::Name && m_i < m_s.size() && IsSuffix(m_s[m_i]) && !ForeignAt(m_i)) {
            Suffix(std::string(word));
        }
    }

    void Number() {
        std::size_t b = m_i;
        bool hex = false;
        if (m_s[m_i] == '0' && m_i + 1 < m_s.size() &&
            (m_s[m_i + 1] == 'x' || m_s[m_i + 1] == 'X')) {
            hex = true;
            m_i += 2;
        } else if (m_s[m_i] == '&') {
            hex = true;
            m_i += 2;  // &H
        }
        if (hex) {
            std::size_t d = m_i;
            while (m_i < m_s.size() && IsHex(m_s[m_i])) ++m_i;
            // Reached by `0x` alone: Step sends `&H` here only when a hex digit follows.
            if (m_i == d) {
                Token& t = Push(Tok::Bad, b, m_i);
                t.error = "a hex number needs digits after `" + t.text + "`";
                return;
            }
            Token& t = Push(Tok::Number, b, m_i);
            t.number = HexValue(std::string_view(m_s.data() + d, m_i - d));
        } else {
            while (m_i < m_s.size() && IsDigit(m_s[m_i])) ++m_i;
            if (m_i < m_s.size() && m_s[m_i] == '.') {
                ++m_i;
                while (m_i < m_s.size() && IsDigit(m_s[m_i])) ++m_i;
            }
            if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
                std::size_t e = m_i + 1;
                if (e < m_s.size() && (m_s[e] == '+' || m_s[e] == '-')) ++e;
                // The `e` belongs to the number only if a digit follows it and its optional sign.
                // In `2e` m_i stays put, and `e` becomes a name of its own.
                if (e < m_s.size() && IsDigit(m_s[e])) {
                    m_i = e;
                    while (m_i < m_s.size() && IsDigit(m_s[m_i])) ++m_i;
                }
            }
            Token& t = Push(Tok::Number, b, m_i);
            t.number = std::strtod(t.text.c_str(), nullptr);
        }
        if (m_i < m_s.size() && IsSuffix(m_s[m_i]) && !ForeignAt(m_i)) {
            Suffix(m_s.substr(b, m_i - b));
        }
    }

    // Stops before the '\n' of an unclosed text, so the line still ends normally and the mistake
    // stays on it.
    void String() {
        std::size_t b = m_i++;
        std::string value;
        bool closed = false;
        while (m_i < m_s.size() && m_s[m_i] != '\n') {
            if (m_s[m_i] == '"') {
                // A doubled quote must be tested before a closing one: `"a""b"` holds a"b.
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == '"') {
                    value += '"';
                    m_i += 2;
                    continue;
                }
                ++m_i;
                closed = true;
                break;
            }
            value += m_s[m_i++];
        }
        std::size_t e = m_i;
        // In a file with "\r\n" line ends the '\r' was read into the unclosed text. The length
        // test guarantees a character after the opening quote, so pop_back has something to
        // remove.
        if (!closed && e > b + 1 && m_s[e - 1] == '\r') {
            --e;
            value.pop_back();
        }
        Token& t = Push(Tok::String, b, e);
        t.value = std::move(value);
        if (!closed) {
            t.error = "text is not closed before the end of the line";
            t.help = "end it with `\"`; a `\"` inside a text is written `\"\"`";
        } else if (t.value.size() > 1023) {
            t.error = "text is longer than 1,023 bytes";
            t.help = "split it and join the parts with `+`";
        }
    }

    void Step() {
        char c = m_s[m_i];
        if (c == '\n') return LineBreak();
        if (IsBlank(c)) {
            ++m_i;
            return;
        }
        if (c == '\'') return Comment();
        if (IsLetter(c)) return Name();
        // `.5` is a number, while a dot before anything but a digit falls through and becomes Dot.
        if (IsDigit(c) || (c == '.' && m_i + 1 < m_s.size() && IsDigit(m_s[m_i + 1]))) {
            return Number();
        }
        if (c == '&' && m_i + 2 < m_s.size() && (m_s[m_i + 1] == 'H' || m_s[m_i + 1] == 'h') &&
            IsHex(m_s[m_i + 2])) {
            return Number();
        }
        if (c == '"') return String();
        // Continues the line only if nothing but blanks follows; with a comment or any other text
        // after it, `_` becomes a Bad token below.
        if (c == '_' && (m_i == m_lineBegin || IsBlank(m_s[m_i - 1]))) {
            std::size_t e = LineEnd(m_i);
            bool rest = false;
            for (std::size_t k = m_i + 1; k < e; ++k) rest = rest || !IsBlank(m_s[k]);
            if (!rest) {
                m_i = e;
                NextLine();
                return;
            }
        }
        std::size_t b = m_i;
        Tok kind = Tok::Bad;
        std::size_t len = 1;
        char n = m_i + 1 < m_s.size() ? m_s[m_i + 1] : '\0';
        switch (c) {
            case ':':
                kind = Tok::Colon;
                break;
            case ',':
                kind = Tok::Comma;
                break;
            case '(':
                kind = Tok::LParen;
                break;
            case ')':
                kind = Tok::RParen;
                break;
            case '.':
                kind = Tok::Dot;
                break;
            case '=':
                kind = Tok::Eq;
                break;
            case '+':
                kind = Tok::Plus;
                break;
            case '-':
                kind = Tok::Minus;
                break;
            case '*':
                kind = Tok::Star;
                break;
            case '/':
                kind = Tok::Slash;
                break;
            case '^':
                kind = Tok::Caret;
                break;
            case '<':
                kind = n == '>' ? Tok::Ne : n == '=' ? Tok::Le : Tok::Lt;
                len = kind == Tok::Lt ? 1 : 2;
                break;
            case '>':
                kind = n == '=' ? Tok::Ge : Tok::Gt;
                len = kind == Tok::Gt ? 1 : 2;
                break;
            default:
                break;
        }
        const char* instead = nullptr;  // another language's operator
        // Tested apart from the other foreign operators because `=` already has a kind of its own.
        // Taking both characters makes one message of `==`.
        if (c == '=' && n == '=') {
            kind = Tok::Bad;
            instead = "a single `=` to compare";
            len = 2;
        } else if (kind == Tok::Bad && (n == c || n == '=')) {
            static const struct {
                const char* op;
                const char* write;
            } kForeign[] = {{"!=", "`<>` for not equal"}, {"&&", "`AND`"}, {"||", "`OR`"}};
            for (const auto& f : kForeign) {
                if (c == f.op[0] && n == f.op[1]) {
                    instead = f.write;
                    len = 2;
                }
            }
        }
        m_i += len;
        Token& t = Push(kind, b, m_i);
        if (instead) {
            t.error = "'" + t.text + "' is not an operator of Tarnex BASIC";
            t.help = std::string("write ") + instead;
            return;
        }
        if (kind == Tok::Bad) {
            // The unsigned value keeps the shift and mask in range: byte 0xC3 gives the digits at
            // 12 and 3, "C3".
            unsigned char u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u < 0x7f) {
                t.error = std::string("unexpected character '") + c + "'";
                if (c == '_') t.help = "a line continues only with ` _` at its end";
                if (c == '&') t.help = "join texts with `+`";
                if (c == ';') t.help = "separate arguments with `,`";
            } else {
                static const char* hex = "0123456789ABCDEF";
                t.error = std::string("unexpected byte 0x") + hex[u >> 4] + hex[u & 15];
            }
        }
    }

    const SourceFile& m_file;
    const std::string& m_s;
    std::size_t m_i = 0;
    int m_line = 1;
    std::size_t m_lineBegin = 0;
    int m_depth = 0;  // open parentheses on the current line
    // Set by LineBreak and cleared by Push; a continued line leaves it alone.
    bool m_atLineStart = true;
    std::size_t m_commentAt = std::string::npos;  // where the current line's comment starts
    std::vector<Token> m_out;
};

}  // namespace

std::vector<Token> Lex(const SourceFile& file) {
    return Lexer(file).Run();
}

// Gives "" for kinds without one fixed spelling, such as Name, Number and Newline.
const char* TokSpelling(Tok kind) {
    for (const Keyword& k : kKeywords) {
        if (k.kind == kind) return k.name;
    }
    switch (kind) {
        case Tok::Colon:
            return ":";
        case Tok::Comma:
            return ",";
        case Tok::LParen:
            return "(";
        case Tok::RParen:
            return ")";
        case Tok::Dot:
            return ".";
        case Tok::Eq:
            return "=";
        case Tok::Ne:
            return "<>";
        case Tok::Lt:
            return "<";
        case Tok::Gt:
            return ">";
        case Tok::Le:
            return "<=";
        case Tok::Ge:
            return ">=";
        case Tok::Plus:
            return "+";
        case Tok::Minus:
            return "-";
        case Tok::Star:
            return "*";
        case Tok::Slash:
            return "/";
        case Tok::Caret:
            return "^";
        default:
            return "";
    }
}

bool IsKeyword(std::string_view name) {
    return KeywordKind(name) != Tok::Name || SameFolded(name, "REM");
}

}  // namespace tbas

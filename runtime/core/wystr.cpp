// String values: the fixed-block WyStr, its operators and the string commands.
#include <tarnex/wystr.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace __TARNEX__ {

namespace {

// Implements text values that live in heap blocks of one fixed size, and the operators and
// commands that work on them. Constructors allocate a block, and assignment and appending rewrite
// it in place through CopyCut and AppendCut, which drop what does not fit instead of growing it.
// Numbers pass through NumText to become text, and atof turns text back into numbers. The binary
// operators are generated by macros from one list of operand pairs and end in Concat or Compare,
// both of which return a new WyStr.
constexpr std::size_t kMaxText = kWyStrBlock - 1;

// The terminator is set at once because strlen and the commands below read a block before anything
// has been stored in it.
char* NewBlock() {
    char* p = new char[kWyStrBlock];
    p[0] = '\0';
    return p;
}

// Copies at most kMaxText bytes of src into block and terminates it.
void CopyCut(char* block, const char* src) {
    std::size_t n = std::strlen(src);
    if (n > kMaxText) n = kMaxText;
    // memmove rather than memcpy, since assigning a text to itself makes source and destination
    // the same bytes.
    std::memmove(block, src, n);
    block[n] = '\0';
}

// Appends src to block, cutting the result at kMaxText bytes. src may lie in block.
void AppendCut(char* block, const char* src) {
    std::size_t have = std::strlen(block);
    std::size_t n = std::strlen(src);
    // A terminated block holds at most kMaxText bytes, so the subtraction cannot wrap. With 3
    // bytes of room left, a 5-byte src loses its last 2.
    if (have + n > kMaxText) n = kMaxText - have;
    // Both lengths were measured before this copy. When block is appended to itself, the copy
    // overwrites the terminator that ends src too.
    std::memmove(block + have, src, n);
    block[have + n] = '\0';
}

// Holds a number's text for the length of one expression: buf goes away with the temporary, so
// callers copy from it at once. The longest double form, such as -1.234567891e-308, is 17
// characters and fits easily.
struct NumText {
    char buf[64];
    explicit NumText(int v) { std::snprintf(buf, sizeof buf, "%d", v); }
    explicit NumText(double v) { NumberToText(v, buf, sizeof buf); }
};

const char* Text(const char* s) {
    return s ? s : "";
}

}  // namespace

// Ten digits hide rounding noise, so 0.1 + 0.2 becomes 0.3. A value that needs more digits before
// the point switches to exponent form: 1e10 becomes 1e+10.
void NumberToText(double value, char* out, std::size_t size) {
    // 10 significant digits, shortest of fixed and exponent form, exactly as
    // printf's %.10g (which never leaves a trailing point), without its cost.
    if (size == 0) return;
    // One byte is held back because to_chars writes no terminator.
    std::to_chars_result r =
        std::to_chars(out, out + size - 1, value, std::chars_format::general, 10);
    // The text did not fit; snprintf cuts it to size and still terminates it.
    if (r.ec != std::errc()) {
        std::snprintf(out, size, "%.10g", value);
        return;
    }
    *r.ptr = '\0';
}

// atof reads as much of the start as forms a number: 12abc gives 12, and a text with no leading
// number gives 0.
double CyStr::Number() const {
    return std::atof(c_str());
}

WyStr::WyStr() : m_data(NewBlock()) {}
WyStr::WyStr(const char* text) : m_data(NewBlock()) {
    Assign(text);
}
WyStr::WyStr(CyStr text) : m_data(NewBlock()) {
    Assign(text.c_str());
}
// The copy gets a block of its own, as the destructor of either object deletes the block it holds.
WyStr::WyStr(const WyStr& other) : m_data(NewBlock()) {
    CopyCut(m_data, other.m_data);
}
WyStr::WyStr(int value) : m_data(NewBlock()) {
    CopyCut(m_data, NumText(value).buf);
}
// Widening to double shows the float's own error within ten digits: 0.1f becomes 0.1000000015.
WyStr::WyStr(float value) : m_data(NewBlock()) {
    CopyCut(m_data, NumText(double(value)).buf);
}
WyStr::WyStr(double value) : m_data(NewBlock()) {
    CopyCut(m_data, NumText(value).buf);
}
WyStr::~WyStr() {
    delete[] m_data;
    m_data = nullptr;
}

WyStr& WyStr::operator=(const char* text) {
    Assign(text);
    return *this;
}
WyStr& WyStr::operator=(CyStr text) {
    Assign(text.c_str());
    return *this;
}
WyStr& WyStr::operator=(const WyStr& other) {
    Assign(other.m_data);
    return *this;
}
WyStr& WyStr::operator=(int value) {
    Assign(NumText(value).buf);
    return *this;
}
WyStr& WyStr::operator=(float value) {
    Assign(NumText(double(value)).buf);
    return *this;
}
WyStr& WyStr::operator=(double value) {
    Assign(NumText(value).buf);
    return *this;
}

// A null text appends nothing.
WyStr& WyStr::operator+=(const char* text) {
    AppendCut(m_data, Text(text));
    return *this;
}
WyStr& WyStr::operator+=(CyStr text) {
    AppendCut(m_data, text.c_str());
    return *this;
}
WyStr& WyStr::operator+=(const WyStr& other) {
    AppendCut(m_data, other.m_data);
    return *this;
}
WyStr& WyStr::operator+=(int value) {
    AppendCut(m_data, NumText(value).buf);
    return *this;
}
WyStr& WyStr::operator+=(float value) {
    AppendCut(m_data, NumText(double(value)).buf);
    return *this;
}
WyStr& WyStr::operator+=(double value) {
    AppendCut(m_data, NumText(value).buf);
    return *this;
}

void WyStr::Assign(const char* text) {
    CopyCut(m_data, Text(text));
}
int WyStr::Compare(const char* text) const {
    return std::strcmp(m_data, Text(text));
}
// Compares as numbers, so a text without a leading number counts as 0. If either side is NaN,
// neither test holds and the result is 0.
int WyStr::Compare(const double& value) const {
    double n = Number();
    if (n < value) return -1;
    if (n > value) return 1;
    return 0;
}

// Cuts trailing bytes outside 32 to 127, such as line ends, tabs and bytes above 127. Blanks are
// code 32, so they stay and also stop the scan from reaching anything before them.
void WyStr::TrimRight() {
    std::size_t n = std::strlen(m_data);
    while (n > 0) {
        unsigned char c = static_cast<unsigned char>(m_data[n - 1]);
        if (c >= 32 && c <= 127) break;
        m_data[--n] = '\0';
    }
}

double WyStr::Number() const {
    return std::atof(m_data);
}

void ReverseSlashes(WyStr& text) {
    for (char* p = text.GetStrData(); *p; ++p)
        if (*p == '\\') *p = '/';
}

// ---------------------------------------------------------------- operators

namespace {

// The left operand becomes the result's first text by way of a WyStr constructor and the right one
// is appended, so a new operand type needs both a constructor and a += form. The result is cut at
// kMaxText like any other.
template <typename A, typename B>
WyStr Concat(const A& a, const B& b) {
    WyStr r(a);
    r += b;
    return r;
}

// A comparison's operands, each either a text or a number.
struct Operand {
    // Selects which of the next two fields counts; for a number, text is null and must not be
    // read.
    bool isNumber;
    double number;
    // Borrowed from the operand, not copied, so an Operand must not outlive the expression that
    // made it.
    const char* text;
};
Operand Op(const WyStr& s) {
    return {false, 0, s.c_str()};
}
Operand Op(CyStr s) {
    return {false, 0, s.c_str()};
}
Operand Op(const char* s) {
    return {false, 0, Text(s)};
}
Operand Op(int v) {
    return {true, double(v), nullptr};
}
Operand Op(float v) {
    return {true, double(v), nullptr};
}
Operand Op(double v) {
    return {true, v, nullptr};
}

enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge };

// Two texts compare byte by byte, but one number is enough to make the comparison numeric. The
// text 10 is less than the text 9, because 1 sorts before 9, yet it is greater than the number 9.
WyStr Compare(Operand a, Operand b, Cmp op) {
    bool r;
    if (!a.isNumber && !b.isNumber) {
        int c = std::strcmp(a.text, b.text);
        switch (op) {
            case Cmp::Eq:
                r = c == 0;
                break;
            case Cmp::Ne:
                r = c != 0;
                break;
            case Cmp::Lt:
                r = c < 0;
                break;
            case Cmp::Gt:
                r = c > 0;
                break;
            case Cmp::Le:
                r = c <= 0;
                break;
            // Stands for Ge; being the default, it also ensures that r is set on every path.
            default:
                r = c >= 0;
                break;
        }
    } else {
        double x = a.isNumber ? a.number : std::atof(a.text);
        double y = b.isNumber ? b.number : std::atof(b.text);
        switch (op) {  // IEEE comparisons: NaN is unequal to everything
            case Cmp::Eq:
                r = x == y;
                break;
            case Cmp::Ne:
                r = x != y;
                break;
            case Cmp::Lt:
                r = x < y;
                break;
            case Cmp::Gt:
                r = x > y;
                break;
            case Cmp::Le:
                r = x <= y;
                break;
            default:
                r = x >= y;
                break;
        }
    }
    // The answer is itself a text, so the operators above can join it or compare it again.
    return WyStr(r ? "1" : "0");
}

}  // namespace

// The operand pairs for which operators are defined. Each has a WyStr or CyStr on at least one
// side, because C++ allows no overloads for built-in types alone. A new operand type needs its
// pairs here and an Op overload.
#define TARNEX_DEFINE_FORMS(DEF)    \
    DEF(const WyStr&, const WyStr&) \
    DEF(const WyStr&, CyStr)        \
    DEF(CyStr, const WyStr&)        \
    DEF(CyStr, CyStr)               \
    DEF(const WyStr&, int)          \
    DEF(const WyStr&, float)        \
    DEF(const WyStr&, double)       \
    DEF(CyStr, int)                 \
    DEF(CyStr, float)               \
    DEF(CyStr, double)              \
    DEF(int, const WyStr&)          \
    DEF(float, const WyStr&)        \
    DEF(double, const WyStr&)       \
    DEF(int, CyStr)                 \
    DEF(float, CyStr)               \
    DEF(double, CyStr)              \
    DEF(const WyStr&, const char*)  \
    DEF(const char*, const WyStr&)  \
    DEF(CyStr, const char*)         \
    DEF(const char*, CyStr)

// All five operators join their operands, but C++ precedence still applies. With a text s, s + 2 *
// 3 multiplies first and appends 6, while a ^ b == c compares b with c before joining.
#define TARNEX_CONCAT_OPS(A, B) \
    WyStr operator+(A a, B b) { \
        return Concat(a, b);    \
    }                           \
    WyStr operator-(A a, B b) { \
        return Concat(a, b);    \
    }                           \
    WyStr operator*(A a, B b) { \
        return Concat(a, b);    \
    }                           \
    WyStr operator/(A a, B b) { \
        return Concat(a, b);    \
    }                           \
    WyStr operator^(A a, B b) { \
        return Concat(a, b);    \
    }
#define TARNEX_COMPARE_OPS(A, B)               \
    WyStr operator==(A a, B b) {               \
        return Compare(Op(a), Op(b), Cmp::Eq); \
    }                                          \
    WyStr operator!=(A a, B b) {               \
        return Compare(Op(a), Op(b), Cmp::Ne); \
    }                                          \
    WyStr operator<(A a, B b) {                \
        return Compare(Op(a), Op(b), Cmp::Lt); \
    }                                          \
    WyStr operator>(A a, B b) {                \
        return Compare(Op(a), Op(b), Cmp::Gt); \
    }                                          \
    WyStr operator<=(A a, B b) {               \
        return Compare(Op(a), Op(b), Cmp::Le); \
    }                                          \
    WyStr operator>=(A a, B b) {               \
        return Compare(Op(a), Op(b), Cmp::Ge); \
    }

// The 20 pairs give 100 joining operators here and 120 comparisons on the next line.
TARNEX_DEFINE_FORMS(TARNEX_CONCAT_OPS)
TARNEX_DEFINE_FORMS(TARNEX_COMPARE_OPS)

// ---------------------------------------------------------------- commands

double LEN(CyStr text) {
    return double(std::strlen(text.c_str()));
}
double LEN(const WyStr& text) {
    return double(std::strlen(text.c_str()));
}
// Measures the number's text as NumberToText writes it: LEN(-12.5) is 5.
double LEN(double number) {
    return double(std::strlen(NumText(number).buf));
}

// Positions count from 0.
WyStr MID_Str(CyStr text, double start, double count) {
    const char* s = text.c_str();
    double length = double(std::strlen(s));
    // A count that runs past the end is shortened to what remains: for hello, start 3 and count
    // 10, 13 exceeds 5, so count becomes 2 and the result is lo.
    if (std::trunc(start + count) > length) count = length - start;
    WyStr r;
    // A start that is not a number names no position: empty, like one past the end.
    if (!(count > 0) || !(start <= length) || start < 0) return r;
    // The checks above have bounded both values by the text's length, so these conversions cannot
    // overflow.
    long long from = static_cast<long long>(start);
    long long n = static_cast<long long>(count);
    if (from + n > static_cast<long long>(length)) n = static_cast<long long>(length) - from;
    // A count between 0 and 1 passes the earlier test but truncates to no characters.
    if (n <= 0) return r;
    char* out = r.GetStrData();
    std::memcpy(out, s + from, static_cast<std::size_t>(n));
    out[n] = '\0';
    return r;
}

WyStr CHR_Str(double code) {
    char buf[2] = {0, 0};
    if (std::isfinite(code)) {
        // The low 8 bits of the truncated code, for codes of any magnitude.
        double low = std::fmod(std::trunc(code), 256.0);
        // Negative codes wrap round as a byte does: -1 becomes 255, just as 321 becomes 65, the
        // letter A.
        if (low < 0) low += 256.0;
        buf[0] = static_cast<char>(static_cast<unsigned char>(low));
    }
    // Codes whose low byte is 0, and those that are not finite, give an empty text, because the
    // first byte is then the terminator.
    return WyStr(buf);
}

// The byte is read as signed, so codes above 127 come out negative: byte 200 gives -56. An empty
// text gives 0, its terminator.
double ASC(CyStr text) {
    return double(static_cast<signed char>(text.c_str()[0]));
}

WyStr FORMAT_Str(double width, double decimals, double value) {
    // Wider fields than these only add blanks beyond what the block keeps.
    auto clampInt = [](double v, int limit) {
        // NaN counts as 0; it has to be caught first because it would fail both limit tests and
        // reach the cast.
        if (!(v == v)) return 0;
        if (v > limit) return limit;
        if (v < -limit) return -limit;
        return static_cast<int>(v);
    };
    // A negative width stays negative, which printf takes as left-justified: width 6 with 2
    // decimals puts two blanks before 3.14, width -6 puts them after it.
    int w = clampInt(width, 8192);
    int d = clampInt(decimals, 1000);
    if (d < 0) d = 0;        // the C library defines no negative precision
    static char buf[10000];  // the widest field, or 309 digits and 1000 decimals
    std::snprintf(buf, sizeof buf, "%*.*f", w, d, value);
    return WyStr(buf);
}

}  // namespace __TARNEX__

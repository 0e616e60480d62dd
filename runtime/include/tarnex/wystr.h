// wystr.h — the string values of the command language.
//
// WyStr owns a fixed 1024-byte block of 8-bit text (at most 1023 characters;
// longer texts are cut). CyStr is a read-only view of a literal or of a WyStr.
// The five arithmetic operators concatenate; comparisons yield "1" or "0".
//
//   WyStr, CyStr          values, conversions to and from numbers
//   + - * / ^             concatenation, in every mix of strings and numbers
//   == != < > <= >=       comparisons (text with text, number with number)
//   LEN (text$ or number)        the length of the text (a number: of its text form)
//   MID$ (text$, start, count)   count characters from start (0 is the first)
//   CHR$ (code)                  the one-character text of a code
//   ASC (text$)                  the code of the first character, -128 to 127 (0 for "")
//   FORMAT$ (width, decimals, value)  value with that many decimals, right-aligned
//                                in at least width characters
//   ReverseSlashes        '\' to '/'
#pragma once

#include <cstddef>

namespace __TARNEX__ {

constexpr std::size_t kWyStrBlock = 1024;  // bytes per block, terminator included

class CyStr {
public:
    CyStr(const char* text) : m_text(text) {}
    const char* c_str() const { return m_text ? m_text : ""; }
    double Number() const;

private:
    const char* m_text;
};

class WyStr {
public:
    WyStr();
    WyStr(const char* text);
    WyStr(CyStr text);
    WyStr(const WyStr& other);
    WyStr(int value);
    WyStr(float value);
    WyStr(double value);
    ~WyStr();

    WyStr& operator=(const char* text);
    WyStr& operator=(CyStr text);
    WyStr& operator=(const WyStr& other);
    WyStr& operator=(int value);
    WyStr& operator=(float value);
    WyStr& operator=(double value);

    WyStr& operator+=(const char* text);
    WyStr& operator+=(CyStr text);
    WyStr& operator+=(const WyStr& other);
    WyStr& operator+=(int value);
    WyStr& operator+=(float value);
    WyStr& operator+=(double value);
    // -=, *=, /= and ^= append exactly as += does.
#define TARNEX_WYSTR_APPEND_AS(op)       \
    WyStr& operator op(CyStr t) {        \
        return *this += t;               \
    }                                    \
    WyStr& operator op(const WyStr& t) { \
        return *this += t;               \
    }                                    \
    WyStr& operator op(int v) {          \
        return *this += v;               \
    }                                    \
    WyStr& operator op(float v) {        \
        return *this += v;               \
    }                                    \
    WyStr& operator op(double v) {       \
        return *this += v;               \
    }
    TARNEX_WYSTR_APPEND_AS(-=)
    TARNEX_WYSTR_APPEND_AS(*=)
    TARNEX_WYSTR_APPEND_AS(/=)
    TARNEX_WYSTR_APPEND_AS(^=)
#undef TARNEX_WYSTR_APPEND_AS

    const char* c_str() const {
        return m_data;
    }
    char* GetStrData() {
        return m_data;
    }
    operator CyStr() const {
        return CyStr(m_data);
    }

    signed char GetAt(int index) const {
        return static_cast<signed char>(m_data[index]);
    }
    void SetAt(int index, char c) {
        m_data[index] = c;
    }
    void Left(int count) {
        m_data[count] = '\0';
    }
    void Assign(const char* text);
    int Compare(const char* text) const;
    int Compare(const double& value) const;
    void TrimRight();
    double Number() const;

private:
    char* m_data;  // always kWyStrBlock bytes, zero-terminated
};

// Text form of a number: integers in decimal; doubles with 10 significant
// digits and no trailing point or zeros ("640", "0.5", "0.3333333333").
void NumberToText(double value, char* out, std::size_t size);

// Concatenation: text form of the left operand followed by the right one.
// Comparisons: text with text byte by byte (strcmp); text with number by the
// text's Number(), NaN comparing unequal. Plain C texts count as CyStr.
#define TARNEX_WYSTR_BINARY(op)                        \
    WyStr operator op(const WyStr& a, const WyStr& b); \
    WyStr operator op(const WyStr& a, CyStr b);        \
    WyStr operator op(CyStr a, const WyStr& b);        \
    WyStr operator op(CyStr a, CyStr b);               \
    WyStr operator op(const WyStr& a, int b);          \
    WyStr operator op(const WyStr& a, float b);        \
    WyStr operator op(const WyStr& a, double b);       \
    WyStr operator op(CyStr a, int b);                 \
    WyStr operator op(CyStr a, float b);               \
    WyStr operator op(CyStr a, double b);              \
    WyStr operator op(int a, const WyStr& b);          \
    WyStr operator op(float a, const WyStr& b);        \
    WyStr operator op(double a, const WyStr& b);       \
    WyStr operator op(int a, CyStr b);                 \
    WyStr operator op(float a, CyStr b);               \
    WyStr operator op(double a, CyStr b);              \
    WyStr operator op(const WyStr& a, const char* b);  \
    WyStr operator op(const char* a, const WyStr& b);  \
    WyStr operator op(CyStr a, const char* b);         \
    WyStr operator op(const char* a, CyStr b);
TARNEX_WYSTR_BINARY(+)
TARNEX_WYSTR_BINARY(-)
TARNEX_WYSTR_BINARY(*)
TARNEX_WYSTR_BINARY(/)
TARNEX_WYSTR_BINARY(^)
TARNEX_WYSTR_BINARY(==)
TARNEX_WYSTR_BINARY(!=)
TARNEX_WYSTR_BINARY(<)
TARNEX_WYSTR_BINARY(>)
TARNEX_WYSTR_BINARY(<=)
TARNEX_WYSTR_BINARY(>=)
#undef TARNEX_WYSTR_BINARY

double LEN(CyStr text);
double LEN(const WyStr& text);
double LEN(double number);
WyStr MID_Str(CyStr text, double start, double count);
WyStr CHR_Str(double code);
double ASC(CyStr text);
WyStr FORMAT_Str(double width, double decimals, double value);
void ReverseSlashes(WyStr& text);

}  // namespace __TARNEX__

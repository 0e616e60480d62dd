// basic.h — the support a program compiled from Tarnex BASIC calls for the
// language's own constructs; none of it is a command of the language.
//
//   __SetData, __READ, __RESTORE   the program's DATA items, READ and RESTORE
//   __VAL, __STR                   VAL(t$) and STR$(n): the text rules of wystr.h
//   __TextCompare                  text compared with text, by unsigned bytes
//   __SetSourceFiles               the compiler's file table (file i + 1 is names[i])
//   __SourcePosition               keeps the caller's position across a function call
//   __RunTimeError                 a fatal error of the compiled program itself
// A READ past the last item, of a text into a number or of a number into a
// text, and a RESTORE outside the items record error 7 and end the program
// with status 1. With a file table and a position (a development build), a
// fatal error names the source file and line on standard error, then that
// line as written, and in the error log; the log's end record adds the position.
#pragma once

#include <tarnex/frame.h>
#include <tarnex/wystr.h>

namespace __TARNEX__ {

// One DATA item: a text when `text` is not null, else the number.
struct __DataItem {
    const char* text;
    double number;
};

// The program's DATA items in program order (copied); the next READ takes the first.
void __SetData(const __DataItem* items, int count);
// The next item into a number or a text variable.
void __READ(double& target);
void __READ(WyStr& target);
// The next READ takes item `index` (0 is the first; the item count is the end).
void __RESTORE(double index);

// The number value of a text, as Number() reads it ("12abc" is 12, "" is 0).
double __VAL(CyStr text);
// The text form of a number (NumberToText), with no leading blank.
WyStr __STR(double value);
// -1, 0 or 1 as `a` sorts before, equal to or after `b`, byte by byte (unsigned).
int __TextCompare(CyStr a, CyStr b);

// The compiled program's source files (paths relative to the program's folder,
// "main.tbas", "lib/world.tbas"); __g_debugfile 1 names names[0]. The current
// directory at this call is taken as that folder.
void __SetSourceFiles(const char* const* names, int count);

// Declared at the entry of every function of a development build: the
// caller's file and line come back when the function returns.
struct __SourcePosition {
    __SourcePosition() : m_file(__g_debugfile), m_line(__g_debugline) {}
    ~__SourcePosition() {
        __g_debugfile = m_file;
        __g_debugline = m_line;
    }
    __SourcePosition(const __SourcePosition&) = delete;
    __SourcePosition& operator=(const __SourcePosition&) = delete;

private:
    double m_file, m_line;
};

// Records `code`, reports `message` (with the source position when known)
// and ends the program with status 1.
[[noreturn]] void __RunTimeError(double code, const char* message);

}  // namespace __TARNEX__

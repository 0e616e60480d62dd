// lexer.h — the tokens of one source file.
//
//   Tok        the kinds of token: names, literals, operators, keywords, line ends
//   Token      one token: kind, range, spelling, value, and a lexical error if any
//   Lex        a whole file into tokens, ending with one Tok::End
//   IsKeyword  whether a name is one of the language's keywords
//
// Comments (' and REM as a whole word) are dropped. A line end is one
// Tok::Newline, except after " _" and inside parentheses right after ',' or
// '(', where the line continues. The lexer never fails: a character it cannot
// read becomes a Tok::Bad, and a token it read with a mistake (an unclosed
// text) carries the message; the parser reports both where it meets them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "front/source.h"

namespace tbas {

enum class Tok : unsigned char {
    End,      // the end of the file
    Newline,  // the end of a line (at the comment or the line's end)
    Name,     // text: the name as written, with its `$`
    Number,   // text: the spelling; number: the value
    String,   // text: the spelling; value: the decoded text
    Bad,      // a character that starts no token; error says why
    Colon,
    Comma,
    LParen,
    RParen,
    Dot,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    Caret,
    // keywords
    KwAnd,
    KwOr,
    KwNot,
    KwMod,
    KwTrue,
    KwFalse,
    KwIf,
    KwThen,
    KwElse,
    KwElseIf,
    KwEndIf,
    KwEnd,
    KwWhile,
    KwWend,
    KwEndWhile,
    KwRepeat,
    KwUntil,
    KwFor,
    KwTo,
    KwStep,
    KwNext,
    KwSelect,
    KwCase,
    KwDefault,
    KwEndSelect,
    KwFunction,
    KwEndFunction,
    KwType,
    KwEndType,
    KwAs,
    KwByref,
    KwGlobal,
    KwLocal,
    KwConst,
    KwDim,
    KwRead,
    KwRestore,
    KwData,
    KwLabel,
    KwBreak,
    KwContinue,
    KwReturn,
    KwSetting,
    KwInclude,
    KwNative,
    KwGoto,
    KwGosub,
};

struct Token {
    Tok kind = Tok::End;
    SourceRange range;
    std::string text;        // the spelling as written
    std::string value;       // String: the decoded text
    double number = 0;       // Number
    bool lineStart = false;  // the first token of a line (not after ':' or a continuation)
    std::string error;       // a lexical mistake in this token, reported by the parser
    std::string help;        // its help line, if any
    bool reported = false;   // the parser has reported error
};

std::vector<Token> Lex(const SourceFile& file);

// The upper-case spelling of a keyword or operator token ("IF", "<="), "" for others.
const char* TokSpelling(Tok kind);

// True when name (letters in either case, no `$`) is a keyword; REM counts.
bool IsKeyword(std::string_view name);

}  // namespace tbas

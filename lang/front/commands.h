// commands.h — the run-time's commands and named constants as the language
// sees them. The tables are generated at build time from the public headers
// (tools/cmdtable); nothing here is kept by hand.
//
//   Command, CommandOverload, CommandParam   a command's language and C++ names,
//                                            overloads, parameter kinds, manual line
//   NamedConstant                            KEY_ESCAPE ..., the transparent colour
//   FindCommand, FindConstant                look-ups by name, letters in either case
#pragma once

#include <string_view>

namespace tbas {

// How an argument is passed.
enum class ParamKind : unsigned char {
    Num,       // double (by value)
    Str,       // CyStr or const WyStr& (by value)
    NumRef,    // double&: a variable, element or field of number kind receives a value
    StrRef,    // WyStr&
    NumArray,  // WyIntArray& or const WyIntArray&
    StrArray,  // WyStrArray&
};

enum class ResultKind : unsigned char { Void, Num, Str };

struct CommandParam {
    ParamKind kind;
    const char* name;     // the header's parameter name ("width")
    const char* cppType;  // as declared: "double", "CyStr", "const WyStr&", "WyIntArray&" ...
    bool hasDefault;
};

struct CommandOverload {
    ResultKind result;
    const CommandParam* params;
    int paramCount;
    int requiredCount;        // parameters without a default
    const char* declaration;  // the C++ declaration as the header has it, on one line
};

struct Command {
    const char* name;     // the language's name: "MID$", "X_LOADOBJ"
    const char* cppName;  // "MID_Str"
    const char* header;   // "wystr.h"
    const char* manual;   // its own one-line manual entry, from the header
    const char* usage;    // the manual's command line: "MID$ (text$, start, count)"
    const CommandOverload* overloads;
    int overloadCount;
};

struct NamedConstant {
    const char* name;  // "KEY_ESCAPE"
    double value;
    const char* manual;  // "the Escape key"
};

// The generated tables.
extern const Command kCommands[];
extern const int kCommandCount;
extern const NamedConstant kNamedConstants[];
extern const int kNamedConstantCount;

// The command or constant of that name (letters in either case), or null.
const Command* FindCommand(std::string_view name);
const NamedConstant* FindConstant(std::string_view name);

}  // namespace tbas

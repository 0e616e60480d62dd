// ast.h — the syntax tree of one source file, and what the checker adds to it.
//
//   Expr        an expression: literal, name, call or element, field, operator
//   Stmt        a statement or a top-level declaration
//   Module      one file's statements, in order
//   TypeRef     a value's kind: number, text, array of a rank, record, nothing
//   Symbol      a declared name (the checker makes them; nodes point at them)
//
// The parser fills the syntax fields; the checker fills the fields marked
// "checker" and never changes the syntax. Every node keeps the range of the
// token that starts it (for messages) as written in the source.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "front/source.h"

namespace tbas {

struct Command;
struct CommandOverload;
struct Stmt;
struct Symbol;

// ---- kinds of value

enum class Kind : unsigned char {
    Error,     // already reported: no further message about it
    Void,      // a command or call that gives no value
    Num,       // double
    Str,       // WyStr
    NumArray,  // WyIntArray, `rank` dimensions
    StrArray,  // WyStrArray
    Record,    // a TYPE; `record` names it
};

struct TypeRef {
    Kind kind = Kind::Error;
    int rank = 0;                  // arrays: 1 to 8
    const Stmt* record = nullptr;  // Record: its TYPE statement
};

// ---- expressions

enum class ExprKind : unsigned char {
    Number,  // number, text (its spelling)
    String,  // text (the decoded value, "" quotes made one)
    Bool,    // TRUE / FALSE: number 1 / 0
    Name,    // text: the name as written (with its `$`)
    Call,    // text: the name; args; parens: written with "(...)". A call of a command or
             // function, or an element of an array: the checker tells which.
    Field,   // args[0].text
    Unary,   // op, args[0]
    Binary,  // op, args[0] op args[1]
    Paren,   // (args[0]): kept so that diagnostics and the precedence table see it
    Error,   // a place the parser could not read (already reported)
};

enum class Op : unsigned char {
    None,
    Neg,
    Pos,
    Not,  // unary
    Or,
    And,  // stop early, give 1 or 0
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,  // give 1 or 0; do not chain
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Pow,  // Add also joins text
};

// What a Name or Call turned out to be (checker).
enum class Resolved : unsigned char {
    Unresolved,
    Variable,  // a GLOBAL, LOCAL, parameter or FOR variable (symbol)
    Constant,  // a CONST (symbol) or a named constant of the run-time (constant)
    Element,   // an element of an array (symbol; args are the indices)
    Function,  // a user FUNCTION or NATIVE (symbol)
    Command,   // a run-time command (command, overload)
    Builtin,   // a function of the language itself: VAL, STR$ (text: its upper-case name)
};

struct NamedConstant;

struct Expr {
    ExprKind kind = ExprKind::Error;
    SourceRange range;  // the first token; Binary: the operator
    double number = 0;
    std::string text;
    Op op = Op::None;
    bool parens = false;
    std::vector<std::unique_ptr<Expr>> args;

    // checker
    TypeRef type;
    Resolved resolved = Resolved::Unresolved;
    Symbol* symbol = nullptr;
    const Command* command = nullptr;
    const CommandOverload* overload = nullptr;
    const NamedConstant* constant = nullptr;
    bool isConstant = false;  // a constant expression; its value is constValue / constText
    double constValue = 0;
    std::string constText;
};

using ExprPtr = std::unique_ptr<Expr>;

// ---- statements and declarations

enum class StmtKind : unsigned char {
    // statements
    Call,     // expr: a Call or Name expression used as a statement
    Assign,   // target = value
    Const,    // decls (each: name, value)
    Local,    // decls
    Dim,      // dims (each: name, sizes)
    Read,     // targets
    Restore,  // name: a label, or empty
    If,       // branches: condition + body each; elseBody (hasElse)
    While,    // condition, body
    Repeat,   // body, condition (the UNTIL)
    For,      // name, from, to, step (may be null), body
    Select,   // value, cases, elseBody (hasElse: DEFAULT)
    Break,
    Continue,
    Return,  // value (may be null)
    End,
    // top level
    Setting,   // name, value
    Include,   // path (as written), includedFile (file number, 0 when not read)
    Native,    // path, name, params
    Global,    // decls
    Type,      // name, fields
    Function,  // name, params, body
    Data,      // values
    Label,     // name
    Error,     // a statement the parser could not read (already reported)
};

// One name declared by GLOBAL, LOCAL or CONST, or one field of a TYPE.
struct VarDecl {
    SourceRange range;     // the name
    std::string name;      // as written, with its `$`
    std::string typeName;  // after AS, or empty
    SourceRange typeRange;
    int rank = 0;                // an array: `a(,)` is 2; `a(4, 3)` is 2 with sizes
    std::vector<ExprPtr> sizes;  // an array sized now (DIM-like); empty otherwise
    ExprPtr init;                // `= expr`, or null

    // checker
    Symbol* symbol = nullptr;
};

// A parameter of a FUNCTION or NATIVE.
struct Param {
    SourceRange range;
    std::string name;
    bool byref = false;
    std::string typeName;  // after AS (a record), or empty
    SourceRange typeRange;
    int rank = 0;  // an array parameter `t()` is 1, `t(,)` 2; 0: not an array

    // checker
    Symbol* symbol = nullptr;
};

// One `DIM name(sizes)`.
struct DimItem {
    SourceRange range;
    std::string name;
    std::vector<ExprPtr> sizes;

    // checker
    Symbol* symbol = nullptr;
};

struct Block {
    std::vector<std::unique_ptr<Stmt>> stmts;
};

// IF's condition and body, and each ELSEIF's.
struct IfBranch {
    SourceRange range;  // the IF or ELSEIF keyword
    ExprPtr condition;
    Block body;
};

// One CASE line: its values (a single value, or low TO high) and its body.
struct CaseValue {
    ExprPtr low;
    ExprPtr high;  // null unless `low TO high`
};
struct SelectCase {
    SourceRange range;  // the CASE keyword
    std::vector<CaseValue> values;
    Block body;
};

struct Stmt {
    StmtKind kind = StmtKind::Error;
    SourceRange range;        // the statement's first token (the keyword, or the target's name)
    SourceRange endRange;     // the closing keyword of a block statement (ENDIF, NEXT, ...), if any
    bool singleLine = false;  // IF ... THEN on one line

    std::string name;  // For: the variable; Restore, Label, Setting, Type, Function, Native
    SourceRange nameRange;
    std::string path;       // Include, Native: the text as written
    SourceRange pathRange;  // Include, Native: the quoted path (Include: also nameRange)
    int includedFile = 0;   // Include: the file number it read (0: not read)

    ExprPtr expr;            // Call: the call; Assign: the value; Return: the value
    ExprPtr target;          // Assign: a Name, Call (element) or Field expression
    ExprPtr condition;       // While, Repeat
    ExprPtr from, to, step;  // For
    ExprPtr value;           // Select; Setting

    std::vector<VarDecl> decls;      // Const, Local, Global; Type: its fields
    std::vector<DimItem> dims;       // Dim
    std::vector<ExprPtr> targets;    // Read
    std::vector<ExprPtr> values;     // Data
    std::vector<Param> params;       // Function, Native
    std::vector<IfBranch> branches;  // If
    std::vector<SelectCase> cases;   // Select
    Block body;                      // While, Repeat, For, Function
    Block elseBody;                  // If's ELSE, Select's DEFAULT
    bool hasElse = false;

    // checker
    Symbol* symbol =
        nullptr;  // For: its variable; Function, Native, Type, Label: the declared name
};

using StmtPtr = std::unique_ptr<Stmt>;

// One source file.
struct Module {
    int file = 0;  // its number in the SourceSet
    std::vector<StmtPtr> stmts;
};

// ---- names (checker)

enum class SymbolKind : unsigned char {
    Global,
    Local,  // LOCAL, FOR variable
    Param,
    Const,
    Function,  // FUNCTION
    Native,    // NATIVE FUNCTION
    Type,      // TYPE
    Label,
};

struct Symbol {
    SymbolKind kind = SymbolKind::Global;
    std::string name;                // as first declared, with its `$`
    TypeRef type;                    // a variable's or constant's kind; a function's result
    SourceRange declared;            // the declaring name
    const Stmt* decl = nullptr;      // Function, Native, Type, Label, and the declaring statement
    const Stmt* function = nullptr;  // Local, Param, Const inside a function: its FUNCTION
    bool byref = false;              // Param
    int dataIndex = 0;               // Label: the index of the next DATA item
    int uses = 0;                    // references (a local never used is warned about)
    double constValue = 0;           // Const
    std::string constText;
    std::string cppName;  // the emitter's name for it
};

}  // namespace tbas

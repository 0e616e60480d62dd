// The emitter: C++ from a checked program. One unit per source file and one
// header that declares every record, constant, global and function; the main
// unit defines the globals, the DATA table, __MainGameSub_ (the top-level
// statements) and WinMain with the program's settings.
//
// Numbers are doubles throughout (every literal a double literal), text is
// WyStr, and nothing relies on the run-time's WyStr comparison operators
// (they give text): comparisons give 1.0 or 0.0, text compares through
// __TextCompare. Development builds mark every statement's position with
// a store of the line (__g_debugline; the file is set at each function's
// entry), also inside loop, ELSEIF and CASE tests.
#include "front/emitter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "front/commands.h"
#include "front/emit_names.h"

namespace tbas {

namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool IsTextName(const std::string& name) {
    return !name.empty() && name.back() == '$';
}

// A double literal that reads back as exactly `v`, in its shortest form.
std::string NumberLiteral(double v) {
    if (std::isnan(v)) return "__builtin_nan(\"\")";
    if (std::isinf(v)) return v > 0 ? "__builtin_huge_val()" : "-__builtin_huge_val()";
    char buf[64];
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return buf;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A C++ string literal of the bytes: quotes, backslashes and every byte
// outside printable ASCII escaped (three-digit octal), no trigraph left.
std::string StringLiteral(std::string_view text) {
    std::string out = "\"";
    char prev = 0;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '?' && prev == '?') {
            out += "\\?";
        } else if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        }
        prev = ch;
    }
    return out + "\"";
}

// A file name or path as the text of a `//` comment: a control byte would
// end the comment and a final backslash would go on into the next line.
std::string CommentText(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    if (!text.empty() && text.back() == '\\') text += '.';
    return text;
}

std::string FileStem(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 1 && path[1] == ':');
}

// C++ operator precedence, higher binds tighter; only the levels the emitter
// writes without parentheses of its own.
enum Prec : int {
    kOr = 3,
    kAnd = 4,
    kEquality = 8,
    kRelational = 9,
    kAdditive = 11,
    kMultiplicative = 12,
    kUnary = 14,
    kPrimary = 16,
};

// A piece of emitted C++: its text, the precedence of its outermost
// operator, and whether a text is a plain C string (a literal or a text
// CONST) rather than a WyStr.
struct Code {
    std::string text;
    int prec = kPrimary;
    bool cstring = false;
};

std::string At(const Code& c, int prec) {
    return c.prec < prec ? "(" + c.text + ")" : c.text;
}

class Emitter {
public:
    Emitter(const Program& program, const EmitOptions& options)
        : m_program(program), m_options(options) {}

    EmittedProgram Run();

private:
    // ---- names and declarations
    void CollectDeclarations();
    std::string RecordName(const Stmt* type) const;
    const Stmt* FindRecord(const std::string& name) const;
    std::string MemberName(const Stmt* record, const std::string& field) const;
    std::string CppType(const TypeRef& t) const;
    std::string ParamDecl(const Param& p, bool definition = false) const;
    std::string Prototype(const Stmt& fn, bool definition = false) const;
    bool Unread(const Symbol* s) const;
    std::string ReturnZero(const Stmt* fn) const;
    void EmitRecord(const Stmt* type, std::set<const Stmt*>& done, std::set<const Stmt*>& busy);
    std::string GlobalDefinition(const VarDecl& d) const;
    std::string ConstDefinition(const Symbol& s) const;

    // ---- expressions
    Code Value(const Expr& e);
    Code Number(const Expr& e);
    Code Text(const Expr& e);
    Code Condition(const Expr& e);
    Code Ref(const Expr& e);
    Code Call(const Expr& e);
    Code CommandCall(const Expr& e);
    Code Compare(const Expr& e);
    Code Join(const Expr& e);
    bool AppendJoin(const Stmt& s);
    Code ConstantValue(const Expr& e) const;
    std::string Indices(const Expr& e);
    bool IsTextExpr(const Expr& e) const { return e.type.kind == Kind::Str; }
    std::string Mark(const SourceRange& r) const;
    std::string MarkedTest(const SourceRange& r, const Code& test) const;

    // ---- statements
    void Line(const std::string& text);
    void Body(const Block& block);
    void Statement(const Stmt& s);
    void If(const Stmt& s);
    void For(const Stmt& s);
    void Select(const Stmt& s);
    void DimArray(const std::string& name, const std::vector<ExprPtr>& sizes);
    void FunctionDefinition(const Stmt& fn);
    void LocalDeclarations(const Stmt* fn);
    void MainProgram();
    void WinMain();
    std::string Header();
    std::string UnitStart(int file) const;

    const Program& m_program;
    EmitOptions m_options;
    FieldNames m_fields;
    std::map<std::string, const Stmt*> m_records;  // folded name -> TYPE
    std::vector<const Stmt*> m_recordOrder;        // TYPE statements in program order
    std::vector<const Stmt*> m_globals;            // GLOBAL statements in program order
    std::vector<const Stmt*> m_functions;          // FUNCTION statements
    std::vector<const Stmt*> m_natives;            // NATIVE statements
    std::map<const Stmt*, std::vector<const Symbol*>> m_locals;  // by function; null: main
    std::set<const Symbol*> m_named;  // every local, parameter and CONST the C++ names
    std::set<const Symbol*> m_read;   // ... and those it reads (not only assigns to)

    std::string m_out;
    int m_depth = 0;
    int m_temps = 0;
    int m_joins = 0;                   // joins being built (nested ones name their block apart)
    const Stmt* m_function = nullptr;  // the FUNCTION being emitted; null: the main program
};

// ---------------------------------------------------------------- names

// Which locals, parameters and CONSTs the C++ names, and which of them it
// reads rather than only assigns to with `=`: the rest are declared
// [[maybe_unused]], so that C++ does not warn of what the checker already
// has (an unused LOCAL) or allows (a parameter the body never reads).
class UseWalk {
public:
    UseWalk(std::set<const Symbol*>& named, std::set<const Symbol*>& read)
        : m_named(named), m_read(read) {}

    void Read(const Symbol* s) {
        if (!s) return;
        m_named.insert(s);
        m_read.insert(s);
    }
    void Value(const Expr& e) {
        Read(e.symbol);
        for (const auto& a : e.args) {
            if (a) Value(*a);
        }
    }
    void Block(const tbas::Block& b) {
        for (const auto& st : b.stmts) Statement(*st);
    }
    void Statement(const Stmt& s) {
        auto value = [&](const ExprPtr& e) {
            if (e) Value(*e);
        };
        switch (s.kind) {
            case StmtKind::Const:  // the values are folded into the definitions
            case StmtKind::Global:
            case StmtKind::Type:
            case StmtKind::Native:
            case StmtKind::Data:
            case StmtKind::Setting:
                return;
            case StmtKind::Local:
                for (const VarDecl& d : s.decls) {
                    for (const auto& size : d.sizes) value(size);
                    value(d.init);
                    if (!d.sizes.empty()) Read(d.symbol);  // DIM(name, ...)
                    if (d.init && d.symbol) m_named.insert(d.symbol);
                }
                return;
            case StmtKind::Dim:
                for (const DimItem& d : s.dims) {
                    for (const auto& size : d.sizes) value(size);
                    Read(d.symbol);
                }
                return;
            case StmtKind::Assign:
                if (s.target && s.target->kind == ExprKind::Name && s.target->symbol) {
                    m_named.insert(s.target->symbol);
                } else {
                    value(s.target);
                }
                value(s.expr);
                return;
            default:
                break;
        }
        Read(s.kind == StmtKind::For ? s.symbol : nullptr);
        for (const ExprPtr* e :
             {&s.expr, &s.target, &s.condition, &s.from, &s.to, &s.step, &s.value}) {
            value(*e);
        }
        for (const auto& t : s.targets) value(t);  // READ: by reference
        for (const IfBranch& b : s.branches) {
            value(b.condition);
            Block(b.body);
        }
        for (const SelectCase& c : s.cases) {
            for (const CaseValue& v : c.values) {
                value(v.low);
                value(v.high);
            }
            Block(c.body);
        }
        Block(s.body);
        Block(s.elseBody);
    }

private:
    std::set<const Symbol*>& m_named;
    std::set<const Symbol*>& m_read;
};

// True when C++ would warn of the local or parameter as unused: never
// named, or a plain number only assigned to (set but not used). A text,
// record or array has a constructor, a BYREF parameter is a reference:
// assigning to one is a use.
bool Emitter::Unread(const Symbol* s) const {
    if (!m_named.count(s)) return true;
    return s->type.kind == Kind::Num && !s->byref && s->kind != SymbolKind::Const &&
           !m_read.count(s);
}

void Emitter::CollectDeclarations() {
    m_fields = AssignCppNames(m_program);
    for (const auto& module : m_program.modules) {
        for (const auto& st : module->stmts) {
            switch (st->kind) {
                case StmtKind::Type:
                    m_records[Lower(st->name)] = st.get();
                    m_recordOrder.push_back(st.get());
                    break;
                case StmtKind::Global:
                    m_globals.push_back(st.get());
                    break;
                case StmtKind::Function:
                    m_functions.push_back(st.get());
                    break;
                case StmtKind::Native:
                    m_natives.push_back(st.get());
                    break;
                default:
                    break;
            }
        }
    }
    UseWalk uses(m_named, m_read);
    for (const auto& module : m_program.modules) {
        for (const auto& st : module->stmts) {
            if (st->kind == StmtKind::Function) {
                uses.Block(st->body);
            } else {
                uses.Statement(*st);
            }
        }
    }
    for (const auto& p : m_program.symbols) {
        const Symbol* s = p.get();
        if (s->kind == SymbolKind::Local ||
            (s->kind == SymbolKind::Const && s->function != nullptr)) {
            m_locals[s->function].push_back(s);
        }
    }
}

std::string Emitter::RecordName(const Stmt* type) const {
    if (!type) return "double";
    if (type->symbol && !type->symbol->cppName.empty()) return type->symbol->cppName;
    return BaseCppName(type->name);
}

const Stmt* Emitter::FindRecord(const std::string& name) const {
    auto it = m_records.find(Lower(name));
    return it == m_records.end() ? nullptr : it->second;
}

std::string Emitter::MemberName(const Stmt* record, const std::string& field) const {
    auto it = m_fields.find({record, Lower(field)});
    return it == m_fields.end() ? BaseCppName(field) : it->second;
}

std::string Emitter::CppType(const TypeRef& t) const {
    switch (t.kind) {
        case Kind::Str:
            return "WyStr";
        case Kind::NumArray:
            return "WyIntArray";
        case Kind::StrArray:
            return "WyStrArray";
        case Kind::Record:
            return RecordName(t.record);
        default:
            return "double";
    }
}

std::string Emitter::ParamDecl(const Param& p, bool definition) const {
    std::string type;
    if (p.rank > 0) {
        type = IsTextName(p.name) ? "WyStrArray&" : "WyIntArray&";
    } else if (!p.typeName.empty()) {
        const Stmt* record = (p.symbol && p.symbol->type.kind == Kind::Record)
                                 ? p.symbol->type.record
                                 : FindRecord(p.typeName);
        type = RecordName(record) + "&";
    } else if (IsTextName(p.name)) {
        type = p.byref ? "WyStr&" : "WyStr";
    } else {
        type = p.byref ? "double&" : "double";
    }
    std::string name =
        p.symbol && !p.symbol->cppName.empty() ? p.symbol->cppName : BaseCppName(p.name);
    if (!p.symbol && IsReservedCpp(name)) name += "_";
    if (definition && p.symbol && Unread(p.symbol)) return "[[maybe_unused]] " + type + " " + name;
    return type + " " + name;
}

std::string Emitter::Prototype(const Stmt& fn, bool definition) const {
    std::string name =
        fn.symbol && !fn.symbol->cppName.empty() ? fn.symbol->cppName : BaseCppName(fn.name);
    std::string out = (IsTextName(fn.name) ? "WyStr " : "double ") + name + "(";
    for (std::size_t i = 0; i < fn.params.size(); ++i) {
        if (i) out += ", ";
        out += ParamDecl(fn.params[i], definition);
    }
    return out + ")";
}

std::string Emitter::ReturnZero(const Stmt* fn) const {
    return fn && IsTextName(fn->name) ? "return WyStr();" : "return 0;";
}

// ---------------------------------------------------------------- expressions

Code Emitter::ConstantValue(const Expr& e) const {
    if (e.type.kind == Kind::Str) return {StringLiteral(e.constText), kPrimary, true};
    std::string t = NumberLiteral(e.constValue);
    return {t, t[0] == '-' ? kUnary : kPrimary};
}

Code Emitter::Value(const Expr& e) {
    switch (e.type.kind) {
        case Kind::Num:
            return Number(e);
        case Kind::Str:
            return Text(e);
        case Kind::Void:
            return Call(e);
        default:
            return Ref(e);
    }
}

std::string Emitter::Indices(const Expr& e) {
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i) out += ", ";
        out += i < e.args.size() ? Number(*e.args[i]).text : "0.0";
    }
    return out;
}

// A variable, constant, element or field: an lvalue where it can be one.
Code Emitter::Ref(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Paren:
            return Ref(*e.args[0]);
        case ExprKind::Field: {
            Code base = Ref(*e.args[0]);
            return {At(base, kPrimary) + "." + MemberName(e.args[0]->type.record, e.text)};
        }
        case ExprKind::Name:
        case ExprKind::Call:
            break;
        default:
            return Value(e);
    }
    switch (e.resolved) {
        case Resolved::Variable:
            return {e.symbol ? e.symbol->cppName : BaseCppName(e.text)};
        case Resolved::Element:
            return {(e.symbol ? e.symbol->cppName : BaseCppName(e.text)) + "(" + Indices(e) + ")"};
        case Resolved::Constant:
            if (e.symbol) return {e.symbol->cppName, kPrimary, e.symbol->type.kind == Kind::Str};
            if (e.constant) {
                std::string v = NumberLiteral(e.constant->value);
                return {v + " /* " + e.constant->name + " */", v[0] == '-' ? kUnary : kPrimary};
            }
            return ConstantValue(e);
        default:
            return Call(e);
    }
}

Code Emitter::Call(const Expr& e) {
    switch (e.resolved) {
        case Resolved::Command:
            return CommandCall(e);
        case Resolved::Builtin: {
            const std::string name = Lower(e.text);
            if (name == "val") return {"__VAL(" + Text(*e.args[0]).text + ")"};
            return {"__STR(" + Number(*e.args[0]).text + ")"};
        }
        case Resolved::Function: {
            // Parameters take the arguments as C++ binds them: values by value,
            // BYREF, records and arrays as lvalues.
            std::string out = (e.symbol ? e.symbol->cppName : BaseCppName(e.text)) + "(";
            for (std::size_t i = 0; i < e.args.size(); ++i) {
                if (i) out += ", ";
                out += Value(*e.args[i]).text;
            }
            return {out + ")"};
        }
        case Resolved::Variable:
        case Resolved::Element:
        case Resolved::Constant:
            return Ref(e);
        default:
            return {"0.0"};
    }
}

// True when another overload of the command takes a text at parameter i as
// another C++ type: a text argument converts to either, so it goes in the
// chosen one's type.
bool OtherTextType(const Command* cmd, const CommandOverload* chosen, std::size_t i,
                   const std::string& type) {
    if (!cmd) return false;
    for (int k = 0; k < cmd->overloadCount; ++k) {
        const CommandOverload& o = cmd->overloads[k];
        if (&o == chosen || static_cast<int>(i) >= o.paramCount) continue;
        const CommandParam& p = o.params[i];
        if (p.kind == ParamKind::Str && type != p.cppType) return true;
    }
    return false;
}

// A command call: every argument in its parameter's C++ type, so that among
// overloads C++ picks the one the checker chose (a literal for a CyStr
// parameter would also convert to WyStr).
Code Emitter::CommandCall(const Expr& e) {
    const Command* cmd = e.command;
    const CommandOverload* ov = e.overload;
    std::string out = (cmd ? cmd->cppName : BaseCppName(e.text)) + std::string("(");
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        if (i) out += ", ";
        const Expr& a = *e.args[i];
        const CommandParam* p =
            ov && static_cast<int>(i) < ov->paramCount ? &ov->params[i] : nullptr;
        const ParamKind kind = p ? p->kind : (IsTextExpr(a) ? ParamKind::Str : ParamKind::Num);
        switch (kind) {
            case ParamKind::Num:
                out += Number(a).text;
                break;
            case ParamKind::Str: {
                Code t = Text(a);
                const std::string type = p ? p->cppType : "CyStr";
                const bool overloaded = OtherTextType(cmd, ov, i, type);
                if (type.find("CyStr") != std::string::npos) {
                    out += overloaded ? "CyStr(" + t.text + ")" : t.text;
                } else {
                    out += (overloaded && t.cstring) ? "WyStr(" + t.text + ")" : t.text;
                }
                break;
            }
            default:
                out += Ref(a).text;
                break;
        }
    }
    return {out + ")"};
}

Code Emitter::Number(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Number:
            return {NumberLiteral(e.number)};
        case ExprKind::Bool:
            return {(e.number != 0 || Lower(e.text) == "true") ? "1.0" : "0.0"};
        case ExprKind::Paren: {
            Code in = Number(*e.args[0]);
            return in.prec < kPrimary ? Code{"(" + in.text + ")"} : in;
        }
        case ExprKind::Unary: {
            if (e.op == Op::Pos) return Number(*e.args[0]);
            if (e.op == Op::Not) {
                Code c = Condition(*e.args[0]);
                return {"(!" + At(c, kUnary) + " ? 1.0 : 0.0)"};
            }
            Code in = Number(*e.args[0]);
            std::string t = At(in, kUnary);
            if (!t.empty() && t[0] == '-') t = "(" + t + ")";
            return {"-" + t, kUnary};
        }
        case ExprKind::Binary:
            switch (e.op) {
                case Op::Or:
                case Op::And:
                case Op::Eq:
                case Op::Ne:
                case Op::Lt:
                case Op::Gt:
                case Op::Le:
                case Op::Ge:
                    return {"(" + Condition(e).text + " ? 1.0 : 0.0)"};
                case Op::Mod:
                case Op::Pow:
                    return {std::string(e.op == Op::Mod ? "MOD(" : "POW(") +
                            Number(*e.args[0]).text + ", " + Number(*e.args[1]).text + ")"};
                default: {
                    int prec = kAdditive;
                    const char* op = " + ";
                    if (e.op == Op::Sub) op = " - ";
                    if (e.op == Op::Mul || e.op == Op::Div) {
                        prec = kMultiplicative;
                        op = e.op == Op::Mul ? " * " : " / ";
                    }
                    // Left associative: the right operand needs parentheses at the same level.
                    return {At(Number(*e.args[0]), prec) + op + At(Number(*e.args[1]), prec + 1),
                            prec};
                }
            }
        case ExprKind::Name:
        case ExprKind::Call:
        case ExprKind::Field:
            return Ref(e);
        default:
            return e.isConstant ? ConstantValue(e) : Code{"0.0"};
    }
}

Code Emitter::Text(const Expr& e) {
    switch (e.kind) {
        case ExprKind::String:
            return {StringLiteral(e.text), kPrimary, true};
        case ExprKind::Paren:
            return Text(*e.args[0]);
        case ExprKind::Binary:
            return Join(e);
        case ExprKind::Name:
        case ExprKind::Call:
        case ExprKind::Field:
            return Ref(e);
        default:
            return e.isConstant ? ConstantValue(e) : Code{"WyStr()"};
    }
}

// The operands of a join `a + b + c`, leftmost first (through parentheses
// on the left, which change nothing in a left-associative chain).
std::vector<const Expr*> JoinParts(const Expr& e) {
    std::vector<const Expr*> parts;
    const Expr* left = &e;
    for (;;) {
        if (left->kind == ExprKind::Paren && left->type.kind == Kind::Str) {
            left = left->args[0].get();
        } else if (left->kind == ExprKind::Binary && left->op == Op::Add &&
                   left->type.kind == Kind::Str) {
            parts.push_back(left->args[1].get());
            left = left->args[0].get();
        } else {
            break;
        }
    }
    parts.push_back(left);
    std::reverse(parts.begin(), parts.end());
    return parts;
}

// True when e calls a user function (which may change any global).
bool HasUserCall(const Expr& e) {
    if (e.resolved == Resolved::Function) return true;
    for (const auto& a : e.args) {
        if (a && HasUserCall(*a)) return true;
    }
    return false;
}

// A join's value. Two operands: the run-time's WyStr operators, a literal on
// the left made a CyStr so that two C strings never meet as pointers. More:
// one WyStr that each operand is appended to in turn, left to right (a
// temporary block per `+` would cost an allocation and a copy each).
Code Emitter::Join(const Expr& e) {
    const std::vector<const Expr*> parts = JoinParts(e);
    auto operand = [&](const Expr& p) { return IsTextExpr(p) ? Text(p) : Number(p); };
    // A place on the left is read when `+` runs, after the right operand:
    // a call there that changes it goes through the block instead.
    const bool leftIsPlace = parts[0]->resolved == Resolved::Variable ||
                             parts[0]->resolved == Resolved::Element ||
                             parts[0]->kind == ExprKind::Field;
    if (parts.size() == 2 && !(leftIsPlace && HasUserCall(*parts[1]))) {
        Code a = operand(*parts[0]);
        Code b = operand(*parts[1]);
        std::string left;
        if (a.cstring) {
            left = "CyStr(" + a.text + ")";
        } else if (!IsTextExpr(*parts[0]) && (!IsTextExpr(*parts[1]) || b.cstring)) {
            left = "WyStr(" + a.text + ")";  // a number beside a number or a C string
        } else {
            left = At(a, kAdditive);
        }
        return {left + " + " + At(b, kAdditive + 1), kAdditive};
    }
    const std::string j = "__j" + std::to_string(++m_joins);
    std::string out = "[&] { WyStr " + j + "(" + operand(*parts[0]).text + "); ";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        out += j + " += " + operand(*parts[i]).text + "; ";
    }
    --m_joins;
    return {out + "return " + j + "; }()"};
}

// True when e names the symbol anywhere.
bool Mentions(const Expr& e, const Symbol* s) {
    if (e.symbol == s) return true;
    for (const auto& a : e.args) {
        if (a && Mentions(*a, s)) return true;
    }
    return false;
}

// True when evaluating e could read or change a text that may share its
// storage with a target that others can reach (a global, a BYREF parameter,
// a field, an element): a user function's call, or a read of such a text.
bool MayAlias(const Expr& e) {
    if ((e.kind == ExprKind::Call || e.kind == ExprKind::Name) && e.resolved == Resolved::Function)
        return true;
    if (e.type.kind == Kind::Str) {
        if (e.kind == ExprKind::Field) return true;
        if (e.resolved == Resolved::Element) return true;
        if (e.resolved == Resolved::Variable && e.symbol &&
            (e.symbol->kind == SymbolKind::Global ||
             (e.symbol->kind == SymbolKind::Param && e.symbol->byref)))
            return true;
    }
    for (const auto& a : e.args) {
        if (a && MayAlias(*a)) return true;
    }
    return false;
}

// True when e calls a command or a user function.
bool HasCall(const Expr& e) {
    if (e.resolved == Resolved::Function || e.resolved == Resolved::Command) return true;
    for (const auto& a : e.args) {
        if (a && HasCall(*a)) return true;
    }
    return false;
}

// True when a and b are the same place, found the same way twice without a
// side effect: a variable, a field of one, an element with such indices.
bool SamePlace(const Expr& a, const Expr& b) {
    if (a.kind == ExprKind::Paren) return SamePlace(*a.args[0], b);
    if (b.kind == ExprKind::Paren) return SamePlace(a, *b.args[0]);
    if (a.kind != b.kind || a.args.size() != b.args.size()) return false;
    switch (a.kind) {
        case ExprKind::Number:
        case ExprKind::Bool:
            return a.number == b.number;
        case ExprKind::Name:
        case ExprKind::Call:
            if (a.resolved != b.resolved || a.symbol != b.symbol || !a.symbol) return false;
            if (a.resolved == Resolved::Constant) return true;
            if (a.resolved != Resolved::Variable && a.resolved != Resolved::Element) return false;
            break;
        case ExprKind::Field:
            if (Lower(a.text) != Lower(b.text)) return false;
            break;
        case ExprKind::Unary:
        case ExprKind::Binary:
            if (a.op != b.op) return false;
            break;
        default:
            return false;
    }
    for (std::size_t i = 0; i < a.args.size(); ++i) {
        if (!SamePlace(*a.args[i], *b.args[i])) return false;
    }
    return true;
}

// `t$ = a + b + c` as appends to t$ when nothing after the first operand can
// see t$ change: `t$ = t$ + x` appends x, `t$ = a + x` assigns a and appends
// x. False (nothing emitted) when the join must be built first.
bool Emitter::AppendJoin(const Stmt& s) {
    const Expr& target = *s.target;
    const Expr& value = *s.expr;
    if (target.type.kind != Kind::Str || value.type.kind != Kind::Str) return false;
    if (value.kind != ExprKind::Binary && value.kind != ExprKind::Paren) return false;
    const std::vector<const Expr*> parts = JoinParts(value);
    if (parts.size() < 2) return false;
    // The place the target names.
    const Expr* base = &target;
    while (base->kind == ExprKind::Field || base->kind == ExprKind::Paren)
        base = base->args[0].get();
    if (!base->symbol) return false;
    const bool isVariable = target.kind == ExprKind::Name && target.resolved == Resolved::Variable;
    const bool reachable = !isVariable || base->symbol->kind == SymbolKind::Global ||
                           (base->symbol->kind == SymbolKind::Param && base->symbol->byref);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (Mentions(*parts[i], base->symbol)) return false;
        if (reachable && MayAlias(*parts[i])) return false;
    }
    const bool leftmost = SamePlace(*parts[0], target);
    if (!isVariable) {
        // A field or element is found once, before the operands run: nothing
        // they call may run first or move it.
        if (HasCall(target) || (!leftmost && MayAlias(*parts[0]))) return false;
    }
    std::string place = Ref(target).text;
    const bool scoped = !isVariable && parts.size() - (leftmost ? 1 : 0) > 1;
    if (scoped) {
        Line("{");
        ++m_depth;
        const std::string ref = "__t" + std::to_string(++m_temps);
        Line("WyStr& " + ref + " = " + place + ";");
        place = ref;
    }
    auto operand = [&](const Expr& p) { return IsTextExpr(p) ? Text(p) : Number(p); };
    if (!leftmost) Line(place + " = " + operand(*parts[0]).text + ";");
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Line(place + " += " + operand(*parts[i]).text + ";");
    }
    if (scoped) {
        --m_depth;
        Line("}");
    }
    return true;
}

Code Emitter::Compare(const Expr& e) {
    const char* op = "==";
    int prec = kRelational;
    switch (e.op) {
        case Op::Eq:
            op = "==";
            prec = kEquality;
            break;
        case Op::Ne:
            op = "!=";
            prec = kEquality;
            break;
        case Op::Lt:
            op = "<";
            break;
        case Op::Gt:
            op = ">";
            break;
        case Op::Le:
            op = "<=";
            break;
        default:
            op = ">=";
            break;
    }
    const Expr& a = *e.args[0];
    const Expr& b = *e.args[1];
    if (IsTextExpr(a) || IsTextExpr(b)) {
        return {"__TextCompare(" + Text(a).text + ", " + Text(b).text + ") " + op + " 0", prec};
    }
    return {At(Number(a), prec + 1) + " " + op + " " + At(Number(b), prec + 1), prec};
}

// A comparison, AND, OR or NOT (through parentheses): a condition of its own.
bool IsLogical(const Expr& e) {
    if (e.kind == ExprKind::Paren) return IsLogical(*e.args[0]);
    if (e.kind == ExprKind::Unary) return e.op == Op::Not;
    return e.kind == ExprKind::Binary && e.op >= Op::Or && e.op <= Op::Ge;
}

// A C++ condition (bool) of a number: comparisons and AND/OR directly, any
// other number against 0.
Code Emitter::Condition(const Expr& e) {
    if (e.kind == ExprKind::Paren) return Condition(*e.args[0]);
    if (e.kind == ExprKind::Unary && e.op == Op::Not) {
        const Expr& in = *e.args[0];
        // NOT of a plain number: the number against 0.
        if (!IsLogical(in)) return {At(Number(in), kRelational) + " == 0", kEquality};
        return {"!" + At(Condition(in), kUnary), kUnary};
    }
    if (e.kind == ExprKind::Binary) {
        switch (e.op) {
            case Op::Or:
            case Op::And: {
                const bool isAnd = e.op == Op::And;
                // Left to right at one level; an AND inside an OR keeps
                // parentheses of its own, as compilers ask (-Wparentheses).
                Code l = Condition(*e.args[0]);
                Code r = Condition(*e.args[1]);
                const int prec = isAnd ? kAnd : kOr;
                const std::string left = l.prec == prec ? l.text : At(l, kAnd + 1);
                return {left + (isAnd ? " && " : " || ") + At(r, kAnd + 1), prec};
            }
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Gt:
            case Op::Le:
            case Op::Ge:
                return Compare(e);
            default:
                break;
        }
    }
    return {At(Number(e), kRelational) + " != 0", kEquality};
}

// ---------------------------------------------------------------- statements

// A statement's position: its line. The file is set once where a function
// (or the main program) starts, since a function's statements all stand in
// one file and a call gives the caller's file and line back when it returns.
std::string Emitter::Mark(const SourceRange& r) const {
    return "__g_debugline = " + std::to_string(r.begin.line);
}

std::string Emitter::MarkedTest(const SourceRange& r, const Code& test) const {
    if (!m_options.debug) return test.text;
    return "(" + Mark(r) + ", " + test.text + ")";
}

void Emitter::Line(const std::string& text) {
    m_out.append(static_cast<std::size_t>(m_depth) * 4, ' ');
    m_out += text;
    m_out += '\n';
}

void Emitter::Body(const Block& block) {
    ++m_depth;
    for (const auto& s : block.stmts) Statement(*s);
    --m_depth;
}

void Emitter::DimArray(const std::string& name, const std::vector<ExprPtr>& sizes) {
    std::string out = "DIM(" + name;
    for (std::size_t i = 0; i < 8; ++i) {
        out += ", ";
        out += i < sizes.size() ? Number(*sizes[i]).text : "0.0";
    }
    Line(out + ");");
}

void Emitter::Statement(const Stmt& s) {
    auto mark = [&] {
        if (m_options.debug) Line(Mark(s.range) + ";");
    };
    switch (s.kind) {
        case StmtKind::Call:
            mark();
            Line(Value(*s.expr).text + ";");
            break;
        case StmtKind::Assign: {
            mark();
            // `x = x` changes nothing; Clang warns of it written out.
            const Expr* value = s.expr.get();
            while (value->kind == ExprKind::Paren) value = value->args[0].get();
            if (s.target->kind == ExprKind::Name && s.target->resolved == Resolved::Variable &&
                value->kind == ExprKind::Name && value->resolved == Resolved::Variable &&
                value->symbol == s.target->symbol && s.target->symbol) {
                Line("(void)" + Ref(*s.target).text + ";");
                break;
            }
            if (AppendJoin(s)) break;
            Line(Ref(*s.target).text + " = " + Value(*s.expr).text + ";");
            break;
        }
        case StmtKind::Local: {
            bool marked = false;
            for (const VarDecl& d : s.decls) {
                if (!d.init && d.sizes.empty()) continue;
                if (!marked) mark();
                marked = true;
                const std::string name = d.symbol ? d.symbol->cppName : BaseCppName(d.name);
                if (!d.sizes.empty()) {
                    DimArray(name, d.sizes);
                } else {
                    Line(name + " = " + Value(*d.init).text + ";");
                }
            }
            break;
        }
        case StmtKind::Dim:
            mark();
            for (const DimItem& d : s.dims) {
                DimArray(d.symbol ? d.symbol->cppName : BaseCppName(d.name), d.sizes);
            }
            break;
        case StmtKind::Read:
            mark();
            for (const auto& t : s.targets) Line("__READ(" + Ref(*t).text + ");");
            break;
        case StmtKind::Restore: {
            mark();
            int index = 0;
            if (!s.name.empty() && s.symbol) index = s.symbol->dataIndex;
            Line("__RESTORE(" + NumberLiteral(index) + ");");
            break;
        }
        case StmtKind::If:
            mark();
            If(s);
            break;
        case StmtKind::While:
            mark();
            Line("while (" + MarkedTest(s.range, Condition(*s.condition)) + ") {");
            Body(s.body);
            Line("}");
            break;
        case StmtKind::Repeat: {
            mark();
            Line("do {");
            Body(s.body);
            SourceRange until = s.endRange.begin.line > 0 ? s.endRange : s.condition->range;
            Code test = Condition(*s.condition);
            Line("} while (" + MarkedTest(until, {"!" + At(test, kUnary), kUnary}) + ");");
            break;
        }
        case StmtKind::For:
            mark();
            For(s);
            break;
        case StmtKind::Select:
            mark();
            Select(s);
            break;
        case StmtKind::Break:
            mark();
            Line("break;");
            break;
        case StmtKind::Continue:
            mark();
            Line("continue;");
            break;
        case StmtKind::Return:
            mark();
            if (s.expr) {
                Line("return " + Value(*s.expr).text + ";");
            } else {
                Line(ReturnZero(m_function));
            }
            break;
        case StmtKind::End:
            mark();
            Line("END();");
            break;
        default:
            // Declarations: emitted with the header, the globals and the functions.
            break;
    }
}

void Emitter::If(const Stmt& s) {
    for (std::size_t i = 0; i < s.branches.size(); ++i) {
        const IfBranch& b = s.branches[i];
        Code test = Condition(*b.condition);
        if (i == 0) {
            Line("if (" + test.text + ") {");
        } else {
            // An ELSEIF's test runs after the body above: it marks its own line.
            Line("} else if (" + MarkedTest(b.range, test) + ") {");
        }
        Body(b.body);
        if (i + 1 == s.branches.size()) {
            if (s.hasElse) {
                Line("} else {");
                Body(s.elseBody);
            }
            Line("}");
        }
    }
}

bool ConstantNumber(const Expr& e, double& value) {
    if (e.isConstant) {
        value = e.constValue;
        return true;
    }
    if (e.kind == ExprKind::Number) {
        value = e.number;
        return true;
    }
    if (e.kind == ExprKind::Paren || (e.kind == ExprKind::Unary && e.op == Op::Pos)) {
        return ConstantNumber(*e.args[0], value);
    }
    if (e.kind == ExprKind::Unary && e.op == Op::Neg && ConstantNumber(*e.args[0], value)) {
        value = -value;
        return true;
    }
    return false;
}

// True when the block holds a FOR whose STEP is not a constant.
bool HasVariableStep(const Block& block) {
    double v = 0;
    for (const auto& st : block.stmts) {
        if (st->kind == StmtKind::For && st->step && !ConstantNumber(*st->step, v)) return true;
        if (HasVariableStep(st->body) || HasVariableStep(st->elseBody)) return true;
        for (const IfBranch& b : st->branches) {
            if (HasVariableStep(b.body)) return true;
        }
        for (const SelectCase& c : st->cases) {
            if (HasVariableStep(c.body)) return true;
        }
    }
    return false;
}

// FOR: TO and STEP evaluated once, before the variable takes its first value;
// the sign of the step picks the test; after a normal end the variable holds
// the first value that failed it.
void Emitter::For(const Stmt& s) {
    const std::string var = s.symbol ? s.symbol->cppName : BaseCppName(s.name);
    double stepValue = 1;
    const bool constStep = !s.step || ConstantNumber(*s.step, stepValue);
    double toValue = 0;
    const bool constTo = ConstantNumber(*s.to, toValue);
    const int n = ++m_temps;
    const std::string toName = "__to" + std::to_string(n);
    const std::string stepName = "__step" + std::to_string(n);
    const std::string upName = "__up" + std::to_string(n);

    const bool scoped = !constTo || !constStep;
    if (scoped) {
        Line("{");
        ++m_depth;
    }
    std::string to = constTo ? At(Number(*s.to), kRelational + 1) : toName;
    if (!constTo) Line("const double " + toName + " = " + Number(*s.to).text + ";");
    const std::string from = Number(*s.from).text;
    auto loop = [&](const std::string& step, const std::string& test) {
        Line("for (" + var + " = " + from + "; " + MarkedTest(s.range, {test, kRelational}) + "; " +
             var + " += " + step + ") {");
        Body(s.body);
        Line("}");
    };
    if (constStep) {
        loop(s.step ? Number(*s.step).text : "1.0", var + (stepValue >= 0 ? " <= " : " >= ") + to);
    } else {
        Line("const double " + stepName + " = " + Number(*s.step).text + ";");
        // The step's sign is fixed once the loop starts: it picks the loop
        // once. A body holding such a loop itself is not written twice again.
        if (HasVariableStep(s.body)) {
            Line("const bool " + upName + " = " + stepName + " >= 0;");
            loop(stepName,
                 "(" + upName + " ? " + var + " <= " + to + " : " + var + " >= " + to + ")");
        } else {
            Line("if (" + stepName + " >= 0) {");
            ++m_depth;
            loop(stepName, var + " <= " + to);
            --m_depth;
            Line("} else {");
            ++m_depth;
            loop(stepName, var + " >= " + to);
            --m_depth;
            Line("}");
        }
    }
    if (scoped) {
        --m_depth;
        Line("}");
    }
}

// SELECT: the value once into a temporary, then an if/else chain over the
// CASE lines in order (the first match wins; BREAK leaves the loop around).
void Emitter::Select(const Stmt& s) {
    const bool text = IsTextExpr(*s.value);
    if (s.cases.empty()) {
        Line("(void)(" + Value(*s.value).text + ");");
        if (s.hasElse) {
            Line("{");
            Body(s.elseBody);
            Line("}");
        }
        return;
    }
    const std::string sel = "__sel" + std::to_string(++m_temps);
    Line("{");
    ++m_depth;
    Line((text ? "const WyStr " : "const double ") + sel + " = " + Value(*s.value).text + ";");
    auto is = [&](const Expr& v, const char* op) {
        if (text) return "__TextCompare(" + sel + ", " + Text(v).text + ") " + op + " 0";
        return sel + " " + op + " " + At(Number(v), kRelational + 1);
    };
    for (std::size_t i = 0; i < s.cases.size(); ++i) {
        const SelectCase& c = s.cases[i];
        std::string test;
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            const CaseValue& v = c.values[k];
            std::string one =
                v.high ? is(*v.low, ">=") + " && " + is(*v.high, "<=") : is(*v.low, "==");
            if (c.values.size() > 1) {
                if (v.high) one = "(" + one + ")";
                if (k) test += " || ";
            }
            test += one;
        }
        const int prec = c.values.size() > 1 ? kOr : (c.values[0].high ? kAnd : kEquality);
        const std::string cond = MarkedTest(c.range, {test, prec});
        if (i == 0) {
            Line("if (" + cond + ") {");
        } else {
            Line("} else if (" + cond + ") {");
        }
        Body(c.body);
    }
    if (s.hasElse) {
        Line("} else {");
        Body(s.elseBody);
    }
    Line("}");
    --m_depth;
    Line("}");
}

// Locals (and CONSTs) of a function, declared at its entry: 0 or "" until
// an initialiser runs where its LOCAL stands.
void Emitter::LocalDeclarations(const Stmt* fn) {
    auto it = m_locals.find(fn);
    if (it == m_locals.end()) return;
    for (const Symbol* s : it->second) {
        const std::string unused = Unread(s) ? "[[maybe_unused]] " : "";
        if (s->kind == SymbolKind::Const) {
            Line(unused + ConstDefinition(*s));
        } else if (s->type.kind == Kind::Num) {
            Line(unused + "double " + s->cppName + " = 0;");
        } else {
            Line(unused + CppType(s->type) + " " + s->cppName + ";");
        }
    }
}

void Emitter::FunctionDefinition(const Stmt& fn) {
    m_function = &fn;
    m_temps = 0;
    Line(Prototype(fn, true) + " {");
    ++m_depth;
    if (m_options.debug) {
        Line("__SourcePosition __pos;");
        Line("__g_debugfile = " + std::to_string(fn.range.begin.file) + ";");
    }
    LocalDeclarations(&fn);
    --m_depth;
    Body(fn.body);
    // A function that can fall off its end gives 0 or "".
    if (fn.body.stmts.empty() || fn.body.stmts.back()->kind != StmtKind::Return) {
        ++m_depth;
        Line(ReturnZero(&fn));
        --m_depth;
    }
    Line("}");
    Line("");
    m_function = nullptr;
}

void Emitter::MainProgram() {
    m_function = nullptr;
    m_temps = 0;
    Line("// The main program: the top-level statements of " +
         CommentText(m_program.sources.File(1).Display()) + ".");
    Line("double __MainGameSub_() {");
    ++m_depth;
    if (m_options.debug) {
        const int file = m_program.Main().file > 0 ? m_program.Main().file : 1;
        Line("__g_debugfile = " + std::to_string(file) + ";");
    }
    LocalDeclarations(nullptr);
    for (const Stmt* g : m_globals) {
        for (const VarDecl& d : g->decls) {
            if (d.sizes.empty()) continue;
            DimArray(d.symbol ? d.symbol->cppName : BaseCppName(d.name), d.sizes);
        }
    }
    for (const auto& s : m_program.Main().stmts) Statement(*s);
    Line("END();");
    Line("return 0;");
    --m_depth;
    Line("}");
    Line("");
}

// WinMain exactly as the hand-written game has it, with the settings.
void Emitter::WinMain() {
    std::string title = FileStem(m_program.sources.File(1).Display());
    long long width = 640, height = 480, fullscreen = 0, framerate = -1, mouse = 1;
    for (const Stmt* st : m_program.settings) {
        if (!st->value) continue;
        const std::string name = Lower(st->name);
        const Expr& v = *st->value;
        if (name == "title") {
            title = v.isConstant ? v.constText : v.text;
            continue;
        }
        double d = v.isConstant ? v.constValue : v.number;
        if (!std::isfinite(d) || std::fabs(d) > 2147483647.0) d = 0;
        const long long n = static_cast<long long>(std::trunc(d));
        if (name == "width") width = n;
        if (name == "height") height = n;
        if (name == "fullscreen") fullscreen = n;
        if (name == "framerate") framerate = n;
        if (name == "mouse") mouse = n;
    }
    const std::size_t files = static_cast<std::size_t>(m_program.sources.Count());
    const std::size_t items = m_program.data.size();
    Line("using namespace __TARNEX__;");
    Line("");
    Line("int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd) {");
    ++m_depth;
    Line("__WY_RESX = " + std::to_string(width) + ";");
    Line("__WY_RESY = " + std::to_string(height) + ";");
    Line("__g_cmdline = lpCmdLine;");
    Line("__WY_FULLSCREEN = " + std::to_string(fullscreen) + ";");
    Line("__WY_FRAMERATE = " + std::to_string(framerate) + ";");
    Line(std::string("__WY_DEBUG = ") + (m_options.debug ? "1" : "0") + ";");
    Line("__WY_WANTMOUSE = " + std::to_string(mouse) + ";");
    Line("__GlobalInit(hInstance, hPrevInstance, __g_cmdline.c_str(), nShowCmd, " +
         StringLiteral(title) + ");");
    Line("__g_my = __g_mx = 100;");
    Line("__g_errorline = __g_error = __g_debugline = 0;");
    if (m_options.debug) {
        Line("__SetSourceFiles(__programFiles, " + std::to_string(files) + ");");
    }
    Line(items ? "__SetData(__programData, " + std::to_string(items) + ");"
               : "__SetData(nullptr, 0);");
    Line("__MainGameSub_();");
    Line("__EndProgram();");
    Line("return 0;");
    --m_depth;
    Line("}");
}

// ---------------------------------------------------------------- declarations

void Emitter::EmitRecord(const Stmt* type, std::set<const Stmt*>& done,
                         std::set<const Stmt*>& busy) {
    if (done.count(type) || busy.count(type)) return;
    busy.insert(type);
    // A record holding a record needs that one defined first.
    for (const VarDecl& d : type->decls) {
        if (d.typeName.empty()) continue;
        if (const Stmt* inner = FindRecord(d.typeName)) EmitRecord(inner, done, busy);
    }
    busy.erase(type);
    done.insert(type);
    Line("struct " + RecordName(type) + " {");
    ++m_depth;
    for (const VarDecl& d : type->decls) {
        const std::string member = MemberName(type, d.name);
        const Stmt* inner = d.typeName.empty() ? nullptr : FindRecord(d.typeName);
        if (inner) {
            Line(RecordName(inner) + " " + member + ";");
        } else if (IsTextName(d.name)) {
            Line("WyStr " + member + ";");
        } else {
            Line("double " + member + " = 0;");
        }
    }
    --m_depth;
    Line("};");
    Line("");
}

std::string Emitter::ConstDefinition(const Symbol& s) const {
    if (s.type.kind == Kind::Str) {
        return "constexpr const char " + s.cppName + "[] = " + StringLiteral(s.constText) + ";";
    }
    return "constexpr double " + s.cppName + " = " + NumberLiteral(s.constValue) + ";";
}

std::string Emitter::GlobalDefinition(const VarDecl& d) const {
    const std::string name = d.symbol ? d.symbol->cppName : BaseCppName(d.name);
    TypeRef t;
    if (d.symbol) {
        t = d.symbol->type;
    } else {
        t.kind = IsTextName(d.name) ? Kind::Str : Kind::Num;
    }
    if (t.kind == Kind::Num) {
        double v = 0;
        if (d.init) v = d.init->isConstant ? d.init->constValue : d.init->number;
        return "double " + name + " = " + (d.init ? NumberLiteral(v) : std::string("0")) + ";";
    }
    if (t.kind == Kind::Str && d.init) {
        return "WyStr " + name + " = " +
               StringLiteral(d.init->isConstant ? d.init->constText : d.init->text) + ";";
    }
    return CppType(t) + " " + name + ";";
}

std::string Emitter::Header() {
    const std::string main = m_program.sources.File(1).Display();
    m_out.clear();
    Line("// program.h — the records, constants, globals and functions of the program");
    Line("// " + CommentText(main) +
         ", made by tarnexc from its source files; every unit includes it.");
    Line("#pragma once");
    Line("");
    Line("#include <tarnex/tarnex.h>");
    Line("");
    Line("namespace __TARNEX__ {");
    Line("");
    if (!m_recordOrder.empty()) {
        Line("// ---- records");
        std::set<const Stmt*> done, busy;
        for (const Stmt* t : m_recordOrder) EmitRecord(t, done, busy);
    }
    std::vector<const Symbol*> consts;
    for (const auto& p : m_program.symbols) {
        if (p->kind == SymbolKind::Const && p->function == nullptr) consts.push_back(p.get());
    }
    if (!consts.empty()) {
        Line("// ---- constants");
        for (const Symbol* s : consts) Line(ConstDefinition(*s));
        Line("");
    }
    bool any = false;
    for (const Stmt* g : m_globals) {
        for (const VarDecl& d : g->decls) {
            if (!any) Line("// ---- globals");
            any = true;
            std::string def = GlobalDefinition(d);
            // The definition without its initialiser.
            std::size_t eq = def.find(" = ");
            if (eq != std::string::npos) def = def.substr(0, eq) + ";";
            Line("extern " + def);
        }
    }
    if (any) Line("");
    if (!m_functions.empty()) {
        Line("// ---- functions");
        for (const Stmt* f : m_functions) Line(Prototype(*f) + ";");
        Line("");
    }
    if (!m_natives.empty()) {
        Line("// ---- functions written in C++ (NATIVE)");
        for (const Stmt* f : m_natives) Line(Prototype(*f) + ";  // " + CommentText(f->path));
        Line("");
    }
    Line("}  // namespace __TARNEX__");
    return m_out;
}

std::string Emitter::UnitStart(int file) const {
    const std::string& name = m_program.sources.File(file).Display();
    return "// " + CommentText(FileStem(name)) + ".cpp — made by tarnexc from " +
           CommentText(name) + ".\n" + "#include \"program.h\"\n\nnamespace __TARNEX__ {\n\n";
}

EmittedProgram Emitter::Run() {
    EmittedProgram result;
    // Only a checked program without errors has every node the C++ needs.
    if (m_program.modules.empty() || m_program.diags.HasErrors()) return result;
    CollectDeclarations();

    // One unit per source file, named after it; a second file of the same
    // name in another folder gets a number.
    std::set<std::string> unitNames;
    for (const auto& module : m_program.modules) {
        const int file = module->file > 0 ? module->file : 1;
        std::string stem = FileStem(m_program.sources.File(file).Display());
        std::string name = stem;
        for (int k = 2; unitNames.count(Lower(name)); ++k) {
            name = stem + "_" + std::to_string(k);
        }
        unitNames.insert(Lower(name));

        m_out = UnitStart(file);
        const bool isMain = module.get() == m_program.modules.front().get();
        if (isMain) {
            bool any = false;
            for (const Stmt* g : m_globals) {
                for (const VarDecl& d : g->decls) {
                    if (!any) Line("// ---- globals");
                    any = true;
                    Line(GlobalDefinition(d));
                }
            }
            if (any) Line("");
            if (!m_program.data.empty()) {
                Line("// The DATA items in program order.");
                Line("static const __DataItem __programData[] = {");
                ++m_depth;
                for (const Expr* d : m_program.data) {
                    if (d->type.kind == Kind::Str) {
                        Line("{" + StringLiteral(d->isConstant ? d->constText : d->text) + ", 0},");
                    } else {
                        Line("{nullptr, " +
                             NumberLiteral(d->isConstant ? d->constValue : d->number) + "},");
                    }
                }
                --m_depth;
                Line("};");
                Line("");
            }
            if (m_options.debug) {
                Line("// The source files by number (file 1 is the main file).");
                std::string list;
                for (int i = 1; i <= m_program.sources.Count(); ++i) {
                    if (i > 1) list += ", ";
                    list += StringLiteral(m_program.sources.File(i).Display());
                }
                Line("static const char* const __programFiles[] = {" + list + "};");
                Line("");
            }
        }
        for (const auto& st : module->stmts) {
            if (st->kind == StmtKind::Function) FunctionDefinition(*st);
        }
        if (isMain) MainProgram();
        Line("}  // namespace __TARNEX__");
        if (isMain) {
            Line("");
            WinMain();
        }
        result.units.push_back({name + ".cpp", m_out});

        for (const auto& st : module->stmts) {
            if (st->kind != StmtKind::Native) continue;
            std::string path = st->path;
            if (!IsAbsolute(path)) path = DirectoryOf(m_program.sources.File(file).Path()) + path;
            if (std::find(result.natives.begin(), result.natives.end(), path) ==
                result.natives.end()) {
                result.natives.push_back(path);
            }
        }
    }
    result.header = {"program.h", Header()};
    return result;
}

}  // namespace

EmittedProgram Emit(const Program& program, const EmitOptions& options) {
    return Emitter(program, options).Run();
}

}  // namespace tbas

// The parser: one file's tokens into its syntax tree.
//
// Recursive descent over the grammar, with recovery at statement level: the
// first mistake in a statement is reported and the rest of the statement is
// skipped, so one mistake gives one message. Blocks keep a stack of what is
// open; a closer that belongs to an enclosing block closes the inner ones with
// one message at the closer, and a closer nothing open takes is one message.
#include "front/parser.h"

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "front/lexer.h"

namespace tbas {

namespace {

// How deep expressions and blocks may nest before the parser refuses.
constexpr int kMaxExprDepth = 100;
// m_stack counts its File entry too, so 99 nested blocks fit and TooDeep refuses the next.
constexpr std::size_t kMaxBlockDepth = 100;
constexpr int kMaxExprOps = 1000;  // operators and fields in one expression

// The words that end a block (or a part of one), as the parser sees them.
enum class Closer {
    None,
    Newline,  // only inside a one-line IF
    Eof,
    Next,
    Wend,
    Until,
    EndIf,
    Else,
    ElseIf,
    Case,
    Default,
    EndSelect,
    EndFunction,
    EndType,
    // Must stay last, because m_lastCloser takes its size from it.
    Function,  // a FUNCTION inside a FUNCTION ends the first
};

// File lies at the bottom of the stack for the whole parse. IfLine is apart from If because the
// end of its line closes it and no ENDIF belongs to it.
enum class Blk { File, If, IfLine, While, Repeat, For, Select, Function, Type };

// An elseIf whose file is 0 means that none was seen; real file ids start at 1.
struct Open {
    Blk kind;
    SourceRange range;  // its keyword
    const char* keyword;
    SourceRange elseIf;  // If: an `ELSE IF` in it, which opens an IF of its own
};

// The empty result for File and IfLine tells Unclosed to leave out the `close it with` help.
const char* CloserOf(Blk kind) {
    switch (kind) {
        case Blk::If:
            return "ENDIF";
        case Blk::While:
            return "WEND";
        case Blk::Repeat:
            return "UNTIL";
        case Blk::For:
            return "NEXT";
        case Blk::Select:
            return "ENDSELECT";
        case Blk::Function:
            return "ENDFUNCTION";
        case Blk::Type:
            return "ENDTYPE";
        default:
            return "";
    }
}

// ParseBlock asks this of each open block, not just the innermost, so the closer of an outer block
// ends the inner ones as well. As File takes FUNCTION and the end of the file, those two end
// whatever is open.
bool Accepts(Blk kind, Closer c) {
    switch (kind) {
        case Blk::File:
            return c == Closer::Eof || c == Closer::Function;
        case Blk::If:
            return c == Closer::ElseIf || c == Closer::Else || c == Closer::EndIf;
        case Blk::IfLine:
            return c != Closer::None;  // a one-line IF ends at any closer
        case Blk::While:
            return c == Closer::Wend;
        case Blk::Repeat:
            return c == Closer::Until;
        case Blk::For:
            return c == Closer::Next;
        case Blk::Select:
            return c == Closer::Case || c == Closer::Default || c == Closer::EndSelect;
        case Blk::Function:
            return c == Closer::EndFunction || c == Closer::Function || c == Closer::Eof;
        case Blk::Type:
            return c == Closer::EndType;
    }
    return false;
}

// The opener a stray closer lacks.
const char* OpenerOf(Closer c) {
    switch (c) {
        case Closer::Next:
            return "FOR";
        case Closer::Wend:
            return "WHILE";
        case Closer::Until:
            return "REPEAT";
        case Closer::EndIf:
        case Closer::Else:
        case Closer::ElseIf:
            return "IF";
        case Closer::Case:
        case Closer::Default:
        case Closer::EndSelect:
            return "SELECT";
        case Closer::EndFunction:
            return "FUNCTION";
        case Closer::EndType:
            return "TYPE";
        default:
            return "";
    }
}

// Names and keywords are compared in either case by passing both sides through here.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

ExprPtr MakeExpr(ExprKind kind, SourceRange range) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->range = range;
    return e;
}

ExprPtr MakeUnary(Op op, SourceRange range, ExprPtr operand) {
    auto e = MakeExpr(ExprKind::Unary, range);
    e->op = op;
    e->args.push_back(std::move(operand));
    return e;
}

// The operands go into args in source order, left then right; later stages can tell `a - b` from
// `b - a` by that order alone.
ExprPtr MakeBinary(Op op, SourceRange range, ExprPtr l, ExprPtr r) {
    auto e = MakeExpr(ExprKind::Binary, range);
    e->op = op;
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return e;
}

StmtPtr MakeStmt(StmtKind kind, SourceRange range) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->range = range;
    return s;
}

// Op::None doubles as the answer "not a comparison", which ParseComparison uses to decide whether
// to go on.
Op CompareOp(Tok t) {
    switch (t) {
        case Tok::Eq:
            return Op::Eq;
        case Tok::Ne:
            return Op::Ne;
        case Tok::Lt:
            return Op::Lt;
        case Tok::Gt:
            return Op::Gt;
        case Tok::Le:
            return Op::Le;
        case Tok::Ge:
            return Op::Ge;
        default:
            return Op::None;
    }
}

// Reads the tokens with one position, m_pos, and never resizes m_toks after the constructor. Many
// methods rely on that: they keep a `const Token&` from Cur() and still use it after Advance. Two
// pieces of state steer recovery: m_stmtError mutes a statement after its first message, and
// m_stack holds the open blocks.
class Parser {
public:
    Parser(const SourceFile& file, Diagnostics& diags)
        : m_file(file), m_diags(diags), m_toks(Lex(file)) {}

    // Two scans over all tokens come first, for the last closers and the jump targets, because
    // blocks and name statements need to know what comes later in the file. The loop then reads
    // top-level statements. As in the other loops here, the guard bounds the passes by the number
    // of tokens, so no input can keep it running.
    std::unique_ptr<Module> Run() {
        auto module = std::make_unique<Module>();
        module->file = m_file.Id();
        m_stack.push_back(Open{Blk::File, SourceRange{}, "", {}});
        FindLastClosers();
        // ParseNameStatement needs these to tell a line label from a call followed by `:`.
        for (std::size_t i = 0; i + 1 < m_toks.size(); ++i) {
            bool jump = m_toks[i].kind == Tok::KwGoto || m_toks[i].kind == Tok::KwGosub;
            if (jump && m_toks[i + 1].kind == Tok::Name)
                m_jumpTargets.insert(Upper(m_toks[i + 1].text));
        }
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            m_unwinding = false;  // nothing is open here
            SkipSeps();
            if (Cur().kind == Tok::End) break;
            Closer c = CloserAt();
            // FUNCTION counts as a closer inside blocks, but here it starts a statement.
            if (c != Closer::None && c != Closer::Function) {
                Stray(c);
                continue;
            }
            std::size_t before = m_pos;
            StmtPtr s = ParseStatement();
            if (s) module->stmts.push_back(std::move(s));
            // A statement that took no token would be met again at the same place, so one token is
            // dropped to move on.
            if (m_pos == before) Advance();
        }
        return module;
    }

private:
    // ---- tokens

    const Token& Cur() const { return m_toks[m_pos]; }
    // Beyond the last token it answers with End, so looking ahead needs no check of its own.
    const Token& Peek(std::size_t n = 1) const {
        std::size_t i = m_pos + n;
        return i < m_toks.size() ? m_toks[i] : m_toks.back();
    }
    bool Is(Tok kind) const { return Cur().kind == kind; }

    // Passing a token is what brings out its lexical mistake if nothing has reported it yet. It
    // goes through Error, so in a statement that already has its message it is dropped, yet still
    // marked as reported. At End the position stays where it is.
    void Advance() {
        Token& t = m_toks[m_pos];
        if (!t.error.empty() && !t.reported) {
            t.reported = true;
            Diagnostic& d = Error(t.range, t.error);
            if (!t.help.empty()) d.help.push_back(t.help);
        }
        if (m_pos + 1 < m_toks.size()) ++m_pos;
    }

    bool Accept(Tok kind) {
        if (!Is(kind)) return false;
        Advance();
        return true;
    }

    // ---- messages

    // The first mistake of a statement; later ones in it are not reported.
    Diagnostic& Error(SourceRange range, std::string message) {
        // Callers add notes and help to the result without asking whether the message counts, so a
        // muted one gets a throwaway Diagnostic. Its empty message is how callers such as
        // ExpectName and Stray see that nothing was reported.
        if (m_stmtError) {
            m_scratch = Diagnostic{};
            return m_scratch;
        }
        m_stmtError = true;
        return m_diags.Error(range, std::move(message));
    }

    // A mistake at the current token; a token the lexer could not read gives its own message.
    Diagnostic& ErrorHere(std::string message) {
        // Three cases in order: a line that ended too early, a token with its own unreported
        // lexical mistake, and any other token, which gets the caller's message. The lexer's
        // message wins because it names the cause.
        Token& t = m_toks[m_pos];
        if (t.kind == Tok::Newline && !m_stmtError) {
            // The line ended too early: what follows on the next line is part of this mistake.
            m_dangling = true;
            // Must be asked before the message is moved away on the next line.
            bool expression = message.rfind("expected an expression", 0) == 0;
            Diagnostic& d = Error(t.range, std::move(message));
            if (expression)
                d.help.push_back("a statement continues on the next line only after ` _`");
            return d;
        }
        if (!t.error.empty() && !t.reported) {
            t.reported = true;
            Diagnostic& d = Error(t.range, t.error);
            if (!t.help.empty()) d.help.push_back(t.help);
            return d;
        }
        return Error(t.range, std::move(message));
    }

    static std::string Describe(const Token& t) {
        switch (t.kind) {
            case Tok::End:
                return "the end of the file";
            case Tok::Newline:
                return "the end of the line";
            case Tok::Name:
            case Tok::Number:
                return t.text;
            case Tok::String:
                return "a text";
            default:
                return "'" + (t.kind == Tok::Bad ? t.text : Upper(t.text)) + "'";
        }
    }

    Diagnostic& Expected(const std::string& what) {
        return ErrorHere("expected " + what + ", found " + Describe(Cur()));
    }

    bool Expect(Tok kind) {
        if (Accept(kind)) return true;
        Expected(std::string("'") + TokSpelling(kind) + "'");
        return false;
    }

    // A name token; on a mistake an empty name is returned.
    Token ExpectName(const char* what) {
        // Returns a copy. Callers test kind for Name; after a mistake the token has the default
        // kind End, an empty text and the range of what stood there, and nothing has been
        // consumed.
        if (Is(Tok::Name)) {
            Token t = Cur();
            Advance();
            return t;
        }
        // Relies on the order of Tok, where the keywords come last, beginning with KwAnd.
        bool keyword = Cur().kind >= Tok::KwAnd;
        std::string word = Upper(Cur().text);
        Diagnostic& d = Expected(what);
        if (keyword && d.help.empty() && !d.message.empty()) {
            d.help.push_back("'" + word + "' is a keyword: choose another name");
        }
        Token t;
        t.range = Cur().range;
        return t;
    }

    // ")" closing the "(" at open; a line end ends an unclosed group.
    bool CloseParen(const Token& open) {
        if (Accept(Tok::RParen)) return true;
        Diagnostic& d = ErrorHere("expected ')'");
        // The note fits only this method's own message, not one that came from the lexer or was
        // muted, so the text is compared.
        if (d.notes.empty() && d.message == "expected ')'")
            d.notes.push_back({open.range, "to match this '('"});
        return false;
    }

    // ---- statement ends and recovery

    bool AtStatementEnd() const {
        // ELSE ends a statement only within a one-line IF: in `IF a THEN x = 1 ELSE x = 2` the
        // first assignment must stop before it. Elsewhere a leftover ELSE is reported.
        Tok k = Cur().kind;
        return k == Tok::Newline || k == Tok::End || k == Tok::Colon ||
               (k == Tok::KwElse && m_lineDepth > 0);
    }

    void SkipToStatementEnd() {
        // Stops at a `:` as well, so the statements after a broken one on the same line are still
        // parsed.
        for (std::size_t guard = 0; guard <= m_toks.size() && !AtStatementEnd(); ++guard) Advance();
    }

    // After a statement: a mistake skips the rest, anything left over is one message.
    void EndStatement() {
        if (!m_stmtError && !AtStatementEnd()) Expected("the end of the statement");
        SkipToStatementEnd();
    }

    void SkipSeps() {
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            // Within a one-line IF the line end must stay in place, as CloserAt reports it as the
            // closer of that IF.
            if (Is(Tok::Colon) || (Is(Tok::Newline) && m_lineDepth == 0)) {
                Advance();
            } else {
                break;
            }
        }
    }

    // ---- blocks

    // The closer at the current token, and how many tokens it takes.
    Closer CloserAt(int* count = nullptr) const {
        // Consumes nothing. `count` becomes 2 for the two-word closers such as `END IF`. An END
        // followed by anything else gives Closer::None and is read as the statement that ends the
        // program.
        if (count) *count = 1;
        switch (Cur().kind) {
            case Tok::Newline:
                return m_lineDepth > 0 ? Closer::Newline : Closer::None;
            case Tok::End:
                return Closer::Eof;
            case Tok::KwNext:
                return Closer::Next;
            case Tok::KwWend:
            case Tok::KwEndWhile:
                return Closer::Wend;
            case Tok::KwUntil:
                return Closer::Until;
            case Tok::KwEndIf:
                return Closer::EndIf;
            case Tok::KwElse:
                return Closer::Else;
            case Tok::KwElseIf:
                return Closer::ElseIf;
            case Tok::KwCase:
                return Closer::Case;
            case Tok::KwDefault:
                return Closer::Default;
            case Tok::KwEndSelect:
                return Closer::EndSelect;
            case Tok::KwEndFunction:
                return Closer::EndFunction;
            case Tok::KwEndType:
                return Closer::EndType;
            case Tok::KwFunction:
                return Closer::Function;
            case Tok::KwEnd: {
                Closer c = Closer::None;
                switch (Peek().kind) {
                    case Tok::KwIf:
                        c = Closer::EndIf;
                        break;
                    case Tok::KwWhile:
                        c = Closer::Wend;
                        break;
                    case Tok::KwSelect:
                        c = Closer::EndSelect;
                        break;
                    case Tok::KwFunction:
                        c = Closer::EndFunction;
                        break;
                    case Tok::KwType:
                        c = Closer::EndType;
                        break;
                    default:
                        break;
                }
                if (c != Closer::None && count) *count = 2;
                return c;
            }
            default:
                return Closer::None;
        }
    }

    // The closer's range (both words of END IF) and its spelling.
    SourceRange CloserRange(int count) const {
        SourceRange r = Cur().range;
        // Two words on one line are marked together: END in column 5 and IF, two long, in column 9
        // give 9 + 2 - 5 = 6. If a continued line separates them, the first word alone is marked.
        if (count == 2 && Peek().range.begin.line == r.begin.line) {
            r.length = Peek().range.begin.col + Peek().range.length - r.begin.col;
        }
        return r;
    }

    std::string CloserText(Closer c, int count) const {
        if (c == Closer::Eof) return "the end of the file";
        if (c == Closer::Newline) return "the end of the line";
        std::string s = Upper(Cur().text);
        if (count == 2) s += " " + Upper(Peek().text);
        return "'" + s + "' on line " + std::to_string(Cur().range.begin.line);
    }

    // Takes the closer at the current token; returns its range.
    SourceRange TakeCloser() {
        // A taken closer means blocks and text agree again, so m_unwinding is cleared and the next
        // unclosed block gets a message. Forgetting the last one-line IF keeps Stray from blaming
        // one that stands before this closer.
        int count = 1;
        CloserAt(&count);
        SourceRange r = CloserRange(count);
        for (int i = 0; i < count; ++i) Advance();
        m_unwinding = false;
        m_lastLineIf = SourceRange{};
        return r;
    }

    // The block `open` ends without its closer, at the current token: one
    // message for all blocks the closer of an enclosing one ends.
    void Unclosed(const Open& open) {
        if (m_forced) {
            // A stray closer stood for this block's own, already reported.
            m_forced = false;
            TakeCloser();
            SkipToStatementEnd();
            return;
        }
        // An inner block has already been reported for the same closer. The enclosing blocks end
        // quietly until one of them takes it.
        if (m_unwinding) return;
        m_unwinding = true;
        int count = 1;
        Closer c = CloserAt(&count);
        std::string before;
        if (c == Closer::None) {
            before = Is(Tok::End)
                         ? "the end of the file"
                         : Describe(Cur()) + " on line " + std::to_string(Cur().range.begin.line);
        } else {
            before = CloserText(c, count);
        }
        // Goes straight to m_diags, so a mistake in the last statement of the block cannot mute
        // it.
        Diagnostic& d =
            m_diags.Error(CloserRange(count), std::string("'") + open.keyword + "' on line " +
                                                  std::to_string(open.range.begin.line) +
                                                  " is not closed before " + before);
        d.notes.push_back({open.range, std::string("'") + open.keyword + "' opened here"});
        std::string closer = CloserOf(open.kind);
        // `END` alone where `END IF` was meant: it ends the program instead.
        bool endMeant = open.kind == Blk::If || open.kind == Blk::While ||
                        open.kind == Blk::Select || open.kind == Blk::Function;
        // The hint needs an END alone on its line that stood directly in this block: the same
        // stack depth, and a line below the opener. The address test keeps it to the block on top
        // of the stack, whose depth is the one compared.
        if (endMeant && m_bareEnd.begin.file != 0 && m_bareEndDepth == m_stack.size() &&
            &open == &m_stack.back() && m_bareEnd.begin.line > open.range.begin.line) {
            d.notes.push_back({m_bareEnd, std::string("this 'END' ends the program: it does not "
                                                      "close the '") +
                                              open.keyword + "'"});
            d.help.push_back("close it with `" + closer + "` or `END " + open.keyword + "`");
        } else if (!closer.empty()) {
            d.help.push_back("close it with `" + closer + "`");
        }
        if (m_stack.size() > 1) {
            // `ELSE IF` opens an IF inside the ELSE: what was left open may be the outer one.
            for (const Open& o : m_stack) {
                // File 0 means this block has no `ELSE IF`. The first one found, going outwards
                // in, is enough for the hint.
                if (o.elseIf.begin.file == 0) continue;
                d.notes.push_back(
                    {o.elseIf, "'ELSE IF' opens an 'IF' of its own inside the 'ELSE'"});
                d.help.push_back("write `ELSEIF` to go on with the same 'IF'");
                break;
            }
        }
    }

    // The closer that ends a block of this kind in the file's text.
    static Closer EndOf(Blk kind) {
        // File, IfLine and Type give None, which makes StrayEndsBlock leave them alone.
        switch (kind) {
            case Blk::If:
                return Closer::EndIf;
            case Blk::While:
                return Closer::Wend;
            case Blk::Repeat:
                return Closer::Until;
            case Blk::For:
                return Closer::Next;
            case Blk::Select:
                return Closer::EndSelect;
            case Blk::Function:
                return Closer::EndFunction;
            default:
                return Closer::None;
        }
    }

    // The last token of each kind of closer, for the stray closer that stands
    // for the innermost block's own (REPEAT ... WEND).
    void FindLastClosers() {
        // CloserAt reads the current token, so m_pos is borrowed for the scan and put back. Later
        // positions overwrite earlier ones, which leaves the last. A kind that does not occur
        // keeps 0.
        std::size_t keep = m_pos;
        for (m_pos = 0; m_pos < m_toks.size(); ++m_pos) {
            m_lastCloser[static_cast<int>(CloserAt())] = m_pos;
        }
        m_pos = keep;
    }

    // A stray closer where the innermost block's own closer never comes: it is
    // taken as that closer, with one message.
    bool StrayEndsBlock(Closer c) {
        // Takes WEND for a missing UNTIL, for example, but only if no UNTIL follows anywhere in
        // the file. If one does, the result is false and ParseBlock treats the WEND as a stray.
        // Without this rule the REPEAT would stay open and take in the rest of the file or
        // function.
        const Open& top = m_stack.back();
        Closer mine = EndOf(top.kind);
        if (mine == Closer::None || m_lastCloser[static_cast<int>(mine)] > m_pos) return false;
        // The statement before may have left the flag set, which would mute this message.
        m_stmtError = false;
        int count = 1;
        CloserAt(&count);
        std::string word = Upper(Cur().text);
        if (count == 2) word += " " + Upper(Peek().text);
        Diagnostic& d = Error(CloserRange(count), "'" + word + "' without '" + OpenerOf(c) + "'");
        d.notes.push_back({top.range, std::string("'") + top.keyword + "' opened here"});
        d.help.push_back(std::string("close the '") + top.keyword + "' with `" +
                         CloserOf(top.kind) + "`");
        // The closer is not consumed here. ParseBlock returns, the block's method finds a closer
        // that is not its own and calls Unclosed, which sees this flag and takes it.
        m_forced = true;
        return true;
    }

    // A closer that no open block takes: one message, and the statement is skipped.
    void Stray(Closer c) {
        // Setting the flag first makes the Error below go to the scratch message, and each refused
        // block uses up one such quiet pass.
        m_stmtError = m_refused > 0;  // a refused block's closer passes quietly
        if (m_refused > 0) --m_refused;
        int count = 1;
        CloserAt(&count);
        std::string word = Upper(Cur().text);
        if (count == 2) word += " " + Upper(Peek().text);
        Diagnostic& d = Error(CloserRange(count), "'" + word + "' without '" + OpenerOf(c) + "'");
        bool ifWord = c == Closer::EndIf || c == Closer::Else || c == Closer::ElseIf;
        // An ENDIF or ELSE without an IF often follows an IF that already ended with its line, so
        // that IF is pointed at, unless the message was muted.
        if (ifWord && m_lastLineIf.begin.file != 0 && !d.message.empty()) {
            d.notes.push_back(
                {m_lastLineIf,
                 "this 'IF' has statements after 'THEN' on its line, so it ends with the line"});
            d.help.push_back(
                "start the statements on the line after 'THEN' to make it a block 'IF'");
        }
        // Both words of `END IF` must go, or the IF left behind would be read as a new statement.
        for (int i = 0; i < count; ++i) Advance();
        SkipToStatementEnd();
    }

    // Statements up to a closer that an open block takes.
    void ParseBlock(Block& out) {
        // Returns with the closer still at the current token. The caller checks whether it is its
        // own and either takes it or calls Unclosed. Statements are appended to `out`, so a second
        // call on the same block, as after a second ELSE, adds to it.
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            SkipSeps();
            Closer c = CloserAt();
            if (c != Closer::None) {
                bool taken = false;
                for (const Open& o : m_stack) taken = taken || Accepts(o.kind, c);
                // StrayEndsBlock is asked only when no open block takes the closer, so a closer
                // meant for an outer block is not used up by an inner one.
                if (taken || StrayEndsBlock(c)) return;
                Stray(c);
                continue;
            }
            std::size_t before = m_pos;
            StmtPtr s = ParseStatement();
            if (s) out.stmts.push_back(std::move(s));
            if (m_pos == before) Advance();
        }
    }

    bool TooDeep(const Token& t) {
        // Callers skip the header and return an Error statement without opening a block, so the
        // body's statements land in the enclosing block. Each refusal is counted, as its closer
        // will be one too many later. Further refusals stay silent while earlier ones are still
        // waiting for theirs.
        if (m_stack.size() < kMaxBlockDepth) return false;
        if (m_refused == 0) Error(t.range, "blocks are nested too deeply");
        m_stmtError = true;
        ++m_refused;  // its closer is passed over quietly
        return true;
    }

    // ---- statements

    StmtPtr ErrorStmt(SourceRange range) { return MakeStmt(StmtKind::Error, range); }

    // A declaration that only stands at the top level of a file.
    bool TopLevelOnly(const Token& t, const char* help = nullptr) {
        // One entry on the stack is the File itself, so nothing is open. Callers parse the
        // statement even when this fails, to get past its tokens, and then put an Error statement
        // in its place.
        if (m_stack.size() == 1) return true;
        Diagnostic& d =
            Error(t.range, "'" + Upper(t.text) + "' must stand at the top level of a file");
        if (help) d.help.push_back(help);
        return false;
    }

    // Counts each keyword as a start, even one such as THEN, and depends on the keywords coming
    // last in Tok.
    static bool StartsStatement(Tok kind) { return kind == Tok::Name || kind >= Tok::KwAnd; }

    // `+` and `-` are missing on purpose: after a complete argument they would have been read as
    // operators, so CallStmt does not meet them as the start of another value.
    static bool StartsExpr(Tok kind) {
        return kind == Tok::Name || kind == Tok::Number || kind == Tok::String ||
               kind == Tok::LParen || kind == Tok::KwTrue || kind == Tok::KwFalse ||
               kind == Tok::KwNot;
    }

    // Clears m_stmtError, which gives each statement one message of its own. It returns null when
    // there is nothing to keep, and an Error statement when something stood there but could not be
    // used.
    StmtPtr ParseStatement() {
        m_stmtError = false;
        m_exprOps = 0;
        bool dangling = m_dangling;
        m_dangling = false;
        // After a line that broke off, as in `x = 1 +`, a next line starting with `(` or a number
        // is taken for the rest of it and skipped quietly. A name or keyword there starts a
        // statement as usual.
        if (dangling && Cur().lineStart && !StartsStatement(Cur().kind)) {
            m_stmtError = true;  // the rest of a line that ended too early
            SkipToStatementEnd();
            return nullptr;
        }
        if (Is(Tok::Number) && Cur().lineStart) {
            // Reported directly rather than through Error, so the statement after the number can
            // still have a message of its own.
            Diagnostic& d = m_diags.Error(Cur().range, "line numbers are not part of Tarnex BASIC");
            d.help.push_back("leave the number out; use a loop, IF or a FUNCTION instead of jumps");
            Advance();
            if (AtStatementEnd()) return nullptr;
        }
        // Stays valid while the cases below advance, since the tokens do not move.
        const Token& t = Cur();
        switch (t.kind) {
            case Tok::Name:
                return ParseNameStatement();
            case Tok::KwIf:
                return ParseIf();
            case Tok::KwWhile:
                return ParseWhile();
            case Tok::KwRepeat:
                return ParseRepeat();
            case Tok::KwFor:
                return ParseFor();
            case Tok::KwSelect:
                return ParseSelect();
            case Tok::KwFunction:
                return ParseFunction();
            case Tok::KwType: {
                // Asked before parsing, so the message about the place comes ahead of those about
                // the fields.
                bool ok = TopLevelOnly(t);
                StmtPtr s = ParseType();
                return ok ? std::move(s) : ErrorStmt(t.range);
            }
            case Tok::KwConst:
            case Tok::KwLocal:
                return Simple(
                    ParseDecls(t.kind == Tok::KwConst ? StmtKind::Const : StmtKind::Local));
            case Tok::KwGlobal: {
                bool ok = TopLevelOnly(t, "inside a FUNCTION, declare it with `LOCAL`");
                StmtPtr s = Simple(ParseDecls(StmtKind::Global));
                return ok ? std::move(s) : ErrorStmt(t.range);
            }
            case Tok::KwDim:
                return Simple(ParseDim());
            case Tok::KwRead:
                return Simple(ParseRead());
            case Tok::KwRestore: {
                auto s = MakeStmt(StmtKind::Restore, t.range);
                Advance();
                if (Is(Tok::Name)) {
                    s->name = Cur().text;
                    s->nameRange = Cur().range;
                    Advance();
                }
                return Simple(std::move(s));
            }
            case Tok::KwData:
            case Tok::KwLabel:
            case Tok::KwSetting:
            case Tok::KwInclude:
            case Tok::KwNative: {
                bool ok = TopLevelOnly(t);
                StmtPtr s = Simple(ParseDeclaration(t.kind));
                return ok ? std::move(s) : ErrorStmt(t.range);
            }
            case Tok::KwBreak:
            case Tok::KwContinue:
            case Tok::KwEnd: {
                // Remembers an END that stands alone on its line, with the stack depth there. If a
                // block is found unclosed later, Unclosed can say that this END did not close it.
                if (t.kind == Tok::KwEnd && t.lineStart &&
                    (Peek().kind == Tok::Newline || Peek().kind == Tok::End)) {
                    m_bareEnd = t.range;
                    m_bareEndDepth = m_stack.size();
                }
                Advance();
                StmtKind k = t.kind == Tok::KwBreak      ? StmtKind::Break
                             : t.kind == Tok::KwContinue ? StmtKind::Continue
                                                         : StmtKind::End;
                return Simple(MakeStmt(k, t.range));
            }
            case Tok::KwReturn: {
                auto s = MakeStmt(StmtKind::Return, t.range);
                Advance();
                // Without a value expr stays null, which is how a plain RETURN is told from one
                // with a result.
                if (!AtStatementEnd()) s->expr = ParseExpr();
                return Simple(std::move(s));
            }
            case Tok::KwGoto:
            case Tok::KwGosub: {
                Diagnostic& d =
                    Error(t.range, "'" + Upper(t.text) + "' is not part of Tarnex BASIC");
                d.help.push_back("use a loop, IF or a FUNCTION");
                SkipToStatementEnd();
                return ErrorStmt(t.range);
            }
            default:
                // Reached by operators, literals and keywords that cannot begin a statement, such
                // as THEN or TO.
                Expected("a statement");
                SkipToStatementEnd();
                return ErrorStmt(t.range);
        }
    }

    // A one-line statement: whatever is left is reported, then skipped.
    StmtPtr Simple(StmtPtr s) {
        EndStatement();
        return s;
    }

    // `x = e`, `a(i).f = e`, or a call: `NAME`, `NAME args`, `NAME(args)`, `NAME (a) + 1, b`.
    StmtPtr ParseNameStatement() {
        // A name can begin a label, an assignment or a call, and the tokens after it decide. `=`
        // is tested first, so `x = 1` at the start of a statement is an assignment and not a
        // comparison.
        const Token& name = Cur();
        Advance();
        // Without a GOTO or GOSUB to that name, `name:` is a call followed by a separator. The `:`
        // is left for SkipSeps.
        if (Is(Tok::Colon) && name.lineStart && !m_jumpTargets.empty() &&
            m_jumpTargets.count(Upper(name.text))) {
            return ErrorStmt(name.range);  // a line label: the GOTO's message covers it
        }
        auto head = MakeExpr(ExprKind::Name, name.range);
        head->text = name.text;
        if (Is(Tok::Eq)) return Assignment(std::move(head), name);
        if (Is(Tok::Dot)) {
            ExprPtr target = Fields(std::move(head));
            if (!Is(Tok::Eq)) {
                Expected("'='");
                SkipToStatementEnd();
                return ErrorStmt(name.range);
            }
            return Assignment(std::move(target), name);
        }
        if (Is(Tok::LParen)) {
            const Token& open = Cur();
            const std::size_t openPos = m_pos;
            // `NAME(a, b)`, `a(i) = e` and `NAME (a) + 1, b` look alike up to the `)`, so the list
            // is read first and given its meaning by what follows.
            Advance();
            std::vector<ExprPtr> list;
            if (!Is(Tok::RParen)) list = ParseArgs();
            CloseParen(open);
            if (m_stmtError) {
                SkipToStatementEnd();
                return ErrorStmt(name.range);
            }
            if (Is(Tok::Eq) || Is(Tok::Dot)) {
                // An element or a field of one: a target, unless `=` does not follow.
                std::size_t fieldsAt = m_pos;
                auto element = MakeExpr(ExprKind::Call, name.range);
                element->text = name.text;
                element->parens = true;
                element->args = std::move(list);
                ExprPtr target = Fields(std::move(element));
                if (Is(Tok::Eq)) return Assignment(std::move(target), name);
                if (target->kind == ExprKind::Field && CallArgs(target)->args.size() == 1) {
                    // `NAME (a).f, b`: the group starts the first argument.
                    list = std::move(CallArgs(target)->args);
                    // Returns to the first `.`, because the fields were read onto an element that
                    // turned out not to be a target. ParseOr below reads them again, this time
                    // onto the parenthesised group.
                    m_pos = fieldsAt;
                } else {
                    EndStatement();
                    return ErrorStmt(name.range);
                }
            }
            auto call = MakeExpr(ExprKind::Call, name.range);
            call->text = name.text;
            // With the statement at its end the parentheses held the arguments. With none or
            // several values inside they cannot be a group either, so whatever follows is reported
            // as left over.
            if (AtStatementEnd() || m_stmtError || list.size() != 1) {
                call->parens = true;
                call->args = std::move(list);
            } else {
                auto group = MakeExpr(ExprKind::Paren, open.range);
                group->args.push_back(std::move(list.front()));
                // ParseComparison may quote this operand's source in its help, and the `(` was
                // passed long before it is called.
                m_seedStart = openPos;
                // For `PRINT (a) + 1, b` the group `(a)` becomes the left operand of `+`, and the
                // loop then adds `b` as the second argument.
                call->args.push_back(ParseOr(std::move(group)));
                while (!m_stmtError && Accept(Tok::Comma)) call->args.push_back(ParseExpr());
            }
            return CallStmt(std::move(call), name);
        }
        // A lone name remains a Name expression within the Call statement; no empty Call node is
        // made for it.
        if (AtStatementEnd()) return CallStmt(std::move(head), name);
        auto call = MakeExpr(ExprKind::Call, name.range);
        call->text = name.text;
        call->args = ParseArgs();
        return CallStmt(std::move(call), name);
    }

    // The element call at the bottom of a field chain.
    static Expr* CallArgs(const ExprPtr& chain) {
        Expr* e = chain.get();
        while (e->kind == ExprKind::Field) e = e->args[0].get();
        return e;
    }

    // A call statement; after a mistake in it, its arguments are not all
    // known, so it becomes an Error statement that later stages pass over.
    StmtPtr CallStmt(ExprPtr call, const Token& name) {
        auto s = MakeStmt(StmtKind::Call, name.range);
        // Worked out before `call` is moved into the statement. Arguments written without
        // parentheses are where a forgotten comma leaves a value standing next.
        bool listed = call->kind == ExprKind::Call && !call->parens && !call->args.empty();
        s->expr = std::move(call);
        if (listed && !m_stmtError && StartsExpr(Cur().kind)) {
            // `PRINT "x" 10, 10`: a value right after an argument.
            Diagnostic& d =
                Error(Cur().range, "expected ',' between the arguments, found " + Describe(Cur()));
            d.help.push_back("separate the arguments with `,`");
        }
        EndStatement();
        if (m_stmtError) return ErrorStmt(name.range);
        return s;
    }

    // Expects the `=` at the current token. A second one belongs to the value: `x = a = b` stores
    // the comparison of a and b in x.
    StmtPtr Assignment(ExprPtr target, const Token& name) {
        auto s = MakeStmt(StmtKind::Assign, name.range);
        Advance();  // =
        s->target = std::move(target);
        s->expr = ParseExpr();
        return Simple(std::move(s));
    }

    // `.name` after an expression, as often as written.
    ExprPtr Fields(ExprPtr e) {
        // Each field wraps what came before, so `a.b.c` is Field c around Field b around Name a.
        // CountOp runs only when a dot is there, so other expressions use up nothing.
        for (std::size_t guard = 0; guard <= m_toks.size() && Is(Tok::Dot) && CountOp(); ++guard) {
            Advance();
            Token f = ExpectName("a field name");
            if (f.kind != Tok::Name) return MakeExpr(ExprKind::Error, f.range);
            auto field = MakeExpr(ExprKind::Field, f.range);
            field->text = f.text;
            field->args.push_back(std::move(e));
            e = std::move(field);
        }
        return e;
    }

    // `name [(args)] {.name}`: what READ fills.
    ExprPtr ParseTarget() {
        // The result is not null: after a mistake it is an Error expression, and the message has
        // been given.
        Token n = ExpectName("a variable");
        if (n.kind != Tok::Name) return MakeExpr(ExprKind::Error, n.range);
        ExprPtr e;
        if (Is(Tok::LParen)) {
            const Token& open = Cur();
            Advance();
            e = MakeExpr(ExprKind::Call, n.range);
            e->text = n.text;
            e->parens = true;
            if (!Is(Tok::RParen)) e->args = ParseArgs();
            CloseParen(open);
            if (m_stmtError) return MakeExpr(ExprKind::Error, n.range);
        } else {
            e = MakeExpr(ExprKind::Name, n.range);
            e->text = n.text;
        }
        return Fields(std::move(e));
    }

    // `AS type` after a name: the type's name, or empty after a mistake.
    void ParseAs(std::string& typeName, SourceRange& typeRange) {
        // Both outputs stay as they were unless a usable type name is read. Without AS that is no
        // mistake; the words refused below leave them alone too, after a message.
        if (!Accept(Tok::KwAs)) return;
        Token t = ExpectName("a type name");
        if (t.kind != Tok::Name) return;
        std::string u = Upper(t.text);
        // These words are ordinary names to the lexer, so they are recognised here by spelling, in
        // either case.
        static const char* const kInts[] = {"INTEGER", "INT",   "LONG", "SHORT", "BYTE",
                                            "WORD",    "DWORD", "UINT", "UBYTE", "INT64"};
        static const char* const kNums[] = {"DOUBLE", "FLOAT", "SINGLE", "NUMBER", "REAL"};
        for (const char* k : kInts) {
            if (u == k) {
                Diagnostic& d = Error(t.range, "integer types are not part of Tarnex BASIC");
                d.help.push_back("every number is a double: leave out `AS " + t.text + "`");
                return;
            }
        }
        for (const char* k : kNums) {
            if (u == k) {
                Diagnostic& d = Error(t.range, "'AS " + u + "' is not part of Tarnex BASIC");
                d.help.push_back("every number is a double: leave out `AS " + t.text + "`");
                return;
            }
        }
        if (u == "STRING" || u == "STR") {
            Diagnostic& d = Error(t.range, "'AS " + u + "' is not part of Tarnex BASIC");
            d.help.push_back("a name ending in `$` holds text: write `name$`");
            return;
        }
        typeName = t.text;
        typeRange = t.range;
    }

    // `(` {`,`} `)`: the rank of an array without storage, after its `(`.
    int Rank() {
        // One more than the commas: `a(,)` has rank 2.
        int rank = 1;
        for (std::size_t guard = 0; guard <= m_toks.size() && Accept(Tok::Comma); ++guard) ++rank;
        return rank;
    }

    VarDecl ParseVarDecl(bool isConst) {
        VarDecl d;
        Token n = ExpectName("a name");
        d.range = n.range;
        d.name = n.text;
        // The declaration returned has an empty name; the message was given by ExpectName.
        if (n.kind != Tok::Name) return d;
        if (isConst) {
            if (Expect(Tok::Eq)) d.init = ParseExpr();
            return d;
        }
        if (Is(Tok::LParen)) {
            const Token& open = Cur();
            Advance();
            // `a()` gives rank 1 and `a(,)` rank 2, both without sizes, while `a(10, 20)` gives
            // two sizes and rank 2.
            if (Is(Tok::RParen) || Is(Tok::Comma)) {
                d.rank = Is(Tok::Comma) ? Rank() : 1;
            } else {
                d.sizes = ParseArgs();
                d.rank = static_cast<int>(d.sizes.size());
            }
            CloseParen(open);
            if (Is(Tok::KwAs)) {
                Diagnostic& e =
                    Error(Cur().range, "arrays of records are not part of Tarnex BASIC");
                e.help.push_back("keep one array for each field of the record");
            }
            // An array takes no first value, so an `=` after it is left over and EndStatement
            // reports it.
            return d;
        }
        ParseAs(d.typeName, d.typeRange);
        if (Accept(Tok::Eq)) d.init = ParseExpr();
        return d;
    }

    StmtPtr ParseDecls(StmtKind kind) {
        auto s = MakeStmt(kind, Cur().range);
        Advance();
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            // The declaration is kept even after a mistake in it, and the list ends there.
            s->decls.push_back(ParseVarDecl(kind == StmtKind::Const));
            if (m_stmtError || !Accept(Tok::Comma)) break;
        }
        return s;
    }

    StmtPtr ParseDim() {
        auto s = MakeStmt(StmtKind::Dim, Cur().range);
        Advance();
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            DimItem item;
            Token n = ExpectName("an array name");
            item.range = n.range;
            item.name = n.text;
            if (n.kind != Tok::Name) break;
            // Taken before Expect moves past the `(`, so that CloseParen can point back at it.
            const Token& open = Cur();
            if (!Expect(Tok::LParen)) break;
            item.sizes = ParseArgs();
            CloseParen(open);
            s->dims.push_back(std::move(item));
            if (m_stmtError || !Accept(Tok::Comma)) break;
        }
        return s;
    }

    StmtPtr ParseRead() {
        auto s = MakeStmt(StmtKind::Read, Cur().range);
        Advance();
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            s->targets.push_back(ParseTarget());
            if (m_stmtError || !Accept(Tok::Comma)) break;
        }
        return s;
    }

    std::vector<Param> ParseParams() {
        std::vector<Param> params;
        // `()` has no parameters. The `)` is left for the caller, which closes the list.
        if (Is(Tok::RParen)) return params;
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            Param p;
            p.byref = Accept(Tok::KwByref);
            Token n = ExpectName("a parameter name");
            p.range = n.range;
            p.name = n.text;
            if (n.kind != Tok::Name) break;
            if (Is(Tok::LParen)) {
                const Token& open = Cur();
                Advance();
                // Array parameters state their rank and no sizes: `a()` is 1, `a(,)` is 2.
                // Anything else inside is reported by CloseParen.
                p.rank = Is(Tok::Comma) ? Rank() : 1;
                CloseParen(open);
            } else {
                ParseAs(p.typeName, p.typeRange);
            }
            params.push_back(std::move(p));
            if (m_stmtError || !Accept(Tok::Comma)) break;
        }
        return params;
    }

    // DATA, LABEL, SETTING, INCLUDE, NATIVE.
    StmtPtr ParseDeclaration(Tok kind) {
        const Token& t = Cur();
        Advance();
        switch (kind) {
            case Tok::KwData: {
                auto s = MakeStmt(StmtKind::Data, t.range);
                for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
                    s->values.push_back(ParseExpr());
                    if (m_stmtError || !Accept(Tok::Comma)) break;
                }
                return s;
            }
            case Tok::KwLabel:
            case Tok::KwSetting: {
                auto s =
                    MakeStmt(kind == Tok::KwLabel ? StmtKind::Label : StmtKind::Setting, t.range);
                Token n = ExpectName(kind == Tok::KwLabel ? "a label name" : "a setting name");
                s->name = n.text;
                s->nameRange = n.range;
                // The value is read only after a proper name and `=`; otherwise it stays null and
                // a message has been given.
                if (kind == Tok::KwSetting && n.kind == Tok::Name && Expect(Tok::Eq)) {
                    s->value = ParseExpr();
                }
                return s;
            }
            case Tok::KwInclude: {
                auto s = MakeStmt(StmtKind::Include, t.range);
                if (Is(Tok::String)) {
                    s->path = Cur().value;
                    // The name range covers the path too, because the loader reports a file it
                    // cannot read at nameRange.
                    s->nameRange = Cur().range;
                    s->pathRange = Cur().range;
                    Advance();
                } else {
                    Expected("a file name in quotes");
                }
                return s;
            }
            default: {  // NATIVE "file.cpp" FUNCTION name(params)
                auto s = MakeStmt(StmtKind::Native, t.range);
                if (!Is(Tok::String)) {
                    Expected("a file name in quotes");
                    return s;
                }
                s->path = Cur().value;
                s->pathRange = Cur().range;
                Advance();
                // From here on each mistake returns the statement as far as it was filled; the
                // caller's EndStatement skips the rest of the line.
                if (!Expect(Tok::KwFunction)) return s;
                Token n = ExpectName("a function name");
                s->name = n.text;
                s->nameRange = n.range;
                if (n.kind != Tok::Name) return s;
                const Token& open = Cur();
                if (!Expect(Tok::LParen)) return s;
                s->params = ParseParams();
                CloseParen(open);
                return s;
            }
        }
    }

    // The token after THEN decides the form: a line end opens a block that needs ENDIF, anything
    // else makes a one-line IF that ends with its line.
    StmtPtr ParseIf() {
        const Token& kw = Cur();
        if (TooDeep(kw)) {
            SkipToStatementEnd();
            return ErrorStmt(kw.range);
        }
        auto s = MakeStmt(StmtKind::If, kw.range);
        Advance();
        IfBranch first;
        first.range = kw.range;
        first.condition = ParseExpr();
        if (!m_stmtError) Expect(Tok::KwThen);
        if (m_stmtError) {
            // Resume after the last THEN of the line, if statements follow it.
            std::size_t then = 0;
            for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
                // Scans to the end of the line rather than to the end of the statement, since a
                // `:` here separates statements that still belong to the IF.
                if (Is(Tok::Newline) || Is(Tok::End)) break;
                if (Is(Tok::KwThen)) then = m_pos;
                Advance();
            }
            // For `IF a = THEN x = 1` parsing goes on at `x = 1`, so the IF keeps its one-line
            // form and no ENDIF is missed. Index 0 can stand for "no THEN", because the IF itself
            // comes before any THEN.
            if (then != 0 && then + 1 < m_pos) m_pos = then + 1;
        }
        if (Is(Tok::Newline) || Is(Tok::End)) {
            s->branches.push_back(std::move(first));
            ParseIfBlock(*s);
        } else {
            s->singleLine = true;
            m_stack.push_back(Open{Blk::IfLine, kw.range, "IF", {}});
            // From here the line end is a closer and ELSE ends a statement, until the count goes
            // down again below.
            ++m_lineDepth;
            ParseBlock(first.body);
            s->branches.push_back(std::move(first));
            // ELSE goes to the nearest one-line IF: in `IF a THEN IF b THEN x ELSE y` the inner
            // one gets here first and takes it.
            if (Is(Tok::KwElse)) {
                TakeCloser();
                s->hasElse = true;
                ParseBlock(s->elseBody);
            }
            --m_lineDepth;
            m_stack.pop_back();
            // A block left open on this line has set the flag, and the line end that ended it is
            // not taken by TakeCloser. Left set, it would silence the next unclosed block.
            m_unwinding = false;
            m_lastLineIf = kw.range;
        }
        return s;
    }

    // Expects the first branch to be in `s` already, with its condition but an empty body. Each
    // pass of the loop stands at the closer that ended the previous body.
    void ParseIfBlock(Stmt& s) {
        m_lastLineIf = SourceRange{};
        m_stack.push_back(Open{Blk::If, s.range, "IF", {}});
        ParseBlock(s.branches.back().body);
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            Closer c = CloserAt();
            if (c == Closer::ElseIf) {
                // The last statement of the body may have left the flag set, and this line
                // deserves its own message.
                m_stmtError = false;
                IfBranch b;
                b.range = Cur().range;
                if (s.hasElse) Error(b.range, "'ELSEIF' after 'ELSE'");
                TakeCloser();
                b.condition = ParseExpr();
                if (!m_stmtError) Expect(Tok::KwThen);
                EndStatement();
                ParseBlock(b.body);
                // After an ELSE the branch has been parsed to keep in step with the text, but it
                // is dropped.
                if (!s.hasElse) s.branches.push_back(std::move(b));
            } else if (c == Closer::Else) {
                m_stmtError = false;
                if (s.hasElse)
                    Error(Cur().range, "'IF' on line " + std::to_string(s.range.begin.line) +
                                           " already has an 'ELSE'");
                TakeCloser();
                // The token before the current one is the ELSE just taken. An IF on the same line
                // is recorded for the hint in Unclosed and is not consumed: it is parsed as a
                // statement of the ELSE part and needs its own ENDIF.
                if (Is(Tok::KwIf) && Cur().range.begin.line == m_toks[m_pos - 1].range.begin.line) {
                    m_stack.back().elseIf = Cur().range;
                }
                s.hasElse = true;
                ParseBlock(s.elseBody);
            } else if (c == Closer::EndIf) {
                s.endRange = TakeCloser();
                m_stmtError = false;
                EndStatement();
                break;
            } else {
                // Must run before the pop below, because it looks at the top of the stack.
                Unclosed(m_stack.back());
                break;
            }
        }
        m_stack.pop_back();
    }

    // The closer a loop or SELECT ends with, or one message when another comes.
    void Close(Stmt& s, Closer mine) {
        if (CloserAt() == mine) {
            s.endRange = TakeCloser();
            m_stmtError = false;
            // UNTIL still has its condition to come and NEXT perhaps a name, so their callers
            // finish the statement.
            if (mine != Closer::Until && mine != Closer::Next) EndStatement();
        } else {
            Unclosed(m_stack.back());
        }
    }

    StmtPtr ParseWhile() {
        const Token& kw = Cur();
        if (TooDeep(kw)) {
            SkipToStatementEnd();
            return ErrorStmt(kw.range);
        }
        auto s = MakeStmt(StmtKind::While, kw.range);
        Advance();
        s->condition = ParseExpr();
        // A bad condition costs the rest of this statement only; the loop is still opened, so its
        // WEND is not taken for a stray.
        EndStatement();
        // The entry has to be there while the body is parsed and closed, since Accepts,
        // StrayEndsBlock and Unclosed all work from the stack.
        m_stack.push_back(Open{Blk::While, kw.range, "WHILE", {}});
        ParseBlock(s->body);
        Close(*s, Closer::Wend);
        m_stack.pop_back();
        return s;
    }

    StmtPtr ParseRepeat() {
        const Token& kw = Cur();
        if (TooDeep(kw)) {
            SkipToStatementEnd();
            return ErrorStmt(kw.range);
        }
        auto s = MakeStmt(StmtKind::Repeat, kw.range);
        Advance();
        EndStatement();
        m_stack.push_back(Open{Blk::Repeat, kw.range, "REPEAT", {}});
        ParseBlock(s->body);
        // Asked before Close, which moves past the UNTIL.
        bool closed = CloserAt() == Closer::Until;
        Close(*s, Closer::Until);
        m_stack.pop_back();
        if (closed) {
            s->condition = ParseExpr();
            EndStatement();
        } else {
            // Fills the place of the condition, so that it is not null when UNTIL is missing.
            s->condition = MakeExpr(ExprKind::Error, kw.range);
        }
        return s;
    }

    StmtPtr ParseFor() {
        const Token& kw = Cur();
        if (TooDeep(kw)) {
            SkipToStatementEnd();
            return ErrorStmt(kw.range);
        }
        auto s = MakeStmt(StmtKind::For, kw.range);
        Advance();
        Token n = ExpectName("the loop's variable");
        s->name = n.text;
        s->nameRange = n.range;
        // Each part is read only while the ones before it were right, so one mistake does not
        // cause more messages further along.
        if (!m_stmtError && Expect(Tok::Eq)) s->from = ParseExpr();
        if (!m_stmtError && Expect(Tok::KwTo)) s->to = ParseExpr();
        if (!m_stmtError && Accept(Tok::KwStep)) s->step = ParseExpr();
        // Start and limit are filled even after a mistake, while step stays null when no STEP is
        // written.
        if (!s->from) s->from = MakeExpr(ExprKind::Error, kw.range);
        if (!s->to) s->to = MakeExpr(ExprKind::Error, kw.range);
        EndStatement();
        m_stack.push_back(Open{Blk::For, kw.range, "FOR", {}});
        ParseBlock(s->body);
        bool closed = CloserAt() == Closer::Next;
        Close(*s, Closer::Next);
        m_stack.pop_back();
        if (closed) {
            if (Is(Tok::Name)) {
                const Token& v = Cur();
                Advance();
                // The name after NEXT is optional and compared in either case. A wrong one gets a
                // message, but the loop is kept as the text nests it.
                if (n.kind == Tok::Name && Upper(v.text) != Upper(n.text)) {
                    Diagnostic& d =
                        Error(v.range, "'NEXT " + v.text + "' does not match 'FOR " + n.text +
                                           "' on line " + std::to_string(kw.range.begin.line));
                    d.help.push_back("write `NEXT " + n.text + "` or `NEXT`");
                }
            }
            EndStatement();
        }
        return s;
    }

    StmtPtr ParseSelect() {
        const Token& kw = Cur();
        if (TooDeep(kw)) {
            SkipToStatementEnd();
            return ErrorStmt(kw.range);
        }
        auto s = MakeStmt(StmtKind::Select, kw.range);
        Advance();
        s->value = ParseExpr();
        EndStatement();
        m_stack.push_back(Open{Blk::Select, kw.range, "SELECT", {}});
        SkipSeps();
        // Something other than a closer stands before the first CASE. It gets one message, and the
        // statements up to the next closer are parsed into a block that is thrown away.
        if (CloserAt() == Closer::None) {
            m_stmtError = false;
            Expected("'CASE'");
            Block ignored;
            ParseBlock(ignored);
        }
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            Closer c = CloserAt();
            if (c == Closer::Case) {
                m_stmtError = false;
                SelectCase sc;
                sc.range = Cur().range;
                if (s->hasElse) Error(sc.range, "'CASE' after 'DEFAULT'");
                TakeCloser();
                // `CASE 1 TO 5, 9` gives two values: low 1 with high 5, and low 9 with high left
                // null.
                for (std::size_t g = 0; g <= m_toks.size(); ++g) {
                    CaseValue v;
                    v.low = ParseExpr();
                    if (!m_stmtError && Accept(Tok::KwTo)) v.high = ParseExpr();
                    sc.values.push_back(std::move(v));
                    if (m_stmtError || !Accept(Tok::Comma)) break;
                }
                EndStatement();
                ParseBlock(sc.body);
                // A CASE after DEFAULT is parsed to get past it, but not kept.
                if (!s->hasElse) s->cases.push_back(std::move(sc));
            } else if (c == Closer::Default) {
                m_stmtError = false;
                if (s->hasElse)
                    Error(Cur().range, "'SELECT' on line " + std::to_string(kw.range.begin.line) +
                                           " already has a 'DEFAULT'");
                TakeCloser();
                EndStatement();
                s->hasElse = true;
                ParseBlock(s->elseBody);
            } else {
                // Here come ENDSELECT and the closers of other blocks alike; Close tells them
                // apart.
                Close(*s, Closer::EndSelect);
                break;
            }
        }
        m_stack.pop_back();
        return s;
    }

    // Inside a block, ParseBlock stops at FUNCTION because the File entry accepts it. The open
    // blocks, a function without its ENDFUNCTION among them, therefore end first, and Run reads
    // the new function.
    StmtPtr ParseFunction() {
        const Token& kw = Cur();
        auto s = MakeStmt(StmtKind::Function, kw.range);
        Advance();
        Token n = ExpectName("a function name");
        s->name = n.text;
        s->nameRange = n.range;
        if (!m_stmtError) {
            const Token& open = Cur();
            if (Expect(Tok::LParen)) {
                s->params = ParseParams();
                CloseParen(open);
            }
        }
        // After a mistake in the header the body is still read as a function's, so its ENDFUNCTION
        // finds the block it belongs to.
        EndStatement();
        m_stack.push_back(Open{Blk::Function, kw.range, "FUNCTION", {}});
        ParseBlock(s->body);
        Close(*s, Closer::EndFunction);
        m_stack.pop_back();
        return s;
    }

    StmtPtr ParseType() {
        const Token& kw = Cur();
        auto s = MakeStmt(StmtKind::Type, kw.range);
        Advance();
        Token n = ExpectName("a type name");
        s->name = n.text;
        s->nameRange = n.range;
        EndStatement();
        // Not put on m_stack: the fields are read by the loop below and not by ParseBlock, and the
        // entry serves only the message in Unclosed.
        Open open{Blk::Type, kw.range, "TYPE", {}};
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            SkipSeps();
            // Each line of fields may have a message of its own.
            m_stmtError = false;
            if (CloserAt() == Closer::EndType) {
                s->endRange = TakeCloser();
                EndStatement();
                break;
            }
            if (!Is(Tok::Name)) {
                // A token with a lexical mistake spoils its own line alone. Any other token that
                // is not a name ends the type, and it is not consumed, so it is read next as a
                // statement.
                if (!Cur().error.empty() && !Cur().reported) {
                    ErrorHere("");
                    SkipToStatementEnd();
                    continue;
                }
                Unclosed(open);
                // Unclosed has set the flag, but no enclosing block is waiting to end at this
                // token; left set, it would hide a later message.
                m_unwinding = false;
                break;
            }
            for (std::size_t g = 0; g <= m_toks.size(); ++g) {
                VarDecl f;
                Token fn = ExpectName("a field name");
                f.range = fn.range;
                f.name = fn.text;
                if (fn.kind != Tok::Name) break;
                ParseAs(f.typeName, f.typeRange);
                s->decls.push_back(std::move(f));
                if (m_stmtError || !Accept(Tok::Comma)) break;
            }
            EndStatement();
        }
        return s;
    }

    // ---- expressions

    // Guards recursion: nesting past kMaxExprDepth is one message.
    struct Depth {
        // The destructor lowers the count again on each way out, the early returns included.
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
        int& depth;
    };

    ExprPtr ParseExpr() {
        // The count starts afresh only at the outermost level. Expressions within parentheses or
        // call arguments add to the same total, since they are part of one tree.
        if (m_exprDepth == 0) m_exprOps = 0;
        return ParseOr(nullptr);
    }

    // One more operator or field in the current expression; past kMaxExprOps
    // the expression is refused, so that no tree is too deep for later stages.
    bool CountOp() {
        if (++m_exprOps <= kMaxExprOps) return true;
        // The message comes once, at the first operator past the limit. The callers stop there and
        // leave the operator unread.
        if (m_exprOps == kMaxExprOps + 1) ErrorHere("the expression is too long");
        return false;
    }

    // Reads at least one expression, so a caller that allows an empty list must test for `)`
    // first.
    std::vector<ExprPtr> ParseArgs() {
        std::vector<ExprPtr> args;
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            args.push_back(ParseExpr());
            if (m_stmtError || !Accept(Tok::Comma)) break;
        }
        return args;
    }

    // Each level takes an optional first operand already read (`seed`): a
    // statement `NAME (a) + 1, b` reads `(a)` before it knows it is an argument.
    // One left-associative level: operands from `next`, joined by the
    // operators `opOf` gives for a token (Op::None: not one of this level).
    template <class Next, class OpOf>
    ExprPtr LeftAssoc(ExprPtr seed, Next next, OpOf opOf) {
        // Works through a loop: `a - b - c` starts as a, becomes a - b, then (a - b) - c. Long
        // chains therefore cost no recursion, and CountOp limits them instead.
        ExprPtr l = next(std::move(seed));
        for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
            Op op = opOf(Cur().kind);
            if (op == Op::None || !CountOp()) break;
            // Saved before Advance, so the node is placed at its operator and not at an operand.
            SourceRange r = Cur().range;
            Advance();
            l = MakeBinary(op, r, std::move(l), next(nullptr));
        }
        return l;
    }

    // The loosest level. From here each method calls the next tighter one: OR, AND, NOT,
    // comparison, `+` and `-`, MOD, `*` and `/`, sign, `^`, fields. So `a + b MOD c * d` is read
    // as a + (b MOD (c * d)).
    ExprPtr ParseOr(ExprPtr seed) {
        return LeftAssoc(
            std::move(seed), [this](ExprPtr s) { return ParseAnd(std::move(s)); },
            [](Tok t) { return t == Tok::KwOr ? Op::Or : Op::None; });
    }

    ExprPtr ParseAnd(ExprPtr seed) {
        return LeftAssoc(
            std::move(seed), [this](ExprPtr s) { return ParseNot(std::move(s)); },
            [](Tok t) { return t == Tok::KwAnd ? Op::And : Op::None; });
    }

    ExprPtr ParseNot(ExprPtr seed) {
        // With a seed the first operand is already read, so a NOT here could not belong in front
        // of it. NOT takes in a whole comparison: `NOT a = b` means NOT (a = b).
        if (!seed && Is(Tok::KwNot)) {
            SourceRange r = Cur().range;
            Depth d(m_exprDepth);
            if (m_exprDepth > kMaxExprDepth) return TooDeepExpr();
            Advance();
            return MakeUnary(Op::Not, r, ParseNot(nullptr));
        }
        return ParseComparison(std::move(seed));
    }

    // The source of tokens first..last: the line's own text when on one line.
    std::string SpanText(std::size_t first, std::size_t last) const {
        const Token& a = m_toks[first];
        const Token& b = m_toks[last];
        if (a.range.begin.line == b.range.begin.line) {
            std::string_view line = m_file.Line(a.range.begin.line);
            // Columns count from 1 and offsets from 0: tokens from column 5 to one of length 2 in
            // column 9 give offsets 4 to 10, six characters. If the columns do not fit the line,
            // the tokens are joined below instead.
            std::size_t from = static_cast<std::size_t>(a.range.begin.col - 1);
            std::size_t to = static_cast<std::size_t>(b.range.begin.col - 1 + b.range.length);
            if (from <= to && to <= line.size()) return std::string(line.substr(from, to - from));
        }
        std::string s;
        for (std::size_t i = first; i <= last; ++i) {
            if (!s.empty()) s += ' ';
            s += m_toks[i].text;
        }
        return s;
    }

    ExprPtr ParseComparison(ExprPtr seed) {
        // A seed was read before this call, so its first token is found through m_seedStart.
        std::size_t aFirst = seed ? m_seedStart : m_pos;
        ExprPtr l = ParseSum(std::move(seed));
        Op op = CompareOp(Cur().kind);
        if (op == Op::None) return l;
        // The last token of the left operand is the one before the operator; if nothing was read,
        // it falls back to the first.
        std::size_t aLast = m_pos > aFirst ? m_pos - 1 : aFirst;
        const Token& opTok = Cur();
        Advance();
        std::size_t bFirst = m_pos;
        ExprPtr r = ParseSum(nullptr);
        Op op2 = CompareOp(Cur().kind);
        // One comparison is the normal case. A second operator means a chain such as `a < b < c`,
        // which is read to its end so that the help can write out `a < b AND b < c`.
        if (op2 == Op::None || m_stmtError)
            return MakeBinary(op, opTok.range, std::move(l), std::move(r));
        std::size_t bLast = m_pos - 1;
        const Token& op2Tok = Cur();
        Advance();
        std::size_t cFirst = m_pos;
        // Read for its extent alone; the tree is not needed, as the result is an Error expression
        // anyway.
        ParseSum(nullptr);
        if (m_stmtError) return MakeExpr(ExprKind::Error, op2Tok.range);
        std::size_t cLast = m_pos - 1;
        std::string a = SpanText(aFirst, aLast), b = SpanText(bFirst, bLast),
                    c = SpanText(cFirst, cLast);
        Diagnostic& d = Error(op2Tok.range, "comparisons do not chain");
        d.help.push_back("write `" + a + " " + opTok.text + " " + b + " AND " + b + " " +
                         op2Tok.text + " " + c + "`");
        return MakeExpr(ExprKind::Error, op2Tok.range);
    }

    ExprPtr ParseSum(ExprPtr seed) {
        return LeftAssoc(
            std::move(seed), [this](ExprPtr s) { return ParseMod(std::move(s)); },
            [](Tok t) { return t == Tok::Plus    ? Op::Add
                               : t == Tok::Minus ? Op::Sub
                                                 : Op::None; });
    }

    // MOD has a level of its own, looser than `*` and tighter than `+`: `a * b MOD c` is (a * b)
    // MOD c.
    ExprPtr ParseMod(ExprPtr seed) {
        return LeftAssoc(
            std::move(seed), [this](ExprPtr s) { return ParseProduct(std::move(s)); },
            [](Tok t) { return t == Tok::KwMod ? Op::Mod : Op::None; });
    }

    ExprPtr ParseProduct(ExprPtr seed) {
        return LeftAssoc(
            std::move(seed), [this](ExprPtr s) { return ParseUnary(std::move(s)); },
            [](Tok t) { return t == Tok::Star    ? Op::Mul
                               : t == Tok::Slash ? Op::Div
                                                 : Op::None; });
    }

    // A sign binds looser than `^`, so `-a ^ 2` is -(a ^ 2), yet tighter than `*`. Signs may be
    // repeated, each taking one level of depth.
    ExprPtr ParseUnary(ExprPtr seed) {
        if (!seed && (Is(Tok::Minus) || Is(Tok::Plus))) {
            Op op = Is(Tok::Minus) ? Op::Neg : Op::Pos;
            SourceRange r = Cur().range;
            Depth d(m_exprDepth);
            if (m_exprDepth > kMaxExprDepth) return TooDeepExpr();
            Advance();
            return MakeUnary(op, r, ParseUnary(nullptr));
        }
        return ParsePower(std::move(seed));
    }

    // The right side goes back to ParseUnary, which allows `2 ^ -1` and groups from the right: `2
    // ^ 3 ^ 2` is 2 ^ 9 = 512. This recursion is why a chain of `^` is limited by depth and not by
    // CountOp.
    ExprPtr ParsePower(ExprPtr seed) {
        ExprPtr base = ParsePostfix(std::move(seed));
        if (!Is(Tok::Caret)) return base;
        SourceRange r = Cur().range;
        Depth d(m_exprDepth);
        if (m_exprDepth > kMaxExprDepth) return TooDeepExpr();
        Advance();
        return MakeBinary(Op::Pow, r, std::move(base), ParseUnary(nullptr));
    }

    ExprPtr ParsePostfix(ExprPtr seed) {
        ExprPtr e = seed ? std::move(seed) : ParsePrimary();
        // Fields after a broken operand are not read; recovery at the end of the statement skips
        // them.
        if (e->kind == ExprKind::Error) return e;
        return Fields(std::move(e));
    }

    ExprPtr TooDeepExpr() {
        // Consumes nothing. The message sets m_stmtError, which makes the callers stop and the
        // rest of the statement be skipped.
        ErrorHere("the expression is nested too deeply");
        return MakeExpr(ExprKind::Error, Cur().range);
    }

    // Returns a node in each case, an Error one after a mistake. For a text, `text` holds the
    // decoded value, while a number keeps its spelling there and its value in `number`.
    ExprPtr ParsePrimary() {
        const Token& t = Cur();
        switch (t.kind) {
            case Tok::Number: {
                Advance();
                auto e = MakeExpr(ExprKind::Number, t.range);
                e->number = t.number;
                e->text = t.text;
                return e;
            }
            case Tok::String: {
                Advance();
                auto e = MakeExpr(ExprKind::String, t.range);
                e->text = t.value;
                return e;
            }
            case Tok::KwTrue:
            case Tok::KwFalse: {
                Advance();
                auto e = MakeExpr(ExprKind::Bool, t.range);
                e->number = t.kind == Tok::KwTrue ? 1 : 0;
                e->text = Upper(t.text);
                return e;
            }
            case Tok::Name: {
                Advance();
                if (!Is(Tok::LParen)) {
                    auto e = MakeExpr(ExprKind::Name, t.range);
                    e->text = t.text;
                    return e;
                }
                const Token& open = Cur();
                Depth d(m_exprDepth);
                if (m_exprDepth > kMaxExprDepth) return TooDeepExpr();
                Advance();
                auto e = MakeExpr(ExprKind::Call, t.range);
                e->text = t.text;
                e->parens = true;
                // If the statement had its mistake before this call, the arguments here are not to
                // blame; only one that arises between here and the `)` turns the call into an
                // Error.
                bool clean = !m_stmtError;
                if (!Is(Tok::RParen)) e->args = ParseArgs();
                CloseParen(open);
                // A mistake in the arguments leaves their count unknown.
                if (clean && m_stmtError) return MakeExpr(ExprKind::Error, t.range);
                return e;
            }
            case Tok::LParen: {
                Depth d(m_exprDepth);
                if (m_exprDepth > kMaxExprDepth) return TooDeepExpr();
                Advance();
                auto e = MakeExpr(ExprKind::Paren, t.range);
                e->args.push_back(ParseExpr());
                CloseParen(t);
                return e;
            }
            case Tok::KwMod:
            case Tok::KwDim:
            case Tok::KwEnd:
                // Without a `(` after it the word is simply misplaced and falls into the general
                // message.
                if (Peek().kind == Tok::LParen) return WordCalled(t);
                [[fallthrough]];
            default: {
                Diagnostic& d = Expected("an expression");
                // Means two separate signs, `a = = b`; the lexer reads `==` as one Bad token with
                // a message of its own.
                bool doubled = t.kind == Tok::Eq && m_pos > 0 && m_toks[m_pos - 1].kind == Tok::Eq;
                if (doubled && !d.message.empty()) d.help.push_back("compare with a single `=`");
                return MakeExpr(ExprKind::Error, t.range);
            }
        }
    }

    // `MOD(a, b)`, `DIM(...)` or `END(...)` where a value is wanted: one
    // message that says what the word is, and what to write.
    ExprPtr WordCalled(const Token& word) {
        // Expects the word at the current token and its `(` right after, as ParsePrimary has
        // checked. The arguments are parsed to find where each one ends, and their source text is
        // kept for the suggestion.
        Advance();
        const Token& open = Cur();
        Advance();
        std::vector<std::string> args;
        if (!Is(Tok::RParen)) {
            for (std::size_t guard = 0; guard <= m_toks.size(); ++guard) {
                std::size_t first = m_pos;
                ExprPtr arg = ParseExpr();
                if (m_pos <= first) break;
                // An operand looser than MOD keeps its parentheses in `a MOD b`.
                bool loose = (arg->kind == ExprKind::Binary && arg->op != Op::Mul &&
                              arg->op != Op::Div && arg->op != Op::Pow) ||
                             (arg->kind == ExprKind::Unary && arg->op == Op::Not);
                std::string text = SpanText(first, m_pos - 1);
                // `MOD(a + 1, 3)` thus becomes `(a + 1) MOD 3`; without the parentheses MOD would
                // take the 1 alone.
                args.push_back(loose ? "(" + text + ")" : text);
                if (m_stmtError || !Accept(Tok::Comma)) break;
            }
        }
        CloseParen(open);
        if (m_stmtError) return MakeExpr(ExprKind::Error, word.range);
        SourceRange range = word.range;
        // CloseParen succeeded, so the token just passed is the `)`. With the word in column 5 and
        // the `)` in column 14 the range is 14 + 1 - 5 = 10 long.
        const Token& close = m_toks[m_pos - 1];
        if (close.range.begin.line == range.begin.line) {
            range.length = close.range.begin.col + close.range.length - range.begin.col;
        }
        if (word.kind == Tok::KwMod) {
            Diagnostic& d = Error(range, "'MOD' is an operator, not a function");
            d.help.push_back(args.size() == 2 ? "write `" + args[0] + " MOD " + args[1] + "`"
                                              : std::string("write `a MOD b`"));
        } else if (word.kind == Tok::KwDim) {
            Diagnostic& d = Error(range, "'DIM' is a statement and gives no value");
            d.help.push_back(
                "`DIM a(n)` on a line of its own sizes an array; `BOUNDS(a, d)` gives a size");
        } else {
            Diagnostic& d = Error(range, "'END' is a statement and gives no value");
            d.help.push_back("`END` on a line of its own ends the program");
        }
        return MakeExpr(ExprKind::Error, word.range);
    }

    const SourceFile& m_file;
    Diagnostics& m_diags;
    // Filled by the constructor and ended by an End token. Only the `reported` marks change
    // afterwards, so references into it hold.
    std::vector<Token> m_toks;
    std::size_t m_pos = 0;
    // The bottom entry is the File, so back() is valid throughout the parse.
    std::vector<Open> m_stack;
    int m_lineDepth = 0;  // one-line IFs open around the current statement
    int m_exprDepth = 0;
    int m_exprOps = 0;
    bool m_stmtError = false;  // the current statement has had its message
    bool m_unwinding = false;  // an enclosing block's closer is closing open blocks
    bool m_forced = false;     // a stray closer ends the innermost block (reported)
    bool m_dangling = false;   // the last statement's line ended too early
    SourceRange m_lastLineIf;  // the last one-line IF, until a block IF opens
    int m_refused = 0;         // blocks refused for their depth, whose closers are still to come
    // Indexed by Closer: the position of the last closer of that kind, or 0 when there is none.
    std::size_t m_lastCloser[static_cast<int>(Closer::Function) + 1] = {};
    // The index of the `(` that starts a seed; meaningful only while a seed is passed down.
    std::size_t m_seedStart = 0;
    SourceRange m_bareEnd;  // the last `END` alone on its line, and the depth it stood at
    std::size_t m_bareEndDepth = 0;
    std::set<std::string> m_jumpTargets;  // names after GOTO and GOSUB, upper case
    // Receives what callers add to a muted message; overwritten by the next one.
    Diagnostic m_scratch;
};

}  // namespace

// Gives a module whatever the text holds: mistakes go to diags, and broken statements are left out
// or stand in the tree as Error nodes.
std::unique_ptr<Module> Parse(const SourceFile& file, Diagnostics& diags) {
    return Parser(file, diags).Run();
}

// Sign and binary operator share a spelling, so the text alone does not tell Neg from Sub or Pos
// from Add.
const char* OpSpelling(Op op) {
    switch (op) {
        case Op::Neg:
        case Op::Sub:
            return "-";
        case Op::Pos:
        case Op::Add:
            return "+";
        case Op::Not:
            return "NOT";
        case Op::Or:
            return "OR";
        case Op::And:
            return "AND";
        case Op::Eq:
            return "=";
        case Op::Ne:
            return "<>";
        case Op::Lt:
            return "<";
        case Op::Gt:
            return ">";
        case Op::Le:
            return "<=";
        case Op::Ge:
            return ">=";
        case Op::Mul:
            return "*";
        case Op::Div:
            return "/";
        case Op::Mod:
            return "MOD";
        case Op::Pow:
            return "^";
        case Op::None:
            break;
    }
    return "?";
}

}  // namespace tbas

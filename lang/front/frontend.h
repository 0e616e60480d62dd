// frontend.h — the front end of Tarnex BASIC, shared by the compiler and the
// language server: read a program (its main file and every INCLUDE), parse,
// check, and emit C++.
//
//   Program        the files, their syntax trees, the names, the messages
//   Analyse        read + lex + parse + check; messages in program.diags, in
//                  source order
//   Emit           the C++ of a checked program without errors
//
// The steps (lexer.h, parser.h, checker.h, emitter.h) can be used one by one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/ast.h"
#include "front/diag.h"
#include "front/source.h"

namespace tbas {

// Reads a file's text; nullopt when it cannot be read. The language server
// passes the editor's buffers through it.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
// The plain file system.
std::optional<std::string> ReadFromDisk(const std::string& path);

struct Program {
    SourceSet sources;
    std::vector<std::unique_ptr<Module>> modules;  // modules[i] is file i + 1
    Diagnostics diags;
    std::vector<std::unique_ptr<Symbol>> symbols;  // every name the checker declared
    // The settings of the main file (TITLE ...) as the checker found them.
    std::vector<const Stmt*> settings;
    // DATA items in program order (section 4: as if each file stood at its first INCLUDE).
    std::vector<const Expr*> data;

    const Module& Main() const { return *modules.front(); }
};

// Reads mainPath and every file it includes (paths relative to the including
// file), parses and checks them. Never fails: what went wrong is in diags.
std::unique_ptr<Program> Analyse(const std::string& mainPath,
                                 const FileReader& read = ReadFromDisk);

struct EmitOptions {
    bool debug = true;  // development build: __dLn before every statement, __WY_DEBUG 1
};

struct EmittedFile {
    std::string name;  // "world.cpp", "program.h"
    std::string text;
};

struct EmittedProgram {
    std::vector<EmittedFile> units;    // one .cpp per source file, the main file's first
    EmittedFile header;                // the declarations every unit includes
    std::vector<std::string> natives;  // NATIVE files, paths as resolved beside their source
};

// The C++ of a program Analyse accepted (no errors).
EmittedProgram Emit(const Program& program, const EmitOptions& options);

}  // namespace tbas

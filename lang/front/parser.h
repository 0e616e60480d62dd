// parser.h — one file's tokens into its syntax tree, recovering at statement
// level so that one mistake gives one message.
#pragma once

#include <memory>

#include "front/ast.h"
#include "front/diag.h"
#include "front/source.h"

namespace tbas {

// Parses a whole file (lexing it first). INCLUDE statements are kept with
// their path; Analyse reads the files they name.
std::unique_ptr<Module> Parse(const SourceFile& file, Diagnostics& diags);

// An operator as it is written: "+", "<>", "MOD", "NOT" ("?" for Op::None).
const char* OpSpelling(Op op);

}  // namespace tbas

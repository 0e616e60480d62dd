// emit_names.h — the C++ names of a program's names, one to one.
//
//   AssignCppNames    fills Symbol.cppName for every symbol, and gives the
//                     C++ member name of every field of every record
//   IsReservedCpp     a C++ keyword, a macro the run-time's headers bring, or a
//                     name the run-time declares or defines in its namespace
//   BaseCppName       `x$` is `x_Str`, a plain name stays as written
//
// A name keeps its declared spelling where nothing clashes; a clash with a
// reserved name, with a `$` name (`x_Str` beside `x$`) or, for a local, with a
// name of the program's top level gets `_` appended until it is unique.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "front/frontend.h"

namespace tbas {

std::string BaseCppName(std::string_view name);
bool IsReservedCpp(const std::string& name);

// The member names of the records' fields: (TYPE statement, field name folded
// to lower case) -> C++ member name.
using FieldNames = std::map<std::pair<const Stmt*, std::string>, std::string>;

// Names every symbol of the program (Symbol.cppName) and every field.
FieldNames AssignCppNames(const Program& program);

}  // namespace tbas

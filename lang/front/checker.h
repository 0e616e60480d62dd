// checker.h — names, kinds and the static checks of a parsed program.
#pragma once

#include "front/frontend.h"

namespace tbas {

// Declares every name of the program's modules, resolves every reference and
// checks kinds, argument counts, indices and the rules of the language;
// fills the checker fields of the trees and program.symbols, settings and
// data. Messages go to program.diags.
void Check(Program& program);

}  // namespace tbas

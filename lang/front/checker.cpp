// The checker: names, kinds and the static checks (first version: declares nothing).
#include "front/checker.h"

namespace tbas {

void Check(Program& program) {
    (void)program;
}

}  // namespace tbas

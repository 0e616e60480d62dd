// The emitter: C++ from a checked program (first version: empty units).
#include "front/emitter.h"

namespace tbas {

EmittedProgram Emit(const Program& program, const EmitOptions& options) {
    (void)program;
    (void)options;
    return {};
}

}  // namespace tbas

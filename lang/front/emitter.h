// emitter.h — C++ from a checked program (declared in frontend.h: Emit).
#pragma once

#include "front/frontend.h"

// The files the Tarnex BASIC sprite2d example writes for itself at start,
// made by the same C++ as the C++ example's (example_support.h): functions
// of the program written in C++, declared NATIVE in sprite2d.tbas.
#include "example_support.h"
#include "program.h"

namespace __TARNEX__ {

double WriteBall(WyStr file_Str, double size) {
    example::WriteBall(file_Str.c_str(), static_cast<int>(size));
    return 0;
}

double WriteBeep(WyStr file_Str) {
    example::WriteBeep(file_Str.c_str());
    return 0;
}

}  // namespace __TARNEX__

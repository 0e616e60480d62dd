// script.h — scripted input for unattended runs (TARNEX_SCRIPT=<file>).
// Internal to the platform layer; the format is documented in the README.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct ScriptAction {
    enum Kind { KeyDown, KeyUp, MouseMove, Wheel, ButtonDown, ButtonUp, Screenshot, Quit };
    std::uint64_t frame = 0;
    Kind kind = Quit;
    int a = 0, b = 0;  // scan code / button / motion / wheel
    std::string path;  // screenshot file
};

struct Script {
    double stepMs = 1000.0 / 30.0;
    std::vector<ScriptAction> actions;  // sorted by frame, file order kept within a frame
};

// Parses a script text. On a bad line returns false with a message naming it.
bool ParseScript(const std::string& text, Script* out, std::string* error);

// The script of this run, loaded from TARNEX_SCRIPT on first use; null when none.
const Script* ActiveScript();

}  // namespace plat

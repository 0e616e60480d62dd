// Scripted input: parsing, and the hooks the event pump and the frame end call.
#include "platform/script.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace plat {

namespace {

// Turns the text of an input script into a list of actions ordered by frame, and loads the script
// named by the environment once per run. ActiveScript reads the file and hands its text to
// ParseScript, which goes line by line and uses the small helpers here for numbers, buttons and
// trimming. The first bad line ends parsing with a message; in ActiveScript that ends the program.
bool ParseButton(const std::string& s, int* out) {
    if (s == "left")
        *out = SDL_BUTTON_LEFT;
    else if (s == "right")
        *out = SDL_BUTTON_RIGHT;
    else if (s == "middle")
        *out = SDL_BUTTON_MIDDLE;
    else
        return false;
    return true;
}

// On overflow strtoll returns the largest or smallest long long, which the range test then rejects
// as long as lo and hi lie inside those extremes. Trailing characters fail too, so "12x" is not
// 12.
bool ParseInt(const std::string& s, long long lo, long long hi, long long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

bool ParseScript(const std::string& text, Script* out, std::string* error) {
    Script s;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Captures by reference, so the message shows the line being read at the time of the call.
    // *out is written only after the whole text has parsed, so a failure leaves it untouched.
    auto fail = [&](const char* why) {
        *error = "script line " + std::to_string(lineNo) + ": " + why + ": \"" + Trim(raw) + "\"";
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // Without a '#', find gives npos and the whole line stays. A '#' cuts the line anywhere,
        // so a key or file name cannot contain one.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "step") {
            std::string v, extra;
            words >> v;
            char* end = nullptr;
            double ms = std::strtod(v.c_str(), &end);
            // The range test is written negated so that NaN, for which each comparison is false,
            // is refused as well. Fractions such as 16.5 pass.
            if (v.empty() || *end != '\0' || !(ms > 0 && ms <= 60000) || (words >> extra))
                return fail("step wants milliseconds between 0 and 60000");
            s.stepMs = ms;
            continue;
        }
        long long frame;
        if (!ParseInt(first, 0, 1LL << 40, &frame))
            return fail("a line starts with a frame number");
        std::string cmd;
        if (!(words >> cmd)) return fail("a frame number wants a command");
        ScriptAction act;
        act.frame = static_cast<std::uint64_t>(frame);
        std::string rest;
        // Takes the remainder as one piece, so key names and file names may contain spaces, as in
        // "Left Shift".
        std::getline(words, rest);
        rest = Trim(rest);
        if (cmd == "keydown" || cmd == "keyup") {
            SDL_Scancode sc = SDL_GetScancodeFromName(rest.c_str());
            if (rest.empty() || sc == SDL_SCANCODE_UNKNOWN) return fail("unknown key name");
            act.kind = cmd == "keydown" ? ScriptAction::KeyDown : ScriptAction::KeyUp;
            act.a = sc;
        } else if (cmd == "mousemove") {
            std::istringstream r(rest);
            std::string x, y, extra;
            long long dx, dy;
            r >> x >> y;
            if (!ParseInt(x, -100000, 100000, &dx) || !ParseInt(y, -100000, 100000, &dy) ||
                (r >> extra))
                return fail("mousemove wants two whole numbers");
            act.kind = ScriptAction::MouseMove;
            act.a = int(dx);
            act.b = int(dy);
        } else if (cmd == "wheel") {
            long long w;
            if (!ParseInt(rest, -100, 100, &w)) return fail("wheel wants a whole number");
            act.kind = ScriptAction::Wheel;
            act.a = int(w);
        } else if (cmd == "buttondown" || cmd == "buttonup") {
            if (!ParseButton(rest, &act.a)) return fail("button is left, right or middle");
            act.kind = cmd == "buttondown" ? ScriptAction::ButtonDown : ScriptAction::ButtonUp;
        } else if (cmd == "screenshot") {
            if (rest.empty()) return fail("screenshot wants a file name");
            act.kind = ScriptAction::Screenshot;
            act.path = rest;
        } else if (cmd == "quit") {
            if (!rest.empty()) return fail("quit takes no argument");
            act.kind = ScriptAction::Quit;
        } else {
            return fail("unknown command");
        }
        s.actions.push_back(act);
    }
    // Stable, so actions of the same frame keep their order in the file: a keydown written before
    // a keyup on frame 10 stays first.
    std::stable_sort(
        s.actions.begin(), s.actions.end(),
        [](const ScriptAction& x, const ScriptAction& y) { return x.frame < y.frame; });
    *out = std::move(s);
    return true;
}

// Returns null when the variable is unset or empty. Otherwise each call gives the same static
// object, which the caller must not free.
const Script* ActiveScript() {
    static bool loaded = false;
    static Script script;
    static bool have = false;
    if (!loaded) {
        loaded = true;
        const char* path = std::getenv("TARNEX_SCRIPT");
        if (path && *path) {
            std::ifstream f(path, std::ios::binary);
            std::stringstream text;
            text << f.rdbuf();
            std::string error;
            // An empty file passes: inserting nothing marks text as failed, not f, and the result
            // is a script without actions.
            if (!f) {
                std::fprintf(stderr, "TARNEX_SCRIPT: cannot read %s\n", path);
                std::exit(2);
            }
            if (!ParseScript(text.str(), &script, &error)) {
                std::fprintf(stderr, "TARNEX_SCRIPT: %s\n", error.c_str());
                std::exit(2);
            }
            // Screenshots land relative to the directory the run started in.
            std::string cwd = GetCurrentDir();
            // Made absolute at load time, so a later change of the current directory does not move
            // the files.
            for (ScriptAction& a : script.actions)
                if (a.kind == ScriptAction::Screenshot &&
                    !std::filesystem::path(a.path).is_absolute())
                    a.path = cwd + "/" + a.path;
            have = true;
        }
    }
    return have ? &script : nullptr;
}

}  // namespace plat

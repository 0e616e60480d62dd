// The file chooser on the common dialogs (comdlg32).
#include <SDL.h>

#include <string>

#include "platform/filedialog.h"
#include "platform/platform.h"

// windows.h after the platform's own headers, whose names its macros would
// otherwise rename (CreateWindow, MessageBox, DeleteFile, SC_CLOSE ...).
// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <SDL_syswm.h>
// clang-format on

namespace plat {

namespace {

// The dialog matches names ignoring case by itself, so a pattern's "[bB]"
// groups (one letter in both cases) go back to the plain letter.
std::string PlainPattern(const std::string& p) {
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '[' && i + 3 < p.size() && p[i + 3] == ']' && p[i + 1] != p[i + 2] &&
            (p[i + 1] | 0x20) == (p[i + 2] | 0x20)) {
            out += p[i + 1];
            i += 3;
        } else {
            out += p[i];
        }
    }
    return out;
}

// The game window, as the owner of the dialog; null when there is none.
HWND GameWindow() {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
    return info.info.win.window;
}

}  // namespace

std::string ShowFileDialog(bool open, const std::vector<FileDialogFilter>& filters,
                           const std::string& initialDir) {
    if (Unattended()) return "";
    // "description\0pattern;pattern\0 ... \0\0"
    std::string filter;
    for (const FileDialogFilter& f : filters) {
        filter += f.description;
        filter += '\0';
        for (std::size_t i = 0; i < f.patterns.size(); ++i) {
            if (i) filter += ';';
            filter += PlainPattern(f.patterns[i]);
        }
        filter += '\0';
    }
    filter += '\0';
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GameWindow();
    ofn.lpstrFilter = filters.empty() ? nullptr : filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.Flags = OFN_HIDEREADONLY;
    const BOOL chosen = open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    return chosen ? std::string(file) : std::string();
}

}  // namespace plat

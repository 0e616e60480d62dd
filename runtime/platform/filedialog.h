// filedialog.h — the system's file chooser.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace plat {

// One choice of the chooser's filter menu: its label and its glob patterns
// (matched case-sensitively).
struct FileDialogFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// Shows the native open (open true) or save chooser, modal, starting in
// initialDir, offering the filters in order. Returns the chosen path, or an
// empty string when the person cancels, no display can be had, or the run is
// unattended.
std::string ShowFileDialog(bool open, const std::vector<FileDialogFilter>& filters,
                           const std::string& initialDir);

}  // namespace plat

// The process entry: rebuilds a Windows-style command line from the arguments
// and hands the part after the program's name to the game's WinMain.
#include <string>

#include "platform/cmdline.h"

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd);

// The run-time's objects refer to this, so a program that uses them links
// this main() and must define the entry it calls: WinMain (which calls
// __GlobalInit, the game's __MainGameSub_ and __EndProgram). A program with a
// main() of its own fails to link instead of running without start-up.
namespace __TARNEX__ {
extern const int __TarnexEntry;
const int __TarnexEntry = 1;
}  // namespace __TARNEX__

int main(int argc, char** argv) {
    std::string line = plat::BuildCommandLine(argc, argv);
    std::string args = plat::ArgumentsOf(line.c_str());
    static char instance;  // stands for the module's instance handle
    return WinMain(&instance, nullptr, &args[0], 1);
}

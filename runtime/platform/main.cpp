// The process entry: rebuilds a Windows-style command line from the arguments
// and hands the part after the program's name to the game's WinMain.
#include <string>

#include "platform/cmdline.h"

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd);

int main(int argc, char** argv) {
    std::string line = plat::BuildCommandLine(argc, argv);
    std::string args = plat::ArgumentsOf(line.c_str());
    static char instance;  // stands for the module's instance handle
    return WinMain(&instance, nullptr, &args[0], 1);
}

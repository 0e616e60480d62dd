// A program that brings its own main() and no WinMain: it must not link,
// since the run-time's objects would run without start-up.
#include <tarnex/tarnex.h>

int main() {
    __TARNEX__::SHOWSCREEN();
    return 0;
}

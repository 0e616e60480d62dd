// tarnexc — the Tarnex BASIC compiler (placeholder).
#include <cstdio>

int main() {
    std::fprintf(stderr, "tarnexc: not built yet\n");
    return 1;
}

// cmdtable — the language's command table, made from the public headers.
//   cmdtable RUNTIME_DIR OUT.cpp
// (placeholder: empty tables)
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::FILE* f = std::fopen(argv[2], "w");
    if (!f) return 1;
    std::fputs(
        "#include \"front/commands.h\"\nnamespace tbas {\n"
        "const Command kCommands[] = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0}};\n"
        "const int kCommandCount = 0;\n"
        "const NamedConstant kNamedConstants[] = {{nullptr, 0, nullptr}};\n"
        "const int kNamedConstantCount = 0;\n}\n",
        f);
    return std::fclose(f) == 0 ? 0 : 1;
}

// The look-ups of the generated command table (commandtable.cpp, sorted by
// name in byte order).
#include "front/commands.h"

#include <cstring>
#include <string>

namespace tbas {

namespace {

// A name as the tables spell it: letters in upper case.
std::string Folded(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

template <typename T>
const T* Find(const T* table, int count, std::string_view name) {
    const std::string key = Folded(name);
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int order = std::strcmp(table[mid].name, key.c_str());
        if (order == 0) return &table[mid];
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

}  // namespace

const Command* FindCommand(std::string_view name) {
    return Find(kCommands, kCommandCount, name);
}

const NamedConstant* FindConstant(std::string_view name) {
    return Find(kNamedConstants, kNamedConstantCount, name);
}

}  // namespace tbas

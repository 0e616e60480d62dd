// Fuzzes the settings-file line reader.
#include <cassert>
#include <cstdint>
#include <cstring>

#include "files/hkfilesystem.h"

using namespace __TARNEX__;

namespace {
FAST_FILE g_file;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_file.FillBuffer(nullptr);
    FastFileLineReader reader(g_file);
    // The file arrives in two pieces, split where the first byte says.
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    if (reader.Feed(data, cut)) reader.Feed(data + cut, size - cut);
    reader.Finish();
    assert(g_file.lastLine >= 0 && g_file.lastLine < kFastFileLines);
    for (const auto& line : g_file.lines)
        assert(std::strlen(line) <= static_cast<std::size_t>(kFastFileLineChars));
    return 0;
}

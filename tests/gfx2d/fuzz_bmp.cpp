// libFuzzer harness of the BMP reader: any bytes are decoded or refused,
// never read outside the buffer.
#include <cstddef>
#include <cstdint>

#include "gfx2d/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    __TARNEX__::BmpImage image;
    __TARNEX__::BmpHeader header;
    __TARNEX__::ReadBMPHeader(data, size, size, header);
    if (__TARNEX__::DecodeBMP(data, size, image)) {
        // A decoded picture holds exactly its pixels.
        if (image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
            __builtin_trap();
    }
    return 0;
}

// Fuzzes the session protocol's message parser: no input reads outside the
// message, every accepted message has terminated texts within their limits,
// and encoding what was accepted gives back exactly the bytes that came in.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/netmsg.h"

using namespace __TARNEX__;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past it.
    std::vector<std::uint8_t> bytes(data, data + size);
    NetMsg msg;
    NetRefusal why;
    if (!ParseNetMsg(bytes.data(), bytes.size(), msg, why)) {
        if (why.text[0] == '\0' || std::memchr(why.text, 0, sizeof why.text) == nullptr)
            std::abort();
        return 0;
    }
    const bool session = msg.kind == NetKind::Join || msg.kind == NetKind::Accept;
    if (std::strlen(msg.name) > (session ? kMaxNameBytes : kMaxPlayerNameBytes) ||
        std::strlen(msg.text) > kMaxTextBytes)
        std::abort();
    if (BuildNetMsg(msg) != bytes) std::abort();
    return 0;
}

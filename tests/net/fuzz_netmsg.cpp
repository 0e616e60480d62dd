// Fuzzes the session protocol's parsers: no input reads outside the
// message, every accepted message has terminated texts within their limits,
// and encoding what was accepted gives back exactly the bytes that came in.
// The same input is read as a datagram of the local-network search too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/netmsg.h"

using namespace __TARNEX__;

namespace {

void SearchDatagrams(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t nonce = 0;
    char name[kMaxNameBytes + 1];
    std::memset(name, 'x', sizeof name);
    if (ParseProbe(bytes.data(), bytes.size(), nonce, name) &&
        (strnlen(name, sizeof name) > kMaxNameBytes || BuildProbe(nonce, name) != bytes))
        std::abort();
    if (bytes.size() < kSearchHeadBytes) return;
    std::memcpy(&nonce, &bytes[kSearchHeadBytes - 4], 4);  // the nonce an answer must carry
    std::memset(name, 'x', sizeof name);
    if (!ParseAnswer(bytes.data(), bytes.size(), nonce, name)) return;
    if (strnlen(name, sizeof name) > kMaxNameBytes || BuildAnswer(nonce, name) != bytes)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past it.
    std::vector<std::uint8_t> bytes(data, data + size);
    SearchDatagrams(bytes);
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

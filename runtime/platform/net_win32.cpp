// The machine's network interfaces, from GetAdaptersAddresses.
#include <vector>

#include "platform/platform.h"

// windows.h after the platform's own headers, whose names its macros would
// otherwise rename (CreateWindow, MessageBox, DeleteFile, SC_CLOSE ...).
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

namespace plat {

// Lists the IPv4 adapters and works out a broadcast address for each unicast address from its
// prefix length, passing over loopback adapters and those not up.
std::vector<std::uint32_t> BroadcastAddresses() {
    std::vector<std::uint32_t> out;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // When the buffer is too small the call stores the needed size in size, and the next try
    // resizes to that; the list can grow in between, hence the loop.
    for (int tries = 0; tries < 3 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.resize(size);
        rc = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != NO_ERROR) return out;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next) {
            if (u->Address.lpSockaddr->sa_family != AF_INET || u->OnLinkPrefixLength > 32) continue;
            const std::uint32_t host =
                ntohl(reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)->sin_addr.s_addr);
            // Shifting 32 bits by 32 is undefined, so prefix 0 is handled apart. Host 0x0A000105
            // with prefix 24 gives mask 0xFFFFFF00 and broadcast 0x0A0001FF.
            const std::uint32_t mask =
                u->OnLinkPrefixLength == 0 ? 0 : ~std::uint32_t(0) << (32 - u->OnLinkPrefixLength);
            out.push_back(htonl(host | ~mask));
        }
    }
    return out;
}

}  // namespace plat

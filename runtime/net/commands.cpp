// The NET commands: thin conversions onto pHkNet.
#include <tarnex/net.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/hknetwork.h"

namespace __TARNEX__ {

namespace {

// An identifier no player ever has (they stay below 2^31): what a text
// outside the 32-bit range reads as.
constexpr std::uint32_t kNoPlayer = 0xFFFFFFFFu;

// Decimal text to a player identifier, as the C library's text-to-long
// conversion reads it ("12abc" is 12, "abc" is 0).
std::uint32_t PlayerId(CyStr text) {
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < 0 || static_cast<unsigned long>(value) > 0xFFFFFFFFul)
        return kNoPlayer;
    return static_cast<std::uint32_t>(value);
}

WyStr IdText(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", id);
    return WyStr(text);
}

// The low 8 bits of the number truncated toward zero.
std::uint8_t LowByte(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return 0;
    return static_cast<std::uint8_t>(static_cast<long long>(v) & 0xFF);
}

double HostOrJoin(double kind, CyStr name, CyStr address, bool host) {
    if (!pHkNet) return 0;
    HKCONNECTION_INFO info{};
    info.connectionKind = LowByte(kind);
    info.hostFlag = host ? 1 : 0;
    // A name or address too long for its field is refused, not cut to another one.
    if (std::strlen(name.c_str()) >= sizeof info.sessionName) return 0;
    std::strcpy(info.sessionName, name.c_str());
    if (info.connectionKind == 0) {
        if (std::strlen(address.c_str()) >= sizeof info.hostAddress) return 0;
        std::strcpy(info.hostAddress, address.c_str());
    }
    return pHkNet->Init(info) == kNetOk ? 1 : 0;
}

}  // namespace

double NETHOSTGAME(double kind, CyStr name, CyStr address, CyStr) {
    return HostOrJoin(kind, name, address, true);
}

double NETJOINGAME(double kind, CyStr name, CyStr address, CyStr) {
    return HostOrJoin(kind, name, address, false);
}

WyStr NETCREATEPLAYER_Str(CyStr name) {
    std::uint32_t id = 0;
    if (pHkNet) pHkNet->CreatePlayer(name.c_str(), id);
    return IdText(id);
}

double NETDESTROYPLAYER(CyStr id) {
    if (pHkNet) pHkNet->DestroyPlayer(PlayerId(id));
    return 0;
}

double NETSENDMSG(CyStr from, CyStr to, CyStr message) {
    if (!pHkNet) return 0;
    return pHkNet->SendMsg(PlayerId(from), PlayerId(to), message.c_str(), false) ? 1 : 0;
}

WyStr NETGETMSG_Str(CyStr id) {
    WyStr text;
    if (pHkNet) pHkNet->ReceiveMsg(PlayerId(id), text.GetStrData(), kWyStrBlock);
    return text;
}

WyStr NETPLAYERNAME_Str(CyStr id) {
    WyStr name;
    if (pHkNet) pHkNet->GetPlayerName(PlayerId(id), name.GetStrData(), kWyStrBlock);
    if (name.c_str()[0] == '\0') return WyStr("NO_DATA");
    return name;
}

WyStr NETGETPLAYERID_Str(double index) {
    // Truncated toward zero: -0.5 is position 0.
    if (!pHkNet || !(index > -1) || index >= 2147483648.0) return WyStr("0");
    return IdText(pHkNet->GetPlayerID(static_cast<int>(index)));
}

double NETNUMPLAYERS() {
    return pHkNet ? pHkNet->NumPlayers() : 0;
}

}  // namespace __TARNEX__

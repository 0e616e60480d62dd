// netmsg.h — the session protocol spoken between HkNetwork objects over ENet.
//
// Every datagram is one message: a 10-byte header and a body of the length
// the header names, nothing before or after it. All numbers are unsigned and
// little-endian.
//
//   offset  size  field
//   0       2     magic "TN"
//   2       1     protocol version (kNetVersion)
//   3       1     kind (NetKind)
//   4       4     sender: the member number of the machine that sent it
//                 (kHostMember for the host, the number the host gave a
//                 guest in its ACCEPT, 0 in a JOIN before it has one)
//   8       2     body length
//
// Texts travel as a 2-byte length and that many bytes, without terminator;
// a text holds no zero byte and is at most kMaxNameBytes (session names),
// kMaxPlayerNameBytes (player names) or kMaxTextBytes (message texts) long. Bodies, by kind:
//
//   JOIN            guest->host  application id[16], session name
//   ACCEPT          host->guest  member u32, session instance[16], session name
//   REFUSE          host->guest  reason u8 (NetRefuseReason)
//   CREATE_PLAYER   guest->host  request u32, player name
//   PLAYER_ADDED    host->guest  player u32, owner member u32, request u32, player name
//   DESTROY_PLAYER  guest->host  player u32
//   PLAYER_REMOVED  host->guest  player u32
//   TEXT            both ways    from player u32, to player u32 (0 all), text
//
// The parser checks the structure only; who may send what, and whether the
// sender and the players a message names belong to the peer it came from, is
// checked by HkNetwork where it handles the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace __TARNEX__ {

constexpr std::uint8_t kNetMagic0 = 'T', kNetMagic1 = 'N';
constexpr std::uint8_t kNetVersion = 1;
constexpr std::size_t kNetHeaderBytes = 10;
constexpr std::size_t kMaxNameBytes = 258;         // session names (HKCONNECTION_INFO's field)
constexpr std::size_t kMaxPlayerNameBytes = 1023;  // player names (a WyStr's capacity)
constexpr std::size_t kMaxTextBytes = 1023;        // message texts (a WyStr's capacity)
// The longest message: a PLAYER_ADDED with the longest name (a TEXT with the
// longest text is 4 bytes shorter).
constexpr std::size_t kMaxMessageBytes = kNetHeaderBytes + 4 + 4 + 4 + 2 + kMaxPlayerNameBytes;
constexpr std::uint32_t kHostMember = 1;
constexpr std::size_t kIdBytes = 16;

enum class NetKind : std::uint8_t {
    Join = 1,
    Accept = 2,
    Refuse = 3,
    CreatePlayer = 4,
    PlayerAdded = 5,
    DestroyPlayer = 6,
    PlayerRemoved = 7,
    Text = 8,
};
constexpr std::uint8_t kNetKindFirst = 1, kNetKindLast = 8;

enum class NetRefuseReason : std::uint8_t {
    WrongApplication = 1,
    NoSuchSession = 2,
    SessionFull = 3,
};

// One decoded message. Only the fields of its kind are meaningful; the
// texts are always zero-terminated.
struct NetMsg {
    NetKind kind = NetKind::Join;
    std::uint32_t sender = 0;
    std::uint8_t appId[kIdBytes] = {};
    std::uint8_t instance[kIdBytes] = {};
    std::uint32_t member = 0;
    std::uint8_t reason = 0;
    std::uint32_t request = 0;
    std::uint32_t player = 0;
    std::uint32_t owner = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    char name[kMaxPlayerNameBytes + 1] = {};  // the session's or the player's
    char text[kMaxTextBytes + 1] = {};
};

// Why a message was refused: what was found and what was expected.
struct NetRefusal {
    char text[128] = {};
};

// Decodes one message. On failure `out` is unspecified and `why` says what
// was wrong; nothing is read outside [data, data + size).
bool ParseNetMsg(const std::uint8_t* data, std::size_t size, NetMsg& out, NetRefusal& why);

// Encodes a message of its kind; texts longer than their limit are cut to it.
std::vector<std::uint8_t> BuildNetMsg(const NetMsg& msg);

const char* NetKindName(std::uint8_t kind);

}  // namespace __TARNEX__

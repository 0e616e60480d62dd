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
//   ACCEPT          host->guest  member u32, host member u32, session instance[16],
//                                players u16, members u16, session name; followed by
//                                that many MEMBER and then PLAYER_ADDED messages
//   REFUSE          host->guest  reason u8 (NetRefuseReason)
//   CREATE_PLAYER   guest->host  player u32 (chosen by the guest, see below), player name
//   PLAYER_ADDED    host->guest  player u32, owner member u32, player name
//   DESTROY_PLAYER  guest->host  player u32
//   PLAYER_REMOVED  host->guest  player u32
//   TEXT            both ways    from player u32, to player u32 (0 all), text
//   MEMBER          host->guest  member u32, IPv4 address[4] (as sent), port u16
//   MEMBER_GONE     host->guest  member u32
//   CLAIM           guest->host  player u32, player name: a player of the sender, sent
//                                before its REJOIN
//   REJOIN          guest->host  session instance[16]: the sender, a member of the
//                                session, reconnects to a new host
//
// A player's identifier is its owner's member number times 65536 plus a
// number the owner counts up from 1, so that identifiers stay unique when
// the host changes and stay below 2^31 (member numbers are below 32768).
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
constexpr std::uint8_t kNetVersion = 2;
constexpr std::size_t kNetHeaderBytes = 10;
constexpr std::size_t kMaxNameBytes = 258;         // session names (HKCONNECTION_INFO's field)
constexpr std::size_t kMaxPlayerNameBytes = 1023;  // player names (a WyStr's capacity)
constexpr std::size_t kMaxTextBytes = 1023;        // message texts (a WyStr's capacity)
// The longest message: a PLAYER_ADDED with the longest name, or a TEXT with
// the longest text (the same size).
constexpr std::size_t kMaxMessageBytes = kNetHeaderBytes + 4 + 4 + 2 + kMaxPlayerNameBytes;
constexpr std::uint32_t kHostMember = 1;  // the member number of the machine that hosted first
constexpr std::uint32_t kMaxMember = 0x7FFF;
constexpr std::uint32_t kPlayerShift = 16;  // player = member << kPlayerShift | count
constexpr std::size_t kIdBytes = 16;
// The application identifier every session of this run-time carries.
extern const std::uint8_t kNetApplicationId[kIdBytes];

enum class NetKind : std::uint8_t {
    Join = 1,
    Accept = 2,
    Refuse = 3,
    CreatePlayer = 4,
    PlayerAdded = 5,
    DestroyPlayer = 6,
    PlayerRemoved = 7,
    Text = 8,
    Member = 9,
    MemberGone = 10,
    Claim = 11,
    Rejoin = 12,
};
constexpr std::uint8_t kNetKindFirst = 1, kNetKindLast = 12;

enum class NetRefuseReason : std::uint8_t {
    WrongApplication = 1,
    NoSuchSession = 2,
    SessionFull = 3,
    NotHost = 4,  // a REJOIN reached a machine that is not (yet) the host
};
constexpr std::uint8_t kNetRefuseReasonLast = 4;

// One decoded message. Only the fields of its kind are meaningful; the
// texts are always zero-terminated.
struct NetMsg {
    NetKind kind = NetKind::Join;
    std::uint32_t sender = 0;
    std::uint8_t appId[kIdBytes] = {};
    std::uint8_t instance[kIdBytes] = {};
    std::uint32_t member = 0;
    std::uint32_t hostMember = 0;
    std::uint16_t players = 0, members = 0;  // what follows an ACCEPT
    std::uint8_t address[4] = {};            // a MEMBER's IPv4 address, as sent
    std::uint16_t port = 0;
    std::uint8_t reason = 0;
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

// The datagrams of the local-network search. They travel outside ENet, on
// the session's own port. A host answers only a probe of its application
// that names its session, with a datagram of the probe's size (so that a
// forged sender cannot make it send more than it was sent).
//   probe   "TNQ" version, application id[16], nonce u32, session name
//   answer  "TNA" version, application id[16], nonce u32 (the probe's), session name
constexpr std::size_t kSearchHeadBytes = 4 + kIdBytes + 4;
std::vector<std::uint8_t> BuildProbe(std::uint32_t nonce, const char* sessionName);
// The nonce and session name (zero-terminated, at most kMaxNameBytes) of a
// probe, false for anything else.
bool ParseProbe(const std::uint8_t* data, std::size_t size, std::uint32_t& nonce, char* name);
std::vector<std::uint8_t> BuildAnswer(std::uint32_t nonce, const char* sessionName);
// The session name of an answer to the probe `nonce`, false for anything else.
bool ParseAnswer(const std::uint8_t* data, std::size_t size, std::uint32_t nonce, char* name);

}  // namespace __TARNEX__

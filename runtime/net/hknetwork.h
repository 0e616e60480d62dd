// hknetwork.h — HkNetwork, the network session object behind the NET commands.
//
// A session is hosted by one machine and joined by others over ENet (UDP).
// The host is the authority: it hands out member numbers to the machines
// that join, keeps the player list and the member list, and relays text
// messages between guests. The messages it speaks are those of
// net/netmsg.h. When the host leaves or is lost, the remaining machines make
// the member with the lowest number the new host, reconnect to it and keep
// the session with its players and their identifiers.
//
// Everything runs on the calling thread: what arrived is handled whenever a
// command runs (each one services the connection first) and whenever the
// frame services the session (KeepAlive). The few commands that need the
// host's answer (joining, creating a player on a guest) wait for it for at
// most kNetWaitMs, servicing every session object of the process meanwhile,
// so a host and a guest in one program answer each other.
//
// Addresses (connection kind 0 only): "host", "host:port" or ":port"; the
// port defaults to kNetDefaultPort. A host listens on every local address at
// its port, whatever host it names; a port of 0 takes any free port
// (SessionPort tells which). A join with an empty host searches the local
// network: it broadcasts on every interface (and asks this machine) at the
// port and joins the host that answers with exactly the session's name.
//
// The network library stays inside the module's .cpp files: nothing here
// needs its headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/netmsg.h"

namespace __TARNEX__ {

struct HKCONNECTION_INFO {
    std::uint8_t connectionKind;  // 0 TCP/IP, 1 IPX, 2 serial link
    char sessionName[259];        // zero-terminated
    std::int32_t hostFlag;        // 1 host a new session, 0 join one
    std::uint8_t sessionInstance[16];
    std::uint8_t connection[16];  // cleared; not used
    char hostAddress[204];        // zero-terminated; kind 0 only
};

// An IPv4 address and port of the session service.
struct HkNetAddress {
    std::uint32_t host = 0;  // as the network library keeps it (network byte order)
    std::uint16_t port = 0;
    bool search = false;  // no host named: search the local network (joining)
};

constexpr std::uint16_t kNetDefaultPort = 28460;
constexpr std::uint32_t kNetWaitMs = 10000;   // longest wait for the host's answer
constexpr std::uint32_t kNetSearchMs = 2000;  // how long a search listens for answers
// A machine that answers nothing for this long is gone: a guest for its host,
// the host for its guests (who then move the session to a new host).
constexpr std::uint32_t kNetLostAfterMs = 30000;
constexpr std::size_t kNetMaxGuests = 32;     // machines joined to one host
constexpr std::size_t kNetMaxPlayers = 1024;  // players in one session
constexpr std::size_t kNetMaxPlayersPerMember = 64;
constexpr std::size_t kNetMaxQueued = 4096;  // received texts not yet read
// Texts a host relays for one guest machine: kNetTextsPerSecond on average,
// up to kNetTextBurst at once. A guest over the limit in kNetFloodSeconds
// seconds in a row is dropped from the session.
constexpr double kNetTextsPerSecond = 2000;
constexpr double kNetTextBurst = 2000;
constexpr std::uint32_t kNetFloodSeconds = 5;

// Results of Init and CreatePlayer.
enum : std::int32_t {
    kNetOk = 0,
    kNetErrNoService = 1,    // the network library could not start
    kNetErrUnsupported = 2,  // connection kinds 1 (IPX) and 2 (serial link)
    kNetErrBadAddress = 3,
    kNetErrCannotOpen = 4,  // no socket, or the address is in use
    kNetErrNoSession = 5,   // refused, or no session of that name and application found
    kNetErrTimeout = 6,     // no answer within kNetWaitMs
    kNetErrNotConnected = 7,
    kNetErrFull = 8,  // a player or member limit was reached
    kNetErrInvalidPlayer = 9,
};

// What the session refused from the network, counted by kind.
enum class NetRefusalKind : std::uint8_t {
    Malformed,     // a message the protocol parser refused
    OutOfOrder,    // a kind this side never takes, or not at this point
    Forged,        // a sender number that is not the connection's
    NotItsPlayer,  // a request about a player of another machine
    NoSuchPlayer,  // a text to, or a request about, an unknown player
    Refused,       // a join, rejoin or player the other side refused or we refused
    RateLimited,   // a text over a guest's rate, dropped
    Flooder,       // a guest dropped for going on over its rate
    QueueFull,     // a text for a local player while kNetMaxQueued wait
    Count
};

class HkNetwork {
public:
    enum State : std::int32_t { kNone = 0, kConnecting = 1, kHosting = 2, kJoined = 3 };

    HkNetwork();
    virtual ~HkNetwork();
    HkNetwork(const HkNetwork&) = delete;
    HkNetwork& operator=(const HkNetwork&) = delete;

    // Leaves any session, then hosts or joins the one `info` names.
    std::int32_t Init(const HKCONNECTION_INFO& info);
    std::int32_t DoHostOrJoin();
    // Where the session service for `info` is (or, joining with no host, that
    // it is to be searched for).
    std::int32_t CreateServiceProviderAddress(const HKCONNECTION_INFO& info, HkNetAddress& address);
    bool IsSetup() const;

    // Sends from a local player to a player (0 all others); false when not
    // connected or when `from` is not ours or `to` is unknown.
    bool SendMsg(std::uint32_t from, std::uint32_t to, const char* text, bool guaranteed);
    // The oldest text for local player `to` into `buffer`; its length, 0 when
    // there is none. An identifier that names no player of this machine
    // receives nothing and takes nothing off the queue. A text that does not
    // fit is taken off the queue and 0 is returned, so it cannot block the
    // ones behind it.
    std::size_t ReceiveMsg(std::uint32_t to, char* buffer, std::size_t capacity);
    std::int32_t CreatePlayer(const char* name, std::uint32_t& id);
    void DestroyPlayer(std::uint32_t id);  // local players only
    void GetPlayerName(std::uint32_t id, char* buffer, std::size_t capacity);
    int NumPlayers();
    std::uint32_t GetPlayerID(int index);
    std::uint32_t GetHostID();  // the first player of the hosting machine
    void CleanUp();
    bool GetMyIPAdress(char* buffer, int size);

    // Handles what has arrived; waits up to `waitMs` for the first event.
    void Service(std::uint32_t waitMs = 0);
    // The frame's session service: services the session at most once a
    // millisecond, so that a game keeps its session (answers connections and
    // searches, keeps links alive, takes texts in) while it only draws frames
    // or waits for a key. Nothing to do without a session.
    void KeepAlive();
    std::int32_t State() const;
    const HKCONNECTION_INFO& Info() const;
    std::uint16_t SessionPort() const;
    // This machine's member number, and the current host's (0 without a session).
    std::uint32_t MemberNumber() const;
    std::uint32_t HostMember() const;
    // True while the session moves to a new host.
    bool Migrating() const;
    // How many texts wait for this machine's players (nothing is serviced).
    std::size_t QueuedTexts() const;
    // Why the last message from the network was refused ("" when none was).
    const char* LastRefusal() const;
    std::uint64_t Refusals(NetRefusalKind kind) const;
    // How long a silent machine counts as still there (kNetLostAfterMs by
    // default), for every link from the next service on.
    void SetLostAfter(std::uint32_t ms);

    struct Session;  // the session's state and its network links (net/session.h)

private:
    std::unique_ptr<Session> m_s;
};

extern HkNetwork* pHkNet;

}  // namespace __TARNEX__

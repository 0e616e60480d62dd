// hknetwork.h — HkNetwork, the network session object behind the NET commands.
//
// A session is hosted by one machine and joined by others over ENet (UDP).
// The host is the authority: it hands out member numbers to the machines
// that join and identifiers to the players they create, keeps the player
// list, and relays text messages between guests. The messages it speaks are
// those of net/netmsg.h. Everything runs on the calling thread: what arrived
// is handled whenever a command runs (each one services the connection
// first), and the few commands that need the host's answer (joining,
// creating a player on a guest) wait for it for at most kNetWaitMs, servicing
// every session object of the process meanwhile, so a host and a guest in
// one program answer each other.
//
// Addresses (connection kind 0 only): "host", "host:port" or ":port"; the
// port defaults to kNetDefaultPort. An empty host means every local address
// when hosting and this machine (127.0.0.1) when joining; a port of 0 when
// hosting takes any free port (SessionPort tells which).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frame/printfcheck.h"
#include "net/netmsg.h"

// ENet's own types, declared as its header does, so that the header (and the
// system headers it brings in) stays inside the net module's sources.
typedef struct _ENetAddress ENetAddress;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace __TARNEX__ {

struct HKCONNECTION_INFO {
    std::uint8_t connectionKind;  // 0 TCP/IP, 1 IPX, 2 serial link
    char sessionName[259];        // zero-terminated
    std::int32_t hostFlag;        // 1 host a new session, 0 join one
    std::uint8_t sessionInstance[16];
    std::uint8_t connection[16];  // cleared; not used
    char hostAddress[204];        // zero-terminated; kind 0 only
};

// The application identifier every session of this run-time carries.
extern const std::uint8_t kNetApplicationId[kIdBytes];

constexpr std::uint16_t kNetDefaultPort = 28460;
constexpr std::uint32_t kNetWaitMs = 3000;    // longest wait for the host's answer
constexpr std::size_t kNetMaxGuests = 32;     // machines joined to one host
constexpr std::size_t kNetMaxPlayers = 1024;  // players in one session
constexpr std::size_t kNetMaxPlayersPerMember = 64;
constexpr std::size_t kNetMaxQueued = 4096;  // received texts not yet read

// Results of Init and CreatePlayer.
enum : std::int32_t {
    kNetOk = 0,
    kNetErrNoService = 1,    // the network library could not start
    kNetErrUnsupported = 2,  // connection kinds 1 (IPX) and 2 (serial link)
    kNetErrBadAddress = 3,
    kNetErrCannotOpen = 4,  // no socket, or the address is in use
    kNetErrNoSession = 5,   // the host refused: no session of that name and application
    kNetErrTimeout = 6,     // no answer within kNetWaitMs
    kNetErrNotConnected = 7,
    kNetErrFull = 8,  // a player or member limit was reached
    kNetErrInvalidPlayer = 9,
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
    // The ENet address of the session service for `info`.
    std::int32_t CreateServiceProviderAddress(const HKCONNECTION_INFO& info, ENetAddress& address);
    bool IsSetup() const;

    // Sends from a local player to a player (0 all others); false when not
    // connected or when `from` is not ours or `to` is unknown.
    bool SendMsg(std::uint32_t from, std::uint32_t to, const char* text, bool guaranteed);
    // The oldest text for local player `to` (0 any) into `buffer`; its length,
    // 0 when there is none. A text that does not fit is taken off the queue
    // and 0 is returned, so it cannot block the ones behind it.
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
    // Services a session from the window's message pump, at most once a
    // millisecond, so that a game keeps its session (answers connections,
    // keeps guests from timing out, takes texts in) while it only draws
    // frames or waits for a key. Nothing to do without a session.
    void KeepAlive();
    std::int32_t State() const { return m_state; }
    const HKCONNECTION_INFO& Info() const { return m_info; }
    std::uint16_t SessionPort() const;
    // How many texts wait for this machine's players (nothing is serviced).
    std::size_t QueuedTexts() const { return m_queue.size(); }
    // Why the last message from the network was refused ("" when none was).
    const char* LastRefusal() const { return m_lastRefusal.text; }

private:
    struct Player {
        std::uint32_t id;
        std::uint32_t owner;  // member number of the machine that created it
        char name[kMaxPlayerNameBytes + 1];
    };
    struct Member {  // a guest machine, on the host
        ENetPeer* peer;
        std::uint32_t number;  // 0 until it has joined
        std::uint32_t connectedAt;
        std::size_t players;
    };
    struct Queued {
        std::uint32_t from, to;
        std::string text;
    };

    void HandleHostEvent(const ENetEvent& ev);
    void HandleGuestEvent(const ENetEvent& ev);
    void HandleFromGuest(std::size_t memberIndex, const NetMsg& msg, bool reliable);
    void HandleFromHost(const NetMsg& msg);
    void DropMember(std::size_t memberIndex, const char* why);
    void LoseSession(const char* why);
    void Refused(const char* format, ...) TARNEX_PRINTF(2, 3);

    void Send(ENetPeer* peer, const NetMsg& msg, bool reliable);
    void SendToMembers(const NetMsg& msg, bool reliable, std::uint32_t exceptMember);
    void Deliver(std::uint32_t from, std::uint32_t to, const char* text);
    void AddPlayer(std::uint32_t id, std::uint32_t owner, const char* name);
    void RemovePlayer(std::uint32_t id);
    // Host: the PLAYER_ADDED of p, answering no request.
    static NetMsg AddedMsg(const Player& p);
    void AnnounceAdded(const Player& p, std::uint32_t creator, std::uint32_t request);
    // Host: removes the player and tells every member.
    void RemoveAndAnnounce(std::uint32_t id);
    // Host: removes, and announces the removal of, every player of a member.
    void RemoveMembersPlayers(std::uint32_t memberNumber);
    Player* FindPlayer(std::uint32_t id);
    Member* MemberByNumber(std::uint32_t number);
    bool WaitFor(const bool& done);

    std::int32_t m_state = kNone;
    HKCONNECTION_INFO m_info{};
    ENetHost* m_host = nullptr;
    ENetPeer* m_server = nullptr;  // a guest's connection to its host
    std::uint32_t m_member = 0;    // this machine's member number
    std::vector<Player> m_players;
    std::vector<Member> m_members;
    std::deque<Queued> m_queue;
    std::uint32_t m_nextPlayer = 1, m_nextMember = kHostMember + 1, m_nextRequest = 0;
    bool m_lost = false;
    std::uint32_t m_lastKeepAlive = 0;  // enet_time_get() of the last KeepAlive service
    bool m_joinAnswered = false;
    std::int32_t m_joinResult = kNetOk;
    std::uint32_t m_pendingRequest = 0, m_createdId = 0;
    bool m_createAnswered = false;
    NetRefusal m_lastRefusal;
    HkNetwork* m_nextLive = nullptr;
};

extern HkNetwork* pHkNet;

}  // namespace __TARNEX__

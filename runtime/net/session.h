// session.h — the inside of HkNetwork: the session's state and its ENet
// links. Only the net module's .cpp files include this (and so ENet).
//
// session.cpp   set-up, servicing, links and sending
// host.cpp      the host's side: members joining, rejoining, leaving; relaying
// guest.cpp     the guest's side: joining, the host's messages, moving to a new host
// players.cpp   the player list, texts, the queue of received texts
// search.cpp    finding a session on the local network
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/printfcheck.h"
#include "net/hknetwork.h"

namespace __TARNEX__ {

constexpr std::size_t kNetChannels = 2;  // 0 reliable and ordered, 1 unreliable and sequenced
constexpr std::uint32_t kNetRetryRefusedMs = 250;  // a candidate host not ready yet: ask again

// The data of an ENet disconnection: why a machine let go of a link.
enum : std::uint32_t {
    kByeLost = 0,     // a time-out, or a machine of an older build
    kByeLeaving = 1,  // the machine leaves the session (its host: the guests move on)
    kByeDropped = 2,  // the host dropped this guest from the session
    kByeRefused = 3,  // a join or rejoin was refused
};

struct HkNetwork::Session {
    struct Player {
        std::uint32_t id;
        std::uint32_t owner;  // member number of the machine that created it
        std::string name;
    };
    struct Address {
        std::uint8_t ip[4] = {};
        std::uint16_t port = 0;
    };
    struct Member {                // a guest machine, on the host
        ENetPeer* peer = nullptr;  // null while awaited after the host changed
        std::uint32_t number = 0;  // 0 until it has joined or rejoined
        std::uint32_t since = 0;   // when it connected, or when it began to be awaited
        Address address;           // where the other machines reach it
        std::size_t players = 0;
        std::vector<Player> claims;  // its CLAIMs, until its REJOIN
        double tokens = kNetTextBurst;
        std::uint32_t refilledAt = 0;
        std::uint32_t floodSecond = 0, floodRun = 0;  // seconds in a row over the rate
    };
    struct Known {  // another member of the session, on a guest
        std::uint32_t number;
        Address address;
    };
    struct Queued {
        std::uint32_t from, to;
        std::string text;
    };
    // What an ACCEPT announces and the messages after it bring.
    struct Snapshot {
        bool open = false;
        ENetPeer* peer = nullptr;
        NetMsg accept;
        std::vector<Player> players;
        std::vector<Known> known;
    };
    // A guest moving the session to a new host.
    struct Migration {
        bool active = false;
        std::uint32_t oldHost = 0;
        std::uint32_t deadline = 0;
        std::uint32_t candidate = 0;  // the member it tries, 0 between tries
        ENetPeer* trying = nullptr;
        bool refused = false;  // the candidate is not the host yet: try it again
        std::uint32_t retryAt = 0;
    };

    explicit Session(HkNetwork& owner);
    ~Session();

    // ---- set-up and servicing (session.cpp)
    std::int32_t Init(const HKCONNECTION_INFO& info);
    std::int32_t DoHostOrJoin();
    std::int32_t Host(const HkNetAddress& address);
    std::int32_t Join(const HkNetAddress& address);
    bool OpenLinks(std::uint16_t port, std::size_t peers);
    void CleanUp();
    void Service(std::uint32_t waitMs);
    void Dispatch(const ENetEvent& ev);
    void TuneLinks();
    bool WaitFor(const bool& done, std::uint32_t ms);
    void Send(ENetPeer* peer, const NetMsg& msg, bool reliable);
    void SendToMembers(const NetMsg& msg, bool reliable, std::uint32_t exceptMember);
    void Flush();
    void Refuse(NetRefusalKind kind, const char* format, ...) TARNEX_PRINTF(3, 4);
    void Note(const char* format, ...) TARNEX_PRINTF(2, 3);
    NetMsg FromMe(NetKind kind) const;
    static Address AddressOf(const ENetPeer* peer);
    std::uint32_t NewPlayerId();

    // ---- the host's side (host.cpp)
    void HandleHostEvent(const ENetEvent& ev);
    void HandleFromGuest(std::size_t index, const NetMsg& msg, bool reliable);
    bool CheckSender(std::size_t index, const NetMsg& msg);
    void HandleJoin(std::size_t index, const NetMsg& msg);
    void HandleClaim(std::size_t index, const NetMsg& msg);
    void HandleRejoin(std::size_t index, const NetMsg& msg);
    void TakeClaims(Member& member);
    void HandleCreatePlayer(Member& member, const NetMsg& msg);
    void HandleDestroyPlayer(Member& member, const NetMsg& msg);
    void HandleText(std::size_t index, const NetMsg& msg, bool reliable);
    bool WithinRate(std::size_t index);
    void RefuseGuest(ENetPeer* peer, NetRefuseReason reason);
    void WelcomeMember(Member& member);
    void AnnounceMember(const Member& member);
    void DropMember(std::size_t index, NetRefusalKind kind, const char* why);
    void ForgetMember(std::size_t index);
    void ExpireMembers();
    void RemoveAndAnnounce(std::uint32_t id);
    void RemoveMembersPlayers(std::uint32_t memberNumber);
    void AnnounceAdded(const Player& p, std::uint32_t exceptMember);
    NetMsg AddedMsg(const Player& p) const;
    void BecomeHost();
    std::size_t MemberIndex(const ENetPeer* peer) const;
    Member* MemberByNumber(std::uint32_t number);
    std::size_t JoinedMembers() const;

    // ---- the guest's side (guest.cpp)
    void HandleGuestEvent(const ENetEvent& ev);
    void HandleLinkClosed(const ENetEvent& ev);
    void HandleFromHost(ENetPeer* peer, const NetMsg& msg);
    void HandleAccept(ENetPeer* peer, const NetMsg& msg);
    bool TakeSnapshotPart(const NetMsg& msg);
    void CommitSnapshot();
    void HandleSessionNews(const NetMsg& msg);
    void StartMigration(const char* why);
    void TryCandidate();
    void MigrationStep();
    void CandidateFailed(bool refused);
    std::uint32_t LowestCandidate() const;
    void SendRejoin(ENetPeer* peer);
    void LoseSession(const char* why);

    // ---- players and texts (players.cpp)
    Player* FindPlayer(std::uint32_t id);
    void AddPlayer(std::uint32_t id, std::uint32_t owner, const std::string& name);
    void RemovePlayer(std::uint32_t id);
    void Deliver(std::uint32_t from, std::uint32_t to, const char* text);
    bool SendMsg(std::uint32_t from, std::uint32_t to, const char* text, bool guaranteed);
    std::size_t ReceiveMsg(std::uint32_t to, char* buffer, std::size_t capacity);
    std::int32_t CreatePlayer(const char* name, std::uint32_t& id);
    std::int32_t CreateOnGuest(const std::string& name, std::uint32_t& id);
    void SendCreate();
    void DestroyPlayer(std::uint32_t id);
    bool IsSetup() const { return (state == kHosting || state == kJoined) && host; }

    // ---- the local-network search (search.cpp)
    bool Search(std::uint16_t port, ENetAddress& found);
    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* event);

    HkNetwork& owner;
    Session* nextLive = nullptr;

    std::int32_t state = kNone;
    HKCONNECTION_INFO info{};
    ENetHost* host = nullptr;
    ENetPeer* server = nullptr;     // a guest's link to its host
    std::uint32_t member = 0;       // this machine's member number
    std::uint32_t hostMember = 0;   // the host's
    std::uint32_t nextMember = 0;   // the host's next member number
    std::uint32_t playerCount = 0;  // the last number this machine gave a player of its own
    std::vector<Player> players;    // in the session's order
    std::vector<Member> members;    // the host's guests
    std::vector<Known> known;       // a guest's view of the other members
    std::deque<Queued> queue;
    bool lost = false;
    std::uint32_t lastKeepAlive = 0;  // enet_time_get() of the last KeepAlive service
    std::uint32_t lostAfter = kNetLostAfterMs;

    bool joinAnswered = false;
    std::int32_t joinResult = kNetOk;
    Snapshot snapshot;
    Migration migration;
    std::uint32_t pendingPlayer = 0;  // a guest's CREATE_PLAYER waiting for its answer
    std::string pendingName;
    bool createAnswered = false;

    bool searching = false;
    std::uint32_t searchNonce = 0;
    bool searchFound = false;
    ENetAddress searchAnswer{};

    NetRefusal lastRefusal;
    std::uint64_t refusals[static_cast<std::size_t>(NetRefusalKind::Count)] = {};
};

// Every session object of the process (WaitFor services them all; the
// search's intercept finds its own by its ENet host).
extern HkNetwork::Session* s_live;

}  // namespace __TARNEX__

// HkNetwork: setting a session up, servicing it, and the links it keeps.
#include "net/session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/framehooks.h"

namespace __TARNEX__ {

// Opens the ENet host, makes or joins a session on it and pumps its events from then on. HkNetwork
// passes its calls to a Session, whose Init cleans up, resolves the address and goes on to Host or
// Join. Service takes events and hands them to the host's or the guest's handlers by the current
// state, and WaitFor repeats it until a flag is set or time runs out. When `lost` is set, Service
// cleans up after its event loop, so callers must look at the state and at list entries afresh
// after servicing.
HkNetwork* pHkNet = nullptr;

namespace {

// The session's traffic goes with every message pump, in frames and in waits.
void ServiceSessionStep() {
    if (pHkNet) pHkNet->KeepAlive();
}

// Installed at start-up in every program that links the network.
[[maybe_unused]] const bool kServiceSessionInstalled =
    (SetFrameHook(FrameHook::ServiceSession, &ServiceSessionStep), true);

// Bounds one Service call, so a steady stream of messages cannot hold the caller for good. What is
// left over is taken by the next call.
constexpr std::size_t kMaxEventsPerService = 1024;
// How many received bytes ENet may hold for a link before they are taken.
constexpr std::size_t kMaxWaitingBytes = 256 * 1024;
// A reliable message is sent again after twice the link's round trip, and
// never less often than every kRetryMaxMs (ENet's own back-off would double
// the wait at every loss, so that a lossy link soon retries only once in
// many seconds and times out). kRetryMinMs keeps a quiet link from flooding.
constexpr std::uint32_t kRetryMinMs = 20, kRetryMaxMs = 250;
constexpr std::uint32_t kPingMs = 250;  // an idle link proves itself this often

int s_enetUsers = 0;
bool s_enetReady = false;

// Host part and port of "host", "host:port" or ":port"; false when the port
// is not a number from `minPort` to 65535.
bool SplitAddress(const char* text, std::string& host, std::uint16_t& port, unsigned minPort) {
    host = text;
    port = kNetDefaultPort;
    // The last colon splits the text: "lan:2350" gives host "lan" and port 2350, and ":2350" gives
    // an empty host. Without a colon the default port stays.
    std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) return true;
    std::string digits = host.substr(colon + 1);
    host.resize(colon);
    // Five digits make at most 99999, so the sum below cannot overflow before the range check.
    // "host:" with nothing after the colon is refused.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < minPort || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Caps the wait before each unacknowledged reliable message of `peer` is sent
// again (see kRetryMaxMs), and moves the link's next check to match.
void CapRetries(ENetPeer* peer) {
    ENetList* sent = &peer->sentReliableCommands;
    if (enet_list_empty(sent)) return;
    std::uint32_t cap = 2 * peer->roundTripTime;
    // A round trip of 5 ms gives 10, raised to 20; 60 ms gives 120; 500 ms gives 1000, cut to 250.
    cap = cap < kRetryMinMs ? kRetryMinMs : cap > kRetryMaxMs ? kRetryMaxMs : cap;
    for (ENetListIterator it = enet_list_begin(sent); it != enet_list_end(sent);
         it = enet_list_next(it)) {
        // The cast works because the list node is the first member of ENetOutgoingCommand.
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        // Waits are only shortened; one already below the cap stays.
        if (command->roundTripTimeout > cap) command->roundTripTimeout = cap;
    }
    auto* first = reinterpret_cast<ENetOutgoingCommand*>(enet_list_begin(sent));
    // ENet does not look at the waits until nextTimeout has come, so shortening them alone would
    // not bring the resend forward.
    peer->nextTimeout = first->sentTime + first->roundTripTimeout;
}

}  // namespace

HkNetwork::Session* s_live = nullptr;

HkNetwork::Session::Session(HkNetwork& o) : owner(o) {
    // The first session starts ENet for the whole process. A failure is remembered in s_enetReady
    // and returned by Init, as a constructor has no result.
    if (s_enetUsers++ == 0) s_enetReady = enet_initialize() == 0;
    nextLive = s_live;
    s_live = this;
}

HkNetwork::Session::~Session() {
    // Must come first: it still uses ENet, which the last session shuts down below.
    CleanUp();
    // Walking the links themselves rather than the sessions lets the head of the list be unhooked
    // like any other entry.
    for (Session** p = &s_live; *p; p = &(*p)->nextLive)
        if (*p == this) {
            *p = nextLive;
            break;
        }
    if (--s_enetUsers == 0 && s_enetReady) {
        enet_deinitialize();
        s_enetReady = false;
    }
}

// Counts the refusal under its kind and keeps its text, which replaces the one before.
void HkNetwork::Session::Refuse(NetRefusalKind kind, const char* format, ...) {
    ++refusals[static_cast<std::size_t>(kind)];
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastRefusal.text, sizeof lastRefusal.text, format, args);
    va_end(args);
}

// Writes to the same text as Refuse but counts nothing, for news that is not a refusal.
void HkNetwork::Session::Note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastRefusal.text, sizeof lastRefusal.text, format, args);
    va_end(args);
}

NetMsg HkNetwork::Session::FromMe(NetKind kind) const {
    NetMsg msg;
    msg.kind = kind;
    msg.sender = member;
    return msg;
}

HkNetwork::Session::Address HkNetwork::Session::AddressOf(const ENetPeer* peer) {
    Address a;
    std::memcpy(a.ip, &peer->address.host, 4);
    a.port = peer->address.port;
    return a;
}

// The member number forms the upper part of the id, so machines can name players without asking
// each other. Numbers are not reused until CleanUp resets the count; after 65535 of them the
// result is 0, which is no valid id.
std::uint32_t HkNetwork::Session::NewPlayerId() {
    if (playerCount >= 0xFFFF) return 0;
    return member << kPlayerShift | ++playerCount;
}

// ---- Session set-up --------------------------------------------------------

std::int32_t HkNetwork::Session::Init(const HKCONNECTION_INFO& i) {
    state = kNone;
    CleanUp();
    if (!s_enetReady) return kNetErrNoService;
    info = i;
    // The caller's arrays may be full to the last byte; the code after this reads them as C
    // strings.
    info.sessionName[sizeof info.sessionName - 1] = '\0';
    info.hostAddress[sizeof info.hostAddress - 1] = '\0';
    std::memset(info.sessionInstance, 0, sizeof info.sessionInstance);
    std::memset(info.connection, 0, sizeof info.connection);
    state = kConnecting;
    std::int32_t result = DoHostOrJoin();
    // Closes whatever a failed attempt had opened and puts the state back to kNone.
    if (result != kNetOk) CleanUp();
    return result;
}

std::int32_t HkNetwork::CreateServiceProviderAddress(const HKCONNECTION_INFO& info,
                                                     HkNetAddress& address) {
    if (info.connectionKind != 0) return kNetErrUnsupported;
    std::string host;
    std::uint16_t port = 0;
    const bool hosting = info.hostFlag != 0;
    // This can be called without Init, so the array may lack a terminator and is checked before it
    // is read as a string.
    if (strnlen(info.hostAddress, sizeof info.hostAddress) == sizeof info.hostAddress)
        return kNetErrBadAddress;
    // Port 0 lets a host take any free port, but a guest has to name a real one to connect to.
    if (!SplitAddress(info.hostAddress, host, port, hosting ? 0 : 1)) return kNetErrBadAddress;
    address = HkNetAddress{};
    address.port = port;
    if (host.empty()) {
        // A host listens on every local address; a guest searches the network.
        address.search = !hosting;
        return kNetOk;
    }
    ENetAddress resolved{};
    // A name may need a lookup, which blocks until it is answered.
    if (enet_address_set_host(&resolved, host.c_str()) != 0) return kNetErrBadAddress;
    address.host = resolved.host;
    return kNetOk;
}

std::int32_t HkNetwork::Session::DoHostOrJoin() {
    HkNetAddress address;
    std::int32_t result = owner.CreateServiceProviderAddress(info, address);
    if (result != kNetOk) return result;
    return info.hostFlag ? Host(address) : Join(address);
}

// One ENet host on every local address at `port` (0: any free one) for up to
// `peers` links, with the search's intercept.
bool HkNetwork::Session::OpenLinks(std::uint16_t port, std::size_t peers) {
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = port;
    // The two zeros leave the bandwidth unlimited in both directions.
    host = enet_host_create(&any, peers, kNetChannels, 0, 0);
    if (!host) return false;
    // Nothing larger than the longest message is ever reassembled.
    host->maximumPacketSize = kMaxMessageBytes;
    host->maximumWaitingData = kMaxWaitingBytes;
    host->intercept = &Session::Intercept;
    // Without this option the system refuses the search's probes to broadcast addresses.
    enet_socket_set_option(host->socket, ENET_SOCKOPT_BROADCAST, 1);
    return true;
}

std::int32_t HkNetwork::Session::Host(const HkNetAddress& address) {
    // Room for machines still connecting, or gone but not yet timed out,
    // beside the members: JOIN refuses more than kNetMaxGuests of them.
    if (!OpenLinks(address.port, 2 * kNetMaxGuests)) return kNetErrCannotOpen;
    std::random_device random;
    // A new random instance for each hosting tells this session from others of the same name.
    for (std::uint8_t& b : info.sessionInstance) b = static_cast<std::uint8_t>(random());
    member = hostMember = kHostMember;
    nextMember = kHostMember + 1;
    state = kHosting;
    return kNetOk;
}

std::int32_t HkNetwork::Session::Join(const HkNetAddress& address) {
    // A guest listens too: it may become the host when the host leaves.
    if (!OpenLinks(0, 2 * kNetMaxGuests)) return kNetErrCannotOpen;
    ENetAddress target{};
    target.host = address.host;
    target.port = address.port;
    if (address.search && !Search(address.port, target)) return kNetErrNoSession;
    // This only starts the connection; the handshake and the join itself happen while WaitFor
    // services the link.
    server = enet_host_connect(host, &target, kNetChannels, 0);
    if (!server) return kNetErrCannotOpen;
    joinAnswered = false;
    joinResult = kNetErrTimeout;
    WaitFor(joinAnswered, kNetWaitMs);
    if (!joinAnswered) return kNetErrTimeout;
    // CleanUp leaves joinAnswered and joinResult alone, so a good answer can outlive a session
    // that was lost before the wait ended. The state decides.
    if (joinResult == kNetOk && state != kJoined) return kNetErrNoSession;
    return joinResult;
}

// Can be called at any time and more than once: without a host it just resets the fields. The
// other machines are told before the ENet host is destroyed, because the peers belong to it. The
// settings in info, lostAfter and the refusal counts are kept.
void HkNetwork::Session::CleanUp() {
    if (host) {
        if (server) enet_peer_disconnect_now(server, kByeLeaving);
        if (migration.trying) enet_peer_disconnect_now(migration.trying, kByeLeaving);
        for (Member& m : members)
            if (m.peer) enet_peer_disconnect_now(m.peer, kByeLeaving);
        enet_host_flush(host);
        enet_host_destroy(host);
    }
    host = nullptr;
    server = nullptr;
    state = kNone;
    member = hostMember = nextMember = playerCount = 0;
    players.clear();
    members.clear();
    known.clear();
    queue.clear();
    lost = false;
    snapshot = Snapshot{};
    migration = Migration{};
    pendingPlayer = 0;
    searching = false;
}

// ---- Servicing -------------------------------------------------------------

// Every link of the host: the time-out of kNetLostAfterMs (or SetLostAfter's),
// a ping while idle and capped retries.
void HkNetwork::Session::TuneLinks() {
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
        peer->timeoutLimit = 0xFFFF;
        // With both bounds equal, a link is given up after lostAfter ms without an
        // acknowledgement, however many resends there were.
        peer->timeoutMinimum = peer->timeoutMaximum = lostAfter;
        peer->pingInterval = kPingMs;
        CapRetries(peer);
    }
}

void HkNetwork::Session::Dispatch(const ENetEvent& ev) {
    // The state is read for each event, as an earlier one may have changed it. A machine still
    // connecting counts as a guest here.
    if (state == kHosting)
        HandleHostEvent(ev);
    else
        HandleGuestEvent(ev);
}

void HkNetwork::Session::Service(std::uint32_t waitMs) {
    if (!host) return;
    ENetEvent ev;
    for (std::size_t n = 0; n < kMaxEventsPerService && host && !lost; ++n) {
        // Repeated before each ENet call, since new links start with ENet's own values and each
        // resend lengthens its wait again.
        TuneLinks();
        // Only the first call may wait; later ones just drain what has already arrived.
        int got = enet_host_service(host, &ev, n == 0 ? waitMs : 0);
        if (got <= 0) break;
        Dispatch(ev);
        // Handlers must copy what they want to keep and must not free the packet themselves.
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    if (lost) {
        CleanUp();
        return;
    }
    if (state == kHosting) ExpireMembers();
    if (migration.active) MigrationStep();
    // Checked again because the two steps above run after the first check.
    if (lost) {
        CleanUp();
        return;
    }
    Flush();
}

// Sends what is queued without taking in events, so no handler runs and the caller's pointers into
// the lists stay valid.
void HkNetwork::Session::Flush() {
    if (!host) return;
    TuneLinks();
    enet_host_flush(host);
}

// `done` is a reference to a flag that a handler sets during servicing, so it has to be read anew
// each round. The wait also ends when the session is cleaned up.
bool HkNetwork::Session::WaitFor(const bool& done, std::uint32_t ms) {
    const std::uint32_t start = enet_time_get();
    while (!done && host) {
        // The machine waited for may be another session of this same process, which could not
        // answer if it were not serviced here.
        for (Session* s = s_live; s; s = s->nextLive)
            if (s != this) s->Service(0);
        Service(1);
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (enet_time_get() - start >= ms) break;
    }
    return done;
}

// Only queues the message; it leaves with the next Flush or Service. A null peer is skipped, so
// callers need not check for a missing link.
void HkNetwork::Session::Send(ENetPeer* peer, const NetMsg& msg, bool reliable) {
    if (!peer) return;
    std::vector<std::uint8_t> bytes = BuildNetMsg(msg);
    // ENet copies the bytes into its packet, so this buffer may go at the end of the call.
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    // ENet owns the packet once it is queued; after a failure it is still ours to free.
    if (enet_peer_send(peer, reliable ? 0 : 1, packet) < 0) enet_packet_destroy(packet);
}

void HkNetwork::Session::SendToMembers(const NetMsg& msg, bool reliable,
                                       std::uint32_t exceptMember) {
    // Number 0 marks a machine that has not joined yet, so passing 0 as exceptMember leaves no
    // member out.
    for (Member& m : members)
        if (m.number != 0 && m.number != exceptMember) Send(m.peer, msg, reliable);
}

// ---- HkNetwork: the object the commands see ---------------------------------

HkNetwork::HkNetwork() : m_s(new Session(*this)) {}
HkNetwork::~HkNetwork() = default;

std::int32_t HkNetwork::Init(const HKCONNECTION_INFO& info) {
    return m_s->Init(info);
}
std::int32_t HkNetwork::DoHostOrJoin() {
    return m_s->DoHostOrJoin();
}
bool HkNetwork::IsSetup() const {
    return m_s->IsSetup();
}
bool HkNetwork::SendMsg(std::uint32_t from, std::uint32_t to, const char* text, bool guaranteed) {
    return m_s->SendMsg(from, to, text, guaranteed);
}
std::size_t HkNetwork::ReceiveMsg(std::uint32_t to, char* buffer, std::size_t capacity) {
    return m_s->ReceiveMsg(to, buffer, capacity);
}
std::int32_t HkNetwork::CreatePlayer(const char* name, std::uint32_t& id) {
    return m_s->CreatePlayer(name, id);
}
void HkNetwork::DestroyPlayer(std::uint32_t id) {
    m_s->DestroyPlayer(id);
}
void HkNetwork::CleanUp() {
    m_s->CleanUp();
}
bool HkNetwork::GetMyIPAdress(char*, int) {
    return false;
}
void HkNetwork::Service(std::uint32_t waitMs) {
    m_s->Service(waitMs);
}

void HkNetwork::KeepAlive() {
    if (!m_s->host) return;
    const std::uint32_t now = enet_time_get();
    // Message pumps can run many times within a millisecond; one service for each tick of the
    // clock is enough.
    if (now == m_s->lastKeepAlive) return;
    m_s->lastKeepAlive = now;
    m_s->Service(0);
}

void HkNetwork::GetPlayerName(std::uint32_t id, char* buffer, std::size_t capacity) {
    if (capacity == 0) return;
    buffer[0] = '\0';
    m_s->Service(0);
    if (!m_s->IsSetup()) return;
    if (Session::Player* p = m_s->FindPlayer(id)) {
        // A long name is cut to leave room for the terminator: with a capacity of 8, a name of 12
        // bytes gives 7.
        std::size_t n = p->name.size() < capacity - 1 ? p->name.size() : capacity - 1;
        std::memcpy(buffer, p->name.data(), n);
        buffer[n] = '\0';
    }
}

int HkNetwork::NumPlayers() {
    m_s->Service(0);
    return m_s->IsSetup() ? static_cast<int>(m_s->players.size()) : 0;
}

// The index follows the session's order. Each call services first, so the list may have changed
// since NumPlayers; an index past the end gives 0.
std::uint32_t HkNetwork::GetPlayerID(int index) {
    m_s->Service(0);
    if (!m_s->IsSetup() || index < 0 || static_cast<std::size_t>(index) >= m_s->players.size())
        return 0;
    return m_s->players[static_cast<std::size_t>(index)].id;
}

// Gives a player id, not a member number: the first listed player of the host machine, or 0 while
// it has none.
std::uint32_t HkNetwork::GetHostID() {
    m_s->Service(0);
    if (!m_s->IsSetup()) return 0;
    for (const Session::Player& p : m_s->players)
        if (p.owner == m_s->hostMember) return p.id;
    return 0;
}

// This and the plain getters below do not service, so they show things as the last service left
// them.
std::int32_t HkNetwork::State() const {
    return m_s->state;
}
const HKCONNECTION_INFO& HkNetwork::Info() const {
    return m_s->info;
}
std::uint32_t HkNetwork::MemberNumber() const {
    return m_s->member;
}
std::uint32_t HkNetwork::HostMember() const {
    return m_s->hostMember;
}
bool HkNetwork::Migrating() const {
    return m_s->migration.active;
}
std::size_t HkNetwork::QueuedTexts() const {
    return m_s->queue.size();
}
// The text is overwritten by the next Refuse or Note, so copy it to keep it.
const char* HkNetwork::LastRefusal() const {
    return m_s->lastRefusal.text;
}
std::uint64_t HkNetwork::Refusals(NetRefusalKind kind) const {
    return m_s->refusals[static_cast<std::size_t>(kind)];
}
// Reaches links already open as well, at the next TuneLinks, and stays in force for later sessions
// of this object.
void HkNetwork::SetLostAfter(std::uint32_t ms) {
    m_s->lostAfter = ms;
}

std::uint16_t HkNetwork::SessionPort() const {
    if (!m_s->host) return 0;
    // A guest reports its host's port. A host asks the socket, since it may have been opened with
    // port 0 and given a free one.
    if (m_s->server) return m_s->server->address.port;
    ENetAddress bound{};
    if (enet_socket_get_address(m_s->host->socket, &bound) != 0) return 0;
    return bound.port;
}

}  // namespace __TARNEX__

// HkNetwork: hosting and joining sessions, the player list and text messages.
#include "net/hknetwork.h"

#include <enet/enet.h>

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace __TARNEX__ {

HkNetwork* pHkNet = nullptr;

// {126E6180-D307-11D0-9C4F-00A0C905425E}, in the order it is written.
const std::uint8_t kNetApplicationId[kIdBytes] = {0x12, 0x6E, 0x61, 0x80, 0xD3, 0x07, 0x11, 0xD0,
                                                  0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E};

namespace {

constexpr std::size_t kChannels = 2;  // 0 reliable and ordered, 1 unreliable and sequenced
// Bounds one call of Service, so a peer that sends without pause can't hold the caller in the
// event loop.
constexpr std::size_t kMaxEventsPerService = 1024;
// Limits how much undelivered data ENet buffers for one peer.
constexpr std::size_t kMaxWaitingBytes = 256 * 1024;

// Counts the living HkNetwork objects. The first one starts ENet and the last one shuts it down;
// s_enetReady remembers whether the start succeeded.
int s_enetUsers = 0;
bool s_enetReady = false;
HkNetwork* s_live = nullptr;  // every HkNetwork of the process, for WaitFor

// Cuts the text to fit and always terminates it when there is any room: "abcdef" into 4 bytes
// becomes "abc". A null text is copied as empty.
void CopyText(char* out, std::size_t capacity, const char* text) {
    if (capacity == 0) return;
    std::size_t n = text ? strnlen(text, capacity - 1) : 0;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Host part and port of "host", "host:port" or ":port"; false when the port
// is not a number from `minPort` to 65535.
bool SplitAddress(const char* text, std::string& host, std::uint16_t& port, unsigned minPort) {
    host = text;
    port = kNetDefaultPort;
    // The last colon divides the two parts. "host" keeps the default port, ":7000" leaves the host
    // empty, and "host:" fails because a colon promises a number.
    std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) return true;
    std::string digits = host.substr(colon + 1);
    host.resize(colon);
    // Five digits at most keep the value at 99999 or less, so it can't overflow before the range
    // check.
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

}  // namespace

HkNetwork::HkNetwork() {
    if (s_enetUsers++ == 0) s_enetReady = enet_initialize() == 0;
    m_nextLive = s_live;
    s_live = this;
}

HkNetwork::~HkNetwork() {
    CleanUp();
    // Walks the links themselves, not the objects, so that removing the first object needs no
    // special case. An object left in the list would be serviced by another one's WaitFor after
    // its destruction.
    for (HkNetwork** p = &s_live; *p; p = &(*p)->m_nextLive)
        if (*p == this) {
            *p = m_nextLive;
            break;
        }
    if (--s_enetUsers == 0 && s_enetReady) {
        enet_deinitialize();
        s_enetReady = false;
    }
}

// Keeps only the latest reason, cut to the size of the field. CleanUp doesn't clear it, so it can
// still be read after the session has ended.
void HkNetwork::Refused(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_lastRefusal.text, sizeof m_lastRefusal.text, format, args);
    va_end(args);
}

// ---- Session set-up --------------------------------------------------------

std::int32_t HkNetwork::Init(const HKCONNECTION_INFO& info) {
    m_state = kNone;
    // An earlier session is closed even when the new one then fails to start.
    CleanUp();
    if (!s_enetReady) return kNetErrNoService;
    m_info = info;
    // The caller's fields may fill their arrays completely. The terminators make later uses with
    // strcmp and string copies stay inside them.
    m_info.sessionName[sizeof m_info.sessionName - 1] = '\0';
    m_info.hostAddress[sizeof m_info.hostAddress - 1] = '\0';
    // The instance isn't taken from the caller: a host draws it in DoHostOrJoin, a guest copies it
    // from the ACCEPT.
    std::memset(m_info.sessionInstance, 0, sizeof m_info.sessionInstance);
    std::memset(m_info.connection, 0, sizeof m_info.connection);
    m_state = kConnecting;
    std::int32_t result = DoHostOrJoin();
    if (result != kNetOk) m_state = kNone;
    return result;
}

std::int32_t HkNetwork::CreateServiceProviderAddress(const HKCONNECTION_INFO& info,
                                                     ENetAddress& address) {
    if (info.connectionKind != 0) return kNetErrUnsupported;
    std::string host;
    std::uint16_t port = 0;
    const bool hosting = info.hostFlag != 0;
    if (strnlen(info.hostAddress, sizeof info.hostAddress) == sizeof info.hostAddress)
        return kNetErrBadAddress;
    // Port 0 is allowed only for hosting, where it lets the system pick a free port that
    // SessionPort can report. A guest needs a real port to connect to.
    if (!SplitAddress(info.hostAddress, host, port, hosting ? 0 : 1)) return kNetErrBadAddress;
    address.port = port;
    if (host.empty()) {
        // Hosting listens on every local address; joining looks on this machine.
        if (hosting)
            address.host = ENET_HOST_ANY;
        else
            enet_address_set_host_ip(&address, "127.0.0.1");
        return kNetOk;
    }
    // A host name is resolved here, which can block the caller for as long as the lookup takes.
    return enet_address_set_host(&address, host.c_str()) == 0 ? kNetOk : kNetErrBadAddress;
}

// Hosting is complete as soon as the socket is open. Joining blocks in WaitFor until the host
// answers, the link is lost or the time runs out.
std::int32_t HkNetwork::DoHostOrJoin() {
    ENetAddress address{};
    std::int32_t result = CreateServiceProviderAddress(m_info, address);
    if (result != kNetOk) return result;

    // A guest's ENet host is bound to no given address and has a single peer slot, for its link to
    // the session's host. The zeros set no bandwidth limit.
    m_host = m_info.hostFlag ? enet_host_create(&address, kNetMaxGuests, kChannels, 0, 0)
                             : enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!m_host) return kNetErrCannotOpen;
    // Nothing larger than the longest message is ever reassembled.
    m_host->maximumPacketSize = kMaxMessageBytes;
    m_host->maximumWaitingData = kMaxWaitingBytes;

    if (m_info.hostFlag) {
        std::random_device random;
        // A fresh instance for every hosted session tells apart two sessions that share a name.
        for (std::uint8_t& b : m_info.sessionInstance) b = static_cast<std::uint8_t>(random());
        m_member = kHostMember;
        m_state = kHosting;
        return kNetOk;
    }

    // This only starts the connection. When ENet reports it as made, HandleGuestEvent sends the
    // JOIN from inside WaitFor.
    m_server = enet_host_connect(m_host, &address, kChannels, 0);
    if (!m_server) {
        CleanUp();
        return kNetErrCannotOpen;
    }
    m_joinAnswered = false;
    m_joinResult = kNetErrTimeout;
    WaitFor(m_joinAnswered);
    result = m_joinAnswered ? m_joinResult : kNetErrTimeout;
    // The state is tested as well because the session can be accepted and lost again within one
    // Service call. The result then still says kNetOk although CleanUp has already run.
    if (result != kNetOk || m_state != kJoined) {
        CleanUp();
        return result != kNetOk ? result : kNetErrTimeout;
    }
    return kNetOk;
}

bool HkNetwork::IsSetup() const {
    return (m_state == kHosting || m_state == kJoined) && m_host;
}

std::uint16_t HkNetwork::SessionPort() const {
    if (!m_host) return 0;
    // A guest reports the port of its host. A host asks the socket, since the port it was given
    // may have been 0.
    if (m_server) return m_server->address.port;
    ENetAddress bound{};
    if (enet_socket_get_address(m_host->socket, &bound) != 0) return 0;
    return bound.port;
}

// Can be called in any state, also twice in a row. The join and create answers are left alone on
// purpose: Service may call this in the middle of a wait, and the waiting method reads them
// afterwards.
void HkNetwork::CleanUp() {
    if (m_host) {
        // The immediate form tells the other side at once and raises no event here. It has to come
        // before the host is destroyed, because the peers live inside it.
        if (m_server) enet_peer_disconnect_now(m_server, 0);
        for (Member& m : m_members) enet_peer_disconnect_now(m.peer, 0);
        enet_host_flush(m_host);
        enet_host_destroy(m_host);
    }
    m_host = nullptr;
    m_server = nullptr;
    m_state = kNone;
    m_member = 0;
    m_players.clear();
    m_members.clear();
    m_queue.clear();
    m_nextPlayer = 1;
    // Guest numbers start just above the host's own, so a number identifies one machine of the
    // session.
    m_nextMember = kHostMember + 1;
    m_lost = false;
    m_pendingRequest = 0;
}

bool HkNetwork::GetMyIPAdress(char*, int) {
    return false;
}

// ---- Servicing -------------------------------------------------------------

void HkNetwork::Service(std::uint32_t waitMs) {
    if (!m_host) return;
    ENetEvent ev;
    // Stops as soon as a handler marks the session lost, so events still waiting from it are not
    // handled.
    for (std::size_t n = 0; n < kMaxEventsPerService && m_host && !m_lost; ++n) {
        // Only the first call may wait. The later ones just collect what has already arrived.
        int got = enet_host_service(m_host, &ev, n == 0 ? waitMs : 0);
        if (got <= 0) break;
        if (m_state == kHosting)
            HandleHostEvent(ev);
        else
            HandleGuestEvent(ev);
        // ENet leaves a received packet to the caller. The handlers work on a parsed NetMsg, so
        // the bytes can go once they return.
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    // Handlers only set m_lost; tearing down here keeps the peers and the host valid while an
    // event is being handled.
    if (m_lost) {
        CleanUp();
        return;
    }
    // A machine that connects must join in time or make room for others.
    if (m_state == kHosting) {
        std::uint32_t now = enet_time_get();
        for (std::size_t i = 0; i < m_members.size();)
            if (m_members[i].number == 0 && now - m_members[i].connectedAt > kNetWaitMs)
                DropMember(i, "no JOIN in time");
            else
                ++i;
    }
    // Answers queued by the handlers leave now instead of waiting for the next call.
    if (m_host) enet_host_flush(m_host);
}

void HkNetwork::KeepAlive() {
    if (!m_host) return;
    const std::uint32_t now = enet_time_get();
    // Services the network at most once per millisecond of ENet's clock, so it can be called very
    // often at little cost.
    if (now == m_lastKeepAlive) return;
    m_lastKeepAlive = now;
    Service(0);
}

// The flag is taken by reference because handlers running inside Service change it. The loop also
// ends when m_host becomes null, which is how a lost session shows itself.
bool HkNetwork::WaitFor(const bool& done) {
    const std::uint32_t start = enet_time_get();
    while (!done && m_host) {
        // A host and its guest may live in the same process. Without servicing the others, the
        // guest would wait for a host that never gets to run.
        for (HkNetwork* n = s_live; n; n = n->m_nextLive)
            if (n != this) n->Service(0);
        Service(1);
        if (enet_time_get() - start >= kNetWaitMs) break;
    }
    return done;
}

void HkNetwork::Send(ENetPeer* peer, const NetMsg& msg, bool reliable) {
    std::vector<std::uint8_t> bytes = BuildNetMsg(msg);
    // ENet copies the bytes into the packet, so the vector may be released on return.
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    // A successful send hands the packet to ENet. After a failure it still belongs to this method
    // and must be destroyed here.
    if (enet_peer_send(peer, reliable ? 0 : 1, packet) < 0) enet_packet_destroy(packet);
}

void HkNetwork::SendToMembers(const NetMsg& msg, bool reliable, std::uint32_t exceptMember) {
    // Number 0 marks a connection that hasn't joined yet, and it gets no session news. Passing 0
    // as exceptMember therefore leaves out no joined member.
    for (Member& m : m_members)
        if (m.number != 0 && m.number != exceptMember) Send(m.peer, msg, reliable);
}

// ---- The host's side -------------------------------------------------------

void HkNetwork::HandleHostEvent(const ENetEvent& ev) {
    std::size_t index = 0;
    while (index < m_members.size() && m_members[index].peer != ev.peer) ++index;
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // The connection starts with number 0 and its arrival time, which Service compares
            // against the limit for a JOIN.
            if (index == m_members.size()) m_members.push_back({ev.peer, 0, enet_time_get(), 0});
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (index < m_members.size()) {
                // The number is saved before the erase, and the member is gone before its players
                // are removed, so the announcements aren't sent to the closed link.
                std::uint32_t number = m_members[index].number;
                m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(index));
                if (number != 0) RemoveMembersPlayers(number);
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            // Bytes from a peer without a member entry are ignored.
            if (index == m_members.size()) break;
            NetMsg msg;
            NetRefusal why;
            if (!ParseNetMsg(ev.packet->data, ev.packet->dataLength, msg, why)) {
                DropMember(index, why.text);
                break;
            }
            // The way the text arrived is passed on so that a relayed text keeps the delivery its
            // sender chose.
            HandleFromGuest(index, msg, (ev.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
            break;
        }
        default:
            break;
    }
}

void HkNetwork::HandleFromGuest(std::size_t index, const NetMsg& msg, bool reliable) {
    char why[160];
    // This reference dies when DropMember erases the entry, so every drop below is followed by a
    // return.
    Member& member = m_members[index];
    if (member.number == 0) {
        if (msg.kind != NetKind::Join) {
            std::snprintf(why, sizeof why, "%s before JOIN: expected JOIN first",
                          NetKindName(static_cast<std::uint8_t>(msg.kind)));
            DropMember(index, why);
            return;
        }
        if (msg.sender != 0) {
            std::snprintf(why, sizeof why, "JOIN from member %u: expected 0, no number yet",
                          msg.sender);
            DropMember(index, why);
            return;
        }
        NetMsg answer;
        answer.sender = kHostMember;
        answer.kind = NetKind::Refuse;
        // The first check that fails gives the reason, and reason 0 means accepted. m_nextMember
        // is 0 only after the counter has wrapped, when new numbers could repeat old ones.
        if (std::memcmp(msg.appId, kNetApplicationId, kIdBytes) != 0)
            answer.reason = static_cast<std::uint8_t>(NetRefuseReason::WrongApplication);
        else if (std::strcmp(msg.name, m_info.sessionName) != 0)
            answer.reason = static_cast<std::uint8_t>(NetRefuseReason::NoSuchSession);
        else if (m_nextMember == 0)
            answer.reason = static_cast<std::uint8_t>(NetRefuseReason::SessionFull);
        if (answer.reason != 0) {
            Refused("JOIN of session \"%s\" refused (reason %u)", msg.name,
                    unsigned{answer.reason});
            Send(member.peer, answer, true);
            // Waits for the queued REFUSE to go out before closing. The entry keeps number 0 in
            // the meantime, so it receives no session news.
            enet_peer_disconnect_later(member.peer, 0);
            return;
        }
        member.number = m_nextMember++;
        answer.kind = NetKind::Accept;
        answer.member = member.number;
        std::memcpy(answer.instance, m_info.sessionInstance, kIdBytes);
        CopyText(answer.name, sizeof answer.name, m_info.sessionName);
        // The ACCEPT must come before the player list. Both use the reliable, ordered channel, and
        // a guest that is still joining would leave on a PLAYER_ADDED.
        Send(member.peer, answer, true);
        for (const Player& p : m_players) Send(member.peer, AddedMsg(p), true);
        return;
    }
    // Each connection may speak only under its own number, so a guest can't act as another member.
    if (msg.sender != member.number) {
        std::snprintf(why, sizeof why, "sender %u: expected %u, the member of this connection",
                      msg.sender, member.number);
        DropMember(index, why);
        return;
    }
    switch (msg.kind) {
        case NetKind::CreatePlayer: {
            // Identifiers are handed out in rising order, aren't reused within a session and end
            // at 0x7FFFFFFF. A refusal here leaves the guest in the session.
            if (m_players.size() >= kNetMaxPlayers || member.players >= kNetMaxPlayersPerMember ||
                m_nextPlayer > 0x7FFFFFFFu) {
                Refused("CREATE_PLAYER of member %u: the session is full", member.number);
                NetMsg full;
                full.kind = NetKind::Refuse;
                full.sender = kHostMember;
                full.reason = static_cast<std::uint8_t>(NetRefuseReason::SessionFull);
                Send(member.peer, full, true);
                return;
            }
            std::uint32_t creator = member.number;
            AddPlayer(m_nextPlayer++, creator, msg.name);
            AnnounceAdded(m_players.back(), creator, msg.request);
            return;
        }
        case NetKind::DestroyPlayer: {
            Player* p = FindPlayer(msg.player);
            // Only the owner may remove a player. The request is noted and dropped, but the member
            // stays.
            if (!p || p->owner != member.number) {
                Refused("DESTROY_PLAYER %u from member %u: not one of its players", msg.player,
                        member.number);
                return;
            }
            RemoveAndAnnounce(msg.player);
            return;
        }
        case NetKind::Text: {
            Player* from = FindPlayer(msg.from);
            if (!from || from->owner != member.number) {
                Refused("TEXT from player %u by member %u: not one of its players", msg.from,
                        member.number);
                return;
            }
            Player* to = msg.to ? FindPlayer(msg.to) : nullptr;
            if (msg.to && !to) {
                Refused("TEXT to player %u: no such player", msg.to);
                return;
            }
            NetMsg relay = msg;
            // Guests accept messages only from the host's number, so the relay replaces the
            // sender. The players in from and to remain as they were.
            relay.sender = kHostMember;
            if (!to) {
                Deliver(msg.from, 0, msg.text);
                // The sending member is left out because its own SendMsg has already delivered the
                // text to its local players.
                SendToMembers(relay, reliable, member.number);
            } else if (to->owner == kHostMember) {
                Deliver(msg.from, msg.to, msg.text);
            } else if (to->owner != member.number) {
                if (Member* target = MemberByNumber(to->owner)) Send(target->peer, relay, reliable);
            }
            return;
        }
        default: {
            std::snprintf(why, sizeof why,
                          "%s from a guest: expected CREATE_PLAYER, DESTROY_PLAYER or TEXT",
                          NetKindName(static_cast<std::uint8_t>(msg.kind)));
            DropMember(index, why);
            return;
        }
    }
}

void HkNetwork::DropMember(std::size_t index, const char* why) {
    assert(index < m_members.size());
    // A copy, because the entry is erased before its peer and number are used. Erasing first keeps
    // the removal messages below from going to the dropped machine.
    Member member = m_members[index];
    Refused("member %u dropped: %s", member.number, why);
    m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(index));
    enet_peer_disconnect_now(member.peer, 0);
    if (member.number != 0) RemoveMembersPlayers(member.number);
}

void HkNetwork::RemoveAndAnnounce(std::uint32_t id) {
    RemovePlayer(id);
    NetMsg removed;
    removed.kind = NetKind::PlayerRemoved;
    removed.sender = kHostMember;
    removed.player = id;
    SendToMembers(removed, true, 0);
}

void HkNetwork::RemoveMembersPlayers(std::uint32_t memberNumber) {
    // Goes backwards because each removal erases the entry and shifts those behind it.
    for (std::size_t i = m_players.size(); i-- > 0;)
        if (m_players[i].owner == memberNumber) RemoveAndAnnounce(m_players[i].id);
}

NetMsg HkNetwork::AddedMsg(const Player& p) {
    NetMsg added;
    added.kind = NetKind::PlayerAdded;
    added.sender = kHostMember;
    added.player = p.id;
    added.owner = p.owner;
    CopyText(added.name, sizeof added.name, p.name);
    return added;
}

void HkNetwork::AnnounceAdded(const Player& p, std::uint32_t creator, std::uint32_t request) {
    NetMsg added = AddedMsg(p);
    for (Member& m : m_members) {
        if (m.number == 0) continue;
        // Only the creator gets its request number back, which is how its CreatePlayer recognises
        // the answer. Others see 0, an ordinary addition.
        added.request = m.number == creator ? request : 0;
        Send(m.peer, added, true);
    }
}

// ---- The guest's side ------------------------------------------------------

void HkNetwork::HandleGuestEvent(const ENetEvent& ev) {
    if (ev.peer != m_server) return;
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            NetMsg join;
            join.kind = NetKind::Join;
            std::memcpy(join.appId, kNetApplicationId, kIdBytes);
            CopyText(join.name, sizeof join.name, m_info.sessionName);
            Send(m_server, join, true);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            m_server = nullptr;  // ENet has already let go of it
            LoseSession("the host closed the connection");
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            NetMsg msg;
            NetRefusal why;
            if (!ParseNetMsg(ev.packet->data, ev.packet->dataLength, msg, why)) {
                LoseSession(why.text);
                break;
            }
            HandleFromHost(msg);
            break;
        }
        default:
            break;
    }
}

void HkNetwork::LoseSession(const char* why) {
    Refused("session left: %s", why);
    // A join that was already answered keeps its result. The create flag is set in any case, so a
    // waiting CreatePlayer returns instead of using up its time.
    if (m_state == kConnecting && !m_joinAnswered) {
        m_joinAnswered = true;
        m_joinResult = kNetErrNoSession;
    }
    m_createAnswered = true;
    m_lost = true;
}

void HkNetwork::HandleFromHost(const NetMsg& msg) {
    char why[160];
    if (msg.sender != kHostMember) {
        std::snprintf(why, sizeof why, "sender %u: expected the host, %u", msg.sender, kHostMember);
        LoseSession(why);
        return;
    }
    const char* kind = NetKindName(static_cast<std::uint8_t>(msg.kind));
    if (m_state == kConnecting) {
        // An ACCEPT with another session's name fails this test and is treated below like any
        // unexpected message.
        if (msg.kind == NetKind::Accept && std::strcmp(msg.name, m_info.sessionName) == 0) {
            m_member = msg.member;
            std::memcpy(m_info.sessionInstance, msg.instance, kIdBytes);
            m_state = kJoined;
            m_joinResult = kNetOk;
            m_joinAnswered = true;
        } else if (msg.kind == NetKind::Refuse) {
            Refused("JOIN refused (reason %u)", unsigned{msg.reason});
            m_joinResult = kNetErrNoSession;
            m_joinAnswered = true;
        } else {
            std::snprintf(why, sizeof why, "%s while joining: expected ACCEPT or REFUSE", kind);
            LoseSession(why);
        }
        return;
    }
    switch (msg.kind) {
        case NetKind::Refuse:
            Refused("the host refused a request (reason %u)", unsigned{msg.reason});
            // m_createdId stays 0 on a refusal, and CreatePlayer reads that as a full session.
            m_createAnswered = true;
            return;
        case NetKind::PlayerAdded:
            // A repeated or surplus player is noted and skipped; neither ends the session, unlike
            // the unexpected kinds in the default case.
            if (FindPlayer(msg.player)) {
                Refused("PLAYER_ADDED %u: already in the list", msg.player);
                return;
            }
            if (m_players.size() >= kNetMaxPlayers) {
                Refused("PLAYER_ADDED %u: the list holds %zu players already", msg.player,
                        m_players.size());
                return;
            }
            AddPlayer(msg.player, msg.owner, msg.name);
            // An answer that arrives after its request timed out finds m_pendingRequest at 0 or at
            // a newer number. The player is still listed, but it isn't taken for the result of
            // another request.
            if (msg.owner == m_member && msg.request != 0 && msg.request == m_pendingRequest) {
                m_createdId = msg.player;
                m_createAnswered = true;
            }
            return;
        case NetKind::PlayerRemoved:
            RemovePlayer(msg.player);
            return;
        case NetKind::Text:
            if (msg.to != 0) {
                Player* to = FindPlayer(msg.to);
                if (!to || to->owner != m_member) {
                    Refused("TEXT to player %u: not a player of this machine", msg.to);
                    return;
                }
            }
            Deliver(msg.from, msg.to, msg.text);
            return;
        default:
            std::snprintf(why, sizeof why,
                          "%s from the host: expected PLAYER_ADDED, PLAYER_REMOVED, TEXT or REFUSE",
                          kind);
            LoseSession(why);
            return;
    }
}

// ---- Players and messages --------------------------------------------------

HkNetwork::Player* HkNetwork::FindPlayer(std::uint32_t id) {
    // 0 stands for "no player" here and for "everyone" in a text's target, so it never matches an
    // entry.
    if (id == 0) return nullptr;
    for (Player& p : m_players)
        if (p.id == id) return &p;
    return nullptr;
}

HkNetwork::Member* HkNetwork::MemberByNumber(std::uint32_t number) {
    for (Member& m : m_members)
        if (m.number == number) return &m;
    return nullptr;
}

void HkNetwork::AddPlayer(std::uint32_t id, std::uint32_t owner, const char* name) {
    Player p{id, owner, {}};
    CopyText(p.name, sizeof p.name, name);
    m_players.push_back(p);
    // Counts only players of guests, and only on the host: a guest keeps no member list, and the
    // host has no entry for itself.
    if (Member* m = MemberByNumber(owner)) ++m->players;
}

void HkNetwork::RemovePlayer(std::uint32_t id) {
    for (std::size_t i = 0; i < m_players.size(); ++i)
        if (m_players[i].id == id) {
            // The owner is read before the erase. When a whole member is going, its entry has
            // already been removed and there is no count to lower.
            if (Member* m = MemberByNumber(m_players[i].owner)) --m->players;
            m_players.erase(m_players.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // Texts for a player that is gone can never be read.
    for (std::size_t i = 0; i < m_queue.size();)
        if (m_queue[i].to == id)
            m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
}

// Queues a text for the local player `to`, or for every local player but the
// sender when `to` is 0.
void HkNetwork::Deliver(std::uint32_t from, std::uint32_t to, const char* text) {
    // With local players 1, 2 and 3, a text from 1 to everyone is queued for 2 and 3. If the queue
    // fills up partway, the players reached so far keep their copy.
    for (const Player& p : m_players) {
        if (p.owner != m_member || p.id == from || (to != 0 && p.id != to)) continue;
        if (m_queue.size() >= kNetMaxQueued) {
            Refused("TEXT for player %u: %zu texts are waiting already", p.id, m_queue.size());
            return;
        }
        m_queue.push_back({from, p.id, text});
    }
}

bool HkNetwork::SendMsg(std::uint32_t from, std::uint32_t to, const char* text, bool guaranteed) {
    // Pending events are handled first, so that the checks below see the current player list.
    Service();
    if (!IsSetup()) return false;
    Player* sender = FindPlayer(from);
    if (!sender || sender->owner != m_member) return false;
    Player* target = to ? FindPlayer(to) : nullptr;
    if (to && !target) return false;

    NetMsg msg;
    msg.kind = NetKind::Text;
    msg.sender = m_member;
    msg.from = from;
    msg.to = to;
    CopyText(msg.text, sizeof msg.text, text ? text : "");
    // Local players get the text as cut to the message field, the same one that goes over the
    // network.
    Deliver(from, to, msg.text);
    if (!target || target->owner != m_member) {
        // A guest sends everything to the host, which relays it. The host reaches the members
        // directly, and true means the text was accepted, not that it arrived.
        if (m_state == kJoined)
            Send(m_server, msg, guaranteed);
        else if (!target)
            SendToMembers(msg, guaranteed, 0);
        else if (Member* m = MemberByNumber(target->owner))
            Send(m->peer, msg, guaranteed);
    }
    enet_host_flush(m_host);
    return true;
}

std::size_t HkNetwork::ReceiveMsg(std::uint32_t to, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    buffer[0] = '\0';
    Service();
    if (!IsSetup()) return 0;
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        // Takes the oldest matching text. With to = 0 the first one in the queue is returned,
        // whichever local player it is for.
        if (to != 0 && m_queue[i].to != to) continue;
        std::string text = std::move(m_queue[i].text);
        m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
        // The terminator needs a byte too: "hello" does not fit a capacity of 5. Such a text has
        // already left the queue and is not returned later.
        if (text.size() >= capacity) return 0;
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return text.size();
    }
    return 0;
}

std::int32_t HkNetwork::CreatePlayer(const char* name, std::uint32_t& id) {
    id = 0;
    Service();
    if (!IsSetup()) return kNetErrNotConnected;
    std::size_t mine = 0;
    // Each comparison adds 1 for a player of this machine. The limits are checked here first, so a
    // guest needn't ask the host when its own list is already full.
    for (const Player& p : m_players) mine += p.owner == m_member;
    if (m_players.size() >= kNetMaxPlayers || mine >= kNetMaxPlayersPerMember) return kNetErrFull;
    if (m_state == kHosting) {
        if (m_nextPlayer > 0x7FFFFFFFu) return kNetErrFull;
        AddPlayer(m_nextPlayer++, kHostMember, name ? name : "");
        AnnounceAdded(m_players.back(), kHostMember, 0);
        enet_host_flush(m_host);
        id = m_players.back().id;
        return kNetOk;
    }
    NetMsg create;
    create.kind = NetKind::CreatePlayer;
    create.sender = m_member;
    if (++m_nextRequest == 0) ++m_nextRequest;  // 0 answers nobody's request
    create.request = m_pendingRequest = m_nextRequest;
    CopyText(create.name, sizeof create.name, name ? name : "");
    // Reset before anything is sent, because the answer is handled inside the WaitFor below.
    m_createdId = 0;
    m_createAnswered = false;
    Send(m_server, create, true);
    enet_host_flush(m_host);
    WaitFor(m_createAnswered);
    // From here on a late answer can't match this request any more.
    m_pendingRequest = 0;
    if (!m_createAnswered) return kNetErrTimeout;
    // Answered without an id means either a refusal, with the session still up, or a lost session,
    // which CleanUp has already closed.
    if (m_createdId == 0) return IsSetup() ? kNetErrFull : kNetErrNotConnected;
    id = m_createdId;
    return kNetOk;
}

void HkNetwork::DestroyPlayer(std::uint32_t id) {
    Service();
    if (!IsSetup()) return;
    Player* p = FindPlayer(id);
    if (!p || p->owner != m_member) return;
    // Removed here at once, without waiting for the host. The PLAYER_REMOVED it sends back to all
    // members then finds nothing to remove.
    RemovePlayer(id);
    NetMsg msg;
    msg.sender = m_member;
    msg.player = id;
    if (m_state == kHosting) {
        msg.kind = NetKind::PlayerRemoved;
        SendToMembers(msg, true, 0);
    } else {
        msg.kind = NetKind::DestroyPlayer;
        Send(m_server, msg, true);
    }
    enet_host_flush(m_host);
}

void HkNetwork::GetPlayerName(std::uint32_t id, char* buffer, std::size_t capacity) {
    if (capacity == 0) return;
    // The buffer holds an empty text whenever no name can be given, so callers needn't test for
    // failure.
    buffer[0] = '\0';
    Service();
    if (!IsSetup()) return;
    if (Player* p = FindPlayer(id)) CopyText(buffer, capacity, p->name);
}

int HkNetwork::NumPlayers() {
    Service();
    return IsSetup() ? static_cast<int>(m_players.size()) : 0;
}

// The index is a position in the current list, not a lasting name. Service may add or remove
// players first, so a position can mean another player on the next call.
std::uint32_t HkNetwork::GetPlayerID(int index) {
    Service();
    if (!IsSetup() || index < 0 || static_cast<std::size_t>(index) >= m_players.size()) return 0;
    return m_players[static_cast<std::size_t>(index)].id;
}

std::uint32_t HkNetwork::GetHostID() {
    Service();
    if (!IsSetup()) return 0;
    // The host itself has no player identifier; the answer is the first player it owns, or 0 while
    // it has none.
    for (const Player& p : m_players)
        if (p.owner == kHostMember) return p.id;
    return 0;
}

}  // namespace __TARNEX__

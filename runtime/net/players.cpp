// HkNetwork: the player list, sending texts and the queue of received ones.
#include <cstring>

#include "net/session.h"

namespace __TARNEX__ {

// Keeps the session's players and moves texts between them. SendMsg hands a text to Deliver for
// players on this machine and sends it over the links for the others, while ReceiveMsg takes texts
// off the shared queue. A host adds and removes players by itself and announces them; a guest asks
// its host, and for a new player waits for the answer. SendMsg, ReceiveMsg, CreatePlayer and
// DestroyPlayer service the session first and test IsSetup after it, since servicing can change
// the list or end the session.
HkNetwork::Session::Player* HkNetwork::Session::FindPlayer(std::uint32_t id) {
    if (id == 0) return nullptr;
    for (Player& p : players)
        if (p.id == id) return &p;
    return nullptr;
}

// Growing the list may move it in memory, so a Player pointer found earlier must not be used after
// this call.
void HkNetwork::Session::AddPlayer(std::uint32_t id, std::uint32_t owner, const std::string& name) {
    players.push_back({id, owner, name});
    if (Member* m = MemberByNumber(owner)) ++m->players;
}

void HkNetwork::Session::RemovePlayer(std::uint32_t id) {
    for (std::size_t i = 0; i < players.size(); ++i)
        if (players[i].id == id) {
            // The owner's count is lowered before the erase, while the entry can still be read.
            if (Member* m = MemberByNumber(players[i].owner)) --m->players;
            players.erase(players.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // Texts for a player that is gone can never be read.
    for (std::size_t i = 0; i < queue.size();)
        if (queue[i].to == id)
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
}

// Queues a text for the local player `to`, or for every local player but the
// sender when `to` is 0.
void HkNetwork::Session::Deliver(std::uint32_t from, std::uint32_t to, const char* text) {
    for (const Player& p : players) {
        // With `to` 0, local players 1 and 2, and a sender 1, just player 2 gets a copy. A player
        // never receives its own text, even when it names itself as the target.
        if (p.owner != member || p.id == from || (to != 0 && p.id != to)) continue;
        // The limit is for all local players together. Waiting texts are kept and the new one is
        // dropped for this player and those after it.
        if (queue.size() >= kNetMaxQueued) {
            Refuse(NetRefusalKind::QueueFull, "TEXT for player %u: %zu texts are waiting already",
                   p.id, queue.size());
            return;
        }
        queue.push_back({from, p.id, text});
    }
}

bool HkNetwork::Session::SendMsg(std::uint32_t from, std::uint32_t to, const char* text,
                                 bool guaranteed) {
    Service(0);
    if (!IsSetup()) return false;
    Player* sender = FindPlayer(from);
    if (!sender || sender->owner != member) return false;
    Player* target = to ? FindPlayer(to) : nullptr;
    if (to && !target) return false;

    NetMsg msg = FromMe(NetKind::Text);
    msg.from = from;
    msg.to = to;
    // Deliver below reads this cut copy, so local and remote players are given the same text. A
    // null text is sent as an empty one.
    std::strncpy(msg.text, text ? text : "", kMaxTextBytes);
    Deliver(from, to, msg.text);
    // While the session moves to a new host there is nobody to send to: the
    // text is lost, as texts may be.
    if (!target || target->owner != member) {
        if (state == kJoined)
            Send(server, msg, guaranteed);
        else if (!target)
            SendToMembers(msg, guaranteed, 0);
        else if (Member* m = MemberByNumber(target->owner))
            Send(m->peer, msg, guaranteed);
    }
    Flush();
    return true;
}

// Returns the length of the oldest text waiting for `to`, without its terminator. An empty text
// also gives 0, but leaves the queue.
std::size_t HkNetwork::Session::ReceiveMsg(std::uint32_t to, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    buffer[0] = '\0';
    Service(0);
    if (!IsSetup()) return 0;
    const Player* p = FindPlayer(to);
    if (!p || p->owner != member) return 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (queue[i].to != to) continue;
        std::string text = std::move(queue[i].text);
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        // The terminator needs a byte too: a capacity of 16 takes 15 bytes of text. A longer text
        // is already off the queue, so it is dropped and cannot block the ones behind it.
        if (text.size() >= capacity) return 0;
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return text.size();
    }
    return 0;
}

std::int32_t HkNetwork::Session::CreatePlayer(const char* name, std::uint32_t& id) {
    id = 0;
    Service(0);
    if (!IsSetup()) return kNetErrNotConnected;
    std::size_t mine = 0;
    for (const Player& p : players) mine += p.owner == member;
    if (players.size() >= kNetMaxPlayers || mine >= kNetMaxPlayersPerMember) return kNetErrFull;
    if (state == kJoined) return CreateOnGuest(name ? name : "", id);
    const std::uint32_t created = NewPlayerId();
    if (created == 0) return kNetErrFull;
    AddPlayer(created, member, name ? name : "");
    AnnounceAdded(players.back(), 0);
    Flush();
    id = created;
    return kNetOk;
}

// A guest names its new player itself and waits until the host has put it in
// the session's list.
std::int32_t HkNetwork::Session::CreateOnGuest(const std::string& name, std::uint32_t& id) {
    pendingPlayer = NewPlayerId();
    if (pendingPlayer == 0) return kNetErrFull;
    pendingName = name;
    // Cleared before the request goes out, or WaitFor would return at once on the answer to an
    // earlier request.
    createAnswered = false;
    if (!migration.active) SendCreate();  // else it is sent to the new host
    WaitFor(createAnswered, kNetWaitMs);
    const std::uint32_t wanted = pendingPlayer;
    pendingPlayer = 0;
    if (!createAnswered) return kNetErrTimeout;
    if (!IsSetup()) return kNetErrNotConnected;
    // The flag says only that an answer came. Whether the host took the player is read from the
    // list.
    if (!FindPlayer(wanted)) return kNetErrFull;
    id = wanted;
    return kNetOk;
}

void HkNetwork::Session::SendCreate() {
    NetMsg create = FromMe(NetKind::CreatePlayer);
    create.player = pendingPlayer;
    std::strncpy(create.name, pendingName.c_str(), kMaxPlayerNameBytes);
    Send(server, create, true);
    Flush();
}

void HkNetwork::Session::DestroyPlayer(std::uint32_t id) {
    Service(0);
    if (!IsSetup()) return;
    Player* p = FindPlayer(id);
    if (!p || p->owner != member) return;
    // `p` points into the list and is no longer valid after this.
    RemovePlayer(id);
    // A host reports a removal that is done; a guest asks its host to carry it out for the others.
    NetMsg msg = FromMe(state == kHosting ? NetKind::PlayerRemoved : NetKind::DestroyPlayer);
    msg.player = id;
    if (state == kHosting)
        SendToMembers(msg, true, 0);
    else
        Send(server, msg, true);
    Flush();
}

}  // namespace __TARNEX__

// HkNetwork, the host's side: machines joining, rejoining after the host
// changed and leaving; players and texts from the guests.
#include <cassert>
#include <cstdio>
#include <cstring>

#include "net/session.h"

namespace __TARNEX__ {

namespace {

const char* KindName(const NetMsg& msg) {
    return NetKindName(static_cast<std::uint8_t>(msg.kind));
}

}  // namespace

// Yields members.size() when no entry holds this link, so callers must compare before indexing.
// Entries of awaited members have a null peer and never match a live link. The index holds only
// until members next changes.
std::size_t HkNetwork::Session::MemberIndex(const ENetPeer* peer) const {
    std::size_t index = 0;
    while (index < members.size() && members[index].peer != peer) ++index;
    return index;
}

// Connections that have not joined still have number 0 and are left out. Members awaited after a
// host change have a number but no link, and count, so their places stay reserved against
// kNetMaxGuests.
std::size_t HkNetwork::Session::JoinedMembers() const {
    std::size_t n = 0;
    for (const Member& m : members) n += m.number != 0;
    return n;
}

// Must not be asked for 0, which would match a connection that has not joined yet. The pointer
// leads into the members vector, so adding or erasing an entry invalidates it.
HkNetwork::Session::Member* HkNetwork::Session::MemberByNumber(std::uint32_t number) {
    for (Member& m : members)
        if (m.number == number) return &m;
    return nullptr;
}

void HkNetwork::Session::HandleHostEvent(const ENetEvent& ev) {
    std::size_t index = MemberIndex(ev.peer);
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // A new link gets an entry without a member number; only JOIN or REJOIN gives it one.
            if (index == members.size()) {
                Member m;
                m.peer = ev.peer;
                // since starts the time ExpireMembers allows for joining, refilledAt the clock of
                // the text rate in WithinRate.
                m.since = m.refilledAt = enet_time_get();
                m.address = AddressOf(ev.peer);
                members.push_back(m);
            }
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            // A refused guest's entry is erased before its link has closed, so this event can come
            // for a link with no entry.
            if (index < members.size()) ForgetMember(index);
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            // After RefuseGuest the link lives on until the REFUSE is out; whatever the guest
            // still sends meanwhile is ignored here.
            if (index == members.size()) break;
            NetMsg msg;
            NetRefusal why;
            if (!ParseNetMsg(ev.packet->data, ev.packet->dataLength, msg, why)) {
                DropMember(index, NetRefusalKind::Malformed, why.text);
                break;
            }
            // How the text arrived is passed along, so that a relayed text goes out with the same
            // guarantee.
            HandleFromGuest(index, msg, (ev.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
            break;
        }
        default:
            break;
    }
}

// A message from the guest of members[index]: a machine that has not joined
// may only JOIN, or CLAIM its players and REJOIN; a member may only speak for
// itself and ask about its own players.
void HkNetwork::Session::HandleFromGuest(std::size_t index, const NetMsg& msg, bool reliable) {
    // On false the entry is already erased and index may name another guest, so nothing of it may
    // be touched; the reference is taken only afterwards.
    if (!CheckSender(index, msg)) return;
    Member& m = members[index];
    switch (msg.kind) {
        case NetKind::Join:
            return HandleJoin(index, msg);
        case NetKind::Claim:
            return HandleClaim(index, msg);
        case NetKind::Rejoin:
            return HandleRejoin(index, msg);
        case NetKind::CreatePlayer:
            return HandleCreatePlayer(m, msg);
        case NetKind::DestroyPlayer:
            return HandleDestroyPlayer(m, msg);
        case NetKind::Text:
            return HandleText(index, msg, reliable);
        default:
            break;
    }
    char why[160];
    std::snprintf(why, sizeof why,
                  "%s from a guest: expected CREATE_PLAYER, DESTROY_PLAYER or TEXT", KindName(msg));
    DropMember(index, NetRefusalKind::OutOfOrder, why);
}

// False (and the guest dropped) when the message's kind or sender does not fit
// the state of its connection.
bool HkNetwork::Session::CheckSender(std::size_t index, const NetMsg& msg) {
    char why[160];
    const Member& m = members[index];
    const bool greeting =
        msg.kind == NetKind::Join || msg.kind == NetKind::Claim || msg.kind == NetKind::Rejoin;
    if (m.number == 0) {
        if (!greeting) {
            std::snprintf(why, sizeof why, "%s before JOIN: expected JOIN first", KindName(msg));
            DropMember(index, NetRefusalKind::OutOfOrder, why);
            return false;
        }
        // REJOIN is exempt because it carries the number the guest had under the old host, which
        // HandleRejoin checks.
        if (msg.kind == NetKind::Join && msg.sender != 0) {
            std::snprintf(why, sizeof why, "JOIN from member %u: expected 0, no number yet",
                          msg.sender);
            DropMember(index, NetRefusalKind::Forged, why);
            return false;
        }
        return true;
    }
    if (greeting) {
        std::snprintf(why, sizeof why,
                      "%s from a guest: expected CREATE_PLAYER, DESTROY_PLAYER "
                      "or TEXT",
                      KindName(msg));
        DropMember(index, NetRefusalKind::OutOfOrder, why);
        return false;
    }
    if (msg.sender != m.number) {
        std::snprintf(why, sizeof why, "sender %u: expected %u, the member of this connection",
                      msg.sender, m.number);
        DropMember(index, NetRefusalKind::Forged, why);
        return false;
    }
    return true;
}

// Only queues the answer and the close: enet_peer_disconnect_later sends what is waiting first, so
// the REFUSE still reaches the guest. The entry in members is left to the caller to erase.
void HkNetwork::Session::RefuseGuest(ENetPeer* peer, NetRefuseReason reason) {
    NetMsg answer = FromMe(NetKind::Refuse);
    answer.reason = static_cast<std::uint8_t>(reason);
    Send(peer, answer, true);
    enet_peer_disconnect_later(peer, kByeRefused);
}

void HkNetwork::Session::HandleJoin(std::size_t index, const NetMsg& msg) {
    Member& m = members[index];
    // The zero value means no refusal. The tests below run in order and the first that fails gives
    // the reason.
    NetRefuseReason reason{};
    if (std::memcmp(msg.appId, kNetApplicationId, kIdBytes) != 0)
        reason = NetRefuseReason::WrongApplication;
    else if (std::strcmp(msg.name, info.sessionName) != 0)
        reason = NetRefuseReason::NoSuchSession;
    else if (nextMember > kMaxMember || JoinedMembers() >= kNetMaxGuests)
        reason = NetRefuseReason::SessionFull;
    if (reason != NetRefuseReason{}) {
        Refuse(NetRefusalKind::Refused, "JOIN of session \"%s\" refused (reason %u)", msg.name,
               unsigned(reason));
        // Must come before the erase, which leaves m referring to another entry or to none.
        RefuseGuest(m.peer, reason);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    // Numbers only count up, so one that a departed member held is not handed out again; when they
    // run out, a JOIN is refused as if the session were full. The number must be set before the
    // welcome, which sends it.
    m.number = nextMember++;
    // Claims matter only to a REJOIN; a guest that sent some and then joins afresh brings no
    // players.
    m.claims.clear();
    WelcomeMember(m);
    AnnounceMember(m);
}

void HkNetwork::Session::HandleClaim(std::size_t index, const NetMsg& msg) {
    Member& m = members[index];
    // With 64 claims stored, the 65th drops the guest, which bounds what a connection can pile up
    // before it rejoins.
    if (m.claims.size() >= kNetMaxPlayersPerMember) {
        DropMember(index, NetRefusalKind::Refused, "CLAIM: more players than a machine may have");
        return;
    }
    // The owner is read from the upper bits of the player identifier, not from the sender.
    // HandleRejoin later compares it with the number the guest asks for.
    m.claims.push_back({msg.player, msg.player >> kPlayerShift, msg.name});
}

// A member of the session reconnecting after the host changed: it takes the
// place it was awaited in, or one no connected machine holds.
void HkNetwork::Session::HandleRejoin(std::size_t index, const NetMsg& msg) {
    Member& m = members[index];
    const std::uint32_t number = msg.sender;
    // The guest must name a number in range that is not this host's own, and the identifier of
    // this very session.
    bool ok = number != 0 && number <= kMaxMember && number != member &&
              std::memcmp(msg.instance, info.sessionInstance, kIdBytes) == 0;
    // One claimed player of another member spoils the whole REJOIN.
    for (const Player& c : m.claims) ok = ok && c.owner == number;
    Member* place = ok ? MemberByNumber(number) : nullptr;
    if (place && place->peer) {
        // Still linked: only the same machine (address and port) may take it.
        const Address a = AddressOf(m.peer);
        ok = std::memcmp(a.ip, place->address.ip, 4) == 0 && a.port == place->address.port;
        // Resetting closes the old link without an event, so no later DISCONNECT can make
        // HandleHostEvent forget the member that has just returned.
        if (ok) enet_peer_reset(place->peer);
    }
    if (!ok) {
        Refuse(NetRefusalKind::Refused, "REJOIN of member %u refused", number);
        RefuseGuest(m.peer, NetRefuseReason::NoSuchSession);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    if (place) {
        // The awaited entry survives with its number and rate state and takes over the new link;
        // the entry made on connecting is then surplus.
        place->peer = m.peer;
        place->address = m.address;
        place->claims = std::move(m.claims);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(index));  // `m` and `place`
    } else {
        m.number = number;
        // Keeps nextMember above every number in use: if member 7 rejoins while nextMember is 5,
        // it becomes 8, so no later JOIN is given 7 again.
        if (nextMember <= number) nextMember = number + 1;
    }
    // Looked up afresh, because the erase above may have moved the entries.
    Member& joined = *MemberByNumber(number);
    // Claims are settled first, so that the ACCEPT counts, and the list after it holds, the
    // players as they finally stand.
    TakeClaims(joined);
    WelcomeMember(joined);
    AnnounceMember(joined);
}

// Makes the member's players those it claimed: the ones it no longer has go,
// the ones this host did not know of come in.
void HkNetwork::Session::TakeClaims(Member& m) {
    // Example: the host lists players A and B for this member and it claims B and C. A is removed,
    // B stays untouched and C is added.
    std::vector<Player> claims = std::move(m.claims);
    m.claims.clear();
    // Runs from the end, so that removing a player leaves the indices still to be visited valid.
    for (std::size_t i = players.size(); i-- > 0;) {
        if (players[i].owner != m.number) continue;
        bool claimed = false;
        for (const Player& c : claims) claimed = claimed || c.id == players[i].id;
        if (!claimed) RemoveAndAnnounce(players[i].id);
    }
    for (const Player& c : claims) {
        // A player already known, or claimed twice, is not added again. Claims beyond
        // kNetMaxPlayers are left out without dropping the guest.
        if (FindPlayer(c.id) || players.size() >= kNetMaxPlayers) continue;
        AddPlayer(c.id, m.number, c.name);
        // The member itself is skipped, since WelcomeMember is about to send it the whole player
        // list.
        AnnounceAdded(players.back(), m.number);
    }
}

// ACCEPT, then every other member and every player.
void HkNetwork::Session::WelcomeMember(Member& m) {
    NetMsg accept = FromMe(NetKind::Accept);
    accept.member = m.number;
    accept.hostMember = member;
    std::memcpy(accept.instance, info.sessionInstance, kIdBytes);
    accept.players = static_cast<std::uint16_t>(players.size());
    // The condition must match the one in the loop below, so that the ACCEPT announces as many
    // members as there are MEMBER messages behind it. Awaited members are included in both.
    for (const Member& o : members) accept.members += o.number != 0 && o.number != m.number;
    std::snprintf(accept.name, sizeof accept.name, "%s", info.sessionName);
    Send(m.peer, accept, true);
    for (const Member& o : members) {
        if (o.number == 0 || o.number == m.number) continue;
        NetMsg about = FromMe(NetKind::Member);
        about.member = o.number;
        // Guests need each other's addresses for the day the host goes: BecomeHost fills its
        // member list from them.
        std::memcpy(about.address, o.address.ip, 4);
        about.port = o.address.port;
        Send(m.peer, about, true);
    }
    // Includes the member's own players, which a rejoined machine may already have.
    for (const Player& p : players) Send(m.peer, AddedMsg(p), true);
}

void HkNetwork::Session::AnnounceMember(const Member& m) {
    NetMsg about = FromMe(NetKind::Member);
    about.member = m.number;
    std::memcpy(about.address, m.address.ip, 4);
    about.port = m.address.port;
    // The member itself is left out; it learned its number from the ACCEPT.
    SendToMembers(about, true, m.number);
}

void HkNetwork::Session::HandleCreatePlayer(Member& m, const NetMsg& msg) {
    // The guest chooses the identifier itself; its upper bits must hold the guest's member number,
    // which keeps identifiers of different machines apart. A refusal here answers the guest but
    // keeps it in the session.
    if (msg.player >> kPlayerShift != m.number || FindPlayer(msg.player)) {
        Refuse(NetRefusalKind::NotItsPlayer,
               "CREATE_PLAYER %u from member %u: not a new player "
               "of its own",
               msg.player, m.number);
        NetMsg refused = FromMe(NetKind::Refuse);
        refused.reason = static_cast<std::uint8_t>(NetRefuseReason::SessionFull);
        Send(m.peer, refused, true);
        return;
    }
    if (players.size() >= kNetMaxPlayers || m.players >= kNetMaxPlayersPerMember) {
        Refuse(NetRefusalKind::Refused, "CREATE_PLAYER of member %u: the session is full",
               m.number);
        NetMsg full = FromMe(NetKind::Refuse);
        full.reason = static_cast<std::uint8_t>(NetRefuseReason::SessionFull);
        Send(m.peer, full, true);
        return;
    }
    AddPlayer(msg.player, m.number, msg.name);
    // Nobody is excepted: for the guest that asked, this PLAYER_ADDED is the answer it waits for.
    AnnounceAdded(players.back(), 0);
}

void HkNetwork::Session::HandleDestroyPlayer(Member& m, const NetMsg& msg) {
    Player* p = FindPlayer(msg.player);
    // The guest is not dropped and gets no answer; the refusal is only recorded, by whether the
    // player is unknown or another machine's.
    if (!p || p->owner != m.number) {
        Refuse(p ? NetRefusalKind::NotItsPlayer : NetRefusalKind::NoSuchPlayer,
               "DESTROY_PLAYER %u from member %u: not one of its players", msg.player, m.number);
        return;
    }
    RemoveAndAnnounce(msg.player);
}

// The token bucket of kNetTextsPerSecond; a guest over it in kNetFloodSeconds
// seconds in a row is dropped.
bool HkNetwork::Session::WithinRate(std::size_t index) {
    Member& m = members[index];
    const std::uint32_t now = enet_time_get();
    // Adds 2 tokens per millisecond, so 250 ms of quiet give back 500 and an empty bucket is full
    // after one second. The unsigned difference stays right when the ENet clock wraps.
    m.tokens += (now - m.refilledAt) * (kNetTextsPerSecond / 1000.0);
    if (m.tokens > kNetTextBurst) m.tokens = kNetTextBurst;
    m.refilledAt = now;
    if (m.tokens >= 1) {
        m.tokens -= 1;
        return true;
    }
    Refuse(NetRefusalKind::RateLimited, "TEXT of member %u: over %.0f a second", m.number,
           kNetTextsPerSecond);
    const std::uint32_t second = now / 1000;
    if (second != m.floodSecond) {
        // Many refusals within one second count once. Refusals in seconds 10 to 14 make a run of 5
        // and drop the guest in second 14; a second without one starts the run again at 1.
        m.floodRun = second == m.floodSecond + 1 ? m.floodRun + 1 : 1;
        m.floodSecond = second;
    }
    if (m.floodRun >= kNetFloodSeconds)
        DropMember(index, NetRefusalKind::Flooder, "over its rate of texts for too long");
    return false;
}

void HkNetwork::Session::HandleText(std::size_t index, const NetMsg& msg, bool reliable) {
    // Copied, not referenced, because WithinRate may erase the entry.
    const std::uint32_t number = members[index].number;
    Player* from = FindPlayer(msg.from);
    if (!from || from->owner != number) {
        Refuse(NetRefusalKind::NotItsPlayer,
               "TEXT from player %u by member %u: not one of its "
               "players",
               msg.from, number);
        return;
    }
    // Once the check below has passed, a null `to` can only mean a text to all others.
    Player* to = msg.to ? FindPlayer(msg.to) : nullptr;
    if (msg.to && !to) {
        Refuse(NetRefusalKind::NoSuchPlayer, "TEXT to player %u: no such player", msg.to);
        return;
    }
    // Comes after the checks, so a text refused above costs no token. When it drops the guest, the
    // guest's players go too and `from` and `to` no longer point at them.
    if (!WithinRate(index)) return;
    NetMsg relay = msg;
    // The relay speaks with the host's number, as it travels over the host's links; its from field
    // still names the player who wrote it.
    relay.sender = member;
    if (!to) {
        Deliver(msg.from, 0, msg.text);
        // The sending machine is left out, so a text to all does not come back to it.
        SendToMembers(relay, reliable, number);
    } else if (to->owner == member) {
        Deliver(msg.from, msg.to, msg.text);
    } else if (to->owner != number) {
        if (Member* target = MemberByNumber(to->owner)) Send(target->peer, relay, reliable);
    }
}

// enet_peer_disconnect_now raises no DISCONNECT event on this side, so the member has to be
// forgotten here as well. Afterwards index and references into members are stale for the caller.
void HkNetwork::Session::DropMember(std::size_t index, NetRefusalKind kind, const char* why) {
    assert(index < members.size());
    Refuse(kind, "member %u dropped: %s", members[index].number, why);
    if (members[index].peer) enet_peer_disconnect_now(members[index].peer, kByeDropped);
    ForgetMember(index);
}

// Removes the member, its players, and tells the others.
void HkNetwork::Session::ForgetMember(std::size_t index) {
    const std::uint32_t number = members[index].number;
    // Erased before the announcements below, so none of them is addressed to the machine that has
    // gone.
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(index));
    // A connection that never joined was not announced to the others and owns no players.
    if (number == 0) return;
    // The others hear of each removed player first and of the member's going last.
    RemoveMembersPlayers(number);
    NetMsg gone = FromMe(NetKind::MemberGone);
    gone.member = number;
    SendToMembers(gone, true, 0);
}

// A machine that connects must join in time (kNetWaitMs, or the time a silent
// machine counts as there when that is shorter); a member awaited after the host
// changed must rejoin within the time a silent machine counts as there.
void HkNetwork::Session::ExpireMembers() {
    const std::uint32_t now = enet_time_get();
    for (std::size_t i = 0; i < members.size();) {
        const Member& m = members[i];
        // With lostAfter at 30000 the limit is 10000 ms; with lostAfter at 5000 it is 5000. The
        // unsigned difference survives a wrap of the clock.
        if (m.number == 0 && now - m.since > (lostAfter < kNetWaitMs ? lostAfter : kNetWaitMs)) {
            DropMember(i, NetRefusalKind::OutOfOrder, "no JOIN in time");
        } else if (!m.peer && now - m.since > lostAfter) {
            Refuse(NetRefusalKind::Refused, "member %u did not rejoin", m.number);
            ForgetMember(i);
        } else {
            // Only a kept entry moves the index on: both branches above erase theirs, and the next
            // one slides into its place.
            ++i;
        }
    }
}

// The identifier is taken by value because callers pass it out of the very player entry that is
// removed here.
void HkNetwork::Session::RemoveAndAnnounce(std::uint32_t id) {
    RemovePlayer(id);
    NetMsg removed = FromMe(NetKind::PlayerRemoved);
    removed.player = id;
    SendToMembers(removed, true, 0);
}

void HkNetwork::Session::RemoveMembersPlayers(std::uint32_t memberNumber) {
    // Goes backwards because each removal shrinks players.
    for (std::size_t i = players.size(); i-- > 0;)
        if (players[i].owner == memberNumber) RemoveAndAnnounce(players[i].id);
}

NetMsg HkNetwork::Session::AddedMsg(const Player& p) const {
    NetMsg added = FromMe(NetKind::PlayerAdded);
    added.player = p.id;
    added.owner = p.owner;
    std::snprintf(added.name, sizeof added.name, "%s", p.name.c_str());
    return added;
}

void HkNetwork::Session::AnnounceAdded(const Player& p, std::uint32_t exceptMember) {
    NetMsg added = AddedMsg(p);
    SendToMembers(added, true, exceptMember);
}

// This guest is the lowest member left: it hosts the session from now on and
// awaits the other members' REJOIN.
void HkNetwork::Session::BecomeHost() {
    // Drops the link to the old host at once, without waiting for it and without a later event
    // from it.
    if (server) enet_peer_reset(server);
    server = nullptr;
    migration = Migration{};
    state = kHosting;
    hostMember = member;
    // Raised in the loop past every known member. As member 2 with 3 and 5 known, it goes 3, 4, 6,
    // so the next machine to join becomes 6.
    nextMember = member + 1;
    const std::uint32_t now = enet_time_get();
    for (const Known& k : known) {
        // Its peer stays null, which marks it as awaited: HandleRejoin fills in the link, or
        // ExpireMembers forgets it once lostAfter has passed since now.
        Member m;
        m.number = k.number;
        m.address = k.address;
        m.since = m.refilledAt = now;
        // Counts the players already listed for the member, so that kNetMaxPlayersPerMember still
        // holds when it creates more.
        for (const Player& p : players) m.players += p.owner == k.number;
        members.push_back(m);
        if (nextMember <= k.number) nextMember = k.number + 1;
    }
    known.clear();
    // A player this machine was creating when the host went is its own to add now.
    if (pendingPlayer && !FindPlayer(pendingPlayer)) {
        // Needs no announcement: no member is linked yet, and each gets the full player list when
        // it rejoins. Setting createAnswered stands in for the answer the old host can no longer
        // give.
        AddPlayer(pendingPlayer, member, pendingName);
        createAnswered = true;
    }
}

}  // namespace __TARNEX__

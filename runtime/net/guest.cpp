// HkNetwork, the guest's side: joining, what the host sends, and moving the
// session to a new host when the host leaves or is lost.
#include <cstdio>
#include <cstring>

#include "net/session.h"

namespace __TARNEX__ {

namespace {

const char* KindName(const NetMsg& msg) {
    return NetKindName(static_cast<std::uint8_t>(msg.kind));
}

}  // namespace

void HkNetwork::Session::HandleGuestEvent(const ENetEvent& ev) {
    // HandleLinkClosed sets server to null before a migration begins, so a machine being tried as
    // the new host is recognised by migration.trying alone.
    const bool candidate = migration.trying && ev.peer == migration.trying;
    if (ev.peer != server && !candidate) {
        // A machine that takes this one for the host: it is not (yet).
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            NetMsg refuse = FromMe(NetKind::Refuse);
            refuse.reason = static_cast<std::uint8_t>(NetRefuseReason::NotHost);
            Send(ev.peer, refuse, true);
            // The later form of disconnect lets the queued REFUSE go out first. The other machine
            // reads the NotHost reason or the kByeRefused code as "ask again soon" instead of
            // taking this machine for gone.
            enet_peer_disconnect_later(ev.peer, kByeRefused);
        }
        return;
    }
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // A connected link is only the start. A candidate is asked to take back an existing
            // member with its players, while a first join names the application and the session
            // and has no member number yet.
            if (candidate) {
                SendRejoin(ev.peer);
            } else {
                NetMsg join;
                join.kind = NetKind::Join;
                std::memcpy(join.appId, kNetApplicationId, kIdBytes);
                std::snprintf(join.name, sizeof join.name, "%s", info.sessionName);
                Send(server, join, true);
            }
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            HandleLinkClosed(ev);
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            NetMsg msg;
            NetRefusal why;
            // An unreadable packet costs only the candidate during a migration, and the search
            // goes on. From the established host it ends the session.
            if (ParseNetMsg(ev.packet->data, ev.packet->dataLength, msg, why))
                HandleFromHost(ev.peer, msg);
            else if (candidate)
                CandidateFailed(false);
            else
                LoseSession(why.text);
            break;
        }
        default:
            break;
    }
}

// The link to the host (or to the machine tried as the new host) is gone.
void HkNetwork::Session::HandleLinkClosed(const ENetEvent& ev) {
    if (migration.trying && ev.peer == migration.trying) {
        // Cleared before the call because ENet has already reported this link closed, and
        // CandidateFailed would otherwise reset the peer once more.
        migration.trying = nullptr;
        CandidateFailed(migration.refused || ev.data == kByeRefused);
        return;
    }
    server = nullptr;  // ENet has already let go of it
    // Three outcomes: a join in progress ends with an error, a machine the host dropped on purpose
    // leaves the session, and any other loss starts the move to a new host. Only an established
    // member migrates, since a joining machine has no member list to choose from.
    if (state == kConnecting) {
        Note("the host closed the connection while joining");
        joinAnswered = true;
        joinResult = ev.data == kByeLost ? kNetErrTimeout : kNetErrNoSession;
        lost = true;
    } else if (ev.data == kByeDropped) {
        LoseSession("the host dropped this machine");
    } else {
        StartMigration(ev.data == kByeLeaving ? "the host left" : "the host was lost");
    }
}

void HkNetwork::Session::HandleFromHost(ENetPeer* peer, const NetMsg& msg) {
    char why[160];
    // True while the peer still has to prove itself with an ACCEPT and its snapshot, either on a
    // first join or with a candidate host. Afterwards every message goes to HandleSessionNews.
    const bool greeting = state == kConnecting || (migration.active && peer == migration.trying);
    // The host's number: known once joined, announced by the ACCEPT while joining.
    std::uint32_t expected = msg.sender;  // a REFUSE before any ACCEPT: judged below
    // The expected sender comes from the strongest source at hand: the joined session, then the
    // open snapshot, then the ACCEPT itself, which must name its own sender as host.
    if (!greeting)
        expected = hostMember;
    else if (snapshot.open)
        expected = snapshot.accept.hostMember;
    else if (msg.kind == NetKind::Accept)
        expected = msg.hostMember;
    if (msg.sender != expected) {
        std::snprintf(why, sizeof why, "sender %u: expected the host, %u", msg.sender, expected);
        if (greeting && migration.active)
            CandidateFailed(false);
        else
            LoseSession(why);
        return;
    }
    if (!greeting) return HandleSessionNews(msg);
    // A second ACCEPT while a snapshot is open isn't taken here. It is no snapshot part either, so
    // it ends in the failure at the bottom.
    if (msg.kind == NetKind::Accept && !snapshot.open) return HandleAccept(peer, msg);
    if (snapshot.open && TakeSnapshotPart(msg)) return;
    // A text that overtook the ACCEPT on its unreliable channel: texts may be lost.
    if (msg.kind == NetKind::Text) return;
    if (msg.kind == NetKind::Refuse) {
        Refuse(NetRefusalKind::Refused, "JOIN refused (reason %u)", unsigned{msg.reason});
        if (migration.active) {
            // During a migration the answer is only recorded. HandleLinkClosed acts on it when the
            // candidate closes the link, and then decides between asking again and moving on.
            migration.refused = msg.reason == static_cast<std::uint8_t>(NetRefuseReason::NotHost);
        } else {
            joinResult = kNetErrNoSession;
            joinAnswered = true;
        }
        return;
    }
    std::snprintf(why, sizeof why, "%s while joining: expected ACCEPT or REFUSE", KindName(msg));
    if (migration.active)
        CandidateFailed(false);
    else
        LoseSession(why);
}

void HkNetwork::Session::HandleAccept(ENetPeer* peer, const NetMsg& msg) {
    // A rejoin must give back the same member number and the same session instance, because the
    // players kept here belong to that number. A first join has neither yet and can compare only
    // the session name.
    const bool ours =
        migration.active
            ? msg.member == member && std::memcmp(msg.instance, info.sessionInstance, kIdBytes) == 0
            : std::strcmp(msg.name, info.sessionName) == 0;
    if (!ours) {
        if (migration.active) return CandidateFailed(false);
        return LoseSession("ACCEPT of another session");
    }
    // The ACCEPT is only stored. The player list, host number and state stay as they were until
    // CommitSnapshot, so a candidate that fails halfway leaves the old view intact.
    snapshot = Snapshot{};
    snapshot.open = true;
    snapshot.peer = peer;
    snapshot.accept = msg;
    // With nothing announced no further part will come, so TakeSnapshotPart would never get the
    // chance to commit.
    if (msg.players == 0 && msg.members == 0) CommitSnapshot();
}

// A MEMBER or PLAYER_ADDED that the ACCEPT announced; false for anything else.
bool HkNetwork::Session::TakeSnapshotPart(const NetMsg& msg) {
    // Parts are counted per kind and may come in any mix: an ACCEPT announcing 2 members and 3
    // players commits on the fifth part. One part more than announced of a kind returns false and
    // is treated as unexpected.
    const NetMsg& accept = snapshot.accept;
    if (msg.kind == NetKind::Member && snapshot.known.size() < accept.members) {
        Known k{msg.member, {}};
        std::memcpy(k.address.ip, msg.address, 4);
        k.address.port = msg.port;
        snapshot.known.push_back(k);
    } else if (msg.kind == NetKind::PlayerAdded && snapshot.players.size() < accept.players) {
        snapshot.players.push_back({msg.player, msg.owner, msg.name});
    } else {
        return false;
    }
    if (snapshot.known.size() == accept.members && snapshot.players.size() == accept.players)
        CommitSnapshot();
    return true;
}

// The host's view of the session becomes this machine's.
void HkNetwork::Session::CommitSnapshot() {
    // This reference points into snapshot, so the snapshot may be cleared only after the last use
    // of accept.
    const NetMsg& accept = snapshot.accept;
    server = snapshot.peer;
    member = accept.member;
    hostMember = accept.hostMember;
    std::memcpy(info.sessionInstance, accept.instance, kIdBytes);
    players = std::move(snapshot.players);
    // This machine's own entry is left out, since LowestCandidate starts from member and adds it
    // that way.
    known.clear();
    for (const Known& k : snapshot.known)
        if (k.number != member) known.push_back(k);
    // Raises playerCount to the highest low 16 bits among this machine's own players and never
    // lowers it. An own id of 0x00030005 lifts a count of 2 to 5.
    for (const Player& p : players)
        if (p.owner == member && (p.id & 0xFFFF) > playerCount) playerCount = p.id & 0xFFFF;
    // Texts for players that did not come through can never be read.
    for (std::size_t i = 0; i < queue.size();)
        if (!FindPlayer(queue[i].to))
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    snapshot = Snapshot{};
    migration = Migration{};
    state = kJoined;
    joinResult = kNetOk;
    joinAnswered = true;
    // A player requested before the old host went may be absent from the new host's list, in which
    // case the request is sent again.
    if (pendingPlayer && !FindPlayer(pendingPlayer)) SendCreate();
}

// What the host tells a member of the session.
void HkNetwork::Session::HandleSessionNews(const NetMsg& msg) {
    char why[160];
    switch (msg.kind) {
        case NetKind::Refuse:
            Refuse(NetRefusalKind::Refused, "the host refused a request (reason %u)",
                   unsigned{msg.reason});
            // A refusal also ends a wait for a new player, which then finds no such player in the
            // list.
            createAnswered = true;
            return;
        case NetKind::PlayerAdded:
            if (FindPlayer(msg.player)) {
                Refuse(NetRefusalKind::Refused, "PLAYER_ADDED %u: already in the list", msg.player);
                return;
            }
            if (players.size() >= kNetMaxPlayers) {
                Refuse(NetRefusalKind::Refused,
                       "PLAYER_ADDED %u: the list holds %zu players "
                       "already",
                       msg.player, players.size());
                return;
            }
            AddPlayer(msg.player, msg.owner, msg.name);
            // The answer is recognised by the player's id, so additions made for other machines
            // don't end the wait.
            if (msg.player == pendingPlayer) createAnswered = true;
            return;
        case NetKind::PlayerRemoved:
            RemovePlayer(msg.player);
            return;
        case NetKind::Text:
            if (msg.to != 0) {
                Player* to = FindPlayer(msg.to);
                if (!to || to->owner != member) {
                    Refuse(NetRefusalKind::NoSuchPlayer,
                           "TEXT to player %u: not a player of this machine", msg.to);
                    return;
                }
            }
            Deliver(msg.from, msg.to, msg.text);
            return;
        case NetKind::Member: {
            // Neither this machine nor the current host is a candidate to be remembered from this
            // message.
            if (msg.member == member || msg.member == hostMember) return;
            Known k{msg.member, {}};
            std::memcpy(k.address.ip, msg.address, 4);
            k.address.port = msg.port;
            for (Known& o : known)
                if (o.number == k.number) return void(o = k);
            known.push_back(k);
            return;
        }
        case NetKind::MemberGone:
            for (std::size_t i = 0; i < known.size(); ++i)
                if (known[i].number == msg.member) {
                    known.erase(known.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            return;
        // Other kinds mean the two sides no longer agree on the protocol, so the session is left
        // instead of the message being skipped.
        default:
            std::snprintf(why, sizeof why,
                          "%s from the host: expected PLAYER_ADDED, PLAYER_REMOVED, TEXT or REFUSE",
                          KindName(msg));
            LoseSession(why);
            return;
    }
}

// ---- Moving to a new host ----------------------------------------------------

// Every machine left makes the same choice: the lowest member number it
// knows (its own included) hosts from now on.
std::uint32_t HkNetwork::Session::LowestCandidate() const {
    // Member 4 knowing 2 and 7 picks 2. Once 2 has been crossed off, the lowest is 4 itself and
    // this machine hosts.
    std::uint32_t lowest = member;
    for (const Known& k : known)
        if (k.number < lowest) lowest = k.number;
    return lowest;
}

void HkNetwork::Session::StartMigration(const char* why) {
    Note("host %u: %s", hostMember, why);
    const std::uint32_t old = hostMember;
    // Runs backwards so that taking an entry out doesn't shift those still to be checked.
    for (std::size_t i = players.size(); i-- > 0;)
        if (players[i].owner == old) RemovePlayer(players[i].id);
    // CommitSnapshot filters out only this machine, so the old host can be in the list. Left
    // there, it could be chosen as its own successor.
    for (std::size_t i = 0; i < known.size(); ++i)
        if (known[i].number == old) {
            known.erase(known.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    migration = Migration{};
    migration.active = true;
    migration.oldHost = old;
    // One deadline covers the whole search, however many candidates are tried, and MigrationStep
    // enforces it.
    migration.deadline = enet_time_get() + lostAfter;
    TryCandidate();
}

void HkNetwork::Session::TryCandidate() {
    const std::uint32_t lowest = LowestCandidate();
    if (lowest == member) return BecomeHost();
    for (const Known& k : known) {
        if (k.number != lowest) continue;
        ENetAddress address{};
        std::memcpy(&address.host, k.address.ip, 4);
        address.port = k.address.port;
        // Set before the connection attempt because CandidateFailed uses it to find the entry to
        // cross off. The attempt only begins here; SendRejoin follows when ENet reports the link
        // as connected.
        migration.candidate = lowest;
        migration.refused = false;
        migration.trying = enet_host_connect(host, &address, kNetChannels, 0);
        if (!migration.trying) CandidateFailed(false);
        return;
    }
}

// A candidate that is not the host yet is asked again soon; one that cannot
// be reached is taken for gone, and the next one is tried.
void HkNetwork::Session::CandidateFailed(bool refused) {
    // A reset raises no disconnect event, so the failure isn't handled a second time through
    // HandleLinkClosed.
    if (migration.trying) enet_peer_reset(migration.trying);
    migration.trying = nullptr;
    snapshot = Snapshot{};
    const std::uint32_t now = enet_time_get();
    if (refused) {
        // The candidate stays in the list, since it may not have noticed yet that the old host is
        // gone.
        migration.retryAt = now + kNetRetryRefusedMs;
    } else {
        for (std::size_t i = 0; i < known.size(); ++i)
            if (known[i].number == migration.candidate) {
                known.erase(known.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        // Due at once, but the next attempt is left to MigrationStep, so failures don't nest calls
        // inside each other.
        migration.retryAt = now;
    }
    migration.candidate = 0;
}

void HkNetwork::Session::MigrationStep() {
    const std::uint32_t now = enet_time_get();
    // The signed difference stays right when the millisecond clock wraps: now = 0xFFFFFFF0 and a
    // deadline of 0x10 give -32, which is not yet past.
    if (static_cast<std::int32_t>(now - migration.deadline) > 0)
        return LoseSession("no new host in time");
    if (!migration.trying && static_cast<std::int32_t>(now - migration.retryAt) >= 0)
        TryCandidate();
}

// This machine's players, then the REJOIN that asks the new host to take them.
void HkNetwork::Session::SendRejoin(ENetPeer* peer) {
    for (const Player& p : players) {
        if (p.owner != member) continue;
        NetMsg claim = FromMe(NetKind::Claim);
        claim.player = p.id;
        std::snprintf(claim.name, sizeof claim.name, "%s", p.name.c_str());
        Send(peer, claim, true);
    }
    NetMsg rejoin = FromMe(NetKind::Rejoin);
    // The instance tells the new host which session is meant, and HandleAccept checks that the
    // same one comes back.
    std::memcpy(rejoin.instance, info.sessionInstance, kIdBytes);
    Send(peer, rejoin, true);
}

void HkNetwork::Session::LoseSession(const char* why) {
    // Only flags are set here, because callers are still in the middle of handling an event. Both
    // possible waits are released, and a join result that was already given is kept.
    Note("session left: %s", why);
    if (state == kConnecting && !joinAnswered) {
        joinAnswered = true;
        joinResult = kNetErrNoSession;
    }
    createAnswered = true;
    lost = true;
}

}  // namespace __TARNEX__

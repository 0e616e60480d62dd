// Machines that do not follow the protocol: a host drops a guest that sends
// garbage or speaks for someone else, refuses requests about players that are
// not the guest's, and goes on serving the others; a guest leaves a host that
// sends garbage.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net_fixture.h"

using namespace __TARNEX__;
using nettest::Info;
using nettest::PumpUntil;
using nettest::RawGuest;
using nettest::SendBytes;
using nettest::SessionTest;
using nettest::Settle;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes the fields as they stand, so a test can send a message that is well formed but false
// about its sender or its players.
Bytes Encode(const NetMsg& m) {
    return BuildNetMsg(m);
}

// `sender` is the member number the message claims, which need not be the one the host gave the
// connection. The caller fills in the fields its kind needs; the others keep the defaults of
// NetMsg.
NetMsg Make(NetKind kind, std::uint32_t sender) {
    NetMsg m;
    m.kind = kind;
    m.sender = sender;
    return m;
}

// A JOIN of this run-time's application for session `name`.
NetMsg JoinMsg(std::uint32_t sender, const char* name) {
    // A proper JOIN has sender 0, because the machine gets its member number only with the ACCEPT.
    // The application id is copied as kIdBytes raw bytes, not as text.
    NetMsg j = Make(NetKind::Join, sender);
    std::memcpy(j.appId, kNetApplicationId, kIdBytes);
    std::strcpy(j.name, name);
    return j;
}

// A TEXT from player `from` to player `to`, sent as member `sender`.
Bytes TextMsg(std::uint32_t sender, std::uint32_t from, std::uint32_t to, const char* text = "") {
    // `sender` names a machine, while `from` and `to` name players. The host checks them
    // separately, so a test can falsify one and keep the others right.
    NetMsg t = Make(NetKind::Text, sender);
    t.from = from;
    t.to = to;
    std::strcpy(t.text, text);
    return Encode(t);
}

// Sets up a host with player "H" and a well-behaved guest with player "G", so two players are the
// resting state that the tests count from. A RawGuest comes on top of these. `member` and
// `rawPlayer` describe the latest raw guest that joined; a Connect without `join` leaves them
// unchanged.
class HostileGuestTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(Join(guest), kNetOk);
        hostPlayer = Create(host, "H");
        guestPlayer = Create(guest, "G");
    }
    // Connects `raw`, and with `join` makes it a member with a player of its own.
    void Connect(RawGuest& raw, bool join) {
        // A RawGuest is not an HkNetwork, so it cannot stand in PumpUntil's list and is serviced
        // through this extra step instead. A failed assertion here leaves only Connect, so a
        // caller that needs the connection has to check HasFatalFailure.
        auto rawService = [&] { raw.Service(); };
        ASSERT_TRUE(PumpUntil(
            {&host, &guest}, [&] { return raw.connected; }, rawService));
        if (!join) return;
        raw.Send(Encode(JoinMsg(0, "pokkel")));
        ASSERT_TRUE(PumpUntil(
            {&host, &guest}, [&] { return raw.Last(NetKind::Accept) != nullptr; }, rawService));
        // The host chooses the number, and later messages must carry it as their sender to pass as
        // this machine's.
        member = raw.Last(NetKind::Accept)->member;
        NetMsg c = Make(NetKind::CreatePlayer, member);
        // A player identifier holds the member number above kPlayerShift and a number of the
        // machine's own below it. The shift binds tighter than the |, so member 3 gives (3 <<
        // kPlayerShift) | 1.
        c.player = member << kPlayerShift | 1;
        std::strcpy(c.name, "Raw");
        raw.Send(Encode(c));
        ASSERT_TRUE(PumpUntil(
            {&host, &guest},
            [&] {
                // A PLAYER_ADDED for some other player does not end the wait; the identifier has
                // to be the one asked for.
                const NetMsg* a = raw.Last(NetKind::PlayerAdded);
                return a && a->player == (member << kPlayerShift | 1);
            },
            rawService));
        rawPlayer = raw.Last(NetKind::PlayerAdded)->player;
    }
    // The session still works for the well-behaved guest.
    void ExpectHostServes() {
        // A text from the guest that reaches the host's player shows that both the connection and
        // the delivery survived, and the unchanged name shows that the guest's player was left
        // alone. The next text waiting for the host's player must be this one, so earlier ones
        // have to be read first.
        ASSERT_TRUE(guest.SendMsg(guestPlayer, hostPlayer, "still here", true));
        EXPECT_EQ(Await(host, hostPlayer, {&guest}), "still here");
        char name[8];
        host.GetPlayerName(guestPlayer, name, sizeof name);
        EXPECT_STREQ(name, "G");
    }

    HkNetwork guest;
    std::uint32_t hostPlayer = 0, guestPlayer = 0, member = 0, rawPlayer = 0;
};

}  // namespace

TEST_F(HostileGuestTest, BadMessagesAreDroppedOrRefused) {
    // Dropped means that the host closes the connection and removes the machine's player. Refused
    // means that it discards the one message and keeps the machine.
    enum Outcome { Dropped, Refused };
    struct Ctx {
        // The identifiers exist only once Connect has run, so each case builds its message from
        // them through a function instead of holding finished bytes.
        std::uint32_t member, rawPlayer, guestPlayer, hostPlayer;
    };
    struct Case {
        const char* what;
        bool join;
        std::function<Bytes(const Ctx&)> message;
        Outcome outcome;
        // A part of the text expected from host.LastRefusal(), which ties the outcome to its cause
        // and not just to a closed connection.
        const char* refusal;
    } cases[] = {
        {"garbage", false,
         [](const Ctx&) {
             return Bytes{'h', 'e', 'l', 'l', 'o'};
         },
         Dropped, "message of 5 bytes"},
        {"a text before joining", false, [](const Ctx& c) { return TextMsg(0, c.hostPlayer, 0); },
         Dropped, "TEXT before JOIN"},
        {"a join that claims a number", false,
         [](const Ctx&) { return Encode(JoinMsg(5, "pokkel")); }, Dropped, "JOIN from member 5"},
        {"speaking as another member", true,
         [](const Ctx& c) { return TextMsg(c.member - 1, c.guestPlayer, c.hostPlayer, "forged"); },
         Dropped, "the member of this connection"},
        {"a text from another machine's player", true,
         [](const Ctx& c) { return TextMsg(c.member, c.guestPlayer, c.hostPlayer, "forged"); },
         Refused, "not one of its players"},
        {"a text to nobody", true,
         [](const Ctx& c) { return TextMsg(c.member, c.rawPlayer, 12345); }, Refused,
         "TEXT to player 12345: no such player"},
        {"destroying another machine's player", true,
         [](const Ctx& c) {
             // The sender is truthful and only the player is foreign, which costs the request but
             // not the connection.
             NetMsg d = Make(NetKind::DestroyPlayer, c.member);
             d.player = c.guestPlayer;
             return Encode(d);
         },
         Refused, "not one of its players"},
        {"a message only the host sends", true,
         [](const Ctx& c) {
             // Sender, owner and the member part of the player all match this connection, so the
             // kind of the message is the one thing wrong with it.
             NetMsg a = Make(NetKind::PlayerAdded, c.member);
             a.player = c.member << kPlayerShift | 99;
             a.owner = c.member;
             return Encode(a);
         },
         Dropped, "PLAYER_ADDED from a guest"},
        {"a second join", true, [](const Ctx& c) { return Encode(JoinMsg(c.member, "")); }, Dropped,
         "JOIN from a guest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawGuest raw(port);
        Connect(raw, c.join);
        // A fatal failure inside Connect returns from Connect alone; without this check the case
        // would go on with a guest that never got in.
        if (HasFatalFailure()) return;
        auto rawService = [&] { raw.Service(); };
        // Counted after Connect, so it includes the raw guest's player if there is one: 3 with
        // `join`, 2 without. A drop then leaves 3 - 1 = 2 or 2 - 0 = 2.
        int playersBefore = host.NumPlayers();
        // The braces fill Ctx by position, and its four fields have the same type, so a changed
        // order would compile and silently test the wrong players.
        raw.Send(c.message({member, rawPlayer, guestPlayer, hostPlayer}));
        if (c.outcome == Dropped) {
            EXPECT_TRUE(PumpUntil(
                {&host, &guest}, [&] { return raw.closed; }, rawService));
            // The dropped machine's player goes; nobody else's does.
            EXPECT_EQ(host.NumPlayers(), playersBefore - (c.join ? 1 : 0));
        } else {
            // A connection that stays open gives no closing to wait for, so the machines run on
            // for a while before the checks that nothing changed.
            Settle({&host, &guest}, rawService);
            EXPECT_FALSE(raw.closed);
            EXPECT_EQ(host.NumPlayers(), playersBefore);
        }
        EXPECT_NE(std::string(host.LastRefusal()).find(c.refusal), std::string::npos)
            << "refusal: \"" << host.LastRefusal() << "\"";
        EXPECT_EQ(Receive(host, hostPlayer), "");  // nothing forged was delivered
        ExpectHostServes();
        // Let the host see the raw guest go before the next case.
        if (!raw.closed) enet_peer_disconnect_now(raw.peer, 0);
        // Back to "H" and "G" alone; a player left over from this case would falsify playersBefore
        // in the next one.
        PumpUntil({&host, &guest}, [&] { return host.NumPlayers() == 2; });
    }
}

TEST_F(HostileGuestTest, AFloodOfTextsIsCutToTheRateAndAPersistentFlooderDropped) {
    RawGuest raw(port);
    Connect(raw, true);
    if (HasFatalFailure()) return;
    auto rawService = [&] { raw.Service(); };
    const Bytes flood = TextMsg(member, rawPlayer, hostPlayer, "flood");
    // One burst of three times the limit: the limit passes, the rest is
    // dropped and counted.
    const std::uint32_t start = enet_time_get();
    // Unreliable packets are not sent again, so each text counts against the limit at most once.
    // Servicing after every 64th keeps them flowing out instead of piling up until the end.
    for (int i = 0; i < 3 * static_cast<int>(kNetTextBurst); ++i) {
        raw.SendUnreliable(flood);
        if (i % 64 == 0) raw.Service();
    }
    Settle({&host, &guest}, rawService);
    // Milliseconds since before the first text was sent. As a double it also keeps the division in
    // the bound below from losing its fraction.
    const double elapsed = enet_time_get() - start;
    // Nothing has read the host's queue yet, so its length is the number of texts that passed the
    // limit.
    const std::size_t passed = host.QueuedTexts();
    EXPECT_GT(passed, 0u);
    // The allowance starts at the burst and refills with time: after 500 ms at most kNetTextBurst
    // plus half of kNetTextsPerSecond may have passed. The 1 leaves room for rounding.
    EXPECT_LE(passed, kNetTextBurst + kNetTextsPerSecond * elapsed / 1000 + 1);
    EXPECT_GT(host.Refusals(NetRefusalKind::RateLimited), 0u);
    EXPECT_FALSE(raw.closed);
    // Going on over the rate for kNetFloodSeconds drops the machine and its player.
    while (!raw.closed && enet_time_get() - start < (kNetFloodSeconds + 3) * 1000) {
        // Each pass sends 50 more texts to stay over the rate. The well-behaved guest is serviced
        // too, so that it does not fall silent meanwhile, and the time limit ends the loop if the
        // drop never comes.
        for (int i = 0; i < 50; ++i) raw.SendUnreliable(flood);
        raw.Service();
        host.Service(1);
        guest.Service(0);
    }
    EXPECT_TRUE(raw.closed);
    EXPECT_EQ(host.Refusals(NetRefusalKind::Flooder), 1u);
    EXPECT_EQ(host.NumPlayers(), 2);
    // Texts that passed the limit still wait for the host's player. Unless they are read away,
    // ExpectHostServes would get "flood" where it expects "still here".
    while (!Receive(host, hostPlayer).empty()) {
    }
    ExpectHostServes();
}

// A search probe is answered only when it names the host's session, and
// never with more bytes than it carried.
TEST_F(SessionTest, AProbeIsAnsweredOnlyForTheHostsSessionAndNoLarger) {
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(s, ENET_SOCKET_NULL);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    // The probe goes to the session's own port as a plain datagram, without an ENet connection.
    to.port = port;
    for (const char* name : {"other", "pokkel"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> probe = BuildProbe(77, name);
        ENetBuffer out = nettest::Buffer(probe.data(), probe.size());
        ASSERT_EQ(enet_socket_send(s, &to, &out, 1), static_cast<int>(probe.size()));
        std::uint8_t data[512];
        int got = 0;
        const std::uint32_t start = enet_time_get();
        // For "other" silence is the right result, so the loop runs its full 300 ms; for "pokkel"
        // it ends with the first datagram received.
        while (got <= 0 && enet_time_get() - start < 300) {
            host.Service(1);
            // enet_socket_wait overwrites this with what is ready, so it is set again on each
            // pass. The timeout of 0 makes it a mere poll, which leaves the time to host.Service
            // on this same thread.
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            ENetBuffer in = nettest::Buffer(data, sizeof data);
            ENetAddress from{};
            if (enet_socket_wait(s, &wait, 0) == 0 && (wait & ENET_SOCKET_WAIT_RECEIVE))
                got = enet_socket_receive(s, &from, &in, 1);
        }
        char answered[kMaxNameBytes + 1] = "";
        const bool answer =
            got > 0 && ParseAnswer(data, static_cast<std::size_t>(got), 77, answered);
        // The answer has to carry the probe's nonce, 77, to be parsed. Comparing the two truths
        // covers both names: no answer for "other", one for "pokkel".
        EXPECT_EQ(answer, std::string(name) == "pokkel");
        if (answer) {
            EXPECT_STREQ(answered, "pokkel");
            EXPECT_LE(static_cast<std::size_t>(got), probe.size());
        }
    }
    enet_socket_destroy(s);
}

TEST_F(HostileGuestTest, AJoinOfAnotherApplicationIsAnsweredAndClosed) {
    RawGuest raw(port);
    Connect(raw, false);
    NetMsg j = JoinMsg(0, "pokkel");
    // The session name stays right, so the application id alone can cause the refusal.
    std::memset(j.appId, 0xAB, kIdBytes);
    raw.Send(Encode(j));
    auto rawService = [&] { raw.Service(); };
    ASSERT_TRUE(PumpUntil(
        {&host, &guest}, [&] { return raw.closed; }, rawService));
    // The refusal must have arrived before the connection closed, so that the other side learns
    // the reason and does not just see a lost connection.
    const NetMsg* refuse = raw.Last(NetKind::Refuse);
    ASSERT_NE(refuse, nullptr);
    EXPECT_EQ(refuse->reason, static_cast<std::uint8_t>(NetRefuseReason::WrongApplication));
    EXPECT_EQ(raw.Last(NetKind::Accept), nullptr);
    ExpectHostServes();
}

TEST_F(HostileGuestTest, AMachineThatNeverJoinsIsDropped) {
    host.SetLostAfter(1000);
    RawGuest raw(port);
    Connect(raw, false);
    const std::uint32_t start = enet_time_get();
    // Servicing `raw` keeps its ENet connection answering, so what the host misses is the JOIN and
    // not the machine, as the refusal text confirms. The two seconds beyond kNetWaitMs are margin.
    while (!raw.closed && enet_time_get() - start < kNetWaitMs + 2000) {
        host.Service(1);
        raw.Service();
    }
    EXPECT_TRUE(raw.closed);
    EXPECT_NE(std::string(host.LastRefusal()).find("no JOIN in time"), std::string::npos);
    ExpectHostServes();
}

// A host written directly against ENet, on its own thread, that answers a
// JOIN with the given messages.
class RawHost {
public:
    // Port 0 takes any free port, which is read back from the socket before the constructor
    // returns, so the caller can build the address at once. The thread starts last because Run
    // uses the server and the answer.
    explicit RawHost(std::vector<Bytes> answer) : m_answer(std::move(answer)) {
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = 0;
        m_server = enet_host_create(&a, 1, 2, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(m_server->socket, &bound);
        port = bound.port;
        m_thread = std::thread([this] { Run(); });
    }
    ~RawHost() {
        // The order matters: Run uses the server until it has returned, so the thread is stopped
        // and joined before the server is destroyed.
        m_stop = true;
        m_thread.join();
        enet_host_destroy(m_server);
    }
    std::uint16_t port = 0;

private:
    void Run() {
        const std::uint32_t start = enet_time_get();
        ENetEvent ev;
        while (!m_stop && enet_time_get() - start < 5000) {
            if (enet_host_service(m_server, &ev, 1) <= 0) continue;
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            // The content is not looked at: whatever arrives sets off the whole answer, in order.
            // A received packet belongs to the receiver, which has to destroy it.
            enet_packet_destroy(ev.packet);
            for (const Bytes& b : m_answer) SendBytes(ev.peer, b);
            // Sends the queued answer now instead of at the next service call.
            enet_host_flush(m_server);
        }
    }
    std::vector<Bytes> m_answer;
    ENetHost* m_server = nullptr;
    std::thread m_thread;
    // Atomic because the destructor sets it on one thread while Run reads it on another.
    std::atomic<bool> m_stop{false};
};

TEST(HostileHost, AGuestLeavesAHostThatBreaksTheProtocol) {
    NetMsg accept = Make(NetKind::Accept, kHostMember);
    accept.member = 2;
    accept.hostMember = kHostMember;
    std::strcpy(accept.name, "s");
    // A copy that differs in the sender alone, so nothing else can explain why it is rejected.
    NetMsg forgedAccept = accept;
    forgedAccept.sender = 5;
    // Valid in itself for member 2; what makes it wrong is coming before any ACCEPT.
    NetMsg early = Make(NetKind::PlayerAdded, kHostMember);
    early.owner = 2;
    early.player = 2 << kPlayerShift | 4;
    NetMsg join = Make(NetKind::Join, kHostMember);
    NetMsg strayText = Make(NetKind::Text, kHostMember);
    strayText.from = 2 << kPlayerShift | 4;
    strayText.to = 77;

    struct Case {
        const char* what;
        std::vector<Bytes> answer;
        // True where the guest discards the message but keeps the session, as with a text for a
        // player it does not have.
        bool staysJoined;
        const char* refusal;
    } cases[] = {
        {"an accept not from the host",
         {Encode(forgedAccept)},
         false,
         "sender 5: expected the host"},
        {"garbage for an answer", {Bytes{1, 2, 3}}, false, "message of 3 bytes"},
        {"players before the accept", {Encode(early)}, false, "PLAYER_ADDED while joining"},
        {"garbage after the accept", {Encode(accept), Bytes(12, 0xEE)}, false, "magic EE EE"},
        {"a message hosts never send", {Encode(accept), Encode(join)}, false, "JOIN from the host"},
        {"a text for another machine's player",
         {Encode(accept), Encode(strayText)},
         true,
         "TEXT to player 77: not a player of this machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HkNetwork guest;
        // Declared after the guest and so destroyed first: its thread has ended before the guest
        // goes.
        RawHost fake(c.answer);
        // The result is not checked, since the join fails in some cases and in others succeeds
        // before the bad message is read. The state after Settle decides.
        guest.Init(Info(false, "s", "127.0.0.1:" + std::to_string(fake.port)));
        Settle({&guest});
        EXPECT_EQ(guest.State(), c.staysJoined ? HkNetwork::kJoined : HkNetwork::kNone);
        EXPECT_NE(std::string(guest.LastRefusal()).find(c.refusal), std::string::npos)
            << "refusal: \"" << guest.LastRefusal() << "\"";
        char buf[8];
        EXPECT_EQ(guest.ReceiveMsg(0, buf, sizeof buf), 0u);
    }
}

// Hosting and joining on 127.0.0.1, players, texts and machines leaving.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx2d/opengliridel.h"
#include "net_fixture.h"

using namespace __TARNEX__;
using nettest::Info;
using nettest::PumpUntil;
using nettest::SessionTest;
using nettest::Settle;

TEST_F(SessionTest, GuestJoinsTheSessionOfItsExactName) {
    HkNetwork wrongCase, guest;
    EXPECT_EQ(Join(wrongCase, "POKKEL"), kNetErrNoSession);
    EXPECT_EQ(wrongCase.State(), HkNetwork::kNone);
    EXPECT_FALSE(wrongCase.IsSetup());

    ASSERT_EQ(Join(guest), kNetOk);
    EXPECT_EQ(guest.State(), HkNetwork::kJoined);
    EXPECT_EQ(host.State(), HkNetwork::kHosting);
    // The guest learns the session's instance from the host.
    EXPECT_EQ(0, std::memcmp(guest.Info().sessionInstance, host.Info().sessionInstance, 16));
    EXPECT_NE(
        std::vector<std::uint8_t>(16, 0),
        std::vector<std::uint8_t>(host.Info().sessionInstance, host.Info().sessionInstance + 16));
}

TEST_F(SessionTest, PlayersAreListedInCreationOrderOnEveryMachine) {
    std::uint32_t first = Create(host, "Hosty");
    HkNetwork guest, late;
    ASSERT_EQ(Join(guest), kNetOk);
    // As long as a string can be: every machine keeps the whole name.
    std::string longName = "Guesty" + std::string(1023 - 6, 'y');
    std::uint32_t second = Create(guest, longName.c_str());
    ASSERT_NE(second, 0u);
    ASSERT_EQ(Join(late), kNetOk);  // joins after both players exist
    std::uint32_t third = Create(late, "Latey");

    std::vector<std::uint32_t> order{first, second, third};
    for (HkNetwork* net : {&host, &guest, &late}) {
        ASSERT_TRUE(PumpUntil({&host, &guest, &late}, [&] { return net->NumPlayers() == 3; }));
        EXPECT_EQ(Ids(*net), order);
        char name[1024];
        net->GetPlayerName(second, name, sizeof name);
        EXPECT_EQ(name, longName);
        EXPECT_EQ(net->GetHostID(), first);
        EXPECT_EQ(net->GetPlayerID(3), 0u);
        EXPECT_EQ(net->GetPlayerID(-1), 0u);
    }

    guest.DestroyPlayer(second);
    host.DestroyPlayer(third);  // another machine's player: not the host's to remove
    for (HkNetwork* net : {&host, &guest, &late})
        ASSERT_TRUE(PumpUntil({&host, &guest, &late}, [&] { return net->NumPlayers() == 2; }));
    EXPECT_EQ(Ids(late), (std::vector<std::uint32_t>{first, third}));
}

TEST_F(SessionTest, TextsArriveInOrderAndOnlyAtTheirPlayer) {
    HkNetwork guest;
    ASSERT_EQ(Join(guest), kNetOk);
    std::uint32_t h = Create(host, "H");
    std::uint32_t g1 = Create(guest, "G1");
    std::uint32_t g2 = Create(guest, "G2");
    ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return guest.NumPlayers() == 3; }));

    EXPECT_EQ(Receive(host, h), "");  // an empty queue answers at once
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(guest.SendMsg(g1, h, ("up " + std::to_string(i)).c_str(), false));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Await(host, h, {&guest}), "up " + std::to_string(i));

    ASSERT_TRUE(host.SendMsg(h, g2, "down", true));
    EXPECT_EQ(Await(guest, g2, {&host}), "down");
    Settle({&host, &guest});
    EXPECT_EQ(Receive(guest, g1), "");  // addressed to g2 only

    // A guest's own players talk without the host.
    ASSERT_TRUE(guest.SendMsg(g2, g1, "local", false));
    EXPECT_EQ(Receive(guest, g1), "local");
    Settle({&host, &guest});
    EXPECT_EQ(Receive(host, h), "");
}

TEST_F(SessionTest, ToZeroReachesEveryOtherPlayer) {
    HkNetwork a, b;
    ASSERT_EQ(Join(a), kNetOk);
    ASSERT_EQ(Join(b), kNetOk);
    std::uint32_t h = Create(host, "H");
    std::uint32_t a1 = Create(a, "A1"), a2 = Create(a, "A2");
    std::uint32_t b1 = Create(b, "B1");
    ASSERT_TRUE(
        PumpUntil({&host, &a, &b}, [&] { return a.NumPlayers() == 4 && b.NumPlayers() == 4; }));

    ASSERT_TRUE(a.SendMsg(a1, 0, "all", true));
    EXPECT_EQ(Await(host, h, {&a, &b}), "all");
    EXPECT_EQ(Await(b, b1, {&host, &a}), "all");
    EXPECT_EQ(Receive(a, a2), "all");
    Settle({&host, &a, &b});
    EXPECT_EQ(Receive(a, a1), "");  // not back to the sender
}

TEST_F(SessionTest, SendingNeedsAPlayerOfThisMachineAndAKnownTarget) {
    HkNetwork guest;
    ASSERT_EQ(Join(guest), kNetOk);
    std::uint32_t h = Create(host, "H");
    std::uint32_t g = Create(guest, "G");
    ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return guest.NumPlayers() == 2; }));
    EXPECT_FALSE(guest.SendMsg(h, g, "as the host", false));
    EXPECT_FALSE(guest.SendMsg(g, 999, "to nobody", false));
    EXPECT_FALSE(guest.SendMsg(0, h, "from nobody", false));
    Settle({&host, &guest});
    EXPECT_EQ(Receive(guest, g), "");
    EXPECT_EQ(Receive(host, h), "");
}

TEST_F(SessionTest, AMachineLeavingTakesItsPlayersAndTextsWithIt) {
    auto guest = std::make_unique<HkNetwork>();
    HkNetwork other;
    ASSERT_EQ(Join(*guest), kNetOk);
    ASSERT_EQ(Join(other), kNetOk);
    std::uint32_t h = Create(host, "H");
    Create(*guest, "Leaving");
    std::uint32_t o = Create(other, "Staying");
    ASSERT_TRUE(PumpUntil({&host, guest.get(), &other}, [&] { return other.NumPlayers() == 3; }));

    guest.reset();  // leaves the session
    ASSERT_TRUE(PumpUntil({&host, &other},
                          [&] { return host.NumPlayers() == 2 && other.NumPlayers() == 2; }));
    EXPECT_EQ(Ids(other), (std::vector<std::uint32_t>{h, o}));

    // The host leaving hands the session on to the last machine, which keeps
    // its own player and drops the host's.
    host.CleanUp();
    EXPECT_EQ(host.NumPlayers(), 0);
    ASSERT_TRUE(PumpUntil({&other}, [&] { return other.State() == HkNetwork::kHosting; }));
    EXPECT_EQ(Ids(other), (std::vector<std::uint32_t>{o}));
    EXPECT_FALSE(other.SendMsg(o, h, "anyone?", false));
}

// An identifier that names no player of this machine (0, as a failed
// NETCREATEPLAYER$ gives, another machine's player, nobody's) takes nothing
// off the queue; texts arrive byte for byte.
TEST_F(SessionTest, OnlyAPlayerOfThisMachineReceivesAndTextsArriveUnchanged) {
    HkNetwork guest;
    ASSERT_EQ(Join(guest), kNetOk);
    std::uint32_t h = Create(host, "H");
    std::uint32_t g = Create(guest, "G");
    ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return guest.NumPlayers() == 2; }));
    std::string every;
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    ASSERT_TRUE(guest.SendMsg(g, h, every.c_str(), true));
    ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return host.QueuedTexts() == 1; }));
    for (std::uint32_t nobody : {0u, g, 999u}) {
        EXPECT_EQ(Receive(host, nobody), "") << nobody;
        EXPECT_EQ(host.QueuedTexts(), 1u) << nobody;
    }
    EXPECT_EQ(Receive(host, h), every);
}

// A host listens on every local address, whichever it was given.
TEST(Session, AHostIsJoinedThroughAnyLocalAddress) {
    HkNetwork host, guest;
    ASSERT_EQ(host.Init(Info(true, "anywhere", "127.0.0.2:0")), kNetOk);
    const std::string port = std::to_string(host.SessionPort());
    EXPECT_EQ(guest.Init(Info(false, "anywhere", "127.0.0.1:" + port)), kNetOk);
}

TEST_F(SessionTest, ATextTooLongForTheBufferDoesNotBlockTheNextOne) {
    std::uint32_t from = Create(host, "From"), to = Create(host, "To");
    ASSERT_TRUE(host.SendMsg(from, to, "0123456789", false));  // ten bytes and a terminator
    ASSERT_TRUE(host.SendMsg(from, to, "short", false));
    char small[10];
    EXPECT_EQ(host.ReceiveMsg(to, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(host.ReceiveMsg(to, small, sizeof small), 5u);
    EXPECT_STREQ(small, "short");
}

// The window's message pump services the session: a connecting machine is
// answered and a guest's text taken in while the game only draws frames and
// calls no NET command.
TEST_F(SessionTest, TheMessagePumpServicesTheSession) {
    HkNetwork* const before = pHkNet;
    pHkNet = &host;
    nettest::RawGuest raw(port);
    const std::uint32_t start = enet_time_get();
    while (!raw.connected && enet_time_get() - start < 2000) {
        Iridel.WinMessages();
        raw.Service();
    }
    EXPECT_TRUE(raw.connected);

    HkNetwork guest;
    ASSERT_EQ(Join(guest), kNetOk);
    const std::uint32_t hostPlayer = Create(host, "host");
    const std::uint32_t guestPlayer = Create(guest, "guest");
    ASSERT_TRUE(guest.SendMsg(guestPlayer, hostPlayer, "hello", true));
    // Only the pump runs on the host's side until the text is in its queue.
    const std::uint32_t sent = enet_time_get();
    while (host.QueuedTexts() == 0 && enet_time_get() - sent < 2000) {
        Iridel.WinMessages();
        guest.Service(0);
    }
    pHkNet = before;
    EXPECT_EQ(host.QueuedTexts(), 1u);
    EXPECT_EQ(Receive(host, hostPlayer), "hello");
}

TEST(Session, WithoutASessionEverythingIsEmpty) {
    HkNetwork net;
    std::uint32_t id = 5;
    EXPECT_EQ(net.CreatePlayer("nobody", id), kNetErrNotConnected);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(net.NumPlayers(), 0);
    EXPECT_EQ(net.GetPlayerID(0), 0u);
    EXPECT_FALSE(net.SendMsg(1, 0, "x", false));
    char buf[8] = "junk";
    EXPECT_EQ(net.ReceiveMsg(0, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(net.GetMyIPAdress(buf, sizeof buf));
}

TEST(Session, UnusableConnectionsFail) {
    HkNetwork net;
    struct Case {
        std::uint8_t kind;
        bool host;
        const char* address;
        std::int32_t result;
    } cases[] = {
        {1, true, "", kNetErrUnsupported},
        {2, false, "", kNetErrUnsupported},
        {0, false, "127.0.0.1:0", kNetErrBadAddress},
        {0, true, "127.0.0.1:65536", kNetErrBadAddress},
        {0, true, "127.0.0.1:12x", kNetErrBadAddress},
        {0, false, "127.0.0.1:", kNetErrBadAddress},
    };
    for (const Case& c : cases) {
        HKCONNECTION_INFO info = Info(c.host, "s", c.address);
        info.connectionKind = c.kind;
        EXPECT_EQ(net.Init(info), c.result) << c.address;
        EXPECT_EQ(net.State(), HkNetwork::kNone);
    }
}

TEST(Session, TwoHostsCannotShareAPortAndNobodyAnswersOnAnEmptyOne) {
    HkNetwork first, second, guest;
    ASSERT_EQ(first.Init(Info(true, "s", "127.0.0.1:0")), kNetOk);
    std::string taken = "127.0.0.1:" + std::to_string(first.SessionPort());
    EXPECT_EQ(second.Init(Info(true, "s", taken)), kNetErrCannotOpen);
    first.CleanUp();
    // Nothing listens there now: the join gives up when the link times out.
    guest.SetLostAfter(500);
    EXPECT_EQ(guest.Init(Info(false, "s", taken)), kNetErrTimeout);
    EXPECT_EQ(guest.State(), HkNetwork::kNone);
}

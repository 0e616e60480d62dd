// The NET commands over pHkNet: identifiers as decimal text, and what they
// give without a session or without the object.
#include <gtest/gtest.h>
#include <tarnex/net.h>

#include <cmath>
#include <string>

#include "net_fixture.h"

using namespace __TARNEX__;
using nettest::PumpUntil;

namespace {

// Points the global pHkNet at a fresh HkNetwork for the length of one test, so the commands and
// direct calls on `net` act on the same session. TearDown clears the pointer while `net` still
// exists, which keeps it from dangling and lets the test without an object start from null.
class NetCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { pHkNet = &net; }
    void TearDown() override { pHkNet = nullptr; }
    HkNetwork net;
};

}  // namespace

TEST_F(NetCommandsTest, BeforeAnySessionEverythingIsEmpty) {
    EXPECT_EQ(NETNUMPLAYERS(), 0);
    EXPECT_STREQ(NETCREATEPLAYER_Str("me").c_str(), "0");
    EXPECT_STREQ(NETGETMSG_Str("1").c_str(), "");
    EXPECT_STREQ(NETPLAYERNAME_Str("1").c_str(), "NO_DATA");
    EXPECT_STREQ(NETGETPLAYERID_Str(0).c_str(), "0");
    EXPECT_EQ(NETSENDMSG("1", "0", "hello"), 0);
    EXPECT_EQ(NETDESTROYPLAYER("1"), 0);
}

TEST_F(NetCommandsTest, HostJoinAndTalkByDecimalIdentifiers) {
    ASSERT_EQ(NETHOSTGAME(256, "cmd", "127.0.0.1:0", ""), 1);  // the kind's low byte is 0
    // Hosting on port 0 lets the system pick a free port, so the guest's address can be built only
    // after NETHOSTGAME has succeeded.
    std::string address = "127.0.0.1:" + std::to_string(net.SessionPort());
    HkNetwork guest;
    ASSERT_EQ(guest.Init(nettest::Info(false, "cmd", address)), kNetOk);
    std::uint32_t g = 0;
    ASSERT_EQ(guest.CreatePlayer("Guest", g), kNetOk);

    WyStr me = NETCREATEPLAYER_Str("Host");
    EXPECT_STRNE(me.c_str(), "0");
    ASSERT_TRUE(PumpUntil({&guest}, [&] { return NETNUMPLAYERS() == 2; }));
    // The guest's player was created first and holds index 0; the host's own player holds index 1.
    EXPECT_STREQ(NETGETPLAYERID_Str(0).c_str(), std::to_string(g).c_str());
    EXPECT_STREQ(NETGETPLAYERID_Str(1).c_str(), me.c_str());
    EXPECT_STREQ(NETGETPLAYERID_Str(1.9).c_str(), me.c_str());  // the index is truncated
    EXPECT_STREQ(NETGETPLAYERID_Str(-0.5).c_str(), std::to_string(g).c_str());  // toward zero
    // With two players 2.0 is one past the end, and -1.0 stays negative where -0.5 became 0.
    // Converting 1e300 or a NaN to an integer is undefined in C++, so the range has to be judged
    // on the double.
    for (double bad : {2.0, -1.0, 1e300, std::nan("")})
        EXPECT_STREQ(NETGETPLAYERID_Str(bad).c_str(), "0") << bad;
    EXPECT_STREQ(NETPLAYERNAME_Str(me).c_str(), "Host");
    EXPECT_STREQ(NETPLAYERNAME_Str((me + "junk").c_str()).c_str(),
                 "Host");  // read as a long: digits first
    for (const char* unknown : {"0", "777", "-1", "99999999999999999999", "abc"})
        EXPECT_STREQ(NETPLAYERNAME_Str(unknown).c_str(), "NO_DATA") << unknown;

    ASSERT_TRUE(guest.SendMsg(g, 0, "to everyone", false));
    WyStr got;
    // Reading takes the text out of the queue, so the condition keeps it in `got` for the check
    // below.
    ASSERT_TRUE(PumpUntil({&guest}, [&] { return (got = NETGETMSG_Str(me)).c_str()[0] != 0; }));
    EXPECT_STREQ(got.c_str(), "to everyone");

    EXPECT_EQ(NETSENDMSG(me, std::to_string(g).c_str(), "back"), 1);
    char buf[1024];
    ASSERT_TRUE(PumpUntil({&net}, [&] { return guest.ReceiveMsg(g, buf, sizeof buf) != 0; }));
    EXPECT_STREQ(buf, "back");
    EXPECT_EQ(NETSENDMSG("-1", "0", "from a text outside the range"), 0);

    // The result is 0 here and also before any session, so it proves nothing; the guest's count
    // falling to 1 does.
    EXPECT_EQ(NETDESTROYPLAYER(me), 0);
    ASSERT_TRUE(PumpUntil({&guest}, [&] { return guest.NumPlayers() == 1; }));
}

TEST_F(NetCommandsTest, NamesAndAddressesTooLongForTheirFieldsAreRefused) {
    std::string longName(259, 'n'), longAddress(204, '1');
    EXPECT_EQ(NETHOSTGAME(0, longName.c_str(), "127.0.0.1:0", ""), 0);
    EXPECT_EQ(NETHOSTGAME(0, "s", longAddress.c_str(), ""), 0);
    EXPECT_EQ(NETJOINGAME(1, "s", "", ""), 0);
    // The three refused calls leave no half-open session behind, so the same object can still host
    // below. There 258 characters fit and come back whole, one fewer than the refused 259.
    EXPECT_EQ(net.State(), HkNetwork::kNone);
    std::string fits(258, 'n');
    EXPECT_EQ(NETHOSTGAME(0, fits.c_str(), "127.0.0.1:0", ""), 1);
    EXPECT_STREQ(net.Info().sessionName, fits.c_str());
}

TEST(NetCommands, WithoutTheObjectNothingHappens) {
    // An assertion that ends the test, since the results below mean nothing while an object is
    // set.
    ASSERT_EQ(pHkNet, nullptr);
    EXPECT_EQ(NETHOSTGAME(0, "s", "127.0.0.1:0", ""), 0);
    EXPECT_EQ(NETNUMPLAYERS(), 0);
    EXPECT_STREQ(NETCREATEPLAYER_Str("x").c_str(), "0");
    EXPECT_STREQ(NETPLAYERNAME_Str("1").c_str(), "NO_DATA");
}

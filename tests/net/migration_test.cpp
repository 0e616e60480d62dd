// Moving a session to a new host: when the host leaves or its process is
// killed, the machines left agree on the lowest member number, reconnect to
// it and keep their players, names and identifiers.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "net_fixture.h"

using namespace __TARNEX__;
using nettest::Info;

namespace {

constexpr std::uint32_t kLostMs = 2000;  // how long a silent machine counts as there

volatile sig_atomic_t s_leave = 0;

// A host with one player in a child process, started while the test has no
// session of its own (a child would share its sockets). Kill(SIGTERM) makes
// it leave the session cleanly, Kill(SIGKILL) ends it where it stands.
class HostProcess {
public:
    HostProcess() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) Run(fds[1]);
        close(fds[1]);
        if (read(fds[0], &port, sizeof port) != sizeof port) port = 0;
        close(fds[0]);
    }
    ~HostProcess() { Kill(SIGKILL); }
    void Kill(int signal) {
        if (m_pid <= 0) return;
        kill(m_pid, signal);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    std::uint16_t port = 0;

private:
    [[noreturn]] static void Run(int out) {
        signal(SIGTERM, [](int) { s_leave = 1; });
        {
            HkNetwork host;
            host.SetLostAfter(kLostMs);
            std::uint16_t port = 0;
            std::uint32_t id = 0;
            if (host.Init(Info(true, "moving", "127.0.0.1:0")) == kNetOk &&
                host.CreatePlayer("Host", id) == kNetOk)
                port = host.SessionPort();
            if (write(out, &port, sizeof port) != sizeof port) _exit(1);
            const std::uint32_t start = enet_time_get();
            while (!s_leave && enet_time_get() - start < 30000) host.Service(5);
        }  // leaves the session
        _exit(0);
    }
    pid_t m_pid = -1;
};

using Guests = std::vector<std::unique_ptr<HkNetwork>>;

// Services every guest until `done` holds or ten seconds have passed.
bool PumpGuests(const Guests& guests, const std::function<bool()>& done) {
    const std::uint32_t start = enet_time_get();
    while (!done()) {
        for (const auto& g : guests)
            if (g) g->Service(1);
        if (enet_time_get() - start > 10000) return done();
    }
    return true;
}

std::vector<std::uint32_t> Ids(HkNetwork& net) {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < net.NumPlayers(); ++i) ids.push_back(net.GetPlayerID(i));
    return ids;
}

// True when every guest left has moved to `newHost` and lists `ids`.
bool Settled(const Guests& guests, const HkNetwork& newHost,
             const std::vector<std::uint32_t>& ids) {
    for (const auto& g : guests) {
        if (!g) continue;
        if (g->Migrating() || g->HostMember() != newHost.MemberNumber() || Ids(*g) != ids)
            return false;
    }
    return true;
}

// Every guest left holds the same session: the players in order, their
// names, the new host's first player, and texts that reach their player.
void ExpectOneSession(const Guests& guests, const std::vector<std::uint32_t>& ids,
                      const std::vector<std::string>& names) {
    HkNetwork* first = nullptr;
    for (const auto& g : guests) {
        if (!g) continue;
        if (!first) first = g.get();
        EXPECT_EQ(g->State(), g.get() == first ? HkNetwork::kHosting : HkNetwork::kJoined);
        EXPECT_EQ(g->GetHostID(), ids.front());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            char name[64];
            g->GetPlayerName(ids[i], name, sizeof name);
            EXPECT_EQ(name, names[i]);
        }
    }
    // From the last machine to the first one's player, and back to everyone.
    HkNetwork* last = guests.back() ? guests.back().get() : nullptr;
    if (!first || !last || first == last) return;
    ASSERT_TRUE(last->SendMsg(ids.back(), ids.front(), "after the move", true));
    char buf[64] = "";
    EXPECT_TRUE(PumpGuests(guests, [&] { return first->ReceiveMsg(ids.front(), buf, 64) > 0; }));
    EXPECT_STREQ(buf, "after the move");
}

}  // namespace

TEST(Migration, TheLowestMemberLeftHostsAndKeepsEveryPlayer) {
    struct Case {
        int machines;
        int signal;  // how the hosting process goes
    } cases[] = {{3, SIGKILL}, {5, SIGKILL}, {3, SIGTERM}, {5, SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.machines) + " machines, host ended by signal " +
                     std::to_string(c.signal));
        HostProcess hostProcess;
        ASSERT_NE(hostProcess.port, 0);
        const std::string address = "127.0.0.1:" + std::to_string(hostProcess.port);
        Guests guests;
        std::vector<std::uint32_t> ids;
        std::vector<std::string> names;
        for (int i = 1; i < c.machines; ++i) {
            guests.push_back(std::make_unique<HkNetwork>());
            guests.back()->SetLostAfter(kLostMs);
            ASSERT_EQ(guests.back()->Init(Info(false, "moving", address)), kNetOk);
            names.push_back("Guest" + std::to_string(i));
            std::uint32_t id = 0;
            ASSERT_EQ(guests.back()->CreatePlayer(names.back().c_str(), id), kNetOk);
            ids.push_back(id);
        }
        ASSERT_TRUE(PumpGuests(guests, [&] {
            for (const auto& g : guests)
                if (g->NumPlayers() != c.machines) return false;
            return true;
        }));

        hostProcess.Kill(c.signal);
        // The host's player is gone everywhere; the guests' stay, numbered as before.
        HkNetwork& newHost = *guests.front();
        EXPECT_TRUE(PumpGuests(guests, [&] { return Settled(guests, newHost, ids); }));
        ExpectOneSession(guests, ids, names);

        // And once more: the new host leaves, the next lowest takes over.
        guests.front().reset();
        ids.erase(ids.begin());
        names.erase(names.begin());
        HkNetwork& next = *guests[1];
        EXPECT_TRUE(PumpGuests(guests, [&] { return Settled(guests, next, ids); }));
        EXPECT_EQ(next.State(), HkNetwork::kHosting);
        guests.erase(guests.begin());
        ExpectOneSession(guests, ids, names);
    }
}

// A guest whose process ends without a word is noticed within the time a
// silent machine counts as there: its player goes, the others stay.
TEST(Migration, AGuestThatIsGoneIsNoticedWithinTheLimit) {
    // The guest's process starts before the host exists, so that it does not
    // inherit the host's socket; it learns the port through a pipe.
    int fds[2], portPipe[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(portPipe), 0);
    pid_t child = fork();
    if (child == 0) {
        std::uint16_t port = 0;
        if (read(portPipe[0], &port, sizeof port) != sizeof port) _exit(1);
        HkNetwork guest;
        std::uint32_t id = 0;
        const std::string address = "127.0.0.1:" + std::to_string(port);
        char joined = guest.Init(Info(false, "moving", address)) == kNetOk &&
                      guest.CreatePlayer("Vanishing", id) == kNetOk;
        if (write(fds[1], &joined, 1) != 1) _exit(1);
        for (const std::uint32_t start = enet_time_get(); enet_time_get() - start < 20000;)
            guest.Service(5);
        _exit(0);
    }
    HkNetwork host;
    host.SetLostAfter(kLostMs);
    ASSERT_EQ(host.Init(Info(true, "moving", "127.0.0.1:0")), kNetOk);
    std::uint32_t mine = 0;
    ASSERT_EQ(host.CreatePlayer("Host", mine), kNetOk);
    const std::uint16_t port = host.SessionPort();
    ASSERT_EQ(write(portPipe[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(fds[1]);
    char joined = 0;
    pollfd answer{fds[0], POLLIN, 0};
    const std::uint32_t begin = enet_time_get();
    while (enet_time_get() - begin < 10000 && poll(&answer, 1, 0) == 0) host.Service(1);
    if (poll(&answer, 1, 0) > 0 && read(fds[0], &joined, 1) != 1) joined = 0;
    close(fds[0]);
    EXPECT_EQ(joined, 1);
    ASSERT_TRUE(nettest::PumpUntil({&host}, [&] { return host.NumPlayers() == 2; }));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::uint32_t killed = enet_time_get();
    while (host.NumPlayers() != 1 && enet_time_get() - killed < kLostMs + 3000) host.Service(1);
    EXPECT_EQ(host.NumPlayers(), 1);
    EXPECT_LE(enet_time_get() - killed, kLostMs + 1000);
    EXPECT_EQ(host.GetPlayerID(0), mine);
}

// A player a guest creates after the move is known to every machine.
TEST(Migration, PlayersCreatedAfterTheMoveReachEveryMachine) {
    HostProcess hostProcess;
    ASSERT_NE(hostProcess.port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(hostProcess.port);
    Guests guests;
    for (int i = 0; i < 3; ++i) {
        guests.push_back(std::make_unique<HkNetwork>());
        guests.back()->SetLostAfter(kLostMs);
        ASSERT_EQ(guests.back()->Init(Info(false, "moving", address)), kNetOk);
    }
    hostProcess.Kill(SIGKILL);
    ASSERT_TRUE(PumpGuests(guests, [&] { return Settled(guests, *guests[0], {}); }));
    std::uint32_t late = 0;
    ASSERT_EQ(guests[2]->CreatePlayer("Late", late), kNetOk);
    EXPECT_EQ(late >> kPlayerShift, guests[2]->MemberNumber());
    EXPECT_TRUE(PumpGuests(guests, [&] { return Settled(guests, *guests[0], {late}); }));
}

#else  // fork, signals and namespaces are POSIX
#include <gtest/gtest.h>

TEST(Migration, TheLowestMemberLeftHostsAndKeepsEveryPlayer) {
    GTEST_SKIP() << "the machines of these tests are child processes made with fork";
}
#endif

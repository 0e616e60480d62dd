// The local-network search, between machines of their own (network
// namespaces on one bridge, so that no probe reaches a real network): a join
// with no host finds the host of its session's exact name and application,
// on another machine or on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net_fixture.h"
#include "netns_support.h"

using namespace __TARNEX__;
using nettest::Info;
using nettest::NetNamespaces;

namespace {

constexpr std::uint32_t kServeMs = 20000;

// Hosts `name` at the default port with a player "<name>-host" until ended.
std::string HostSession(const std::string& name) {
    HkNetwork host;
    std::uint32_t id = 0;
    if (host.Init(Info(true, name.c_str(), "")) != kNetOk) return "cannot host";
    host.CreatePlayer((name + "-host").c_str(), id);
    const std::uint32_t start = enet_time_get();
    while (enet_time_get() - start < kServeMs) host.Service(5);
    return "";
}

// Answers every probe as a host of another application would, with the
// name the probe asks for.
std::string OtherApplication() {
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress any{ENET_HOST_ANY, kNetDefaultPort};
    if (s == ENET_SOCKET_NULL || enet_socket_bind(s, &any) != 0) return "cannot bind";
    const std::uint32_t start = enet_time_get();
    while (enet_time_get() - start < kServeMs) {
        std::uint8_t data[256];
        ENetBuffer in = nettest::Buffer(data, sizeof data);
        ENetAddress from{};
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(s, &wait, 50) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE)) continue;
        int n = enet_socket_receive(s, &from, &in, 1);
        std::uint32_t nonce = 0;
        char name[kMaxNameBytes + 1];
        if (n <= 0 || !ParseProbe(data, static_cast<std::size_t>(n), nonce, name)) continue;
        std::vector<std::uint8_t> answer = BuildAnswer(nonce, name);
        answer[4] ^= 0xFF;  // the first byte of the application identifier
        ENetBuffer out = nettest::Buffer(answer.data(), answer.size());
        enet_socket_send(s, &from, &out, 1);
    }
    enet_socket_destroy(s);
    return "";
}

}  // namespace

TEST(Search, FindsTheHostOfItsNameAndApplicationOnTheNetwork) {
    const std::string why = NetNamespaces::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    NetNamespaces machines(5);
    ASSERT_TRUE(machines.Ready());
    ASSERT_TRUE(machines.Isolate(4));  // no broadcast address: only this machine is asked
    machines.Start(0, [] { return HostSession("alpha"); });
    machines.Start(1, [] { return HostSession("beta"); });
    machines.Start(2, [] { return OtherApplication(); });
    machines.Start(4, [] { return HostSession("local"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    struct Case {
        const char* name;
        int machine;  // where the guest searches
        std::int32_t result;
        const char* hostPlayer;  // the name of the first player of the session joined
    } cases[] = {
        {"alpha", 3, kNetOk, "alpha-host"}, {"beta", 3, kNetOk, "beta-host"},
        {"ALPHA", 3, kNetErrNoSession, ""},  // names compare exactly
        {"gamma", 3, kNetErrNoSession, ""},  // answered by another application only
        {"local", 4, kNetOk, "local-host"},  // on the machine of the guest
        {"alpha", 4, kNetErrNoSession, ""},  // beyond a machine without a network
    };
    std::vector<pid_t> guests;
    for (const Case& c : cases)
        guests.push_back(machines.Start(c.machine, [&c] {
            HkNetwork guest;
            std::int32_t result = guest.Init(Info(false, c.name, ""));
            char name[64] = "";
            if (result == kNetOk) guest.GetPlayerName(guest.GetHostID(), name, sizeof name);
            return std::to_string(result) + " " + name;
        }));
    for (std::size_t i = 0; i < guests.size(); ++i)
        EXPECT_EQ(machines.Result(guests[i]),
                  std::to_string(cases[i].result) + " " + cases[i].hostPlayer)
            << cases[i].name;
}

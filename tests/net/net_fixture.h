// Sessions on 127.0.0.1 within one test process: a host on a free port and
// guests that join it, serviced by bounded loops.
#pragma once

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "net/hknetwork.h"
#include "net/netmsg.h"

namespace nettest {

using namespace __TARNEX__;

inline HKCONNECTION_INFO Info(bool host, const char* name, const std::string& address) {
    HKCONNECTION_INFO info{};
    info.connectionKind = 0;
    info.hostFlag = host ? 1 : 0;
    std::strncpy(info.sessionName, name, sizeof info.sessionName - 1);
    std::strncpy(info.hostAddress, address.c_str(), sizeof info.hostAddress - 1);
    return info;
}

// Services the objects (and an optional raw ENet host through `raw`) until
// `done` holds or two seconds have passed; returns `done()`.
inline bool PumpUntil(std::initializer_list<HkNetwork*> nets, const std::function<bool()>& done,
                      const std::function<void()>& raw = {}) {
    const std::uint32_t start = enet_time_get();
    while (!done()) {
        for (HkNetwork* n : nets) n->Service(0);
        if (raw) raw();
        if (enet_time_get() - start > 2000) return done();
    }
    return true;
}

// A few rounds of servicing, for checks that something did not happen.
inline void Settle(std::initializer_list<HkNetwork*> nets, const std::function<void()>& raw = {}) {
    const std::uint32_t start = enet_time_get();
    while (enet_time_get() - start < 100) {
        for (HkNetwork* n : nets) n->Service(1);
        if (raw) raw();
    }
}

// A buffer for ENet's socket calls; its fields lie in another order on Windows.
inline ENetBuffer Buffer(void* data, std::size_t size) {
    ENetBuffer b;
    b.data = data;
    b.dataLength = size;
    return b;
}

inline void SendBytes(ENetPeer* peer, const std::vector<std::uint8_t>& b) {
    ENetPacket* p = enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, 0, p) < 0) enet_packet_destroy(p);
}

// A guest written directly against ENet, so that it can send anything.
class RawGuest {
public:
    explicit RawGuest(std::uint16_t port) {
        client = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer = enet_host_connect(client, &a, 2, 0);
    }
    ~RawGuest() { enet_host_destroy(client); }
    RawGuest(const RawGuest&) = delete;
    RawGuest& operator=(const RawGuest&) = delete;
    void Service() {
        ENetEvent ev;
        if (client) enet_host_flush(client);
        while (client && enet_host_service(client, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) closed = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                NetMsg m;
                NetRefusal why;
                if (ParseNetMsg(ev.packet->data, ev.packet->dataLength, m, why))
                    received.push_back(m);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void Send(const std::vector<std::uint8_t>& b) {
        SendBytes(peer, b);
        enet_host_flush(client);
    }
    // Queued without waiting for delivery, as NETSENDMSG sends (flushed by Service).
    void SendUnreliable(const std::vector<std::uint8_t>& b) {
        ENetPacket* p = enet_packet_create(b.data(), b.size(), 0);
        if (enet_peer_send(peer, 1, p) < 0) enet_packet_destroy(p);
    }
    const NetMsg* Last(NetKind kind) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }

    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false, closed = false;
    std::vector<NetMsg> received;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(host.Init(Info(true, "pokkel", "127.0.0.1:0")), kNetOk);
        port = host.SessionPort();
        ASSERT_NE(port, 0);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    // Joins `guest` to the host's session under `name`.
    std::int32_t Join(HkNetwork& guest, const char* name = "pokkel") {
        return guest.Init(Info(false, name, Address()));
    }
    std::uint32_t Create(HkNetwork& net, const char* name) {
        std::uint32_t id = 0;
        EXPECT_EQ(net.CreatePlayer(name, id), kNetOk) << name;
        return id;
    }
    static std::string Receive(HkNetwork& net, std::uint32_t to) {
        char buf[1024];
        net.ReceiveMsg(to, buf, sizeof buf);
        return buf;
    }
    // The next text for `to`, waiting for it.
    std::string Await(HkNetwork& net, std::uint32_t to, std::initializer_list<HkNetwork*> others) {
        std::string got;
        PumpUntil(others, [&] { return !(got = Receive(net, to)).empty(); });
        return got;
    }
    static std::vector<std::uint32_t> Ids(HkNetwork& net) {
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < net.NumPlayers(); ++i) ids.push_back(net.GetPlayerID(i));
        return ids;
    }

    HkNetwork host;
    std::uint16_t port = 0;
};

}  // namespace nettest

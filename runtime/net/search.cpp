// HkNetwork: finding a session on the local network. A guest sends probes
// naming the session to every interface's broadcast address (and to this
// machine) at the session's port; a host of this application whose session
// has that name answers.
// Probes and answers share the ENet socket, caught by its intercept before
// ENet reads them.
#include <cstring>
#include <random>

#include "net/session.h"
#include "platform/platform.h"

namespace __TARNEX__ {

namespace {

constexpr std::uint32_t kProbeEveryMs = 200;

void SendDatagram(ENetSocket socket, const ENetAddress& to, const std::vector<std::uint8_t>& b) {
    ENetBuffer buffer;
    buffer.data = const_cast<std::uint8_t*>(b.data());
    buffer.dataLength = b.size();
    enet_socket_send(socket, &to, &buffer, 1);
}

}  // namespace

int ENET_CALLBACK HkNetwork::Session::Intercept(ENetHost* enetHost, ENetEvent*) {
    Session* s = s_live;
    while (s && s->host != enetHost) s = s->nextLive;
    if (!s) return 0;
    const std::uint8_t* data = enetHost->receivedData;
    const std::size_t size = enetHost->receivedDataLength;
    std::uint32_t nonce = 0;
    char name[kMaxNameBytes + 1];
    if (ParseProbe(data, size, nonce, name)) {
        if (s->state == kHosting && std::strcmp(name, s->info.sessionName) == 0)
            SendDatagram(enetHost->socket, enetHost->receivedAddress,
                         BuildAnswer(nonce, s->info.sessionName));
        return 1;
    }
    if (s->searching && ParseAnswer(data, size, s->searchNonce, name)) {
        // Session names compare exactly; the first host to answer is joined.
        if (!s->searchFound && std::strcmp(name, s->info.sessionName) == 0) {
            s->searchFound = true;
            s->searchAnswer = enetHost->receivedAddress;
        }
        return 1;
    }
    return 0;
}

// The address of a host of this application whose session has this
// session's name, at `port`; false when none answers within kNetSearchMs.
bool HkNetwork::Session::Search(std::uint16_t port, ENetAddress& found) {
    std::random_device random;
    searchNonce = static_cast<std::uint32_t>(random());
    searchFound = false;
    searching = true;
    std::vector<ENetAddress> targets;
    for (std::uint32_t broadcast : plat::BroadcastAddresses()) targets.push_back({broadcast, port});
    ENetAddress self{};
    enet_address_set_host_ip(&self, "127.0.0.1");
    self.port = port;
    targets.push_back(self);

    const std::vector<std::uint8_t> probe = BuildProbe(searchNonce, info.sessionName);
    const std::uint32_t start = enet_time_get();
    std::uint32_t lastProbe = start - kProbeEveryMs;
    while (!searchFound && enet_time_get() - start < kNetSearchMs) {
        if (enet_time_get() - lastProbe >= kProbeEveryMs) {
            lastProbe = enet_time_get();
            for (const ENetAddress& t : targets) SendDatagram(host->socket, t, probe);
        }
        for (Session* s = s_live; s; s = s->nextLive)
            if (s != this) s->Service(0);
        Service(1);
    }
    searching = false;
    if (!searchFound) {
        Note("no session \"%s\" answered on port %u", info.sessionName, unsigned{port});
        return false;
    }
    found = searchAnswer;
    found.port = port;
    return true;
}

}  // namespace __TARNEX__

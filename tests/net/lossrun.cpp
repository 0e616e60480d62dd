// net_lossrun: one host and N guests (each its own process) on 127.0.0.1,
// for runs under packet loss. The guests join, create a player and send
// numbered texts to the host's player; the host sends numbered texts to
// everyone. At the end it prints one line of figures:
//
//   loss=... joined=J/N join_ms_median=... join_ms_max=... alive=A/N consistent=C/N
//   up_sent=... up_delivered=... up_in_order=... up_duplicates=...
//   down_seen_window=... down_delivered=... down_in_order=... down_duplicates=...
//   recovered=R/N
//
// Options:
//   --guests N        guest processes (31)
//   --port P          the session's port (28460)
//   --join-window S   seconds a guest may take to join (15)
//   --seconds S       seconds the session runs after the join window (20)
//   --recover S       seconds after the loss ends (0: the loss is not ended)
//   --running         the loss starts after the join window, not before the joins
//   --loss-cmd CMD    shell command that adds the loss; --clear-cmd CMD ends it
//   --label TEXT      the loss= figure
//   --require-all     exit 1 unless every guest joined, stayed and agrees with the host
//
// Bounded in time: everything ends by join window + seconds + recover + 20 s.
#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/hknetwork.h"

using namespace __TARNEX__;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int guests = 31;
    int port = 28460;
    double joinWindow = 15, seconds = 20, recover = 0;
    bool running = false, requireAll = false;
    std::string lossCmd, clearCmd, label = "?";
};

struct Times {
    Clock::time_point start, runStart, runEnd, end;
};

// Numbered texts from one sender: what came in order, late, twice.
struct Counter {
    std::vector<bool> seen;
    long first = -1, last = -1;
    long delivered = 0, inOrder = 0, duplicates = 0;
    void Take(long seq) {
        if (seq < 0 || seq > 1000000) return;
        if (static_cast<std::size_t>(seq) >= seen.size()) seen.resize(seq + 1024);
        if (seen[seq]) {
            ++duplicates;
            return;
        }
        seen[seq] = true;
        ++delivered;
        if (first < 0 || seq < first) first = seq;
        if (seq > last) {
            ++inOrder;
            last = seq;
        }
    }
};

HKCONNECTION_INFO Info(bool host, const std::string& address) {
    HKCONNECTION_INFO info{};
    info.hostFlag = host ? 1 : 0;
    std::snprintf(info.sessionName, sizeof info.sessionName, "loss");
    std::snprintf(info.hostAddress, sizeof info.hostAddress, "%s", address.c_str());
    return info;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::uint64_t ListHash(HkNetwork& net) {
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < net.NumPlayers(); ++i) h = (h ^ net.GetPlayerID(i)) * 1099511628211ull;
    return h ^ static_cast<std::uint64_t>(net.NumPlayers());
}

// Reads the texts waiting for `player` into the counter of their sender
// ("<sender>:<seq>"); counts of the recovery phase go to `recovered`.
void TakeTexts(HkNetwork& net, std::uint32_t player, std::vector<Counter>& bySender,
               long* recovered, bool inRecovery) {
    char buf[1024];
    while (net.ReceiveMsg(player, buf, sizeof buf) > 0) {
        long sender = 0, seq = 0;
        if (std::sscanf(buf, "%ld:%ld", &sender, &seq) != 2 || sender < 0 ||
            static_cast<std::size_t>(sender) >= bySender.size())
            continue;
        bySender[static_cast<std::size_t>(sender)].Take(seq);
        if (inRecovery && recovered) ++*recovered;
    }
}

// One guest: joins, creates a player, sends 20 texts a second to the host's
// player until the end, and writes its figures to `out` in one line.
[[noreturn]] void RunGuest(int index, const Options& o, const Times& t, int out) {
    HkNetwork net;
    const std::string address = "127.0.0.1:" + std::to_string(o.port);
    const auto joinDeadline = t.start + std::chrono::milliseconds(long(o.joinWindow * 1000));
    bool joined = false;
    std::uint32_t me = 0;
    int tries = 0;
    std::int32_t result = kNetOk;
    while (!joined && Clock::now() < joinDeadline) {
        ++tries;
        if ((result = net.Init(Info(false, address))) != kNetOk) continue;
        result = net.CreatePlayer(("guest" + std::to_string(index)).c_str(), me);
        joined = result == kNetOk;
    }
    if (!joined)
        std::fprintf(stderr, "guest %d: not joined after %d tries (last result %d: %s)\n", index,
                     tries, result, net.LastRefusal());
    const double joinMs = Ms(Clock::now() - t.start);
    std::vector<Counter> down(1);
    long sent = 0, recovered = 0;
    auto nextSend = Clock::now();
    while (joined && Clock::now() < t.end) {
        net.Service(1);
        if (!net.IsSetup()) break;
        const bool inRecovery = Clock::now() >= t.runEnd;
        TakeTexts(net, me, down, &recovered, inRecovery);
        if (Clock::now() >= nextSend) {
            nextSend += std::chrono::milliseconds(50);
            const std::uint32_t hostPlayer = net.GetHostID();
            char text[64];
            std::snprintf(text, sizeof text, "%d:%ld", index, sent);
            if (hostPlayer && net.SendMsg(me, hostPlayer, text, false)) ++sent;
        }
    }
    const bool alive = joined && net.State() == HkNetwork::kJoined && !net.Migrating();
    // The host's texts it could have had: from the first to the last it saw.
    const long window = down[0].first < 0 ? 0 : down[0].last - down[0].first + 1;
    char line[512];
    const int n =
        std::snprintf(line, sizeof line, "G %d %d %.0f %d %d %llu %ld %ld %ld %ld %ld %ld\n", index,
                      joined ? 1 : 0, joinMs, alive ? 1 : 0, net.NumPlayers(),
                      static_cast<unsigned long long>(alive ? ListHash(net) : 0), sent,
                      down[0].delivered, down[0].inOrder, down[0].duplicates, recovered, window);
    if (write(out, line, static_cast<std::size_t>(n)) != n) _exit(1);
    _exit(0);
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--running") {
            o.running = true;
        } else if (a == "--require-all") {
            o.requireAll = true;
        } else if (!(v = next())) {
            std::fprintf(stderr, "net_lossrun: %s needs a value\n", a.c_str());
            return false;
        } else if (a == "--guests") {
            o.guests = std::atoi(v);
        } else if (a == "--port") {
            o.port = std::atoi(v);
        } else if (a == "--join-window") {
            o.joinWindow = std::atof(v);
        } else if (a == "--seconds") {
            o.seconds = std::atof(v);
        } else if (a == "--recover") {
            o.recover = std::atof(v);
        } else if (a == "--loss-cmd") {
            o.lossCmd = v;
        } else if (a == "--clear-cmd") {
            o.clearCmd = v;
        } else if (a == "--label") {
            o.label = v;
        } else {
            std::fprintf(stderr, "net_lossrun: unknown option %s\n", a.c_str());
            return false;
        }
    }
    if (o.guests < 1 || o.guests > static_cast<int>(kNetMaxGuests) || o.port < 1 ||
        o.port > 65535) {
        std::fprintf(stderr, "net_lossrun: 1 to %zu guests and a port from 1 to 65535\n",
                     kNetMaxGuests);
        return false;
    }
    return true;
}

bool Shell(const std::string& cmd) {
    if (cmd.empty()) return true;
    if (std::system(cmd.c_str()) == 0) return true;
    std::fprintf(stderr, "net_lossrun: \"%s\" failed\n", cmd.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) return 2;

    // The guests start first and wait for the times of the run, so that none
    // of them inherits the host's socket.
    int results[2], go[2];
    if (pipe(results) != 0 || pipe(go) != 0) return 1;
    std::vector<pid_t> pids;
    for (int i = 0; i < o.guests; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(results[0]);
            close(go[1]);
            Times t;
            if (read(go[0], &t, sizeof t) != sizeof t) _exit(1);
            RunGuest(i, o, t, results[1]);
        }
        pids.push_back(pid);
    }
    close(results[1]);
    close(go[0]);

    HkNetwork host;
    std::uint32_t hostPlayer = 0;
    if (host.Init(Info(true, "127.0.0.1:" + std::to_string(o.port))) != kNetOk ||
        host.CreatePlayer("host", hostPlayer) != kNetOk) {
        std::fprintf(stderr, "net_lossrun: cannot host on port %d\n", o.port);
        for (pid_t pid : pids) kill(pid, SIGKILL);
        return 1;
    }
    if (!o.running && !Shell(o.lossCmd)) return 1;
    Times t;
    t.start = Clock::now();
    t.runStart = t.start + std::chrono::milliseconds(long(o.joinWindow * 1000));
    t.runEnd = t.runStart + std::chrono::milliseconds(long(o.seconds * 1000));
    t.end = t.runEnd + std::chrono::milliseconds(long(o.recover * 1000));
    for (int i = 0; i < o.guests; ++i)
        if (write(go[1], &t, sizeof t) != sizeof t) return 1;
    close(go[1]);

    std::vector<Counter> up(static_cast<std::size_t>(o.guests));
    long downSent = 0;
    bool lossOn = !o.running, cleared = false;
    auto nextSend = Clock::now();
    std::string lines;
    const auto hardEnd = t.end + std::chrono::seconds(20);
    bool pipeOpen = true;
    while (pipeOpen && Clock::now() < hardEnd) {
        const auto now = Clock::now();
        if (!lossOn && now >= t.runStart) {
            Shell(o.lossCmd);
            lossOn = true;
        }
        if (o.recover > 0 && !cleared && now >= t.runEnd) {
            Shell(o.clearCmd);
            cleared = true;
        }
        host.Service(1);
        TakeTexts(host, hostPlayer, up, nullptr, false);
        if (now < t.end && now >= nextSend) {
            nextSend += std::chrono::milliseconds(50);
            char text[64];
            std::snprintf(text, sizeof text, "0:%ld", downSent);
            if (host.SendMsg(hostPlayer, 0, text, false)) ++downSent;
        }
        pollfd p{results[0], POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            char buf[4096];
            ssize_t n = read(results[0], buf, sizeof buf);
            if (n <= 0)
                pipeOpen = false;
            else
                lines.append(buf, static_cast<std::size_t>(n));
        }
    }
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!cleared) Shell(o.clearCmd);

    // The figures of every guest that reported.
    const std::uint64_t hostHash = ListHash(host);
    int joined = 0, alive = 0, consistent = 0, recoveredGuests = 0;
    long upSent = 0, downWindow = 0, downDelivered = 0, downInOrder = 0, downDuplicates = 0;
    std::vector<double> joinMs;
    std::size_t pos = 0;
    while ((pos = lines.find("G ", pos)) != std::string::npos) {
        int index = 0, j = 0, a = 0, players = 0;
        double ms = 0;
        unsigned long long hash = 0;
        long sent = 0, del = 0, ord = 0, dup = 0, rec = 0, window = 0;
        if (std::sscanf(lines.c_str() + pos, "G %d %d %lf %d %d %llu %ld %ld %ld %ld %ld %ld",
                        &index, &j, &ms, &a, &players, &hash, &sent, &del, &ord, &dup, &rec,
                        &window) == 12) {
            downWindow += window;
            joined += j;
            if (j) joinMs.push_back(ms);
            alive += a;
            consistent += a && hash == hostHash;
            recoveredGuests += a && rec > 0;
            upSent += sent;
            downDelivered += del;
            downInOrder += ord;
            downDuplicates += dup;
        }
        pos += 2;
    }
    long upDelivered = 0, upInOrder = 0, upDuplicates = 0;
    for (const Counter& c : up) {
        upDelivered += c.delivered;
        upInOrder += c.inOrder;
        upDuplicates += c.duplicates;
    }
    std::sort(joinMs.begin(), joinMs.end());
    const double median = joinMs.empty() ? 0 : joinMs[joinMs.size() / 2];
    const double slowest = joinMs.empty() ? 0 : joinMs.back();
    std::printf(
        "loss=%s joined=%d/%d join_ms_median=%.0f join_ms_max=%.0f alive=%d/%d consistent=%d/%d "
        "host_players=%d up_sent=%ld up_delivered=%ld up_in_order=%ld up_duplicates=%ld "
        "down_seen_window=%ld down_delivered=%ld down_in_order=%ld down_duplicates=%ld",
        o.label.c_str(), joined, o.guests, median, slowest, alive, o.guests, consistent, o.guests,
        host.NumPlayers(), upSent, upDelivered, upInOrder, upDuplicates, downWindow, downDelivered,
        downInOrder, downDuplicates);
    if (o.recover > 0) std::printf(" recovered=%d/%d", recoveredGuests, o.guests);
    std::printf("\n");
    if (o.requireAll && (joined != o.guests || alive != o.guests || consistent != o.guests)) {
        std::fprintf(stderr,
                     "net_lossrun: not every guest joined, stayed and agrees with the host\n");
        return 1;
    }
    return 0;
}

#else  // fork, signals and namespaces are POSIX
#include <cstdio>

int main() {
    std::fprintf(stderr, "net_lossrun: skipped: its guests are child processes made with fork\n");
    return 77;
}
#endif

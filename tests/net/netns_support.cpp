/*
 * Builds a small network by running ip commands, one namespace for the bridge and one per machine
 * joined to it by veth pairs, and forks children that run a given function inside a machine. The
 * constructor stops at the first command that fails, and Ready tells whether all succeeded. A
 * child's text comes back through a pipe whose read end stays in m_children until Result has
 * drained it; Stop or the destructor then ends the child. On Windows the same methods build and
 * start nothing.
 */
#include "netns_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace nettest {

namespace {

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::string NetNamespaces::Unavailable() {
    if (geteuid() != 0) return "network namespaces need root";
    if (!Run("command -v ip")) return "ip (iproute2) is not installed";
    return "";
}

// The process id keeps test processes running side by side apart, since rand without a seed
// repeats its sequence in each of them.
NetNamespaces::NetNamespaces(int machines)
    : m_prefix("tn" + std::to_string(getpid()) + "-" + std::to_string(std::rand() % 10000)),
      m_machines(machines) {
    const std::string bridge = Name(-1);
    m_ready = Run("ip netns add " + bridge) &&
              Run("ip -n " + bridge + " link add br0 type bridge") &&
              Run("ip -n " + bridge + " link set br0 up");
    for (int i = 0; i < machines && m_ready; ++i) {
        const std::string ns = Name(i), link = "v" + std::to_string(i);
        m_ready = Run("ip netns add " + ns) &&
                  Run("ip -n " + bridge + " link add " + link + " type veth peer name eth0 netns " +
                      ns) &&
                  Run("ip -n " + bridge + " link set " + link + " master br0 up") &&
                  Run("ip -n " + ns + " addr add " + Address(i) + "/24 brd + dev eth0") &&
                  Run("ip -n " + ns + " link set eth0 up") &&
                  Run("ip -n " + ns + " link set lo up");
    }
}

// Children go first: a namespace lives on while a process is inside it, even after its name is
// deleted. Names that were never created just make ip fail, which is ignored.
NetNamespaces::~NetNamespaces() {
    for (const Child& c : m_children) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
        close(c.out);
    }
    for (int i = -1; i < m_machines; ++i) Run("ip netns del " + Name(i));
}

std::string NetNamespaces::Name(int machine) const {
    return m_prefix + (machine < 0 ? "-br" : "-" + std::to_string(machine));
}

std::string NetNamespaces::Address(int machine) const {
    return "198.51.100." + std::to_string(machine + 1);
}

bool NetNamespaces::Isolate(int machine) {
    return Run("ip -n " + Name(machine) + " link set eth0 down");
}

pid_t NetNamespaces::Start(int machine, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int ns = open(("/var/run/netns/" + Name(machine)).c_str(), O_RDONLY);
        // Must come before body, because a socket stays in the namespace in which it was opened.
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(1);
        close(ns);
        const std::string text = body();
        if (write(fds[1], text.data(), text.size()) < 0) _exit(1);
        _exit(0);
    }
    // Without this the parent would hold a write end itself, and Result would never see the end of
    // the text.
    close(fds[1]);
    m_children.push_back({pid, fds[0]});
    return pid;
}

std::string NetNamespaces::Result(pid_t child, int ms) {
    std::string text;
    for (const Child& c : m_children) {
        if (c.pid != child) continue;
        pollfd p{c.out, POLLIN, 0};
        char buf[512];
        ssize_t n = 0;
        // Reads until the child closes its end or stays silent for ms; the wait starts anew after
        // each piece, and a timeout keeps what has arrived.
        while (poll(&p, 1, ms) > 0 && (n = read(c.out, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<std::size_t>(n));
    }
    // Only after the loop, as Stop erases from the vector the loop walks.
    Stop(child);
    return text;
}

void NetNamespaces::Stop(pid_t child) {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].pid != child) continue;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(m_children[i].out);
        // Once waited for, the pid may be given to another process, so the entry must go before
        // the destructor could signal it.
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

}  // namespace nettest

#else  // network namespaces are Linux's

namespace nettest {

std::string NetNamespaces::Unavailable() {
    return "network namespaces are Linux's";
}
// m_ready keeps its default of false, so Ready reports that there is no network.
NetNamespaces::NetNamespaces(int machines) : m_machines(machines) {}
NetNamespaces::~NetNamespaces() = default;
std::string NetNamespaces::Name(int) const {
    return "";
}
std::string NetNamespaces::Address(int) const {
    return "";
}
bool NetNamespaces::Isolate(int) {
    return false;
}
pid_t NetNamespaces::Start(int, const std::function<std::string()>&) {
    return -1;
}
std::string NetNamespaces::Result(pid_t, int) {
    return "";
}
void NetNamespaces::Stop(pid_t) {}

}  // namespace nettest

#endif

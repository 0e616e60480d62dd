// Network namespaces for tests: machines of their own, each linked to one
// bridge, with addresses of the documentation range 198.51.100.0/24, and child
// processes that run inside one of them. Nothing of the machine's own
// network is touched; everything is deleted when the object goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace nettest {

class NetNamespaces {
public:
    // Why namespaces cannot be made here ("" when they can).
    static std::string Unavailable();
    explicit NetNamespaces(int machines);
    ~NetNamespaces();
    NetNamespaces(const NetNamespaces&) = delete;
    NetNamespaces& operator=(const NetNamespaces&) = delete;

    bool Ready() const { return m_ready; }
    std::string Address(int machine) const;  // "198.51.100.<machine + 1>"
    // Takes the machine's link to the bridge down: it keeps only its loopback.
    bool Isolate(int machine);
    // Runs `body` in a child process inside the machine's namespace until it
    // returns or the child is ended; what it returns goes back through
    // Result. Start returns the child's pid.
    pid_t Start(int machine, const std::function<std::string()>& body);
    // Waits (at most `ms`) for the child's text, then ends it.
    std::string Result(pid_t child, int ms = 20000);
    void Stop(pid_t child);

private:
    std::string Name(int machine) const;
    std::string m_prefix;
    int m_machines = 0;
    bool m_ready = false;
    struct Child {
        pid_t pid;
        int out;
    };
    std::vector<Child> m_children;
};

}  // namespace nettest

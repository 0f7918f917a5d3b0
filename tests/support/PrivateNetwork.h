#pragma once
// Link only ever runs in tests inside a private network namespace that holds
// nothing but loopback (up, with multicast on): a test starts its own program
// again under `unshare -n` with a filter for itself, so no packet can reach
// the machine's network. Without the right to make a namespace it is skipped:
//     if (!PrivateNetwork::inside()) {
//         if (!PrivateNetwork::available()) GTEST_SKIP() << "...";
//         EXPECT_EQ(PrivateNetwork::runInside("Suite.Name"), 0);
//         return;
//     }
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace PrivateNetwork {

inline const char* variable() {
    return "ORBILOOM_TEST_IN_NETNS";
}

inline bool inside() {
    return std::getenv(variable()) != nullptr;
}

inline bool available() {
    return std::system("unshare -n ip link set lo up >/dev/null 2>&1") == 0;
}

// The exit status of this program run again, in a fresh namespace, on filter.
inline int runInside(const std::string& filter) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        "unshare -n sh -c 'ip link set lo up && ip link set lo multicast on"
        " && " +
        std::string(variable()) + "=1 exec \"" + self + "\" --gtest_filter=" + filter + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The interfaces of this process's own namespace with the packets each has
// sent (/sys/class/net would show the namespace sysfs was mounted in).
inline std::map<std::string, long> interfacePackets() {
    std::ifstream in("/proc/net/dev");
    std::map<std::string, long> out;
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {
    }
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        std::istringstream fields(line.substr(colon + 1));
        long v = 0, txPackets = -1;
        for (int i = 0; i < 10 && fields >> v; ++i) {
            if (i == 9) txPackets = v;
        }
        out[name] = txPackets;
    }
    return out;
}

inline bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace PrivateNetwork

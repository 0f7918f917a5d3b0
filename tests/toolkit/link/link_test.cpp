// Link only ever runs here inside a private network namespace that holds
// nothing but loopback: the test starts itself again under `unshare -n`, so
// no packet can reach the machine's network. Without the right to make a
// namespace it is skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "ofAppState.h"
#include "ofLink.h"

namespace {

const char* const insideVariable = "ORBILOOM_TEST_IN_NETNS";
// Link sends a tempo as whole microseconds a beat: 137.5 arrives as 137.49989.
constexpr double tempoStep = 0.001;

bool inside() {
    return std::getenv(insideVariable) != nullptr;
}

// Runs this test again in a fresh network namespace with loopback up and
// multicast on; its exit status.
int runInside(const std::string& filter) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        "unshare -n sh -c 'ip link set lo up && ip link set lo multicast on"
        " && " +
        std::string(insideVariable) + "=1 exec \"" + self + "\" --gtest_filter=" + filter + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool canMakeNamespace() {
    return std::system("unshare -n true >/dev/null 2>&1") == 0 &&
           std::system("unshare -n ip link set lo up >/dev/null 2>&1") == 0;
}

// The interfaces of this process's own network namespace, with the packets
// each has sent (/sys/class/net would show the namespace sysfs was mounted in).
std::map<std::string, long> interfacePackets() {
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

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// How far apart two peers put the same moment on the grid, in milliseconds.
double gridGapMillis(const ofLink& a, const ofLink& b) {
    const double now = ofGetElapsedTimeMillisPrecise();
    return std::fabs(a.beatAtMillis(now) - b.beatAtMillis(now)) * 60000.0 / a.tempo();
}

}  // namespace

TEST(Link, IsOffUntilEnabled) {
    ofLink link(99);
    EXPECT_FALSE(link.isEnabled());
    EXPECT_EQ(link.numPeers(), 0u);
    EXPECT_DOUBLE_EQ(link.tempo(), 99);
    // Alone, the grid runs at our own tempo: one beat is 60000 / bpm ms (to
    // Link's microsecond).
    const double t = ofGetElapsedTimeMillisPrecise();
    EXPECT_NEAR(link.beatAtMillis(t + 60000.0 / 99) - link.beatAtMillis(t), 1.0, 1e-5);
    EXPECT_NEAR(link.millisAtBeat(link.beatAtMillis(t + 5)), t + 5, 0.01);
}

TEST(Link, PeersShareTempoAndGridInAPrivateNetwork) {
    if (!inside()) {
        if (!canMakeNamespace()) GTEST_SKIP() << "no right to make a network namespace";
        EXPECT_EQ(runInside("Link.PeersShareTempoAndGridInAPrivateNetwork"), 0);
        return;
    }
    // Nothing but loopback here, so nothing can leave.
    const auto before = interfacePackets();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before.count("lo"), 1u);

    ofLink theirs(120), ours(120);
    theirs.enable(true);
    ours.enable(true);
    ASSERT_TRUE(waitFor([&] { return ours.numPeers() == 1 && theirs.numPeers() == 1; }, 10))
        << "the peers never met";

    theirs.setTempo(137.5);
    ASSERT_TRUE(waitFor([&] { return std::fabs(ours.tempo() - 137.5) < tempoStep; }, 5))
        << "ours stays at " << ours.tempo();
    ASSERT_TRUE(waitFor([&] { return gridGapMillis(ours, theirs) < 1.0; }, 5))
        << "grids " << gridGapMillis(ours, theirs) << " ms apart";

    // A tempo set here reaches the session too.
    ours.setTempo(90);
    EXPECT_TRUE(waitFor([&] { return std::fabs(theirs.tempo() - 90) < tempoStep; }, 5))
        << "theirs stays at " << theirs.tempo();
    EXPECT_LT(gridGapMillis(ours, theirs), 1.0);

    // The session's messages went over loopback.
    const auto after = interfacePackets();
    EXPECT_EQ(after.size(), 1u);
    EXPECT_GT(after.at("lo"), before.at("lo"));
    ours.enable(false);
    EXPECT_TRUE(waitFor([&] { return theirs.numPeers() == 0; }, 10));
}

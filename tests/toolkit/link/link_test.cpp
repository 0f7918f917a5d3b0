// Link only ever runs here inside a private network namespace (see
// PrivateNetwork.h).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "PrivateNetwork.h"
#include "ofAppState.h"
#include "ofLink.h"

namespace {

// Link sends a tempo as whole microseconds a beat: 137.5 arrives as 137.49989.
constexpr double tempoStep = 0.001;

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
    if (!PrivateNetwork::inside()) {
        if (!PrivateNetwork::available()) GTEST_SKIP() << "no right to make a network namespace";
        EXPECT_EQ(PrivateNetwork::runInside("Link.PeersShareTempoAndGridInAPrivateNetwork"), 0);
        return;
    }
    // Nothing but loopback here, so nothing can leave.
    const auto before = PrivateNetwork::interfacePackets();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before.count("lo"), 1u);

    ofLink theirs(120), ours(120);
    theirs.enable(true);
    ours.enable(true);
    ASSERT_TRUE(
        PrivateNetwork::waitFor([&] { return ours.numPeers() == 1 && theirs.numPeers() == 1; }, 10))
        << "the peers never met";

    theirs.setTempo(137.5);
    ASSERT_TRUE(
        PrivateNetwork::waitFor([&] { return std::fabs(ours.tempo() - 137.5) < tempoStep; }, 5))
        << "ours stays at " << ours.tempo();
    ASSERT_TRUE(PrivateNetwork::waitFor([&] { return gridGapMillis(ours, theirs) < 1.0; }, 5))
        << "grids " << gridGapMillis(ours, theirs) << " ms apart";

    // A tempo set here reaches the session too.
    ours.setTempo(90);
    EXPECT_TRUE(
        PrivateNetwork::waitFor([&] { return std::fabs(theirs.tempo() - 90) < tempoStep; }, 5))
        << "theirs stays at " << theirs.tempo();
    EXPECT_LT(gridGapMillis(ours, theirs), 1.0);

    // The session's messages went over loopback.
    const auto after = PrivateNetwork::interfacePackets();
    EXPECT_EQ(after.size(), 1u);
    EXPECT_GT(after.at("lo"), before.at("lo"));
    ours.enable(false);
    EXPECT_TRUE(PrivateNetwork::waitFor([&] { return theirs.numPeers() == 0; }, 10));
}

namespace {

// A forged peer on the private network's loopback: it hears our session's
// announcements on Link's multicast group and answers with one of its own.
class ForgedPeer {
public:
    ForgedPeer() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
        ip_mreq group{};
        group.imr_multiaddr.s_addr = inet_addr(groupAddress);
        group.imr_interface.s_addr = inet_addr("127.0.0.1");
        bound = bound && setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0;
        in_addr lo{};
        lo.s_addr = inet_addr("127.0.0.1");
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
        timeval wait{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~ForgedPeer() { close(fd); }

    // Waits for an announcement of ours; its sender's session.
    bool hearSession(std::string& session) {
        unsigned char buf[512];
        for (int i = 0; i < 50; ++i) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n < 20 || std::memcmp(buf, "_asdp_v\x01", 8) != 0 || buf[8] != 1) continue;
            for (ssize_t at = 20; at + 8 <= n;) {
                const std::uint32_t size = std::uint32_t(buf[at + 4]) << 24 |
                                           std::uint32_t(buf[at + 5]) << 16 |
                                           std::uint32_t(buf[at + 6]) << 8 | buf[at + 7];
                if (std::memcmp(buf + at, "sess", 4) == 0 && size == 8 && at + 16 <= n) {
                    session.assign(reinterpret_cast<char*>(buf) + at + 8, 8);
                    return true;
                }
                at += 8 + ssize_t(size);
            }
        }
        return false;
    }

    // Announces a peer of session with a timeline (tempo in microseconds a
    // beat, beat origin in microbeats, time origin in microseconds).
    void announce(const std::string& session, std::int64_t micros, std::int64_t beatOrigin,
                  std::int64_t timeOrigin) {
        std::string m("_asdp_v\x01", 8);
        m += '\x01';  // alive
        m += '\x05';  // ttl, seconds
        m += std::string(2, '\0');
        m += "forged!!";
        auto be = [&m](std::int64_t v, int bytes) {
            for (int i = bytes - 1; i >= 0; --i) m += char((std::uint64_t(v) >> (8 * i)) & 0xFF);
        };
        m += "tmln";
        be(24, 4);
        be(micros, 8);
        be(beatOrigin, 8);
        be(timeOrigin, 8);
        m += "sess";
        be(8, 4);
        m += session;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = inet_addr(groupAddress);
        sendto(fd, m.data(), m.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    bool bound = false;

private:
    static constexpr const char* groupAddress = "224.76.78.75";
    static constexpr int port = 20808;
    int fd = -1;
};

}  // namespace

// A forged peer that claims our session with a beat origin of 2^62
// microbeats (which would overflow Link's arithmetic, and as the larger
// origin would be adopted) is not listened to: our grid runs on as before.
// One with a sane timeline is, so the forged messages do reach us.
TEST(Link, APeerBeyondTheRangeOfBeatsIsIgnored) {
    if (!PrivateNetwork::inside()) {
        if (!PrivateNetwork::available()) GTEST_SKIP() << "no right to make a network namespace";
        EXPECT_EQ(PrivateNetwork::runInside("Link.APeerBeyondTheRangeOfBeatsIsIgnored"), 0);
        return;
    }
    ofLink ours(120);
    ours.enable(true);
    ForgedPeer forged;
    ASSERT_TRUE(forged.bound);
    std::string session;
    ASSERT_TRUE(forged.hearSession(session)) << "no announcement of ours heard";

    const double t0 = ofGetElapsedTimeMillisPrecise();
    const double beat0 = ours.beatAtMillis(t0);
    const std::int64_t huge = std::int64_t(1) << 62;
    for (int i = 0; i < 20; ++i) {
        forged.announce(session, 500000, huge, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double t1 = ofGetElapsedTimeMillisPrecise();
    EXPECT_NEAR(ours.beatAtMillis(t1) - beat0, (t1 - t0) / 500.0, 0.01) << "our grid moved";
    EXPECT_NEAR(ours.tempo(), 120, 0.001);

    // The same peer at an origin within range (2^50, far ahead of any
    // session's) is taken: the grid moves. Link takes the larger origin, so
    // had it taken 2^62 (sent before, on the same socket) it would refuse this.
    const std::int64_t ahead = std::int64_t(1) << 50;
    EXPECT_TRUE(PrivateNetwork::waitFor(
        [&] {
            forged.announce(session, 500000, ahead, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const double t = ofGetElapsedTimeMillisPrecise();
            return std::fabs(ours.beatAtMillis(t) - beat0 - (t - t0) / 500.0) > 1;
        },
        10))
        << "the forged peer's sane timeline never reached us";
}

// Link only ever runs here inside a private network namespace (see
// PrivateNetwork.h).
#include <gtest/gtest.h>

#include <cmath>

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

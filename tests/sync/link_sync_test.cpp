// The instrument's side of Link. Enabling Link only ever happens inside a
// private network namespace (see PrivateNetwork.h).
#include <gtest/gtest.h>

#include <cmath>

#include "LinkSync.h"
#include "PrivateNetwork.h"
#include "TempDataFolder.h"
#include "Tempo.h"
#include "ofLink.h"
#include "ofMain.h"

namespace {

constexpr double heardAfter = 20;  // ms from placing a sound to hearing it
constexpr double tempoStep = 0.001;

struct Session {
    TempDataFolder data;
    Tempo tempo;
    LinkSync sync{data.path(LinkSync::fileName)};

    void update() {
        const double now = ofGetElapsedTimeMillisPrecise();
        sync.update(tempo, now, now + heardAfter, [&](double bpm) { tempo.setBpm(bpm, now); });
    }
    bool updateUntil(const std::function<bool()>& done, double seconds) {
        return PrivateNetwork::waitFor(
            [&] {
                update();
                return done();
            },
            seconds);
    }
};

// Distance in ms from a program time's sound to the nearest line of the
// session's grid of `perBeat` lines a beat.
double offGridMillis(const ofLink& peer, double heardMillis, double perBeat) {
    const double lines = peer.beatAtMillis(heardMillis) * perBeat;
    return std::fabs(lines - std::round(lines)) / perBeat * 60000 / peer.tempo();
}

}  // namespace

TEST(LinkSync, OffByDefaultAndADamagedChoiceStaysOff) {
    Session s;
    s.sync.load();
    EXPECT_FALSE(s.sync.enabled());
    s.tempo.setBpm(100, 0);
    s.update();
    EXPECT_FALSE(s.tempo.snaps());
    EXPECT_DOUBLE_EQ(s.tempo.bpm(), 100);
    EXPECT_EQ(s.sync.status(), "");

    for (const char* text : {"<link><enabled>yes</enabled></link>", "<link>", "<other/>"}) {
        s.data.write(LinkSync::fileName, text);
        ofLogCapture(true);
        s.sync.load();
        auto lines = ofLogCaptured();
        ofLogCapture(false);
        EXPECT_FALSE(s.sync.enabled()) << text;
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_NE(lines[0].find("damaged"), std::string::npos);
    }
    EXPECT_TRUE(s.sync.setEnabled(false));
    EXPECT_NE(s.data.read(LinkSync::fileName).find("<enabled>0</enabled>"), std::string::npos);
}

TEST(LinkSync, FollowsTheSessionAndPutsNewBallsOnItsGrid) {
    if (!PrivateNetwork::inside()) {
        if (!PrivateNetwork::available()) GTEST_SKIP() << "no right to make a network namespace";
        EXPECT_EQ(PrivateNetwork::runInside("LinkSync.FollowsTheSessionAndPutsNewBallsOnItsGrid"),
                  0);
        return;
    }
    ASSERT_EQ(PrivateNetwork::interfacePackets().size(), 1u) << "more than loopback here";
    ofLink peer(90);
    peer.enable(true);

    Session s;
    s.data.write(LinkSync::fileName, "<link><enabled>1</enabled></link>");
    s.sync.load();
    ASSERT_TRUE(s.sync.enabled());
    ASSERT_TRUE(s.updateUntil([&] { return s.sync.peers() == 1; }, 10)) << "the peers never met";
    peer.setTempo(137.5);
    ASSERT_TRUE(s.updateUntil([&] { return std::fabs(s.tempo.bpm() - 137.5) < tempoStep; }, 5))
        << "the tempo stays at " << s.tempo.bpm();
    EXPECT_EQ(s.sync.status(), "Link  1 peer");
    EXPECT_TRUE(s.tempo.snaps()) << "new balls snap while Link is on";

    // A new ball with one impact a beat: every impact is heard on a line of
    // the session's sixteenth-note grid, within 1 ms.
    s.update();
    const double now = ofGetElapsedTimeMillisPrecise();
    const double period = 4 * Tempo::sixteenthMusical();
    const double origin = s.tempo.snapOrigin(s.tempo.musicalAt(now), period);
    for (int k = 0; k < 8; ++k) {
        const double impact = s.tempo.clockAt(origin + period / 2 + k * period);
        EXPECT_LT(offGridMillis(peer, impact + heardAfter, 4), 1.0) << "impact " << k;
    }
    // The beat light's beats are the session's.
    EXPECT_LT(std::fabs(s.tempo.beatsAt(now) - peer.beatAtMillis(now + heardAfter)) * 60000 /
                  peer.tempo(),
              1.0);

    // A tempo set here reaches the session.
    s.tempo.setBpm(100, ofGetElapsedTimeMillisPrecise());
    EXPECT_TRUE(PrivateNetwork::waitFor(
        [&] {
            s.update();
            return std::fabs(peer.tempo() - 100) < tempoStep;
        },
        5))
        << "the peer stays at " << peer.tempo();

    // Off again: kept, and the grid is the musician's own choice again.
    EXPECT_TRUE(s.sync.toggle());
    s.update();
    EXPECT_FALSE(s.tempo.snaps());
    EXPECT_NE(s.data.read(LinkSync::fileName).find("<enabled>0</enabled>"), std::string::npos);
    EXPECT_TRUE(PrivateNetwork::waitFor([&] { return peer.numPeers() == 0; }, 10));
}

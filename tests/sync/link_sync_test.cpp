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

// The instrument's side of a session: the tempo runs on a stream clock that
// takes `ratio` program ms per ms (above 1: frames running slow).
struct Session {
    TempDataFolder data;
    Tempo tempo;
    LinkSync sync{data.path(LinkSync::fileName)};
    double ratio = 1;
    double t0 = ofGetElapsedTimeMillisPrecise();

    double clock() const { return (ofGetElapsedTimeMillisPrecise() - t0) / ratio; }
    // The program time at which a moment of the stream's clock is heard.
    double heard(double clockMillis) const { return t0 + clockMillis * ratio + heardAfter; }
    void update() {
        const double now = clock();
        sync.update(
            tempo, now, true, [this](double c) { return heard(c); },
            [&](double bpm) { tempo.setBpm(bpm, now); });
    }
    // Link kept on in the data folder, then updated until the peer is met.
    bool join() {
        data.write(LinkSync::fileName, "<link><enabled>1</enabled></link>");
        sync.load();
        return updateUntil([&] { return sync.peers() == 1; }, 10);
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

// A new ball with one impact a beat: every impact is heard on a line of
// the session's sixteenth-note grid, within 1 ms; the beat light's beats are
// the session's.
void expectBallsOnTheGrid(Session& s, const ofLink& peer) {
    s.update();
    const double now = s.clock();
    const double period = 4 * Tempo::sixteenthMusical();
    const double origin = s.tempo.snapOrigin(s.tempo.musicalAt(now), period);
    for (int k = 0; k < 8; ++k) {
        const double impact = s.tempo.clockAt(origin + period / 2 + k * period);
        EXPECT_LT(offGridMillis(peer, s.heard(impact), 4), 1.0) << "impact " << k;
    }
    EXPECT_LT(
        std::fabs(s.tempo.beatsAt(now) - peer.beatAtMillis(s.heard(now))) * 60000 / peer.tempo(),
        1.0);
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
    ASSERT_TRUE(s.join()) << "the peers never met";
    ASSERT_TRUE(s.sync.enabled());
    peer.setTempo(137.5);
    // The tempo is the session's, scaled to the frames, its beats met on the
    // session's, then steady.
    ASSERT_TRUE(
        s.updateUntil([&] { return std::fabs(s.sync.sessionTempo() - 137.5) < tempoStep; }, 5))
        << "the session's tempo stays at " << s.sync.sessionTempo();
    ASSERT_TRUE(s.updateUntil([&] { return std::fabs(s.tempo.bpm() - 137.5) < 0.01; }, 5))
        << "the tempo stays at " << s.tempo.bpm();
    EXPECT_EQ(s.sync.status(), "Link  1 peer");
    EXPECT_TRUE(s.tempo.snaps()) << "new balls snap while Link is on";

    expectBallsOnTheGrid(s, peer);

    // A tempo set here reaches the session.
    s.tempo.setBpm(100, s.clock());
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

// Frames running 1 % slow against the program clock (a dummy server under
// load): the tempo on the stream's clock is the session's 1 % faster, so that
// the balls are heard on the session's grid in real time.
TEST(LinkSync, AStreamRunningSlowIsHeardOnTheSessionsGrid) {
    if (!PrivateNetwork::inside()) {
        if (!PrivateNetwork::available()) GTEST_SKIP() << "no right to make a network namespace";
        EXPECT_EQ(PrivateNetwork::runInside("LinkSync.AStreamRunningSlowIsHeardOnTheSessionsGrid"),
                  0);
        return;
    }
    ASSERT_EQ(PrivateNetwork::interfacePackets().size(), 1u) << "more than loopback here";
    ofLink peer(90);
    peer.enable(true);
    Session s;
    s.ratio = 1.01;
    ASSERT_TRUE(s.join()) << "the peers never met";
    peer.setTempo(137.5);
    ASSERT_TRUE(s.updateUntil([&] { return std::fabs(s.tempo.bpm() - 137.5 * 1.01) < 0.01; }, 5))
        << "the tempo stays at " << s.tempo.bpm();
    expectBallsOnTheGrid(s, peer);
    EXPECT_TRUE(PrivateNetwork::waitFor([&] { return peer.numPeers() == 1; }, 1));
    EXPECT_EQ(PrivateNetwork::interfacePackets().size(), 1u);
}

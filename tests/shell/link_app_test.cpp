// The running instrument in a Link session, only ever inside a private
// network namespace (see PrivateNetwork.h): with Link kept on, it joins a peer
// of the test's own, takes the tempo the peer sets, shows the peer, and a ball
// made then strikes on the session's sixteenth notes, measured in the program
// clock's time.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "../toolkit/sound/SoundTestSupport.h"
#include "LinkSync.h"
#include "MusicClock.h"
#include "PrivateNetwork.h"
#include "Sampler.h"
#include "Sphere.h"
#include "TempoDisplay.h"
#include "ofLink.h"
#include "ofSoundClock.h"
#include "ofSoundJackTestSupport.h"
#include "ofSoundMixer.h"
#include "ofSoundSchedule.h"
#include "ofTestSupport.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace {

// One sphere of sample 0 in the window centre at the middle zoom level (scale
// 0.5), without balls.
const char* const scene =
    "<tView>\n    <centerx>320</centerx>\n    <centery>180</centery>\n"
    "    <leftx>320.5</leftx>\n    <lefty>180</lefty>\n</tView>\n"
    "<sphere>\n    <sampleId>0</sampleId>\n    <centerX>0</centerX>\n    <centerY>0</centerY>\n"
    "</sphere>\n";

// What the running instrument showed, kept past its end (the loop deletes it).
struct Seen {
    bool tempoSent = false, followed = false, snaps = false, ballMade = false;
    std::string status, shown;
    bool leftOn = true;                 // Link still on after L
    double tempoAfter = 0;              // BPM then
    double stepped = 0;                 // the session's BPM after a fine step up
    std::vector<double> offGridMillis;  // of the new ball's next impacts
    std::vector<double> allowedMillis;  // for each: 1 ms, more while a dropout's lag closes
    int dropouts = 0;                   // of the sound, seen while it played
};

// Distance in ms from a program time to the nearest sixteenth of the session.
double offGridMillis(const ofLink& peer, double millis) {
    const double lines = peer.beatAtMillis(millis) * 4;
    return std::fabs(lines - std::round(lines)) / 4 * 60000 / peer.tempo();
}

// Sets 137.5 BPM from a peer once the instrument has joined; once the
// instrument follows, drags a ball of four steps out of the sphere and reads
// where its impacts fall from the first on, as the mixer renders them;
// then steps the tempo by a tenth, leaves the session with L, and closes the
// window (or all that after 40 s).
class SessionApp : public testApp {
public:
    SessionApp(ofLink& peer, Seen& seen) : peer(peer), seen(seen) {}
    void update() override {
        testApp::update();
        const auto now = std::chrono::steady_clock::now();
        if (!seen.tempoSent && sync.link.peers() == 1) {
            peer.setTempo(137.5);
            seen.tempoSent = true;
        }
        if (stepAt > 0) {
            leave();
            return;
        }
        seen.followed = seen.tempoSent && std::fabs(sync.link.sessionTempo() - 137.5) < 0.001;
        if (seen.followed && !seen.ballMade && ofSoundClockMusicStarted()) {
            makeBall();
        }
        noteDropout();
        if (seen.ballMade) readImpact();
        if (seen.offGridMillis.size() >= 8 || now - began > std::chrono::seconds(40)) {
            seen.status = sync.link.status();
            seen.snaps = MusicClock::tempo().snaps();
            seen.shown = TempoDisplay::text(shownTempo());
            // Ctrl and + steps the session's tempo by a tenth.
            ofAppStateSetKeyModifiers(OF_KEY_MOD_CONTROL);
            keyPressed('+');
            ofAppStateSetKeyModifiers(0);
            stepAt = 1;
        }
    }

private:
    // Once the step has come back from the session (or after 60 frames), L
    // leaves it, keeping its tempo as shown.
    void leave() {
        seen.stepped = sync.link.sessionTempo();
        if (std::fabs(seen.stepped - 137.6) > 0.001 && ++stepAt < 60) return;
        keyPressed('l');
        seen.leftOn = sync.link.enabled();
        seen.tempoAfter = MusicClock::tempo().bpm();
        ofTestQueueWindowClose();
    }

    void makeBall() {
        Sphere& sphere = *scene.spheres.at(0);
        const ofVec2f c = sphere.center;
        sphere.onTouch(c + ofVec2f(350, 0));
        sphere.onDrag(c + ofVec2f(310 + 160, 5));
        sphere.onRelease(c + ofVec2f(310 + 160, 5));
        seen.ballMade = true;
    }
    // A dropout of the sound (the server late under load) puts every later
    // frame later on the program clock at once, by its lag; the music meets
    // the session's beat again where the tempo is next brought in, a quarter
    // second later at most, and takes effect a little after. Every impact is
    // judged: within 1 ms of the grid, or, within a second after dropouts,
    // within 1 ms plus their lags.
    void noteDropout() {
        const double frame = double(ofSoundClockFramesRendered());
        const double at = ofSoundClockFrameToMillis(frame);
        const double lag = std::fabs(at - lastAt - (frame - lastFrame) / 48.0);
        if (ofSoundClockMusicStarted() && lastFrame > 0 && lag > 0.5) {
            ++seen.dropouts;
            openLag = closing(at) + lag;
            lagAt = at;
        }
        lastFrame = frame;
        lastAt = at;
    }
    // What may still be open of the dropouts' lags at program time `at`.
    double closing(double at) const { return at - lagAt < 1000 ? openLag : 0; }
    // The ball's next impact on the mixer's own line in stream frames, and
    // once rendered, the program time that frame sounds at.
    void readImpact() {
        const auto sources = ofSoundGetSources();
        if (sources.size() != 1) return;
        const ofSoundSourceInfo& s = sources[0];
        const double rendered = double(ofSoundClockFramesRendered());
        // Impact k where the line in force puts it: a re-timed line counts on.
        const auto frameOf = [&s](double k) {
            return std::floor(s.origin + (k + 0.5) * s.period + 0.5);
        };
        if (k >= 0 && rendered > frameOf(k)) {
            const double at = ofSoundClockFrameToMillis(frameOf(k));
            seen.offGridMillis.push_back(offGridMillis(peer, at));
            seen.allowedMillis.push_back(1.0 + closing(at));
            k = -1;
        }
        if (k < 0) k = std::ceil((rendered - s.origin) / s.period - 0.5);
    }

    double k = -1;   // the impact awaited
    int stepAt = 0;  // frames since the tempo step; 0 before it
    double lastFrame = 0, lastAt = 0;
    double openLag = 0, lagAt = 0;  // ms: the dropouts' lag not yet closed, and when
    ofLink& peer;
    Seen& seen;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

}  // namespace

class LinkAppTest : public TempDataTest {
protected:
    void TearDown() override {
        unsetenv("SDL_VIDEODRIVER");
        ofSoundSetBackend(ofSoundBackend::Auto);
        for (Sample* s : Sampler::samples) delete s;
        Sampler::samples.clear();
        MusicClock::tempo().reset();
        ofSoundResetForTesting();
    }
};

TEST_F(LinkAppTest, TheInstrumentTakesTheSessionsTempoAndGrid) {
    if (!PrivateNetwork::inside()) {
        if (!PrivateNetwork::available()) GTEST_SKIP() << "no right to make a network namespace";
        EXPECT_EQ(
            PrivateNetwork::runInside("LinkAppTest.TheInstrumentTakesTheSessionsTempoAndGrid"), 0);
        return;
    }
    ASSERT_EQ(PrivateNetwork::interfacePackets().size(), 1u) << "more than loopback here";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The sound through a JACK server of the test's own, whose dummy backend
    // keeps frames on the program clock as a sound card would (SDL's dummy
    // driver stalls every few seconds).
    ofJackTestServer server;
    std::string error;
    if (!ofJackTestServer::available()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server.start("orbiloom-link-" + std::to_string(getpid()), 48000, 256, error))
        << error;
    ofSoundSetBackend(ofSoundBackend::Jack);
    const bool canOpen = ofTestCreateContext(64, 64);
    ofTestDestroyContext();
    if (!canOpen) GTEST_SKIP() << "no window can be opened here";
    std::filesystem::create_directory(path("sfx"));
    std::vector<float> click(2400, 0.0f);
    click[0] = 0.9f;
    soundtest::writeFile(path("sfx/0.wav"), soundtest::wavBytes(48000, 1, click));
    soundtest::writeFile(path("orbiloom.dat"), scene);
    data.write(LinkSync::fileName, "<link><enabled>1</enabled></link>");
    ofLink peer(100);
    peer.enable(true);
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 640, 360, OF_WINDOW);
    Seen seen;
    EXPECT_EQ(ofRunApp(new SessionApp(peer, seen)), 0);
    EXPECT_TRUE(seen.tempoSent) << "the instrument never joined the peer";
    EXPECT_TRUE(seen.followed) << "the tempo stays at " << MusicClock::tempo().bpm();
    EXPECT_NEAR(MusicClock::tempo().bpm(), 137.5, 137.5 * 0.03)
        << "the session's, scaled to the frames";
    EXPECT_EQ(seen.status, "Link  1 peer");
    EXPECT_EQ(seen.shown, "137.50 BPM  grid") << "the session's tempo shown";
    EXPECT_FALSE(seen.leftOn);
    EXPECT_NEAR(seen.stepped, 137.6, 0.001);
    EXPECT_DOUBLE_EQ(seen.tempoAfter, 137.6);
    EXPECT_NE(data.read(LinkSync::fileName).find("<enabled>0</enabled>"), std::string::npos);
    EXPECT_TRUE(seen.snaps) << "new balls snap to the session's grid";
    EXPECT_TRUE(seen.ballMade);
    ASSERT_EQ(seen.offGridMillis.size(), 8u) << "the new ball sounded less than 8 times";
    std::printf("impacts off the session's grid (ms):");
    for (double off : seen.offGridMillis) std::printf(" %.3f", off);
    std::printf("; %d dropouts\n", seen.dropouts);
    for (std::size_t i = 0; i < seen.offGridMillis.size(); ++i) {
        EXPECT_LT(seen.offGridMillis[i], seen.allowedMillis[i])
            << "impact " << i << "; " << seen.dropouts << " dropouts";
    }
    // Nothing left the namespace: loopback is all there is.
    EXPECT_EQ(PrivateNetwork::interfacePackets().size(), 1u);
}

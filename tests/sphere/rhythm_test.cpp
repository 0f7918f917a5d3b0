// The rhythm on musical time: impacts rendered by the mixer land on their
// exact frames whatever the frame rate and however long the main thread
// stalls; a grab, a slider change and a deleted sphere reach the impacts from
// the next block on.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../toolkit/sound/SoundTestSupport.h"
#include "SphereTestSupport.h"
#include "ofSoundClock.h"
#include "ofSoundMixer.h"

using sphere_test::DataFolderTest;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000;
constexpr int block = 512;
const ofVec2f mid(640, 360);

// The program and the audio device side by side, offline: before each picture
// frame the device renders every block that begins by then, as its callback
// would; the frame then updates the scene.
struct Stream {
    std::vector<float> out;  // everything rendered, interleaved stereo
    double origin;           // program time of frame 0

    explicit Stream(double originMillis) : origin(originMillis) {
        ofSoundClockSetOfflineOrigin(originMillis);
    }
    void renderUntil(double millis) {
        while (ofSoundClockFrameToMillis(double(ofSoundClockFramesRendered())) <= millis) {
            std::size_t at = out.size();
            out.resize(at + 2 * block);
            ofSoundRender(out.data() + at, block);
        }
    }
    // Runs picture frames at the given times; `update` is the scene's update.
    void frames(const std::vector<double>& times, const std::function<void(double)>& update) {
        for (double t : times) {
            renderUntil(t);
            ofTestSetElapsedTimeMillisPrecise(t);
            update(t);
        }
    }
    // First frames of each sound after at least 100 silent frames.
    std::vector<long> onsets() const { return soundtest::onsetsAfterSilence(out); }
    // Frames from an onset until the sound falls silent for 100 frames.
    long lengthFrom(long onset) const {
        long last = onset;
        for (long i = onset; i < long(out.size() / 2) && i - last < 100; ++i) {
            if (std::fabs(out[2 * i]) > 1e-4f) last = i;
        }
        return last - onset + 1;
    }
    long renderedFrames() const { return long(out.size() / 2); }
};

// Picture frames from `from` over `seconds`, with gaps taken in turn from `gaps`.
std::vector<double> frameTimes(double from, double seconds, const std::vector<double>& gaps) {
    std::vector<double> times;
    std::size_t i = 0;
    for (double t = from; t < from + 1000 * seconds; t += gaps[i++ % gaps.size()]) {
        times.push_back(t);
    }
    return times;
}

// Where impact k of a ball with phase origin `started` (musical ms) on a track
// of `distance` must begin, by the formula, independent of the element's code.
long predictedFrame(double started, double distance, long k) {
    double origin = started * rate / 1000.0;
    double period = pi * distance / double(0.7f) * rate / 1000.0;
    return long(std::floor(origin + (double(k) + 0.5) * period + 0.5));
}

// The predicted onsets that begin within [from, to).
std::vector<long> predicted(double started, double distance, long from, long to) {
    std::vector<long> want;
    long k = long(std::floor((from * 1000.0 / rate - started) / (pi * distance / 0.7))) - 2;
    for (;; ++k) {
        long f = predictedFrame(started, distance, k);
        if (f >= to) return want;
        if (f >= from) want.push_back(f);
    }
}

class RhythmTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // A 10 ms sound, so that impacts stand apart in the output.
        sphere_test::writeTinyWav(path("sfx/0.wav"), 80, 8000);
    }
};

}  // namespace

// At 60 and 17 frames per second, on an uneven schedule and with the main
// thread stalled for 150 ms and 400 ms, every impact begins on its predicted
// frame: the frames of the picture play no part in the rhythm.
TEST_F(RhythmTest, ImpactsLandOnTheirFramesWhateverTheFrames) {
    struct Case {
        const char* name;
        std::vector<double> gaps;  // ms between picture frames, in turn
    };
    const Case cases[] = {
        {"60 fps", {1000.0 / 60}},
        {"17 fps", {1000.0 / 17}},
        {"irregular", {5, 40, 16.7, 70, 12, 33, 90, 8, 21, 55}},
        {"stalls of 150 and 400 ms", {16.7, 16.7, 150, 16.7, 16.7, 16.7, 400, 16.7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofSoundResetForTesting();
        const double t0 = 100000.3;
        Stream s(t0 - 50);  // musical time 50 ms at the first frame
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 100000, 0);
        s.frames(frameTimes(t0, 6, c.gaps), [&](double) { e.update(); });
        // From the block after the first update on; the last block may hold
        // an impact's first frames only.
        std::vector<long> want = predicted(100000, 80, 3 * block, s.renderedFrames() - block);
        ASSERT_GE(want.size(), 15u);
        std::vector<long> got = s.onsets();
        while (!got.empty() && got.back() >= s.renderedFrames() - block) got.pop_back();
        EXPECT_EQ(got, want);
    }
}

// A ball grabbed: nothing sounds from the next block on while it is held,
// and after the release the first impact comes half a period later, on its
// frame.
TEST_F(RhythmTest, GrabSilencesTheBallUntilItsRelease) {
    Stream s(0);
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 0, 0);
    long grabbedAt = -1;
    double releasedAt = -1;
    s.frames(frameTimes(1, 4, {1000.0 / 17}), [&](double t) {
        if (releasedAt < 0 && grabbedAt >= 0 && t > 1800) {
            e.onRelease();
            releasedAt = t;
        }
        e.update();
        if (grabbedAt < 0 && t > 1000) {
            e.setBall(e.ballEnd);
            grabbedAt = long(ofSoundClockFramesRendered());
        }
    });
    ASSERT_GT(releasedAt, 0);
    std::vector<long> want = predicted(0, 80, 0, grabbedAt);
    // After the release: the phase origin is the last frame of the drag.
    const long released = long(releasedAt * rate / 1000);
    for (long f : predicted(double(e.started), 80, released, s.renderedFrames())) {
        want.push_back(f);
    }
    EXPECT_EQ(s.onsets(), want);
    EXPECT_NEAR(double(e.started), releasedAt, 1000.0 / 17 + 1);
}

// A slider moved mid-bounce: the next impact begins on its frame, at the new
// speed, and every impact before it at the old one.
TEST_F(RhythmTest, SliderChangeReachesTheNextImpact) {
    Stream s(0);
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 0, 0);
    long changed = -1;
    s.frames(frameTimes(1, 3, {1000.0 / 17}), [&](double t) {
        if (changed < 0 && t >= 1000) {
            Orbiloom::zoomLevel = 0;
            e.setSlider(e.sliderStart);  // speed 1 -> 0.1
            e.onRelease();
            Orbiloom::zoomLevel = 1;
            changed = long(ofSoundClockFramesRendered());
        }
        e.update();
    });
    std::vector<long> got = s.onsets();
    EXPECT_EQ(got, predicted(0, 80, 0, s.renderedFrames()));
    for (long f : got) {
        if (f + 4800 + 100 > s.renderedFrames()) break;
        // 10 ms of sound: 480 frames at speed 1, ten times as long at 0.1.
        long want = f < changed ? 480 : 4800;
        EXPECT_NEAR(s.lengthFrom(f), want, 12) << "onset at " << f;
    }
}

// A sphere dropped on the border band: its ball sounds no more from the next
// block on, before the scene deletes the sphere.
TEST_F(RhythmTest, SphereDeletedSoundsNoMore) {
    Stream s(0);
    Sphere sphere(Orbiloom::context, mid, 0);
    sphere.addElement(mid + ofVec2f(310, 0), 1.0f, 0);
    sphere.onRelease(mid + ofVec2f(1000, 0));
    long deletedAt = -1;
    s.frames(frameTimes(1, 3, {1000.0 / 17}), [&](double t) {
        if (!sphere.alive) return;  // its owner deletes it at the next update
        sphere.update();
        if (t < 1000) return;
        Orbiloom::zoomLevel = 2;
        sphere.onTouch(mid);
        sphere.onDrag(mid);
        sphere.onDrag(ofVec2f(640, 710));
        sphere.onRelease(ofVec2f(640, 710));
        ASSERT_FALSE(sphere.alive);
        deletedAt = long(ofSoundClockFramesRendered());
        Orbiloom::zoomLevel = 1;
    });
    ASSERT_GE(deletedAt, 0);
    EXPECT_EQ(s.onsets(), predicted(0, 80, 0, deletedAt));
}

// Another sample for a sounding ball: every impact stays on its predicted
// frame, none goes missing, and those from the change on sound the new sample.
TEST_F(RhythmTest, ASampleChangeKeepsEveryImpactOnItsFrame) {
    sphere_test::writeTinyWav(path("sfx/1.wav"), 240, 8000);  // 30 ms against 10 ms
    for (Sample* s : Sampler::samples) delete s;
    Sampler::samples.clear();
    Sampler::loadDir("sfx");
    ASSERT_EQ(Sampler::samples.size(), 2u);
    ofSoundResetForTesting();
    const double t0 = 100000.3;
    Stream s(t0 - 50);
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 100000, 0);
    const double change = t0 + 2000;
    s.frames(frameTimes(t0, 5, {1000.0 / 60}), [&](double t) {
        if (t >= change && e.sampleId == 0) e.setSample(1);
        e.update();
    });
    const long usable = s.renderedFrames() - block;
    std::vector<long> got = s.onsets();
    while (!got.empty() && got.back() >= usable) got.pop_back();
    EXPECT_EQ(got, predicted(100000, 80, 3 * block, usable));
    const long changeFrame = std::lround((change + 260 - (t0 - 50)) * rate / 1000.0);
    for (long onset : got) {
        const long length = s.lengthFrom(onset);
        if (onset < changeFrame - 2 * long(rate) / 4) {
            EXPECT_LT(length, long(rate) * 20 / 1000) << "old sample at " << onset;
        } else if (onset > changeFrame) {
            EXPECT_GT(length, long(rate) * 20 / 1000) << "new sample at " << onset;
        }
    }
}

// A tempo change mid-bounce: the ball drawn stays where it is, and from the
// first frame the sound can still follow its impacts come at the new speed,
// the one waiting across the change included; none is lost or doubled. A
// ball whose sound starts afresh before the change's frame (its sample
// changed) takes the same line.
TEST_F(RhythmTest, ATempoChangeKeepsEveryBallsPhase) {
    struct Case {
        const char* name;
        double bpm;
        double change;  // ms of the first picture frame at or after which it is made
        bool restart;   // the ball's sound starts afresh in the change's picture frame
    };
    // A 2-step ball from 0: impacts at 179.5 + k x 359.0 ms.
    const Case cases[] = {
        {"faster, just after an impact", 300, 2340, false},
        {"slower, an impact waiting", 20, 2680, false},
        {"120, mid-fall", 120, 2500, false},
        {"120, started afresh", 120, 2500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofSoundResetForTesting();
        MusicClock::tempo().reset();
        Stream s(0);
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 0, 0);
        double changedAt = -1;
        s.frames(frameTimes(1, 5, {1000.0 / 60}), [&](double t) {
            e.update();
            if (changedAt >= 0 || t < c.change) return;
            const ofVec2f before = e.ballPos;
            // The first frame not yet mixed: the limiter's look-ahead
            // beyond those rendered.
            const auto mixed = double(ofSoundClockFramesRendered() + ofSoundLookAheadFrames());
            MusicClock::setTempo({true, c.bpm, false});
            changedAt = MusicClock::tempo().changedAt();
            EXPECT_DOUBLE_EQ(changedAt * rate / 1000, mixed);
            if (c.restart) e.setSample(0);
            e.update();
            EXPECT_EQ(e.ballPos, before);
        });
        ASSERT_GT(changedAt, 0);
        const long usable = s.renderedFrames() - block;
        const double period = pi * 80 / double(0.7f);
        const double speedUp = c.bpm / Tempo::freeBpm();
        std::vector<long> want;
        for (long k = 0;; ++k) {
            const double m = (0.5 + double(k)) * period;
            const double at = m <= changedAt ? m : changedAt + (m - changedAt) / speedUp;
            const long f = long(std::floor(at * rate / 1000 + 0.5));
            if (f >= usable) break;
            want.push_back(f);
        }
        ASSERT_GE(want.size(), 9u);
        std::vector<long> got = s.onsets();
        while (!got.empty() && got.back() >= usable) got.pop_back();
        EXPECT_EQ(got, want);
    }
    MusicClock::tempo().reset();
}

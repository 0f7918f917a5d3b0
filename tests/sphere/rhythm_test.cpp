// The rhythm on the audio clock: impacts rendered by the mixer land on their
// exact frames whatever the frame rate; a grab, a slider change and a deleted
// sphere reach impacts already scheduled; stalls neither burst nor drift; and
// the schedule plays exactly the impacts the frame rule plays.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SphereTestSupport.h"
#include "ofSoundClock.h"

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
    std::vector<long> onsets() const {
        std::vector<long> found;
        long quiet = 100;
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            bool loud = std::fabs(out[2 * i]) > 1e-4f;
            if (loud && quiet >= 100) found.push_back(long(i));
            quiet = loud ? 0 : quiet + 1;
        }
        return found;
    }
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

// Where impact k of a ball with phase origin `started` on a track of
// `distance` must begin, by the formula, independent of the element's code.
long predictedFrame(double started, double distance, long k, double origin) {
    double t = started + (pi / 2 + double(k) * pi) * distance / double(0.7f);
    return std::lround((t + ofSoundClockLatencyMillis() - origin) * rate / 1000.0);
}

// The predicted onsets of impacts 0, 1, ... that begin within `frames`.
std::vector<long> predictedUpTo(double started, double distance, long frames, double origin) {
    std::vector<long> want;
    for (long k = 0;; ++k) {
        long f = predictedFrame(started, distance, k, origin);
        if (f >= frames) return want;
        want.push_back(f);
    }
}

class RhythmTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // A 10 ms sound, so that impacts stand apart in the output.
        sphere_test::writeTinyWav(path("sfx/0.wav"), 80, 8000);
        SphereElement::lateImpactsPlayed = SphereElement::lateImpactsDropped = 0;
    }
};

void expectOnsets(const std::vector<long>& got, const std::vector<long>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1) << "impact " << i;
}

}  // namespace

// At 60 and 17 frames per second and on an uneven schedule, every impact
// begins on its predicted frame (within one sample), so every interval
// between impacts is the same to the sample.
TEST_F(RhythmTest, ImpactsLandOnTheirFramesAtAnyFrameRate) {
    struct Case {
        const char* name;
        std::vector<double> gaps;  // ms between picture frames, in turn
    };
    const Case cases[] = {
        {"60 fps", {1000.0 / 60}},
        {"17 fps", {1000.0 / 17}},
        {"irregular", {5, 40, 16.7, 70, 12, 33, 90, 8, 21, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofSoundResetForTesting();
        const double t0 = 100000.3;
        Stream s(t0 - 50);
        SphereElement e(ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 100000, 0);
        s.frames(frameTimes(t0, 6, c.gaps), [&](double) { e.update(); });
        long usable = s.renderedFrames() - 2 * block;
        std::vector<long> want = predictedUpTo(100000, 80, usable, t0 - 50);
        ASSERT_GE(want.size(), 15u);
        expectOnsets(s.onsets(), want);
        EXPECT_EQ(SphereElement::lateImpactsPlayed + SphereElement::lateImpactsDropped, 0);
    }
}

// A ball grabbed while its next impact waits in the look-ahead: that impact
// is withdrawn, nothing sounds while it is held, and after the release the
// first impact comes half a period later, on its frame.
TEST_F(RhythmTest, GrabInTheLookAheadWithdrawsTheWaitingImpact) {
    Stream s(0);
    SphereElement e(ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 0, 0);
    std::vector<double> times = frameTimes(1, 4, {1000.0 / 17});
    double grabbedAt = -1, releasedAt = -1;
    long withdrawn = -1;
    s.frames(times, [&](double t) {
        if (releasedAt < 0 && grabbedAt >= 0 && t > grabbedAt + 500) {
            e.onRelease();
            releasedAt = t;
        }
        e.update();
        // Once a second has passed, grab as soon as an impact waits.
        if (grabbedAt < 0 && t > 1000) {
            for (const ofSoundVoiceInfo& v : ofSoundGetVoices()) {
                if (v.startFrame >= ofSoundClockEarliestFrame()) withdrawn = long(v.startFrame);
            }
            if (withdrawn >= 0) {
                e.setBall(e.ballEnd);
                grabbedAt = t;
            }
        }
    });
    ASSERT_GE(withdrawn, 0);
    ASSERT_GT(releasedAt, 0);
    std::vector<long> want;
    for (long f : predictedUpTo(0, 80, s.renderedFrames(), 0)) {
        if (f < withdrawn) want.push_back(f);
    }
    // After the release: the phase origin is the last frame of the drag.
    for (long f : predictedUpTo(e.started, 80, s.renderedFrames() - 2 * block, 0)) {
        want.push_back(f);
    }
    expectOnsets(s.onsets(), want);
}

// A slider moved while the next impact waits in the look-ahead: that impact
// still begins on its frame, at the new speed.
TEST_F(RhythmTest, SliderChangeReachesTheWaitingImpact) {
    Stream s(0);
    SphereElement e(ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 0, 0);
    long changed = -1;
    s.frames(frameTimes(1, 3, {1000.0 / 17}), [&](double t) {
        e.update();
        if (changed >= 0 || t < 1000) return;
        for (const ofSoundVoiceInfo& v : ofSoundGetVoices()) {
            if (v.startFrame >= ofSoundClockEarliestFrame()) changed = long(v.startFrame);
        }
        if (changed < 0) return;
        Orbiloom::zoomLevel = 0;
        e.setSlider(e.sliderStart);  // speed 1 -> 0.1
        e.onRelease();
        Orbiloom::zoomLevel = 1;
    });
    ASSERT_GE(changed, 0);
    std::vector<long> got = s.onsets();
    expectOnsets(got, predictedUpTo(0, 80, s.renderedFrames() - 12 * block, 0));
    for (long f : got) {
        // 10 ms of sound: 480 frames at speed 1, ten times as long at 0.1.
        long want = f < changed ? 480 : 4800;
        EXPECT_NEAR(s.lengthFrom(f), want, 12) << "onset at " << f;
    }
}

// A sphere dropped on the border band while an impact of its ball waits: the
// impact is withdrawn at once, before the scene deletes the sphere.
TEST_F(RhythmTest, SphereDeletedInTheLookAheadSoundsNoMore) {
    Stream s(0);
    Sphere sphere(mid, 0);
    sphere.addElement(mid + ofVec2f(310, 0), 1.0f, 0);
    sphere.onRelease(mid + ofVec2f(1000, 0));
    long withdrawn = -1;
    s.frames(frameTimes(1, 2, {1000.0 / 17}), [&](double t) {
        if (!sphere.alive) return;  // its owner deletes it at the next update
        sphere.update();
        if (t < 1000) return;
        for (const ofSoundVoiceInfo& v : ofSoundGetVoices()) {
            if (v.startFrame >= ofSoundClockEarliestFrame()) withdrawn = long(v.startFrame);
        }
        if (withdrawn < 0) return;
        Orbiloom::zoomLevel = 2;
        sphere.onTouch(mid);
        sphere.onDrag(mid);
        sphere.onDrag(ofVec2f(640, 710));
        sphere.onRelease(ofVec2f(640, 710));
        ASSERT_FALSE(sphere.alive);
        Orbiloom::zoomLevel = 1;
    });
    ASSERT_GE(withdrawn, 0);
    std::vector<long> want;
    for (long f : predictedUpTo(0, 80, withdrawn, 0)) want.push_back(f);
    expectOnsets(s.onsets(), want);
}

// A stall longer than the look-ahead: an impact only slightly late plays at
// once, a later one is dropped; both are counted, and several missed impacts
// never come out together.
TEST_F(RhythmTest, ImpactsMissedInAStallPlayAtOnceOrAreDropped) {
    struct Case {
        const char* name;
        double stallEnd;  // ms after impact 7's exact time + latency
        long played, dropped;
    };
    const Case cases[] = {
        {"slightly late", 2, 1, 0},
        {"late", 200, 0, 1},
        {"three impacts missed", 1000, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofSoundResetForTesting();
        SphereElement::lateImpactsPlayed = SphereElement::lateImpactsDropped = 0;
        Stream s(0);
        SphereElement e(ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 0, 0);
        // Impact 7 at 2692.8 ms, when the look-ahead has long narrowed to its
        // shortest, 100 ms.
        double impact7 = e.impactTime(7);
        std::vector<double> times = frameTimes(1, 4, {1000.0 / 60});
        // The frames stop before impact 7 enters the look-ahead and resume late.
        double last = impact7 - 150;
        std::vector<double> stalled;
        for (double t : times) {
            if (t <= last) stalled.push_back(t);
        }
        double resume = impact7 + ofSoundClockLatencyMillis() + c.stallEnd;
        for (double t = resume; t < resume + 800; t += 1000.0 / 60) stalled.push_back(t);
        s.frames(stalled, [&](double) { e.update(); });
        EXPECT_EQ(SphereElement::lateImpactsPlayed, c.played);
        EXPECT_EQ(SphereElement::lateImpactsDropped, c.dropped);
        long usable = s.renderedFrames() - 2 * block;
        std::vector<long> got = s.onsets();
        while (!got.empty() && got.back() >= usable) got.pop_back();
        std::vector<long> want = predictedUpTo(0, 80, usable, 0);
        // Impacts 0 to 6 on time; then the late one, if it plays, on the
        // first frame the device has not rendered; then on time again.
        ASSERT_GE(got.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(got[i], want[i], 1);
        std::size_t next = 7;
        if (c.played) {
            ASSERT_GT(got.size(), next);
            EXPECT_GT(got[next], want[7]);
            EXPECT_LT(got[next] - want[7], long(0.031 * rate));
            ++next;
        }
        std::size_t firstOnTime = 7 + std::size_t(c.played + c.dropped);
        ASSERT_EQ(got.size() - next, want.size() - firstOnTime);
        for (std::size_t i = next; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], want[firstOnTime + (i - next)], 1);
        }
    }
}

// At a steady frame rate the schedule sounds exactly the impacts that the
// frame rule sounds, also around the skipped sign changes: a new element,
// elements read back whose first update finds cos positive or negative, and
// a grab and release.
TEST_F(RhythmTest, ScheduledImpactsAreThoseOfTheFrameRule) {
    struct Case {
        const char* name;
        int startedAgo;  // ms before the first update
        bool grab;
    };
    const Case cases[] = {
        {"new", 0, false},
        {"read back, cos positive", 50, false},
        {"read back, cos negative", 300, false},
        {"read back near an impact", 170, false},
        {"grabbed and released", 0, true},
    };
    for (double fps : {60.0, 17.0, 24.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(fps);
            ofSoundResetForTesting();
            const int t0 = 5000;
            Stream s(t0 - 100);
            SphereElement e(ofVec2f(0, 0), ofVec2f(310, 0), 0.5f, t0 - c.startedAgo, 0);
            std::vector<double> frameRule, scheduled;
            double previous = 0;
            std::vector<double> times = frameTimes(t0, 8, {1000.0 / fps});
            std::size_t i = 0;
            auto impactOf = [](std::uint64_t frame) {
                return ofSoundClockFrameToMillis(double(frame)) - ofSoundClockLatencyMillis();
            };
            s.frames(times, [&](double) {
                if (c.grab && i == times.size() / 3) {
                    e.setBall(ofVec2f(330, 10));
                    // What waited is withdrawn: it was never heard.
                    double from = impactOf(ofSoundClockEarliestFrame());
                    while (!scheduled.empty() && scheduled.back() >= from - 0.011) {
                        scheduled.pop_back();
                    }
                }
                if (c.grab && i == times.size() / 3 + 10) e.onRelease();
                ++i;
                std::uint64_t before = ofSoundGetVoicesStarted();
                e.update();
                double now = double(ofGetElapsedTimeMillis());
                if (e.frameTrigger) {
                    // The impact the frame rule heard: the last one up to now.
                    double period = pi * 80 / double(0.7f);
                    long k = long(std::floor((now - e.started) / period - 0.5));
                    EXPECT_GT(e.impactTime(k), previous);
                    frameRule.push_back(e.impactTime(k));
                }
                std::vector<ofSoundVoiceInfo> voices = ofSoundGetVoices();
                std::size_t added = std::size_t(ofSoundGetVoicesStarted() - before);
                for (std::size_t v = voices.size() - added; v < voices.size(); ++v) {
                    scheduled.push_back(impactOf(voices[v].startFrame));
                }
                previous = now;
            });
            // Impacts scheduled beyond the last frame have no frame-rule twin yet.
            while (!scheduled.empty() && scheduled.back() > previous) scheduled.pop_back();
            ASSERT_GE(frameRule.size(), 15u);
            ASSERT_EQ(scheduled.size(), frameRule.size());
            for (std::size_t i = 0; i < scheduled.size(); ++i) {
                EXPECT_NEAR(scheduled[i], frameRule[i], 0.011) << "impact " << i;
            }
        }
    }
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
    SphereElement e(ofVec2f(0, 0), ofVec2f(310, 0), 1.0f, 100000, 0);
    const double change = t0 + 2000;
    s.frames(frameTimes(t0, 5, {1000.0 / 60}), [&](double t) {
        if (t >= change && e.sampleId == 0) e.setSample(1);
        e.update();
    });
    long usable = s.renderedFrames() - 2 * block;
    std::vector<long> want = predictedUpTo(100000, 80, usable, t0 - 50);
    const std::vector<long> got = s.onsets();
    expectOnsets(got, want);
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

// Sphere element: layout and ball snapping, slider values, the bounce with its
// sound at each impact, and undo.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SphereTestSupport.h"
#include "ofSoundClock.h"
#include "ofSoundOnsets.h"

using sphere_test::DataFolderTest;

namespace {

const float step = 1.0f / 36;

// What the mixer started, with the gain it played at.
struct Heard {
    std::vector<double> times;  // ms of musical time (frame 0 at 0 ms)
    std::vector<float> gains;
};

// Renders up to the frame, collecting the impacts that begin.
void renderTo(std::uint64_t until, Heard& h) {
    std::vector<float> block(2 * 48);
    while (ofSoundClockFramesRendered() < until) {
        const std::uint64_t start = ofSoundClockFramesRendered();
        int n = int(std::min<std::uint64_t>(48, until - start));
        ofSoundRender(block.data(), n);
        const ofSoundOnset* onsets = nullptr;
        for (int i = 0, count = ofSoundBlockOnsets(&onsets); i < count; ++i) {
            h.times.push_back(double(start + std::uint64_t(onsets[i].offset)) / 48.0);
            h.gains.push_back(onsets[i].gain);
        }
    }
}

// Runs update() once per millisecond from `from` to `to` (inclusive), the
// mixer rendering up to each next millisecond after it, and returns the
// impacts it started.
Heard heard(SphereElement& e, int from, int to) {
    Heard h;
    for (int t = from; t <= to; t++) {
        ofTestSetElapsedTimeMillis(t);
        e.update();
        renderTo(std::uint64_t(t + 1) * 48, h);
    }
    return h;
}

std::vector<double> soundTimes(SphereElement& e, int from, int to) {
    return heard(e, from, to).times;
}

// Impact times agree when they fall on the same output frame.
void expectImpacts(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.011) << i;
}

}  // namespace

class ElementTest : public DataFolderTest {};

TEST_F(ElementTest, BallSnapsToStepsBeyondTheRimNeverBelowTwoSteps) {
    struct Case {
        float beyondRim, expected;
    } cases[] = {{0.5f, 80}, {10, 80},   {99, 80},   {99.9f, 80}, {100, 120},
                 {139, 120}, {140, 160}, {500, 520}, {-100, 80}};
    ofVec2f c(100, 50);
    for (const Case& k : cases) {
        ofVec2f p(c.x + 300 + k.beyondRim, c.y);
        SphereElement e(Orbiloom::context, c, p, 0, 0, 0);
        EXPECT_FLOAT_EQ(e.ballDistance, k.expected) << "beyond rim " << k.beyondRim;
        // A new element starts active; a drag to the point decides.
        EXPECT_TRUE(e.active);
        e.setBall(p);
        EXPECT_EQ(e.active, k.beyondRim > 0) << "beyond rim " << k.beyondRim;
    }
}

TEST_F(ElementTest, LayoutLiesAlongTheDirectionFromTheCentre) {
    ofVec2f c(100, 50);
    SphereElement e(Orbiloom::context, c, ofVec2f(410, 50), 0.5f, 0, 0);
    EXPECT_FLOAT_EQ(e.angle, 0);
    EXPECT_EQ(e.ballStart, ofVec2f(450, 50));
    EXPECT_EQ(e.ballEnd, ofVec2f(480, 50));
    EXPECT_EQ(e.sliderStart, ofVec2f(120, 50));
    EXPECT_EQ(e.sliderEnd, ofVec2f(385, 50));
    EXPECT_EQ(e.sliderPos, ofVec2f(252.5f, 50));
    EXPECT_FLOAT_EQ(e.sliderLength, 265);

    // Straight up (y down on screen), 130 beyond the rim: three steps.
    SphereElement up(Orbiloom::context, ofVec2f(0, 0), ofVec2f(0, -430), 0, 0, 0);
    EXPECT_FLOAT_EQ(up.ballDistance, 120);
    EXPECT_NEAR(up.ballEnd.x, 0, 1e-3);
    EXPECT_NEAR(up.ballEnd.y, -420, 1e-3);
    EXPECT_NEAR(up.ballStart.y, -350, 1e-3);

    // Moving with the sphere keeps direction and distance.
    e.updatePositions(ofVec2f(0, 0));
    EXPECT_EQ(e.ballEnd, ofVec2f(380, 0));
    EXPECT_EQ(e.sliderPos, ofVec2f(152.5f, 0));
}

TEST_F(ElementTest, ConstructionPlacesTheBallAtEveryZoomLevel) {
    // A scene read while zoomed in or out gets the same elements as at the
    // middle level, and none of them counts as dragged.
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        Orbiloom::zoomLevel = level;
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(0, 410), 0.5f, 0, 0);
        EXPECT_FLOAT_EQ(e.ballDistance, 120);
        EXPECT_NEAR(e.ballEnd.y, 420, 1e-3);
        EXPECT_NEAR(e.sliderPos.y, 152.5f, 1e-3);
        EXPECT_FALSE(e.ballDragged);
        EXPECT_FALSE(e.showStepLabels);
        EXPECT_EQ(Orbiloom::zoomLevel, level);
    }
}

TEST_F(ElementTest, SliderValueRoundsDownToOneOf37Steps) {
    struct Case {
        float given, expected;
    } cases[] = {{0.999f, 35 * step}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {0.49f, 17 * step}};
    for (const Case& k : cases) {
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(400, 0), k.given, 0, 0);
        EXPECT_FLOAT_EQ(e.sliderPercent, k.expected) << "given " << k.given;
    }
    // Every step, printed with six significant digits as the scene file keeps
    // it and read back, comes back at the same step; so do the steps beyond 1
    // that a drag can leave, up to the largest value the file reader keeps.
    for (int i = 0; i <= 36 * 1000; i += (i < 36 * 20 ? 1 : 7)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(i) / 36));
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(400, 0),
                        std::strtof(text, nullptr), 0, 0);
        EXPECT_FLOAT_EQ(e.sliderPercent, i * step) << "step " << i << " printed as " << text;
    }
}

TEST_F(ElementTest, SetSliderUsesTheDistanceFromTheInnerEnd) {
    // Slider from (20, 0) to (285, 0), length 265.
    struct Case {
        ofVec2f p;
        float expected;
    } cases[] = {
        {{400, 0}, 1},                                 // beyond the outer end
        {{0, 0}, 0},                                   // the centre, far from the outer end
        {{152.5f, 0}, 0.5f},                           // half-way along the track
        {{120, 60}, std::hypot(100.0f, 60.0f) / 265},  // off the track: distance, not projection
        // Equally far from both ends and beyond the length: may exceed 1.
        {{152.5f, 300}, std::floor(std::hypot(132.5f, 300.0f) / 265 * 36) / 36},
    };
    Orbiloom::zoomLevel = 0;
    for (const Case& k : cases) {
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(400, 0), 0, 0, 0);
        e.setSlider(k.p);
        float want = std::floor(k.expected * 36 + 1e-4f) / 36;
        EXPECT_FLOAT_EQ(e.sliderPercent, want) << k.p.x << ", " << k.p.y;
        EXPECT_NEAR(e.sliderPos.x, 20 + 265 * want, 1e-3);
    }
}

TEST_F(ElementTest, EachControlMovesOnlyAtItsZoomLevel) {
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(400, 0), 0.25f, 0, 0);
    ofVec2f ballEnd = e.ballEnd;
    for (int level : {0, 2}) {
        Orbiloom::zoomLevel = level;
        e.setBall(ofVec2f(0, 700));
        EXPECT_EQ(e.ballEnd, ballEnd) << "level " << level;
        EXPECT_FALSE(e.ballDragged);
    }
    for (int level : {1, 2}) {
        Orbiloom::zoomLevel = level;
        e.setSlider(ofVec2f(400, 0));
        EXPECT_FLOAT_EQ(e.sliderPercent, 0.25f) << "level " << level;
        EXPECT_FALSE(e.sliderDragged);
    }
}

// Impacts come every pi x 80 / 0.7 = 359.04 ms, the first 179.52 ms after the
// phase origin, each on its exact frame, with the volume and speed the ball
// had when it was rendered.
TEST_F(ElementTest, ImpactsSoundOnceEach359msWithVolumeAndSpeed) {
    ofTestSetElapsedTimeMillis(1000);
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 0.5f, 1000, 0);
    ASSERT_FLOAT_EQ(e.ballDistance, 80);
    ASSERT_TRUE(e.voice.isLoaded());
    e.setVolume(0.5f);

    Heard h = heard(e, 1000, 2000);
    expectImpacts(h.times, {1179.52, 1538.56, 1897.60});
    EXPECT_DOUBLE_EQ(e.impactTime(2) - e.impactTime(1), 3.14159265358979323846 * 80 / 0.7f);
    for (float g : h.gains) EXPECT_FLOAT_EQ(g, 0.1f);
    std::vector<ofSoundSourceInfo> sources = ofSoundGetSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_NE(sources[0].path.find("0.wav"), std::string::npos);
    EXPECT_FLOAT_EQ(sources[0].speed, 0.55f);
    EXPECT_EQ(sources[0].tag, 0);

    // A new volume reaches the next impact.
    e.setVolume(1);
    h = heard(e, 2001, 2260);
    expectImpacts(h.times, {2256.64});
    EXPECT_FLOAT_EQ(h.gains.at(0), 0.2f);
}

TEST_F(ElementTest, MissingSampleBouncesAndFlashesInSilence) {
    // Only sfx/0.wav exists in the test data folder.
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 0, 0, 9);
    EXPECT_FALSE(e.voice.isLoaded());
    EXPECT_TRUE(soundTimes(e, 0, 200).empty());
    EXPECT_EQ(e.flashTimer.duration, e.flashDuration);  // the impact at 180 flashed
    EXPECT_NEAR(e.ballPos.x, 350, 10);
}

TEST_F(ElementTest, BallBouncesBetweenTrackEndAndRim) {
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 0, 0, 0);
    ofTestSetElapsedTimeMillis(0);
    e.update();
    EXPECT_NEAR(e.ballPos.x, 380, 1e-3);  // resting at the track end
    ofTestSetElapsedTimeMillis(10);
    e.update();
    ofTestSetElapsedTimeMillis(180);  // just after the impact
    e.update();
    EXPECT_NEAR(e.ballPos.x, 350, 0.2);
    EXPECT_NEAR(e.flashTimer.getProgress(), 0, 1e-6);
    ofTestSetElapsedTimeMillis(680);
    EXPECT_FLOAT_EQ(e.flashTimer.getProgress(), 1);
}

// Nothing at or before the first update is heard: it sounds only what lies
// ahead of the frame it shows.
TEST_F(ElementTest, FirstUpdateNeverSounds) {
    for (int age : {0, 100, 179, 180, 300, 600, 10000}) {
        ofSoundResetForTesting();
        ofTestSetElapsedTimeMillis(20000);
        ofSoundClockSetOfflineOrigin(19000);
        std::vector<float> lead(2 * 48000);
        ofSoundRender(lead.data(), 48000);  // musical time 1000 ms at 20000
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 0, 1000 - age, 0);
        std::vector<double> times = soundTimes(e, 20000, 20400);
        ASSERT_FALSE(times.empty()) << "age " << age;
        EXPECT_GT(times[0], 1000) << "age " << age;
        ofSoundClockSetOfflineOrigin(0);
    }
}

// Two sign changes in consecutive frames flash once: at frames this far
// apart the frame rule skips the second. The sound does not follow the
// frames: every impact is heard on its own frame.
TEST_F(ElementTest, SignChangesInConsecutiveFramesFlashOnceAndEveryImpactSounds) {
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 0, 0, 0);
    // Clock values (ballDistance 80, impacts at 179.5, 538.6, 897.6): 0 rests,
    // 200 past the first impact, 600 past the second, 1000 past the third.
    struct Frame {
        int t;
        bool flashes;
    } frames[] = {{0, false},   {10, false}, {200, true},  // first impact
                  {600, false},                            // next frame: no flash
                  {610, false}, {1000, true}};             // a quiet frame re-arms
    Heard h;
    for (const Frame& f : frames) {
        // The mixer renders on between the frames, as the device would.
        renderTo(std::uint64_t(f.t) * 48, h);
        ofTestSetElapsedTimeMillis(f.t);
        e.update();
        EXPECT_EQ(e.frameTrigger, f.flashes) << "at " << f.t;
    }
    renderTo(1000 * 48, h);
    std::vector<double> times = h.times;
    expectImpacts(times, {e.impactTime(0), e.impactTime(1), e.impactTime(2)});
}

TEST_F(ElementTest, GrabbingPinsThePhaseWithoutSounding) {
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 0, 0, 0);
    expectImpacts(soundTimes(e, 0, 200), {179.52});  // then the ball rises, cos negative
    soundTimes(e, 201, 300);
    e.onRelease();
    ofTestSetElapsedTimeMillis(301);
    e.setBall(ofVec2f(310, 0));
    EXPECT_TRUE(soundTimes(e, 302, 1000).empty());
    EXPECT_EQ(e.started, 1000);
    EXPECT_NEAR(e.ballPos.x, 380, 1e-3);
    // Let go: the first impact comes 179.5 ms later.
    e.onRelease();
    expectImpacts(soundTimes(e, 1001, 1250), {1179.52});
}

TEST_F(ElementTest, StartedAheadOfTheClockStillBounces) {
    // Written by an earlier run that had run longer than this one.
    ofTestSetElapsedTimeMillis(500);
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(310, 0), 0, 500 + 100000, 0);
    std::vector<double> times = soundTimes(e, 500, 2500);
    ASSERT_GE(times.size(), 4u);
    for (size_t i = 1; i < times.size(); i++) {
        EXPECT_NEAR(times[i] - times[i - 1], 359.04, 0.03)
            << "between impacts " << i - 1 << ", " << i;
    }
    EXPECT_GE(e.bounce, 0);
    EXPECT_LE(e.bounce, 1);
}

TEST_F(ElementTest, UndoRestoresBallAndSliderAsBeforeTheDrag) {
    SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(410, 0), 10 * step, 123, 0);
    e.onRelease();  // the constructor's placement is not a drag
    ASSERT_FLOAT_EQ(e.ballDistance, 120);

    ofTestSetElapsedTimeMillis(5000);
    e.setBall(ofVec2f(0, 500));
    e.update();                  // pins started to the clock
    e.setBall(ofVec2f(0, 100));  // dragged inside the disc
    EXPECT_FALSE(e.active);
    e.onUndoDrag();
    EXPECT_TRUE(e.active);
    EXPECT_FALSE(e.showStepLabels);
    EXPECT_FLOAT_EQ(e.angle, 0);
    EXPECT_FLOAT_EQ(e.ballDistance, 120);
    EXPECT_EQ(e.started, 123);
    EXPECT_EQ(e.ballEnd, ofVec2f(420, 0));

    Orbiloom::zoomLevel = 0;
    e.setSlider(ofVec2f(285, 0));
    e.setSlider(ofVec2f(0, 0));
    EXPECT_FLOAT_EQ(e.sliderPercent, 0);
    e.onUndoDrag();
    EXPECT_FLOAT_EQ(e.sliderPercent, 10 * step);
    EXPECT_NEAR(e.sliderPos.x, 20 + 265 * 10 * step, 1e-3);

    // After a release the next drag saves fresh undo values.
    e.setSlider(ofVec2f(285, 0));
    e.onRelease();
    e.setSlider(ofVec2f(0, 0));
    e.onUndoDrag();
    EXPECT_FLOAT_EQ(e.sliderPercent, 1);
}

// With a tempo and the grid on, a ball dragged out (or moved) and let go
// lands every impact on a sixteenth note (125 ms at 120 BPM), on the
// multiples of its own period nearest where they would have fallen. Without
// the grid, or without a tempo, the ball starts where it was let go.
TEST_F(ElementTest, ABallLetGoOnTheGridImpactsOnSixteenths) {
    const ofVec2f c(640, 360);
    Sphere sphere(Orbiloom::context, c, 0);
    const double sixteenth = 125;
    for (bool grid : {true, false}) {
        MusicClock::tempo().setBpm(120, 0);
        MusicClock::tempo().grid = grid;
        for (int steps = 2; steps <= 8; ++steps) {
            // None halfway between two grid lines, where either is as near.
            for (long long releasedAt : {10003LL, 10041LL, 10071LL, 10112LL, 10333LL}) {
                SCOPED_TRACE(testing::Message() << "grid " << grid << ", " << steps
                                                << " steps, let go at " << releasedAt);
                ofTestSetElapsedTimeMillis(releasedAt - 30);
                sphere.onTouch(c + ofVec2f(350, 0));
                sphere.onDrag(c + ofVec2f(310 + 40 * steps, 5));
                SphereElement* e = sphere.grabbedElement;
                ASSERT_NE(e, nullptr);
                ASSERT_FLOAT_EQ(e->ballDistance, 40.0f * steps);
                ofTestSetElapsedTimeMillis(releasedAt);
                e->update();
                sphere.onRelease(c + ofVec2f(310 + 40 * steps, 5));
                const double half = steps * sixteenth / 2;
                const double free = releasedAt + half;  // its first impact unsnapped
                // Impacts in ms of the stream's clock.
                auto heardAt = [e](long long k) {
                    return MusicClock::tempo().clockAt(e->impactTime(k));
                };
                const double first = heardAt(0);
                if (grid) {
                    const double period = steps * sixteenth;
                    EXPECT_NEAR(first, std::round(free / period) * period, 1e-6);
                    EXPECT_NEAR(std::remainder(heardAt(5), sixteenth), 0, 1e-6);
                } else {
                    // The origin is kept to the whole musical ms.
                    EXPECT_NEAR(first, free, 0.5);
                }
                EXPECT_NEAR(heardAt(1) - first, steps * sixteenth, 1e-6);
                // Gone, so that the next touch makes a new ball.
                e->alive = false;
                sphere.update();
            }
        }
    }
    MusicClock::tempo().reset();
    MusicClock::tempo().grid = true;
    ofTestSetElapsedTimeMillis(20000);
    sphere.onTouch(c + ofVec2f(350, 0));
    sphere.onDrag(c + ofVec2f(390, 5));
    sphere.grabbedElement->update();
    sphere.onRelease(c + ofVec2f(390, 5));
    EXPECT_NEAR(sphere.elements.back()->impactTime(0), 20000 + 80 * M_PI / 2 / 0.7, 1e-3);
}

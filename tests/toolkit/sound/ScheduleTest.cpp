// Periodic sources on the mixer's rendered output: every impact begins on
// round(origin + (k + 1/2) x period), with no extra and no missing one,
// whatever the blocks, pauses and stalls around it, and changes reach the
// impacts from their frame on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "ofSoundClock.h"
#include "ofSoundMixer.h"
#include "ofSoundOnsets.h"
#include "ofSoundSchedule.h"

using namespace soundtest;

namespace {

constexpr double nominalBlock = 2048;  // frames a device callback takes
constexpr double msPerFrame = 1000.0 / 48000;

long frameOf(double origin, double period, long k) {
    return long(std::floor(origin + (double(k) + 0.5) * period + 0.5));
}

// What a case does around one running source, in program milliseconds.
struct Case {
    const char* name;
    // Gaps between callbacks (ms), taken in turn; a callback takes frames of
    // about the time since the one before, in random sizes.
    std::function<double(int callback, std::mt19937& rng)> callbackGap;
    // Main-thread updates: true when the main thread runs at this time.
    std::function<bool(double ms)> mainRuns;
    double retimeAt = -1;  // ms from which the period changes, keeping the phase
    double pitchAt = -1;   // ms at which the speed changes
};

// The source's own impacts, read back from the output: an impulse starts
// every voice, so a voice begins on the first loud frame after silence.
struct Take {
    std::vector<float> out;
    std::vector<long> onsetsListed;  // from ofSoundBlockOnsets, stream frames
    std::vector<long> lengths;       // frames each impact sounds

    std::vector<long> onsets() const { return soundtest::onsetsAfterSilence(out); }
};

class Schedule : public ::testing::Test {
protected:
    void SetUp() override {
        ofSoundResetForTesting();
        // One loud frame, then a quieter tail: 40 frames in all.
        std::vector<float> impulse(40, 0.5f);
        impulse[0] = 1.0f;
        writeFile(dir.file("click.wav"), wavBytes(48000, 1, impulse));
    }
    void TearDown() override { ofSoundResetForTesting(); }

    void render(Take& run, int frames) {
        std::size_t at = run.out.size();
        run.out.resize(at + 2 * std::size_t(frames));
        ofSoundRender(run.out.data() + at, frames);
        const ofSoundOnset* list = nullptr;
        int n = ofSoundBlockOnsets(&list);
        long start = long(at / 2);
        for (int i = 0; i < n; ++i) run.onsetsListed.push_back(start + list[i].offset);
    }

    TempDir dir;
};

// The table of the issue: every case runs the same ball for 12 s. The main
// thread states each change for the frame its picture showed, which lies a
// block behind what has been rendered.
TEST_F(Schedule, EveryImpactOnItsFrameThroughPausesStallsAndChanges) {
    const double origin = 1234.25, period = 17234.67, newPeriod = 51704.1;
    auto steady = [](int, std::mt19937&) { return nominalBlock * msPerFrame; };
    auto always = [](double) { return true; };
    const Case cases[] = {
        {"steady callbacks", steady, always},
        {"one callback, then a 1.2 s pause",
         [](int i, std::mt19937&) { return i == 0 ? 1200.0 : nominalBlock * msPerFrame; }, always},
        {"an underrun of 200 ms",
         [](int i, std::mt19937&) { return i == 60 ? 200.0 : nominalBlock * msPerFrame; }, always},
        {"a main-thread stall of 150 ms", steady, [](double t) { return t < 3000 || t > 3150; }},
        {"a main-thread stall of 400 ms", steady, [](double t) { return t < 5000 || t > 5400; }},
        {"heavy callback jitter",
         [](int, std::mt19937& rng) {
             return std::uniform_real_distribution<double>(0, 3 * nominalBlock * msPerFrame)(rng);
         },
         always},
        {"a tempo change mid-bounce", steady, always, 4100},
        {"a pitch change mid-bounce", steady, always, -1, 4100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofSoundResetForTesting();
        std::mt19937 rng(7);
        ofSoundSource source;
        ASSERT_TRUE(source.load(dir.file("click.wav")));
        source.setTag(3);
        source.setSound(0.5f, 1.0f);
        ASSERT_TRUE(source.start(origin, period, 0));

        Take run;
        double nextCallback = 0;
        long changedFrom = -1;  // rendered frames when the change reached the mixer
        int callback = 0;
        for (double t = 0; t < 12000; t += 1.0) {
            if (t >= nextCallback) {
                // A callback renders the frames its gap stands for, in random pieces.
                double gap = c.callbackGap(callback++, rng);
                int frames = std::max(1, int(std::lround(gap / msPerFrame)));
                while (frames > 0) {
                    int n = std::min(frames, std::uniform_int_distribution<int>(1, 3000)(rng));
                    render(run, n);
                    frames -= n;
                }
                nextCallback = t + gap;
            }
            if (!c.mainRuns(t)) continue;
            const double rendered = double(ofSoundClockFramesRendered());
            const double shown = std::max(0.0, rendered - nominalBlock);
            // The hard moment for a change that keeps the phase: an impact
            // already rendered lies after the frame the picture shows.
            auto impactAhead = [&] {
                double k = std::ceil((shown - origin) / period - 0.5);
                return double(frameOf(origin, period, long(k))) < rendered;
            };
            if (c.retimeAt >= 0 && changedFrom < 0 && t >= c.retimeAt && impactAhead()) {
                // The phase at the shown frame stays; impacts count on.
                double phase = (shown - origin) / period;
                source.retime(shown - phase * newPeriod, newPeriod, std::uint64_t(shown));
                changedFrom = long(rendered);
            }
            if (c.pitchAt >= 0 && t == c.pitchAt) {
                source.setSound(0.5f, 0.5f);
                changedFrom = long(rendered);
            }
        }

        // The formula, independent of the scheduler: the old line up to the
        // change, then the new line, counting on from the first impact the
        // old line had not begun.
        const long total = long(run.out.size() / 2);
        std::vector<long> want;
        long k = 0;
        while (frameOf(origin, period, k) < 0) ++k;
        const bool retimed = c.retimeAt >= 0;
        for (;; ++k) {
            long f = frameOf(origin, period, k);
            if (retimed && f >= changedFrom) break;
            if (f >= total) break;
            want.push_back(f);
        }
        if (retimed) {
            double shown = std::max(0.0, double(changedFrom) - nominalBlock);
            double o2 = shown - (shown - origin) / period * newPeriod;
            long j = k;
            while (frameOf(o2, newPeriod, j) < changedFrom) ++j;
            for (; frameOf(o2, newPeriod, j) < total; ++j)
                want.push_back(frameOf(o2, newPeriod, j));
        }
        ASSERT_GE(want.size(), 15u);
        EXPECT_EQ(run.onsets(), want);
        EXPECT_EQ(run.onsetsListed, want) << "the onset list names the same frames";

        if (c.pitchAt >= 0) {
            // At half speed the 40 frames of the sound last 80.
            for (long f : want) {
                long end = f;
                while (end < total && std::fabs(run.out[2 * std::size_t(end)]) > 1e-4f) ++end;
                EXPECT_EQ(end - f, f < changedFrom ? 40 : 80) << "impact at " << f;
            }
        }
    }
}

// A source added, stopped and started again, and one whose line is nonsense:
// the impacts begin from the frame stated (never in frames already mixed,
// which run the limiter's look-ahead beyond those rendered), none after a
// stop, and a bad line is refused without a sound.
TEST_F(Schedule, StartAndStopApplyFromTheirFrames) {
    ofSoundSource a, bad;
    ASSERT_TRUE(a.load(dir.file("click.wav")));
    ASSERT_TRUE(bad.load(dir.file("click.wav")));
    const int ahead = ofSoundLookAheadFrames();
    Take run;
    render(run, 5000 - ahead);
    // Stated for frame 0, after 5000 frames were mixed: the impact of
    // frame 1000 is out of reach, the one of frame 5000 is not.
    ASSERT_TRUE(a.start(-500, 1000, 0));
    render(run, 2000);
    a.stop(6200);
    render(run, 3000);
    ASSERT_TRUE(a.start(9000, 400, 12000));
    EXPECT_FALSE(bad.start(0, 0.5, 0));
    EXPECT_FALSE(bad.start(NAN, 100, 0));
    render(run, 5000 + ahead);
    std::vector<long> want = {5000, 6000};
    for (long f = 12000; f < 15000; f += 400) want.push_back(f);
    EXPECT_EQ(run.onsets(), want);
    EXPECT_EQ(ofSoundGetSources().size(), 1u);
}

// A tempo changed twice before its first change was reached: each new line,
// keeping the phase at its frame, takes over on its own frame in turn, so no
// impact is lost or doubled; a newer change replaces those waiting from its
// frame on.
TEST_F(Schedule, RetimesWaitForTheirFramesInTurn) {
    struct Line {
        double origin, period;
        long from;  // frame from which it holds
    };
    // The line of the given period that has the phase of `before` at frame `from`.
    auto keepingPhase = [](const Line& before, double period, long from) {
        const double phase = (double(from) - before.origin) / before.period;
        return Line{double(from) - phase * period, period, from};
    };
    struct Case {
        const char* name;
        std::vector<std::pair<double, long>> changes;  // period and frame, in the order sent
        std::vector<int> holding;                      // of those, the lines that take over
    };
    const Case cases[] = {
        {"two in turn", {{3000, 20000}, {6000, 30000}}, {0, 1}},
        {"a third before the second", {{3000, 20000}, {6000, 30000}, {2500, 26000}}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofSoundResetForTesting();
        ofSoundSource source;
        ASSERT_TRUE(source.load(dir.file("click.wav")));
        std::vector<Line> lines = {{0, 4800, 0}};
        ASSERT_TRUE(source.start(0, 4800, 0));
        Take run;
        render(run, 1000);
        std::vector<Line> sent;
        for (const auto& [period, from] : c.changes) {
            // Each keeps the phase of the line that holds just before its frame.
            Line before = lines[0];
            for (const Line& l : sent) {
                if (l.from < from) before = l;
            }
            sent.push_back(keepingPhase(before, period, from));
            source.retime(sent.back().origin, sent.back().period, std::uint64_t(from));
        }
        for (int i : c.holding) lines.push_back(sent[std::size_t(i)]);
        for (int i = 0; i < 100; ++i) render(run, 512);

        const long total = long(run.out.size() / 2);
        std::vector<long> want;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const long end = i + 1 < lines.size() ? lines[i + 1].from : total;
            for (long k = -1000; k < 1000; ++k) {
                const long f = frameOf(lines[i].origin, lines[i].period, k);
                if (f >= lines[i].from && f < end) want.push_back(f);
            }
        }
        ASSERT_GE(want.size(), 10u);
        EXPECT_EQ(run.onsets(), want);
    }
}

// Silent impacts start no voice; each impact ends the voice before it, and
// the onset list carries the tag and gain of what sounded.
TEST_F(Schedule, ImpactsEndTheOneBeforeAndListTheirTagAndGain) {
    std::vector<float> longSound(48000, 0.25f);
    writeFile(dir.file("long.wav"), wavBytes(48000, 1, longSound));
    ofSoundSource s;
    ASSERT_TRUE(s.load(dir.file("long.wav")));
    s.setTag(5);
    s.setSound(0.4f, 1.0f);
    ASSERT_TRUE(s.start(0, 2000, 0));  // impacts at 1000, 3000, ...
    std::vector<float> out(2 * 1500);
    ofSoundRender(out.data(), 1500);
    const ofSoundOnset* list = nullptr;
    ASSERT_EQ(ofSoundBlockOnsets(&list), 1);
    EXPECT_EQ(list[0].offset, 1000);
    EXPECT_EQ(list[0].tag, 5);
    EXPECT_FLOAT_EQ(list[0].gain, 0.4f);
    ofSoundRender(out.data(), 1500);  // frames 1500..2999
    ofSoundRender(out.data(), 1500);  // 3000..4499: the second impact cuts the first
    EXPECT_NEAR(out[2 * 300], 0.1f, 1e-6f) << "one voice at a time, once the ramp is over";
    EXPECT_EQ(ofSoundGetVoices().size(), 0u) << "impacts are the audio side's own voices";
    s.setSound(0.0f, 1.0f);
    std::uint64_t before = ofSoundGetImpactsStarted();
    ofSoundRender(out.data(), 1500);  // 4500..5999: a silent impact at 5000
    EXPECT_EQ(ofSoundGetImpactsStarted(), before);
    EXPECT_EQ(ofSoundBlockOnsets(&list), 0);
    EXPECT_LT(peak(std::vector<float>(out.begin() + 2 * 800, out.end())), 1e-6f)
        << "the silent impact still ended the sounding one";
}

}  // namespace

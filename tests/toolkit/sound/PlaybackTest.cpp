#include <gtest/gtest.h>

#include <memory>

#include "SoundTestSupport.h"
#include "ofLog.h"
#include "ofSoundMixer.h"
#include "ofSoundPlayer.h"

using namespace soundtest;

namespace {

class Playback : public ::testing::Test {
protected:
    void SetUp() override { ofSoundResetForTesting(); }
    void TearDown() override { ofSoundResetForTesting(); }

    // A steady tone file, loaded into a new player.
    std::unique_ptr<ofSoundPlayer> load(int rate, int channels, int frames, double hz,
                                        double amp = 0.8) {
        std::string path = dir.file("tone" + std::to_string(count++) + ".wav");
        writeFile(path, wavBytes(rate, channels, tone(rate, channels, frames, hz, amp)));
        auto p = std::make_unique<ofSoundPlayer>();
        EXPECT_TRUE(p->loadSound(path));
        return p;
    }

    TempDir dir;
    int count = 0;
};

struct RateCase {
    int fileRate, channels;
    float speed, gain;
};

// Duration follows the file's own rate times the speed; the peak follows the gain;
// and the waveform is the same sine at the shifted pitch.
TEST_F(Playback, SpeedSetsDurationAndPitchAndVolumeSetsPeak) {
    const RateCase cases[] = {{48000, 1, 1.0f, 1.0f},  {48000, 1, 2.0f, 1.0f},
                              {48000, 2, 1.0f, 0.5f},  {44100, 1, 1.0f, 1.0f},
                              {44100, 2, 1.5f, 0.25f}, {22050, 1, 0.5f, 1.0f}};
    const int out = ofSoundGetSampleRate();
    ASSERT_EQ(out, 48000);
    for (const RateCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.fileRate << " Hz x" << c.speed << " gain " << c.gain);
        // From frame 0: a voice started at once begins on the first frame
        // not yet mixed, which is the first rendered only at the start.
        ofSoundResetForTesting();
        const int frames = c.fileRate / 10;  // 100 ms
        const double hz = c.fileRate / 100.0;
        auto p = load(c.fileRate, c.channels, frames, hz);
        p->setVolume(c.gain);
        p->setSpeed(c.speed);
        p->play();
        std::vector<float> o = render(out / 2);
        double expected = frames * double(out) / (c.fileRate * c.speed);
        EXPECT_NEAR(soundingSpan(o), expected, 3.0);
        EXPECT_NEAR(peak(o), 0.8f * c.gain, 0.01f);
        double outHz = hz * c.speed;
        float worst = 0;
        // The band-limiting filter rings where the tone starts and stops
        // abruptly, for about its length (a few ms); leave that out.
        const int edge = int(0.004 * out * 44100 / (c.fileRate * c.speed)) + 1;
        for (int i = edge; i < int(expected) - edge; ++i) {
            double want = 0.8 * c.gain * std::sin(2 * pi * outHz * i / out);
            worst = std::fmax(worst, std::fabs(o[2 * i] - float(want)));
            worst = std::fmax(worst, std::fabs(o[2 * i + 1] - float(want)));
        }
        EXPECT_LT(worst, 2e-3f);
        EXPECT_TRUE(ofSoundGetVoices().empty()) << "a voice that ran out is removed";
    }
}

// Two voices of a multi-play player overlap; stop() ramps out only the newest.
TEST_F(Playback, MultiPlayOverlapsAndStopEndsNewestWithoutClick) {
    auto p = load(48000, 1, 48000, 200.0, 0.5);
    p->setMultiPlay(true);
    p->setVolume(0.7f);
    p->play();
    std::vector<float> before = render(1000);
    p->setVolume(0.3f);
    p->setSpeed(1.5f);
    p->play();
    std::vector<float> both = render(1000);
    auto voices = ofSoundGetVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_FLOAT_EQ(voices[0].gain, 0.7f);
    EXPECT_FLOAT_EQ(voices[1].gain, 0.3f);
    EXPECT_FLOAT_EQ(voices[1].speed, 1.5f);
    EXPECT_GT(peak(both), 0.5f * 0.7f + 0.05f) << "the voices sound together";

    p->stop();
    voices = ofSoundGetVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_FALSE(voices[0].stopping);
    EXPECT_TRUE(voices[1].stopping);
    std::vector<float> ramp = render(1000);
    ramp.insert(ramp.begin(), both.end() - 2, both.end());
    // The steady tones change by at most ~0.02 per frame; a hard cut would jump ~0.3.
    EXPECT_LT(largestJump(ramp), 0.03f);
    voices = ofSoundGetVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FLOAT_EQ(voices[0].gain, 0.7f) << "the older voice still sounds";
    EXPECT_TRUE(p->getIsPlaying());
}

// stop() reaches only the voice started most recently: once that one is
// stopped or has run out, stop() leaves older voices of the player alone.
TEST_F(Playback, StopNeverReachesPastTheMostRecentVoice) {
    auto p = load(48000, 1, 4800, 200.0, 0.5);  // 100 ms
    p->setMultiPlay(true);
    p->setSpeed(0.25f);
    p->play();  // sounds 400 ms
    p->setSpeed(2.0f);
    p->play();  // sounds 50 ms
    render(4800);
    ASSERT_EQ(ofSoundGetVoices().size(), 1u) << "the short voice ran out";
    p->stop();
    EXPECT_FALSE(ofSoundGetVoices().at(0).stopping) << "the older voice was cut";

    p->play();
    p->stop();
    p->stop();
    auto voices = ofSoundGetVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_FALSE(voices[0].stopping) << "a second stop cut the older voice";
    EXPECT_TRUE(voices[1].stopping);
    EXPECT_TRUE(p->getIsPlaying());
}

// Without multi-play a second play() ramps out the first voice and starts anew.
TEST_F(Playback, SecondPlayWithoutMultiPlayCutsTheFirst) {
    auto p = load(48000, 2, 48000, 200.0, 0.5);
    std::uint64_t started = ofSoundGetVoicesStarted();
    p->play();
    std::vector<float> a = render(700);
    p->play();
    EXPECT_EQ(ofSoundGetVoicesStarted(), started + 2);
    auto voices = ofSoundGetVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_TRUE(voices[0].stopping);
    EXPECT_FALSE(voices[1].stopping);
    std::vector<float> b = render(1000);
    EXPECT_EQ(ofSoundGetVoices().size(), 1u);
    // The new voice starts from the sound's beginning on the first frame not
    // yet mixed, the look-ahead into b: 300 frames later it is the tone's
    // frame 300 again (the old voice is gone by then).
    const std::size_t at = 300 + std::size_t(ofSoundLookAheadFrames());
    EXPECT_NEAR(b[2 * at], 0.5 * std::sin(2 * pi * 200 * 300 / 48000.0), 2e-3);
}

// Destroying, unloading or reloading a player ramps its voices out; reloading
// also turns multi-play off; an unloaded player starts nothing.
TEST_F(Playback, DestroyUnloadAndReload) {
    auto a = load(48000, 1, 48000, 200.0, 0.5);
    auto b = load(48000, 1, 48000, 200.0, 0.5);
    a->setMultiPlay(true);
    a->play();
    a->play();
    b->play();
    std::vector<float> o = render(500);
    a.reset();
    auto voices = ofSoundGetVoices();
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_TRUE(voices[0].stopping && voices[1].stopping);
    EXPECT_FALSE(voices[2].stopping) << "other players' voices go on";
    std::vector<float> after = render(1000);
    after.insert(after.begin(), o.end() - 2, o.end());
    // Three tones in phase change by up to 0.04 a frame; a hard cut would jump ~1.
    EXPECT_LT(largestJump(after), 0.05f);
    EXPECT_EQ(ofSoundGetVoices().size(), 1u);

    b->setMultiPlay(true);
    EXPECT_TRUE(b->loadSound(dir.file("tone0.wav")));
    EXPECT_FALSE(b->getMultiPlay());
    EXPECT_TRUE(ofSoundGetVoices().at(0).stopping);
    b->unloadSound();
    EXPECT_FALSE(b->isLoaded());
    std::uint64_t started = ofSoundGetVoicesStarted();
    b->play();
    EXPECT_EQ(ofSoundGetVoicesStarted(), started);
    render(1000);
    EXPECT_TRUE(ofSoundGetVoices().empty());
}

// Settings only take effect at the next play(); bad values are refused with a log line.
TEST_F(Playback, SettingsApplyToNextPlayOnly) {
    auto p = load(48000, 1, 48000, 200.0);
    p->play();
    p->setVolume(0.1f);
    p->setSpeed(2.0f);
    EXPECT_FLOAT_EQ(ofSoundGetVoices().at(0).gain, 1.0f);
    EXPECT_FLOAT_EQ(ofSoundGetVoices().at(0).speed, 1.0f);
    EXPECT_FLOAT_EQ(p->getVolume(), 0.1f);
    EXPECT_FLOAT_EQ(p->getSpeed(), 2.0f);

    ofLogCapture(true);
    p->setVolume(-1.0f);
    p->setSpeed(0.0f);
    p->setSpeed(std::nanf(""));
    // One line per kind: the second bad speed is only counted.
    EXPECT_EQ(ofLogCaptured().size(), 2u);
    ofLogCapture(false);
    EXPECT_FLOAT_EQ(p->getVolume(), 0.0f);
    EXPECT_FLOAT_EQ(p->getSpeed(), 1.0f);
}

// Loud sums are brought under the ceiling (-0.1 dBFS), never cut hard.
TEST_F(Playback, LoudSumsAreLimitedUnderTheCeiling) {
    auto p = load(48000, 1, 4800, 100.0, 0.9);
    p->setMultiPlay(true);
    for (int i = 0; i < 4; ++i) p->play();
    std::vector<float> o = render(4800);
    EXPECT_LE(peak(o), 0.98855309f);
    EXPECT_GT(peak(o), 0.95f);
    EXPECT_LT(largestJump(o), 0.1f);
}

// Files with more than two channels fold even channels left and odd ones right,
// scaled so the sum keeps the level of one channel.
TEST_F(Playback, MoreThanTwoChannelsFoldToStereo) {
    std::vector<float> samples;
    for (int i = 0; i < 4800; ++i) samples.insert(samples.end(), {0.2f, 0.4f, 0.6f});
    writeFile(dir.file("three.wav"), wavBytes(48000, 3, samples));
    ofSoundPlayer p;
    ASSERT_TRUE(p.loadSound(dir.file("three.wav")));
    p.play();
    std::vector<float> o = render(2400);
    EXPECT_NEAR(o[2000], (0.2f + 0.6f) / 2, 1e-3f);
    EXPECT_NEAR(o[2001], 0.4f / 2, 1e-3f);
}

}  // namespace

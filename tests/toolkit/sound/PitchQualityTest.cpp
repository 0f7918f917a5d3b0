// Every speed the program can ask for, from any file rate, plays band-limited
// through the mixer's real output path: images and aliases, a 10 kHz tone's
// distortion and noise, and how far the treble reaches, measured on what
// ofSoundRender gives.
#include <gtest/gtest.h>

#include <memory>

#include "SoundTestSupport.h"
#include "ToneFit.h"
#include "ofSoundBuffer.h"
#include "ofSoundFile.h"
#include "ofSoundMixer.h"
#include "ofSoundPitched.h"
#include "ofSoundPlayer.h"

using namespace soundtest;
using namespace tonefit;

namespace {

constexpr double amp = 0.5;

class PitchQuality : public ::testing::Test {
protected:
    void SetUp() override { ofSoundResetForTesting(); }
    void TearDown() override { ofSoundResetForTesting(); }

    // A faded tone at hz in a float WAV at fileRate, played at speed; the
    // middle half of the rendered left side, where no fade reaches.
    std::vector<float> play(int fileRate, float speed, double hz, double seconds = 0.2) {
        const int frames = int(fileRate * seconds);
        const std::string path = dir.file("t" + std::to_string(count++) + ".wav");
        std::vector<float> t = fadedTone(fileRate, frames, hz, amp, frames / 10);
        ofSoundWavWriter w;
        std::string error;
        EXPECT_TRUE(w.open(path, fileRate, 1, error)) << error;
        EXPECT_TRUE(w.write(t.data(), t.size(), error)) << error;
        EXPECT_TRUE(w.close(error)) << error;
        ofSoundPlayer p;
        EXPECT_TRUE(p.loadSound(path));
        p.setSpeed(speed);
        p.play();
        const int out = ofSoundGetSampleRate();
        const int length = int(frames * double(out) / (fileRate * double(speed)));
        std::vector<float> o = render(length + 64);
        ofSoundResetForTesting();
        std::vector<float> middle;
        for (int i = length / 4; i < 3 * length / 4; ++i) middle.push_back(o[2 * std::size_t(i)]);
        return middle;
    }

    // What is left beside the tone that should sound (relative to the tone
    // played): a tone the pitch carries beyond the output's Nyquist frequency
    // should be gone altogether.
    double unwanted(int fileRate, float speed, double hz) {
        const int out = ofSoundGetSampleRate();
        const double heard = hz * speed;
        std::vector<float> x = play(fileRate, speed, hz);
        Fit f = fitTone(x.data(), x.size(), 1, heard < out / 2.0 ? heard / out : 0);
        return dB(f.residual / (amp / std::sqrt(2.0)));
    }

    TempDir dir;
    int count = 0;
};

struct Case {
    int fileRate;
    float speed;
};
// The knob's ends and middle, the shipped files' rate against the stream's,
// high and odd file rates, and a fast speed an older scene's slider holds.
const Case cases[] = {{44100, 0.1f},  {44100, 0.55f}, {44100, 1.0f},   {48000, 0.5f},
                      {88200, 1.0f},  {96000, 1.0f},  {96000, 0.325f}, {37800, 0.8f},
                      {44100, 5.8333f}, {22050, 1.0f}};

// Lower of the source's and the output's Nyquist frequency after the pitch, Hz.
double lowerNyquist(const Case& c) {
    return std::min(c.fileRate * double(c.speed), double(ofSoundGetSampleRate())) / 2;
}

// A sweep of tones from 20 Hz to the source's top (or 24 kHz): whatever
// sounds beside each tone, image or alias, stays 96 dB below it.
TEST_F(PitchQuality, ImagesAndAliasesStayBelowMinus96dB) {
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fileRate << " Hz x" << c.speed);
        const double top = std::min(24000.0, 0.99 * c.fileRate / 2);
        for (double hz = 20; hz < top * 1.0001; hz *= std::pow(top / 20, 1.0 / 9)) {
            EXPECT_LE(unwanted(c.fileRate, c.speed, std::min(hz, top)), -96.0) << hz << " Hz";
        }
    }
}

// A 10 kHz tone, wherever it stays in the band, keeps its distortion and
// noise 100 dB down; the treble reaches 75 % of the lower Nyquist frequency
// within 1 dB.
TEST_F(PitchQuality, TenKilohertzIsCleanAndTheTrebleReaches) {
    const int out = ofSoundGetSampleRate();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fileRate << " Hz x" << c.speed);
        if (10000.0 * c.speed < 0.9 * lowerNyquist(c) && 10000.0 < c.fileRate / 2.0) {
            EXPECT_LE(unwanted(c.fileRate, c.speed, 10000), -100.0);
        }
        const double edge = 0.75 * lowerNyquist(c);
        std::vector<float> x = play(c.fileRate, c.speed, edge / c.speed);
        Fit f = fitTone(x.data(), x.size(), 1, edge / out);
        EXPECT_GE(dB(f.amplitude / amp), -1.0) << "at " << edge << " Hz";
    }
}

// One copy per sound and speed: a speed asked for again reuses it, and the
// cache keeps within its budget by letting the least recently asked go.
TEST_F(PitchQuality, CopiesAreMadeOnceAndTheCacheIsBounded) {
    const std::string path = dir.file("c.wav");
    writeFile(path, wavBytes(44100, 1, tone(44100, 1, 44100, 440, 0.5)));
    std::shared_ptr<const ofSoundBuffer> sound = ofSoundLoadBuffer(path);
    ASSERT_TRUE(sound);
    auto a = ofSoundPitched(sound, 0.5f, 48000);
    EXPECT_EQ(ofSoundPitched(sound, 0.5f, 48000), a);
    EXPECT_NE(ofSoundPitched(sound, 0.25f, 48000), a);
    EXPECT_EQ(ofSoundPitched(sound, 1.0f, 44100), sound) << "no copy where nothing changes";
    const std::size_t budget = ofSoundPitchedBytes();
    ofSoundSetPitchedBudget(budget);
    auto b = ofSoundPitched(sound, 0.75f, 48000);
    EXPECT_LE(ofSoundPitchedBytes(), budget) << "older copies let go";
    EXPECT_EQ(ofSoundPitched(sound, 0.75f, 48000), b);
    ofSoundSetPitchedBudget(ofSoundPitchedDefaultBudget);
    EXPECT_EQ(ofSoundPitched(sound, 0.0f, 48000), nullptr);
}

}  // namespace

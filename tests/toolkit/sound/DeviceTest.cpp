#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "SoundTestSupport.h"
#include "ofLog.h"
#include "ofSoundMixer.h"
#include "ofSoundPlayer.h"

using namespace soundtest;

namespace {

// Without any audio device the start-up says so once and everything else keeps
// working against the in-memory mixer.
TEST(SoundDevice, MissingDeviceIsOneLogLineAndPlayersStillWork) {
    ofSoundResetForTesting();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ofLogCapture(true);
    EXPECT_FALSE(ofSoundStartDevice());
    EXPECT_EQ(ofLogCaptured().size(), 1u);
    ofLogCapture(false);
    ofSoundShutdown();  // nothing open: no effect
    EXPECT_EQ(ofSoundGetSampleRate(), 48000);

    TempDir dir;
    writeFile(dir.file("t.wav"), wavBytes(48000, 1, tone(48000, 1, 4800, 480.0, 0.5)));
    ofSoundPlayer p;
    ASSERT_TRUE(p.loadSound(dir.file("t.wav")));
    p.play();
    EXPECT_NEAR(peak(render(4800)), 0.5f, 0.01f);
    ofSoundResetForTesting();
}

// With a device the audio thread renders while the main thread starts and stops
// voices: voices end by themselves, a destroyed player's voices are ramped out,
// and the in-memory renderer refuses to run beside the device.
TEST(SoundDevice, AudioThreadTakesOverTheVoices) {
    ofSoundResetForTesting();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(ofSoundStartDevice());
    EXPECT_TRUE(ofSoundStartDevice()) << "a second start keeps the open device";
    EXPECT_GT(ofSoundGetSampleRate(), 0);

    TempDir dir;
    writeFile(dir.file("t.wav"), wavBytes(48000, 2, tone(48000, 2, 2400, 480.0, 0.5)));
    {
        ofSoundPlayer a, b;
        ASSERT_TRUE(a.loadSound(dir.file("t.wav")));
        ASSERT_TRUE(b.loadSound(dir.file("t.wav")));
        b.setMultiPlay(true);
        for (int i = 0; i < 300; ++i) {
            a.play();
            b.play();
            if (i % 3 == 0) b.stop();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ofLogCapture(true);
        std::vector<float> out(64, 1.0f);
        ofSoundRender(out.data(), 32);
        EXPECT_EQ(peak(out), 0.0f);
        EXPECT_EQ(ofLogCaptured().size(), 1u);
        ofLogCapture(false);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ofSoundGetVoices().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ofSoundGetVoices().empty());
    ofSoundShutdown();
    ofSoundResetForTesting();
}

}  // namespace

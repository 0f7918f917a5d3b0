// The JACK device against a server of the test's own (dummy backend, its own
// name): skipped where jackd is not installed. Without a server the stream
// goes to SDL as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "SoundTestSupport.h"
#include "ofLog.h"
#include "ofSoundClock.h"
#include "ofSoundJackTestSupport.h"
#include "ofSoundMidi.h"
#include "ofSoundMixer.h"
#include "ofSoundPlayer.h"

using namespace soundtest;

namespace {

std::string serverName(const char* what) {
    return std::string("orbiloom-test-") + what + "-" + std::to_string(getpid());
}

bool logged(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines) {
        if (l.find(part) != std::string::npos) return true;
    }
    return false;
}

int firstSound(const std::vector<float>& audio) {
    for (std::size_t i = 0; i < audio.size(); ++i) {
        if (std::fabs(audio[i]) > 0.05f) return int(i);
    }
    return -1;
}

TEST(JackDevice, AskedForWithoutAServerFallsBackToSdl) {
    ofSoundResetForTesting();
    setenv("JACK_DEFAULT_SERVER", serverName("none").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (ofSoundBackend backend : {ofSoundBackend::Jack, ofSoundBackend::Auto}) {
        ofSoundSetBackend(backend);
        ofLogCapture(true);
        EXPECT_TRUE(ofSoundStartDevice());
        auto lines = ofLogCaptured();
        ofLogCapture(false);
        EXPECT_STREQ(ofSoundDeviceName(), "sdl");
        // Only the musician who asked for JACK hears about its absence.
        EXPECT_EQ(logged(lines, "no JACK server"), backend == ofSoundBackend::Jack);
        ofSoundShutdown();
        EXPECT_STREQ(ofSoundDeviceName(), "");
    }
    unsetenv("JACK_DEFAULT_SERVER");
    ofSoundSetBackend(ofSoundBackend::Auto);
    ofSoundResetForTesting();
}

// The mix and the MIDI clock leave through the server on the same frames:
// the clock is set to 120 beats a minute from stream frame 0 (a tick every 1000
// frames at 48 kHz), so a sound placed on stream frame F sounds F mod 1000
// frames after a tick.
TEST(JackDevice, PlaysThroughTheServerOnTheClocksFrames) {
    if (!ofJackTestServer::available()) GTEST_SKIP() << "jackd is not installed";
    ofJackTestServer server;
    std::string error;
    ASSERT_TRUE(server.start(serverName("play"), 48000, 256, error)) << error;
    ofSoundResetForTesting();
    ofSoundSetBackend(ofSoundBackend::Auto);
    ofSoundSetMidiClock(true, ofMidiBeatLine{0, 0, 24000});
    ASSERT_TRUE(ofSoundStartDevice());
    EXPECT_STREQ(ofSoundDeviceName(), "jack");
    EXPECT_EQ(ofSoundGetSampleRate(), 48000);
    EXPECT_NEAR(ofSoundClockBlockMillis(), 256 / 48.0, 1e-9);

    ofJackRecorder recorder;
    ASSERT_TRUE(recorder.open("orbiloom", 6, error)) << error;
    EXPECT_EQ(recorder.connections("orbiloom:out_left"),
              (std::vector<std::string>{"system:playback_1", "recorder:in_left"}));

    TempDir dir;
    std::vector<float> click(480, 0.0f);
    click[0] = 0.9f;
    writeFile(dir.file("click.wav"), wavBytes(48000, 1, click));
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound(dir.file("click.wav")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::uint64_t frame = ofSoundClockEarliestFrame() + 4800;
    frame += (1437 - frame % 1000) % 1000;  // frame % 1000 == 437
    player.playAt(frame);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (firstSound(recorder.left()) < 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ofSoundShutdown();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int at = firstSound(recorder.left());
    ASSERT_GE(at, 0) << "nothing was heard";
    const std::uint64_t heard = recorder.firstFrame() + std::uint64_t(at);

    auto midi = recorder.midi();
    std::vector<std::uint64_t> ticks;
    for (const auto& e : midi) {
        if (e.bytes == std::vector<std::uint8_t>{0xF8}) ticks.push_back(e.frame);
    }
    ASSERT_GT(ticks.size(), 10u);
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i] - ticks[i - 1], 1000u) << "tick " << i;
    }
    EXPECT_EQ((heard - ticks.front()) % 1000, 437u);
    ASSERT_FALSE(midi.empty());
    EXPECT_EQ(midi.back().bytes, std::vector<std::uint8_t>{0xFC}) << "no Stop at the end";
    recorder.close();
    ofSoundSetMidiClock(false, ofMidiBeatLine{});
    ofSoundResetForTesting();
}

}  // namespace

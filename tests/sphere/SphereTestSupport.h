#pragma once
// Shared set-up for sphere and scene file tests: the scene controller's
// tunables, a 1280 x 720 window shown at scale 1, a manual clock, and a
// temporary data folder holding a tiny sample sfx/0.wav, loaded into the bank.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "MusicClock.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "TempDataFolder.h"
#include "ofMain.h"
#include "ofSoundMixer.h"

namespace sphere_test {

// A mono 16-bit PCM WAV of the given length, a quiet square wave.
inline void writeTinyWav(const std::string& path, int frames = 4000, int rate = 8000) {
    auto put32 = [](std::ofstream& o, std::uint32_t v) {
        for (int i = 0; i < 4; i++) o.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [](std::ofstream& o, std::uint16_t v) {
        o.put(static_cast<char>(v & 0xff));
        o.put(static_cast<char>(v >> 8));
    };
    std::ofstream o(path, std::ios::binary);
    o.write("RIFF", 4);
    put32(o, 36 + frames * 2);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1);
    put16(o, 1);
    put32(o, rate);
    put32(o, rate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, frames * 2);
    for (int i = 0; i < frames; i++)
        put16(o, (i / 20) % 2 ? 3000 : static_cast<std::uint16_t>(-3000));
}

// The class-wide values that Orbiloom::setup gives, and no tempo.
inline void setTunables() {
    Orbiloom::setClassTunables();
    Orbiloom::zoomLevel = 1;
    MusicClock::tempo().reset();
}

class DataFolderTest : public ::testing::Test {
protected:
    TempDataFolder data;

    void SetUp() override {
        data.folder("sfx");
        writeTinyWav(data.path("sfx/0.wav"));
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
        ofTestSetElapsedTimeMillis(0);
        ofSoundResetForTesting();
        // Elements play the bank's entries: 0 is the tiny sample.
        Sampler::loadDir("sfx");
        setTunables();
        Orbiloom::level0Percent = Orbiloom::level1Percent = Orbiloom::level2Percent = 0;
        // Window = world: translation 0, scale 1.
        Orbiloom::tView = TangibleView();
        Orbiloom::tView.scale = 1;
        Orbiloom::tView.targetScale = 1;
    }

    void TearDown() override {
        for (Sample* s : Sampler::samples) delete s;
        Sampler::samples.clear();
        ofSoundResetForTesting();
    }

    // Short names for the scene file tests, which use them often.
    std::string path(const std::string& name) const { return data.path(name); }
    void writeFile(const std::string& name, const std::string& text) const {
        data.write(name, text);
    }
    std::string readFile(const std::string& name) const { return data.read(name); }
};

}  // namespace sphere_test

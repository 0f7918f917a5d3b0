// Offline rendering: the command line, the errors, and the rendered sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../toolkit/sound/SoundTestSupport.h"
#include "CommandLine.h"
#include "OfflineRender.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "Tempo.h"
#include "WindowSettings.h"
#include "ofMain.h"
#include "ofMidiFile.h"
#include "ofSoundBuffer.h"
#include "ofSoundClock.h"

namespace fs = std::filesystem;

namespace {

// One sphere at the world origin, shown at scale 1 in the window centre, with
// one ball at the given track length (world units beyond the rim).
std::string oneBallScene(int ballDistance, int started = 0, int sphereX = 0) {
    return "<tView>\n    <centerx>640</centerx>\n    <centery>360</centery>\n"
           "    <leftx>641</leftx>\n    <lefty>360</lefty>\n</tView>\n"
           "<sphere>\n    <sampleId>0</sampleId>\n    <centerX>" +
           std::to_string(sphereX) +
           "</centerX>\n"
           "    <centerY>0</centerY>\n    <element>\n        <started>" +
           std::to_string(started) + "</started>\n        <ballEndX>" +
           std::to_string(sphereX + 300 + ballDistance) +
           "</ballEndX>\n        <ballEndY>0</ballEndY>\n"
           "        <sliderPercent>1</sliderPercent>\n    </element>\n</sphere>\n";
}

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dir.path);
        fs::create_directories(dir.file("sfx"));
        // A click of 2 ms: silence between impacts shows each onset exactly.
        soundtest::writeFile(dir.file("sfx/0.wav"),
                             soundtest::wavBytes(48000, 1, std::vector<float>(96, 0.5f)));
        Sampler::samples.clear();
        ofSoundResetForTesting();
    }
    void TearDown() override {
        Sampler::samples.clear();
        ofSoundResetForTesting();
        ofTestUseRealClock();
        ofSetDataPathRoot(previousRoot);
    }

    std::string renderScene(const std::string& scene, double seconds, const std::string& out,
                            double tempo = 0) {
        if (!scene.empty()) soundtest::writeFile(dir.file("scene.dat"), scene);
        OfflineRender::Options o;
        o.scene = dir.file("scene.dat");
        o.seconds = seconds;
        o.out = dir.file(out);
        o.tempo = tempo;
        std::string error;
        EXPECT_TRUE(OfflineRender::render(o, error)) << error;
        Sampler::samples.clear();
        return o.out;
    }

    static std::string bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // First frames of each stretch of sound after silence.
    static std::vector<long long> onsets(const ofSoundBuffer& b) {
        std::vector<long long> out;
        bool silent = true;
        for (std::size_t i = 0; i < b.frames; ++i) {
            bool sounding = b.data()[2 * i] != 0.0f;
            if (sounding && silent) out.push_back(static_cast<long long>(i));
            silent = !sounding;
        }
        return out;
    }

    soundtest::TempDir dir;
    std::string previousRoot;
};

}  // namespace

TEST(RenderArguments, UsageErrorsAndTheAcceptedForms) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    std::vector<Case> cases = {
        {{"--render", "s.dat", "--seconds", "3", "out.wav"}, true},
        {{"out.wav", "--seconds", "0.5", "--render", "s.dat"}, true},
        {{"--render", "s.dat", "--seconds", "3"}, false},
        {{"--render", "s.dat", "out.wav"}, false},
        {{"--seconds", "3", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "0", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "-2", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "3s", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "nan", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "1e9", "out.wav"}, false},
        // Plain decimal seconds only, one output frame (1/48000 s) to a day.
        {{"--render", "s.dat", "--seconds", "86400", "out.wav"}, true},
        {{"--render", "s.dat", "--seconds", ".5", "out.wav"}, true},
        {{"--render", "s.dat", "--seconds", "0.0000209", "out.wav"}, true},
        {{"--render", "s.dat", "--seconds", "86400.01", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "0.00001", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "1e-9", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "1e2", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "0x10", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", " 1", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "1 ", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "+1", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "inf", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "1.2.3", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", ".", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "3", "out.wav", "more.wav"}, false},
        {{"--render", "s.dat", "--seconds", "3", "--loud", "out.wav"}, false},
        {{"--render"}, false},
        {{"--render", "s.dat", "--seconds", "3", "--midi", "o.mid", "out.wav"}, true},
        {{"--render", "s.dat", "--seconds", "3", "out.wav", "--midi"}, false},
        {{"--render", "s.dat", "--seconds", "3", "--midi", "a.mid", "--midi", "b.mid", "out.wav"},
         false},
        {{"--tempo", "120", "--render", "s.dat", "--seconds", "3", "out.wav"}, true},
        {{"--render", "s.dat", "--tempo", "20", "--seconds", "3", "out.wav"}, true},
        {{"--render", "s.dat", "--seconds", "3", "--tempo", "300", "out.wav"}, true},
        {{"--render", "s.dat", "--seconds", "3", "--tempo", "19.9", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "3", "--tempo", "301", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "3", "--tempo", "fast", "out.wav"}, false},
        {{"--render", "s.dat", "--seconds", "3", "--tempo", "120", "--tempo", "90", "out.wav"},
         false},
        {{"--render", "s.dat", "--seconds", "3", "out.wav", "--tempo"}, false},
    };
    for (const Case& c : cases) {
        OfflineRender::Options o;
        std::string error;
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(OfflineRender::parse(c.args, o, error), c.ok) << line;
        EXPECT_EQ(error.empty(), c.ok) << line << error;
        if (c.ok) {
            EXPECT_EQ(o.scene, "s.dat");
            EXPECT_EQ(o.out, "out.wav");
        }
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(OfflineRender::run({"--seconds", "x"}), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(CommandLine::usage()), std::string::npos);
}

TEST_F(Render, AMissingOrBrokenSceneIsAnErrorAndWritesNothing) {
    soundtest::writeFile(dir.file("broken.dat"), "<tView><centerx>1</centerx>");
    struct Case {
        std::string scene, reason;
    };
    for (const Case& c : {Case{dir.file("absent.dat"), "no scene file"},
                          Case{dir.file("broken.dat"), "not a readable scene file"}}) {
        testing::internal::CaptureStderr();
        int code = OfflineRender::run({"--render", c.scene, "--seconds", "1", dir.file("o.wav")});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir.file("o.wav")));
    }
    // Nothing is kept aside or rewritten beside a scene that is only read.
    EXPECT_EQ(bytes(dir.file("broken.dat")), "<tView><centerx>1</centerx>");
    EXPECT_FALSE(fs::exists(dir.file("broken.dat.unreadable")));
}

TEST_F(Render, TheOutputNeverReplacesTheScene) {
    soundtest::writeFile(dir.file("scene.dat"), oneBallScene(80));
    testing::internal::CaptureStderr();
    int code = OfflineRender::run(
        {"--render", dir.file("scene.dat"), "--seconds", "1", dir.file("./scene.dat")});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(bytes(dir.file("scene.dat")), oneBallScene(80));
}

// The MIDI file is held to the same rule: a sample of the bank, under another
// name, is refused and kept whole, and no sound file is written either.
TEST_F(Render, TheMidiFileNeverReplacesASample) {
    soundtest::writeFile(dir.file("scene.dat"), oneBallScene(80));
    const std::string sample = bytes(dir.file("sfx/0.wav"));
    fs::create_hard_link(dir.file("sfx/0.wav"), dir.file("notes.mid"));
    testing::internal::CaptureStderr();
    int code = OfflineRender::run({"--render", dir.file("scene.dat"), "--seconds", "1", "--midi",
                                   dir.file("notes.mid"), dir.file("out.wav")});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("would overwrite the sample"), std::string::npos) << err;
    EXPECT_EQ(bytes(dir.file("sfx/0.wav")), sample);
    EXPECT_FALSE(fs::exists(dir.file("out.wav")));
}

TEST_F(Render, TwoRendersOfOneSceneAreTheSameBytes) {
    std::string a = renderScene(oneBallScene(120), 2.0, "a.wav");
    ofSoundResetForTesting();
    std::string b = renderScene(oneBallScene(120), 2.0, "b.wav");
    auto sound = ofSoundLoadBuffer(a);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frames, 96000u);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sampleRate, 48000);
    EXPECT_FALSE(onsets(*sound).empty());
    EXPECT_EQ(bytes(a), bytes(b));
}

// Impact k of a ball falls at (pi/2 + k pi) * ballDistance / bounceSpeed ms
// after its start, on musical time: the output frame of that time exactly,
// whatever the picture frames.
TEST_F(Render, OnsetsFallWhereTheImpactsAre) {
    for (int distance : {80, 200}) {
        SCOPED_TRACE(distance);
        std::string out = renderScene(oneBallScene(distance, -1000), 4.0, "onsets.wav");
        auto sound = ofSoundLoadBuffer(out);
        ASSERT_TRUE(sound);
        std::vector<long long> expected;
        const double origin = -1000 * 48000 / 1000.0;
        const double period = M_PI * distance / double(0.7f) * 48000 / 1000.0;
        for (int k = 0;; ++k) {
            long long at = (long long)std::floor(origin + (k + 0.5) * period + 0.5);
            if (at < 0) continue;
            if (at >= 4 * 48000) break;
            expected.push_back(at);
        }
        EXPECT_EQ(onsets(*sound), expected);
        ofSoundResetForTesting();
    }
}

// --midi writes each impact as a note on the tick nearest the frame its sound
// begins (here within a frame: well within a millisecond), at the rendering's
// tempo, with the channel and note the sample sends live (here mapped by
// midi.xml), and every note ends, the last ones past the end of the sound too.
TEST_F(Render, TheMidiFileHasTheTempoAndANoteOnEachImpact) {
    soundtest::writeFile(dir.file("midi.xml"),
                         "<midi><sample><index>0</index><channel>2</channel><note>60</note>"
                         "</sample></midi>");
    soundtest::writeFile(dir.file("scene.dat"), oneBallScene(80, -1000));
    // 0: the balls' own speed, as the scene has no tempo.
    for (double bpm : {0.0, 97.3}) {
        SCOPED_TRACE(bpm);
        ofSoundResetForTesting();
        OfflineRender::Options o;
        o.scene = dir.file("scene.dat");
        o.seconds = 20;
        o.out = dir.file("take.wav");
        o.midi = dir.file("take.mid");
        o.tempo = bpm;
        std::string error;
        ASSERT_TRUE(OfflineRender::render(o, error)) << error;
        Sampler::samples.clear();
        auto sound = ofSoundLoadBuffer(o.out);
        ASSERT_TRUE(sound);
        const std::vector<long long> heard = onsets(*sound);
        ASSERT_GT(heard.size(), 20u);

        std::vector<ofMidiFile::Stamped> events;
        int tpq = 0, upq = 0;
        ASSERT_TRUE(ofMidiFile::parse(bytes(o.midi), events, tpq, upq));
        EXPECT_EQ(upq, std::lround(60e6 / (bpm > 0 ? bpm : Tempo::freeBpm())));
        std::vector<double> notes;  // seconds, through the file's tempo and division
        int offs = 0;
        for (const auto& e : events) {
            if ((e.bytes[0] & 0xF0) == 0x90) {
                notes.push_back(double(e.tick) * upq / tpq / 1e6);
                EXPECT_EQ(e.bytes[0], 0x91);
                EXPECT_EQ(e.bytes[1], 60);
                EXPECT_GT(e.bytes[2], 0);
            }
            if ((e.bytes[0] & 0xF0) == 0x80) ++offs;
        }
        ASSERT_EQ(notes.size(), heard.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_LE(std::fabs(notes[i] - double(heard[i]) / 48000), 1.0 / 48000) << i;
        }
        EXPECT_EQ(offs, int(notes.size())) << "every note ends";
    }
}

// A MIDI path that is the sound file under another name is refused before
// anything is rendered, whether the sound file is there already or not: the
// sound file keeps its bytes (or stays absent) and nothing is left beside it.
TEST_F(Render, TheMidiFileNeverReplacesTheSound) {
    soundtest::writeFile(dir.file("scene.dat"), oneBallScene(80));
    fs::create_directories(dir.file("sub"));
    fs::create_directory_symlink(dir.path, dir.file("here"));
    struct Case {
        const char* name;
        bool soundThere;
        std::function<std::string()> midi;  // makes the MIDI path
    };
    const std::string wav = dir.file("take.wav");
    const std::vector<Case> cases = {
        {"./ form", false, [&] { return dir.path + "/./take.wav"; }},
        {"../ form", true, [&] { return dir.file("sub/../take.wav"); }},
        {"a linked folder", true, [&] { return dir.file("here/take.wav"); }},
        {"a link to it", true,
         [&] {
             fs::create_symlink(wav, dir.file("link.mid"));
             return dir.file("link.mid");
         }},
        {"a link to it, not yet made", false,
         [&] {
             fs::create_symlink("take.wav", dir.file("ahead.mid"));
             return dir.file("ahead.mid");
         }},
        {"a hard link", true,
         [&] {
             fs::create_hard_link(wav, dir.file("hard.mid"));
             return dir.file("hard.mid");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(wav);
        if (c.soundThere) soundtest::writeFile(wav, "old sound");
        const std::string midi = c.midi();
        std::vector<std::string> before;
        for (const auto& e : fs::directory_iterator(dir.path)) before.push_back(e.path());
        testing::internal::CaptureStderr();
        int code = OfflineRender::run(
            {"--render", dir.file("scene.dat"), "--seconds", "1", "--midi", midi, wav});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find("would overwrite the sound"), std::string::npos) << err;
        if (c.soundThere) {
            EXPECT_EQ(bytes(wav), "old sound");
        } else {
            EXPECT_FALSE(fs::exists(wav));
        }
        std::vector<std::string> after;
        for (const auto& e : fs::directory_iterator(dir.path)) after.push_back(e.path());
        EXPECT_EQ(after.size(), before.size());
        fs::remove(midi);
        Sampler::samples.clear();
    }
}

// Both outputs are checked before the rendering: a MIDI file that cannot be
// written (no such folder, or a folder in its place) leaves the sound file as
// it was, or absent, and so does a MIDI path that is the scene.
TEST_F(Render, AnUnwritableMidiFileLeavesBothOutputsAsTheyWere) {
    soundtest::writeFile(dir.file("scene.dat"), oneBallScene(80));
    fs::create_directories(dir.file("folder.mid"));
    soundtest::writeFile(dir.file("old.wav"), "old sound");
    struct Case {
        std::string midi, wav, reason;
    };
    for (const Case& c :
         {Case{"/nonexistent/dir/x.mid", "new.wav", "cannot write beside /nonexistent/dir/x.mid"},
          Case{"/nonexistent/dir/x.mid", "old.wav", "No such file"},
          Case{dir.file("folder.mid"), "old.wav", "is a folder"},
          Case{dir.path + "/./scene.dat", "new.wav", "would overwrite the scene"}}) {
        SCOPED_TRACE(c.midi + " " + c.wav);
        testing::internal::CaptureStderr();
        int code = OfflineRender::run({"--render", dir.file("scene.dat"), "--seconds", "1",
                                       "--midi", c.midi, dir.file(c.wav)});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir.file("new.wav")));
        EXPECT_EQ(bytes(dir.file("old.wav")), "old sound");
        EXPECT_EQ(bytes(dir.file("scene.dat")), oneBallScene(80));
        Sampler::samples.clear();
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.mid", "old.wav", "scene.dat", "sfx"}));
}

// The window the program would open decides what sounds: a sphere 700 px
// right of the centre is heard in the default 1280 x 720 window, but lies
// beyond the edge of a kept 800 x 450 window.
TEST_F(Render, TheKeptWindowSizeDecidesWhichSpheresSound) {
    std::string wide = renderScene(oneBallScene(80, 0, 700), 2.0, "wide.wav");
    WindowSettings small;
    small.width = 800;
    small.height = 450;
    ASSERT_TRUE(small.save());
    ofSoundResetForTesting();
    std::string narrow = renderScene(oneBallScene(80, 0, 700), 2.0, "narrow.wav");
    auto heard = ofSoundLoadBuffer(wide);
    auto silent = ofSoundLoadBuffer(narrow);
    ASSERT_TRUE(heard && silent);
    EXPECT_GE(onsets(*heard).size(), 4u);
    EXPECT_TRUE(onsets(*silent).empty());
}

namespace {

std::string sphereOf(const std::string& sampleId, int x = 0) {
    return "<sphere>\n    <sampleId>" + sampleId + "</sampleId>\n    <centerX>" +
           std::to_string(x) +
           "</centerX>\n    <centerY>0</centerY>\n    <element>\n"
           "        <started>0</started>\n        <ballEndX>" +
           std::to_string(x + 400) +
           "</ballEndX>\n        <ballEndY>0</ballEndY>\n"
           "        <sliderPercent>1</sliderPercent>\n    </element>\n</sphere>\n";
}

const std::string viewOnly =
    "<tView>\n    <centerx>640</centerx>\n    <centery>360</centery>\n"
    "    <leftx>641</leftx>\n    <lefty>360</lefty>\n</tView>\n";

std::vector<std::string> linesWith(const std::vector<std::string>& log, const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        if (line.find(text) != std::string::npos) out.push_back(line);
    }
    return out;
}

}  // namespace

// Spheres whose sample the bank lacks are named in the log, each sample once;
// the spheres that have theirs still sound.
TEST_F(Render, MissingSamplesAreNamedOnceEachAndTheRestSounds) {
    const std::string scene = viewOnly + sphereOf("50") + sphereOf("50", 10) + sphereOf("-5") +
                              sphereOf("2147483648") + sphereOf("0");
    ofLogCapture(true);
    std::string out = renderScene(scene, 2.0, "some.wav");
    std::vector<std::string> log = ofLogCaptured();
    ofLogCapture(false);
    std::vector<std::string> missing = linesWith(log, "has no sample");
    ASSERT_EQ(missing.size(), 3u);
    for (const char* id : {"sample 50;", "sample -5;", "sample 2147483648;"}) {
        EXPECT_EQ(linesWith(missing, id).size(), 1u) << id;
    }
    auto sound = ofSoundLoadBuffer(out);
    ASSERT_TRUE(sound);
    EXPECT_FALSE(onsets(*sound).empty());
}

// With no sphere that has its sample there is nothing to render: an error,
// and no file, whether the samples are missing or the whole sample folder.
TEST_F(Render, ASceneWhoseEverySphereIsMissingItsSampleFails) {
    soundtest::writeFile(dir.file("lost.dat"), viewOnly + sphereOf("50") + sphereOf("-5"));
    soundtest::writeFile(dir.file("fine.dat"), viewOnly + sphereOf("0"));
    struct Case {
        const char* scene;
        bool withFolder;
    };
    for (Case c : {Case{"lost.dat", true}, Case{"fine.dat", false}}) {
        SCOPED_TRACE(c.scene);
        if (!c.withFolder) fs::remove_all(dir.file("sfx"));
        Sampler::samples.clear();
        testing::internal::CaptureStderr();
        int code = OfflineRender::run(
            {"--render", dir.file(c.scene), "--seconds", "1", dir.file("o.wav")});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find("nothing would sound"), std::string::npos) << err;
        EXPECT_NE(err.find(c.withFolder ? "no sample 50" : "no sample 0"), std::string::npos)
            << err;
        EXPECT_FALSE(fs::exists(dir.file("o.wav")));
    }
}

// Four balls on tracks of 2 to 5 steps, dragged out at odd moments while the
// scene ran at 120 BPM with the grid on: every impact of the rendered scene
// falls on a sixteenth note (125 ms, 6000 frames) to one sample.
TEST_F(Render, BallsMadeOnTheGridSoundOnSixteenths) {
    {
        ofTestSetElapsedTimeMillis(0);
        Orbiloom scene;
        scene.sceneFileName = dir.file("scene.dat");
        Sampler::loadDir("sfx");
        scene.setup(false);
        Orbiloom::tView.center.set(640, 360);
        Orbiloom::tView.left.set(641, 360);
        scene.toggleGrid();
        scene.setTempoFromOutside(120);
        Sphere* sphere = new Sphere(Orbiloom::context, ofVec2f(0, 0), 0);
        scene.spheres.push_back(sphere);
        long long t = 500;
        for (int steps : {2, 3, 4, 5}) {
            const float a = 0.7f * float(steps);
            const ofVec2f end = ofVec2f(cosf(a), sinf(a)) * float(300 + 40 * steps);
            ofTestSetElapsedTimeMillis(t += 1237);
            sphere->onDrag(end);
            sphere->onRelease(end);
        }
        scene.save();
        Sampler::samples.clear();
    }
    ofSoundResetForTesting();
    auto sound = ofSoundLoadBuffer(renderScene("", 6.0, "grid.wav"));
    ASSERT_TRUE(sound);
    std::vector<long long> impacts = onsets(*sound);
    // Impacts of different balls on one sixteenth sound as one onset.
    ASSERT_GE(impacts.size(), 24u);
    for (long long f : impacts) {
        const long long off = f - (f + 3000) / 6000 * 6000;
        EXPECT_LE(std::llabs(off), 1) << "impact at frame " << f;
    }
}

// --tempo plays a scene saved without one at the given tempo: a 2-step ball
// strikes every eighth note, the first a sixteenth after its start.
TEST_F(Render, TheTempoOptionSetsTheTempo) {
    for (double bpm : {120.0, 75.0}) {
        SCOPED_TRACE(bpm);
        ofSoundResetForTesting();
        auto sound = ofSoundLoadBuffer(renderScene(oneBallScene(80), 3.0, "tempo.wav", bpm));
        ASSERT_TRUE(sound);
        std::vector<long long> impacts = onsets(*sound);
        const double sixteenth = 48000 * 15 / bpm;
        ASSERT_GE(impacts.size(), 4u);
        for (std::size_t k = 0; k < impacts.size(); ++k) {
            EXPECT_NEAR(double(impacts[k]), sixteenth * double(1 + 2 * k), 1) << k;
        }
    }
}

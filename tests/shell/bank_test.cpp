#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Orbiloom.h"
#include "Sampler.h"
#include "SphereElement.h"
#include "ofSoundMixer.h"
#include "shell_fixture.h"

namespace {

// A quiet 16-bit mono WAV of half a second at 8 kHz.
void writeWav(const std::string& file) {
    const std::uint32_t rate = 8000, frames = 4000, bytes = frames * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>((i % 40) * 100));
}

// Eleven minutes of 8-bit mono at 44.1 kHz, as a sparse file: beyond the
// length a sample may have, yet cheap to write.
void writeLongWav(const std::string& file) {
    const std::uint32_t rate = 44100, frames = rate * 60 * 11;
    {
        std::ofstream out(file, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + frames);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate);
        u16(1);
        u16(8);
        out.write("data", 4);
        u32(frames);
    }
    std::filesystem::resize_file(file, 44 + frames);
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

class BankTest : public TempDataTest {
protected:
    void SetUp() override {
        TempDataTest::SetUp();
        ofSoundResetForTesting();
        clearBank();
        std::filesystem::create_directory(path("sfx"));
    }
    void TearDown() override {
        clearBank();
        ofSoundSetLoadLimits({});
        ofSoundResetForTesting();
        TempDataTest::TearDown();
    }
    static void clearBank() {
        for (Sample* s : Sampler::samples) delete s;
        Sampler::samples.clear();
    }
    void addNumbered(int count) {
        for (int i = 0; i < count; ++i) writeWav(path("sfx/" + std::to_string(i) + ".wav"));
    }
    static std::vector<std::string> bankFiles();
    static std::vector<std::string> elementFiles();
    static std::string fileName(const std::string& p) { return p.substr(p.rfind('/') + 1); }
    // Plays id and returns the voice it started, or null when none started.
    static const ofSoundVoiceInfo* playAndFind(int id, float volume, float speed,
                                               std::vector<ofSoundVoiceInfo>& voices) {
        const std::uint64_t before = ofSoundGetVoicesStarted();
        Sampler::play(id, volume, speed);
        if (ofSoundGetVoicesStarted() == before) return nullptr;
        voices = ofSoundGetVoices();
        return voices.empty() ? nullptr : &voices.back();
    }
};

TEST_F(BankTest, EmptyOrMissingFolderGivesAnEmptyBankThatPlaysNothing) {
    Sampler::loadDir("no-such-folder");
    EXPECT_TRUE(Sampler::samples.empty());
    const std::uint64_t before = ofSoundGetVoicesStarted();
    Sampler::play(0, 1, 1);
    EXPECT_EQ(ofSoundGetVoicesStarted(), before);
}

// Names of the files the bank plays for ids 0 .. size - 1, "-" for silence.
std::vector<std::string> BankTest::bankFiles() {
    std::vector<std::string> files;
    std::vector<ofSoundVoiceInfo> voices;
    for (int id = 0; id < static_cast<int>(Sampler::samples.size()); ++id) {
        const ofSoundVoiceInfo* v = playAndFind(id, 1, 1, voices);
        files.push_back(v == nullptr ? "-" : fileName(v->path));
    }
    return files;
}

// The same for the elements of a sphere of each sample id.
std::vector<std::string> BankTest::elementFiles() {
    Orbiloom::setClassTunables();
    Orbiloom::zoomLevel = 1;
    std::vector<std::string> files;
    for (int id = 0; id < static_cast<int>(Sampler::samples.size()); ++id) {
        SphereElement e(Orbiloom::context, ofVec2f(0, 0), ofVec2f(400, 0), 0.5f, 0, id);
        e.update();
        std::vector<ofSoundSourceInfo> sources = ofSoundGetSources();
        files.push_back(sources.empty() ? "-" : fileName(sources.back().path));
    }
    return files;
}

// Stray files once shifted every later index, and a sphere of a named sample
// was silent. Now the selector's preview and the sphere's balls play one file.
TEST_F(BankTest, OnlySoundFilesAreSamplesAndElementsPlayTheBanksEntry) {
    for (const char* name : {"2.wav", "3.wav~", "3.wav.asd", "0.wav", "03.wav", "3.WAV", "3.wav",
                             "kick.wav", "notes.txt", "1.wav", ".hidden.wav"})
        writeWav(path(std::string("sfx/") + name));
    std::ofstream(path("sfx/broken.wav")) << "not a sound\n";
    std::filesystem::create_directory(path("sfx/sub"));

    ofLogCapture(true);
    Sampler::loadDir("sfx");
    const std::vector<std::string> log = ofLogCaptured();
    ofLogCapture(false);

    const std::vector<std::string> expected = {"0.wav",  "1.wav", "2.wav",   "3.wav",
                                               "03.wav", "3.WAV", "kick.wav"};
    EXPECT_EQ(bankFiles(), expected);
    EXPECT_EQ(elementFiles(), expected);
    // One line for each file left out, and none for the hidden one.
    ASSERT_EQ(log.size(), 5u);
    for (const char* name : {"3.wav~", "3.wav.asd", "notes.txt", "sub", "broken.wav"}) {
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) {
                                    return line.find(std::string("sfx/") + name + "\"") !=
                                           std::string::npos;
                                }),
                  1)
            << name;
    }
}

// A numbered file keeps its sector whatever else the folder holds, so scenes
// keep meaning what they meant; named files fill the free sectors in order.
TEST_F(BankTest, NamedFilesFillTheSectorsNoNumberedFileTakes) {
    for (const char* name :
         {"5.wav", "d.wav", "0.wav", "c.wav", "2.wav", "a.wav", "b.wav", "100.wav"})
        writeWav(path(std::string("sfx/") + name));
    // A numbered file that does not load keeps its sector, silent.
    std::ofstream(path("sfx/7.wav")) << "not a sound\n";
    Sampler::loadDir("sfx");
    EXPECT_EQ(bankFiles(), (std::vector<std::string>{"0.wav", "100.wav", "2.wav", "a.wav", "b.wav",
                                                     "5.wav", "c.wav", "-", "d.wav"}));
    EXPECT_EQ(elementFiles()[5], "5.wav");
    EXPECT_EQ(Sampler::getPath(7), "");
    EXPECT_EQ(Sampler::getPath(9), "");
    EXPECT_EQ(Sampler::getPath(-1), "");

    // Sectors below the highest number that nothing fills stay silent.
    clearBank();
    std::filesystem::remove_all(path("sfx"));
    std::filesystem::create_directory(path("sfx"));
    writeWav(path("sfx/0.wav"));
    writeWav(path("sfx/3.wav"));
    ofLogCapture(true);
    Sampler::loadDir("sfx");
    const std::vector<std::string> log = ofLogCaptured();
    ofLogCapture(false);
    EXPECT_EQ(bankFiles(), (std::vector<std::string>{"0.wav", "-", "-", "3.wav"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("sectors 1, 2;"), std::string::npos) << log[0];
}

// A whole recording in the folder is refused from its header alone, and a
// bank beyond its memory budget keeps the samples loaded first (the lowest
// sectors); every refusal says why, and the other samples play.
TEST_F(BankTest, SamplesBeyondTheLimitsAreRefusedAndTheRestKept) {
    addNumbered(3);
    writeLongWav(path("sfx/1.wav"));
    writeWav(path("sfx/kick.wav"));
    const std::size_t budget = Sampler::sampleMemoryBudget;
    // Each short sample takes about 16 kB decoded: two fit, a third does not.
    Sampler::sampleMemoryBudget = 40000;
    ofLogCapture(true);
    Sampler::loadDir("sfx");
    const std::vector<std::string> log = ofLogCaptured();
    ofLogCapture(false);
    Sampler::sampleMemoryBudget = budget;

    EXPECT_EQ(bankFiles(), (std::vector<std::string>{"0.wav", "-", "2.wav"}));
    EXPECT_LE(ofSoundDecodedBytes(), 40000u);
    auto said = [&](const std::string& text) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(said("1.wav\": it lasts 11 minutes, and a sound may last at most 10 minutes"), 1);
    EXPECT_EQ(said("kick.wav\": its "), 1);
    EXPECT_EQ(said("beyond their budget"), 1);
    EXPECT_EQ(said("for sector 1;"), 1);
}

TEST_F(BankTest, LoadingAgainAppendsAfterTheExistingEntries) {
    addNumbered(2);
    Sampler::loadDir("sfx");
    Sampler::loadDir("sfx");
    EXPECT_EQ(Sampler::samples.size(), 4u);
    for (Sample* s : Sampler::samples) {
        EXPECT_EQ(s->nextPlayer, 0);
        EXPECT_TRUE(s->players[0].getMultiPlay());
        EXPECT_TRUE(s->players[1].getMultiPlay());
    }
}

TEST_F(BankTest, PlayClampsIdentifierVolumeAndSpeed) {
    addNumbered(8);
    Sampler::loadDir("sfx");
    const struct {
        int id;
        float volume, speed;
        const char* file;
        float gain, rate;
    } cases[] = {
        {-5, 1, 1, "sfx/0.wav", 0.2f, 1},
        {1000, 0.5f, 1, "sfx/7.wav", 0.1f, 1},
        {3, 3, 5, "sfx/3.wav", 0.2f, 2},
        {4, -1, 0, "sfx/4.wav", 0, 0.1f},
        {5, 0.25f, 0.5f, "sfx/5.wav", 0.05f, 0.5f},
    };
    std::vector<ofSoundVoiceInfo> voices;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const ofSoundVoiceInfo* v = playAndFind(c.id, c.volume, c.speed, voices);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(endsWith(v->path, c.file)) << v->path;
        EXPECT_FLOAT_EQ(v->gain, c.gain);
        EXPECT_FLOAT_EQ(v->speed, c.rate);
    }
    // Values that are no numbers at all start nothing.
    EXPECT_EQ(playAndFind(2, NAN, 1, voices), nullptr);
    EXPECT_EQ(playAndFind(2, 1, INFINITY, voices), nullptr);
}

TEST_F(BankTest, TwoPlayersTakeTurnsSoAThirdPlayCutsTheOldestVoice) {
    addNumbered(2);
    Sampler::loadDir("sfx");
    std::vector<ofSoundVoiceInfo> voices;
    const unsigned long long first = playAndFind(0, 1, 1, voices)->playerId;
    EXPECT_EQ(Sampler::samples[0]->nextPlayer, 1);
    const unsigned long long second = playAndFind(0, 1, 1, voices)->playerId;
    EXPECT_NE(first, second);
    // Another entry in between cuts nothing.
    playAndFind(1, 1, 1, voices);
    playAndFind(1, 1, 1, voices);
    for (const ofSoundVoiceInfo& v : ofSoundGetVoices()) EXPECT_FALSE(v.stopping);

    const unsigned long long third = playAndFind(0, 1, 1, voices)->playerId;
    EXPECT_EQ(third, first);
    EXPECT_EQ(Sampler::samples[0]->nextPlayer, 1);
    int sounding = 0, stopping = 0;
    for (const ofSoundVoiceInfo& v : ofSoundGetVoices()) {
        if (!endsWith(v.path, "sfx/0.wav")) {
            EXPECT_FALSE(v.stopping);
            continue;
        }
        if (v.stopping) {
            ++stopping;
            EXPECT_EQ(v.playerId, first);
        } else {
            ++sounding;
        }
    }
    EXPECT_EQ(sounding, 2);
    EXPECT_LE(stopping, 1);  // the cut voice may already be gone
}

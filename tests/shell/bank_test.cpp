#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Sampler.h"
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

TEST_F(BankTest, NumberedFilesSitAtTheirNumberAndTheRestFollowByName) {
    for (const char* name : {"10.wav", "2.wav", "b.txt", "0.wav", "a.wav", "1.wav", ".hidden.wav"})
        writeWav(path(std::string("sfx/") + name));
    std::filesystem::create_directory(path("sfx/sub"));
    Sampler::loadDir("sfx");
    ASSERT_EQ(Sampler::samples.size(), 7u);

    // b.txt is a WAV in disguise: entries load whatever the sound layer reads.
    const char* expected[] = {"sfx/0.wav",  "sfx/1.wav", "sfx/2.wav",
                              "sfx/10.wav", "sfx/a.wav", "sfx/b.txt"};
    std::vector<ofSoundVoiceInfo> voices;
    for (int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        const ofSoundVoiceInfo* v = playAndFind(id, 1, 1, voices);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(endsWith(v->path, expected[id])) << v->path;
    }
    // The sub-folder keeps its identifier and plays silently.
    EXPECT_EQ(playAndFind(6, 1, 1, voices), nullptr);
    EXPECT_EQ(Sampler::samples[0]->nextPlayer, 1);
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

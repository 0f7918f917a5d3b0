// The float WAV writer: a header that states what is on disk, RF64 once the
// file outgrows what a WAV header can state, and files made exclusively.
#include <gtest/gtest.h>

#include <filesystem>

#include "SoundTestSupport.h"
#include "ofSoundBuffer.h"
#include "ofSoundFile.h"

using namespace soundtest;
namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WavWriter : public ::testing::Test {
protected:
    void TearDown() override { ofSoundWavWriter::wavLimit = defaultLimit; }

    // The file as a reader sees it now, through a copy of its own name, so
    // that the cache of decoded files cannot answer with an earlier state.
    std::shared_ptr<const ofSoundBuffer> readCopy(const std::string& path, std::string& bytes) {
        std::string copy = dir.file("copy" + std::to_string(copies++) + ".wav");
        fs::copy_file(path, copy);
        bytes = readBytes(copy);
        return ofSoundLoadBuffer(copy);
    }

    const std::uint64_t defaultLimit = ofSoundWavWriter::wavLimit;
    TempDir dir;
    int copies = 0;
};

}  // namespace

TEST_F(WavWriter, AFileThatOutgrowsWavBecomesRf64AndReadsBackWhole) {
    EXPECT_EQ(defaultLimit, 0xffffffffu);  // 4 GiB: what the RIFF size field holds
    // A 94-byte header (86 after the first eight) and room for 300 stereo frames.
    ofSoundWavWriter::wavLimit = 86 + 300 * 8;
    const std::vector<float> sound = tone(48000, 2, 1000, 440, 0.5);
    const std::string path = dir.file("take.wav");
    ofSoundWavWriter w;
    std::string error, bytes;
    ASSERT_TRUE(w.open(path, 48000, 2, error)) << error;

    ASSERT_TRUE(w.write(sound.data(), 300, error)) << error;
    w.updateHeader();
    auto atLimit = readCopy(path, bytes);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->frames, 300u);

    ASSERT_TRUE(w.write(sound.data() + 600, 1, error)) << error;
    w.updateHeader();
    auto past = readCopy(path, bytes);
    EXPECT_EQ(bytes.substr(0, 4), "RF64");
    EXPECT_TRUE(w.isRf64());
    ASSERT_TRUE(past);
    EXPECT_EQ(past->frames, 301u);

    ASSERT_TRUE(w.write(sound.data() + 602, 699, error)) << error;
    ASSERT_TRUE(w.close(error)) << error;
    auto whole = readCopy(path, bytes);
    EXPECT_EQ(bytes.substr(0, 4), "RF64");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->sampleRate, 48000);
    EXPECT_EQ(whole->channels, 2);
    ASSERT_EQ(whole->frames, 1000u);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), whole->data()));
}

TEST_F(WavWriter, ASmallFileStaysPlainWav) {
    const std::vector<float> sound = tone(44100, 1, 500, 300, 0.5);
    const std::string path = dir.file("small.wav");
    ofSoundWavWriter w;
    std::string error, bytes;
    ASSERT_TRUE(w.open(path, 44100, 1, error)) << error;
    ASSERT_TRUE(w.write(sound.data(), sound.size(), error)) << error;
    ASSERT_TRUE(w.close(error)) << error;
    auto back = readCopy(path, bytes);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.size(), 94u + 4 * sound.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channels, 1);
    ASSERT_EQ(back->frames, 500u);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), back->data()));
}

// An exclusive open leaves whatever is at the path alone: a file another
// process made a moment ago, or a link pointing elsewhere.
TEST_F(WavWriter, AnExclusiveOpenNeverTakesOverWhatIsThere) {
    writeFile(dir.file("theirs.wav"), "theirs");
    fs::create_symlink(dir.file("elsewhere.wav"), dir.file("link.wav"));
    for (const char* name : {"theirs.wav", "link.wav"}) {
        SCOPED_TRACE(name);
        ofSoundWavWriter w;
        std::string error;
        EXPECT_FALSE(w.open(dir.file(name), 48000, 2, error, ofSoundWavWriter::Create::exclusive));
        EXPECT_TRUE(w.alreadyExists());
        EXPECT_FALSE(w.isOpen());
    }
    EXPECT_EQ(readBytes(dir.file("theirs.wav")), "theirs");
    EXPECT_FALSE(fs::exists(dir.file("elsewhere.wav")));

    ofSoundWavWriter fresh;
    std::string error;
    EXPECT_TRUE(
        fresh.open(dir.file("new.wav"), 48000, 2, error, ofSoundWavWriter::Create::exclusive));
    EXPECT_FALSE(fresh.alreadyExists());
    EXPECT_FALSE(
        fresh.open(dir.file("none/new.wav"), 48000, 2, error, ofSoundWavWriter::Create::exclusive));
    EXPECT_FALSE(fresh.alreadyExists());
    EXPECT_FALSE(error.empty());
}

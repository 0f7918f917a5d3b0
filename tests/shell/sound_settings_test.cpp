#include <gtest/gtest.h>

#include <string>

#include "SoundSettings.h"
#include "ofLog.h"
#include "shell_fixture.h"

namespace {

std::string fileText(const std::string& value) {
    return "<sound>\n    <buffer>" + value + "</buffer>\n</sound>\n";
}

}  // namespace

TEST(SoundSettingsText, BlockSizesAreReadAndAnythingElseIsRefused) {
    struct Case {
        std::string text;
        int frames;  // 0: refused
    };
    const Case cases[] = {
        {fileText("512"), 512},
        {fileText(" 256\n"), 256},  // a hand edit's spaces
        {fileText("64"), 64},
        {fileText("8192"), 8192},
        {fileText("32"), 0},     // below the smallest block
        {fileText("16384"), 0},  // beyond the largest
        {fileText("500"), 0},    // not a power of two
        {fileText("-512"), 0},
        {fileText("512x"), 0},
        {fileText(""), 0},
        {fileText("99999999999"), 0},
        {"<sound><buffer>256</buffer><buffer>512</buffer></sound>", 0},
        {"<window><buffer>256</buffer></window>", 0},
        {"<sound><buffer>256</buffer>", 0},  // cut short
        {"", 0},
    };
    for (const Case& c : cases) {
        int frames = 0;
        EXPECT_EQ(SoundSettings::framesFromText(c.text, frames), c.frames != 0) << c.text;
        if (c.frames != 0) {
            EXPECT_EQ(frames, c.frames) << c.text;
        }
    }
}

// A missing file leaves the default without a word; a damaged one says so once.
TEST_F(TempDataTest, SoundSettingsMissingIsSilentDamagedIsLoggedAndIgnored) {
    const std::string file = path("sound.xml");
    ofLogCapture(true);
    EXPECT_EQ(SoundSettings::load(file), 0);
    EXPECT_TRUE(ofLogCaptured().empty());
    data.write("sound.xml", fileText("1000"));
    EXPECT_EQ(SoundSettings::load(file), 0);
    EXPECT_EQ(ofLogCaptured().size(), 1u);
    data.write("sound.xml", fileText("1024"));
    EXPECT_EQ(SoundSettings::load(file), 1024);
    ofLogCapture(false);
}

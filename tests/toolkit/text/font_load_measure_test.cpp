// Loading, measuring and the glyph atlas of the TrueType font, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "ofAppState.h"
#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofTexture.h"
#include "ofTrueTypeFont.h"

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream(kDejaVu)) GTEST_SKIP() << "DejaVu Sans is not installed";
    }
};

int countAlpha(const ofTexture& t, bool (*pred)(unsigned char)) {
    const auto& px = t.getPixels();
    int n = 0;
    for (std::size_t i = 3; i < px.size(); i += 4) n += pred(px[i]) ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(FontTest, LoadsAndWidthGrowsWithTextAndSize) {
    ofTrueTypeFont small, big;
    ASSERT_TRUE(small.loadFont(kDejaVu, 32));
    ASSERT_TRUE(big.loadFont(kDejaVu, 64));
    EXPECT_TRUE(big.isLoaded());
    EXPECT_EQ(big.getSize(), 64);

    EXPECT_EQ(big.stringWidth(""), 0);
    float w1 = big.stringWidth("1"), w12 = big.stringWidth("12"), w123 = big.stringWidth("123");
    EXPECT_GT(w1, 0);
    EXPECT_GT(w12, w1);
    EXPECT_GT(w123, w12);
    // Advances, not ink: a space has width, and widths add up for digits,
    // which have no kerning between them.
    EXPECT_GT(big.stringWidth(" "), 0);
    EXPECT_FLOAT_EQ(w12, w1 + big.stringWidth("2"));
    // DejaVu Sans kerns "AV" closer than its two advances.
    EXPECT_LT(big.stringWidth("AV"), big.stringWidth("A") + big.stringWidth("V"));

    float ratio = big.stringWidth("Orbiloom") / small.stringWidth("Orbiloom");
    EXPECT_NEAR(ratio, 2.0f, 0.15f);
}

TEST_F(FontTest, HeightIsInkHeight) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.loadFont(kDejaVu, 64));
    float hx = font.stringHeight("x"), hX = font.stringHeight("X"), hXg = font.stringHeight("Xg");
    EXPECT_GT(hx, 0);
    EXPECT_LT(hx, hX);
    EXPECT_LT(hX, hXg);
    // A capital is roughly three quarters of the size, a descender adds a fifth.
    EXPECT_NEAR(hX, 0.73f * 64, 3);
    EXPECT_NEAR(hXg - hX, 0.23f * 64, 3);
    // Height of several glyphs is the span of their ink, not a sum.
    EXPECT_FLOAT_EQ(font.stringHeight("XXX"), hX);
    EXPECT_EQ(font.stringHeight(""), 0);
    EXPECT_EQ(font.stringHeight("   "), 0);
    // A second line lies one line height lower.
    EXPECT_NEAR(font.stringHeight("X\nX"), font.getLineHeight() + hX, 0.01f);
    EXPECT_GT(font.getLineHeight(), 64 * 0.9f);
}

TEST_F(FontTest, DpiScalesTheSize) {
    ofTrueTypeFont at72, at144;
    ASSERT_TRUE(at72.loadFont(kDejaVu, 40, true, false, false, 0.3f, 0));
    ASSERT_TRUE(at144.loadFont(kDejaVu, 20, true, false, false, 0.3f, 144));
    EXPECT_NEAR(at144.stringWidth("Orbiloom"), at72.stringWidth("Orbiloom"), 3);
    EXPECT_NEAR(at144.stringHeight("Xg"), at72.stringHeight("Xg"), 2);
}

// Text is UTF-8: a character beyond the base set is rasterised when first
// met, whichever set was loaded; one the font lacks and bytes that are not
// UTF-8 take the placeholder's width, never nothing and never a neighbour's.
TEST_F(FontTest, Utf8TextMeasuresEveryCharacterWithAPlaceholderForTheMissing) {
    ofTrueTypeFont basic, full;
    ASSERT_TRUE(basic.loadFont(kDejaVu, 32, true, false));
    ASSERT_TRUE(full.loadFont(kDejaVu, 32, true, true));
    const std::string eAcute = "\xC3\xA9", note = "\xE2\x99\xAB";  // U+00E9, U+266B
    for (ofTrueTypeFont* font : {&basic, &full}) {
        EXPECT_GT(font->stringWidth(eAcute), 0);
        EXPECT_GT(font->stringHeight(eAcute), font->stringHeight("e"));
        EXPECT_GT(font->stringWidth("a" + note), font->stringWidth("a"));
    }
    EXPECT_EQ(basic.stringWidth(eAcute), full.stringWidth(eAcute));
    const float placeholder = basic.stringWidth("\xEF\xBF\xBD");  // U+FFFD itself
    ASSERT_GT(placeholder, 0);
    // Each byte that starts no valid sequence is one placeholder.
    const std::pair<std::string, int> broken[] = {
        {"\xE9", 1}, {"\xC3", 1}, {"\x80", 1}, {"\xED\xA0\x80", 3}, {"\xC0\xAF", 2}};
    for (const auto& [bytes, placeholders] : broken) {
        EXPECT_FLOAT_EQ(
            basic.stringWidth("a" + bytes + "b"),
            basic.stringWidth("a") + float(placeholders) * placeholder + basic.stringWidth("b"))
            << "bytes of length " << bytes.size();
    }
    // A character the font has no glyph for (a private-use one).
    EXPECT_FLOAT_EQ(basic.stringWidth("\xEE\x80\x80"), placeholder);
    EXPECT_EQ(full.stringWidth("ab"), basic.stringWidth("ab"));
}

TEST_F(FontTest, AtlasIsWhiteWithCoverageInAlpha) {
    ofTrueTypeFont smooth, sharp;
    ASSERT_TRUE(smooth.loadFont(kDejaVu, 24, true));
    ASSERT_TRUE(sharp.loadFont(kDejaVu, 24, false));
    const ofTexture& atlas = smooth.getAtlas();
    ASSERT_TRUE(atlas.isAllocated());
    EXPECT_EQ(atlas.getInternalFormat(), GL_RGBA);
    const auto& px = atlas.getPixels();
    ASSERT_EQ(px.size(), std::size_t(atlas.getWidth() * atlas.getHeight() * 4));
    bool white = true;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        white = white && px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255;
    }
    EXPECT_TRUE(white);

    auto opaque = [](unsigned char a) { return a == 255; };
    auto partial = [](unsigned char a) { return a > 0 && a < 255; };
    // 95 glyphs of 24 px leave plenty of full coverage and, smoothed, soft edges.
    EXPECT_GT(countAlpha(atlas, opaque), 95 * 10);
    EXPECT_GT(countAlpha(atlas, partial), 95 * 5);
    EXPECT_GT(countAlpha(sharp.getAtlas(), opaque), 95 * 10);
    EXPECT_EQ(countAlpha(sharp.getAtlas(), partial), 0);
}

TEST_F(FontTest, ResolvesNamesAgainstTheDataFolder) {
    std::string root = ofGetDataPathRoot();
    ofSetDataPathRoot("/usr/share/fonts/truetype/dejavu");
    ofTrueTypeFont font;
    bool loaded = font.loadFont("DejaVuSans.ttf", 20);
    ofSetDataPathRoot(root);
    EXPECT_TRUE(loaded);
    EXPECT_GT(font.stringWidth("a"), 0);
}

struct BadFontCase {
    const char* name;
    std::string file;
    int size;
};

class BadFontTest : public ::testing::TestWithParam<BadFontCase> {};

TEST_P(BadFontTest, StaysUnloadedWithOneLogLine) {
    const BadFontCase& c = GetParam();
    ofTrueTypeFont font;
    ofLogCapture(true);
    EXPECT_FALSE(font.loadFont(c.file, c.size));
    std::vector<std::string> lines = ofLogCaptured();
    ofLogCapture(false);

    EXPECT_FALSE(font.isLoaded());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[error]"), std::string::npos) << lines[0];
    std::string base = c.file.substr(c.file.find_last_of('/') + 1);
    EXPECT_NE(lines[0].find(base), std::string::npos) << lines[0];

    EXPECT_EQ(font.stringWidth("Xg"), 0);
    EXPECT_EQ(font.stringHeight("Xg"), 0);
    EXPECT_EQ(font.getSize(), 0);
    EXPECT_FALSE(font.getAtlas().isAllocated());
    // Drawing and measuring again stay silent: no log line per frame.
    ofLogCapture(true);
    for (int i = 0; i < 3; ++i) font.drawString("Xg", 10, 10);
    EXPECT_TRUE(ofLogCaptured().empty());
    ofLogCapture(false);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFontTest,
    ::testing::Values(BadFontCase{"missing", std::string(TEST_DATA_DIR) + "/text/nope.ttf", 20},
                      BadFontCase{"garbage", std::string(TEST_DATA_DIR) + "/text/garbage.ttf", 20},
                      BadFontCase{"truncated", std::string(TEST_DATA_DIR) + "/text/truncated.ttf",
                                  20},
                      BadFontCase{"empty", std::string(TEST_DATA_DIR) + "/text/empty.ttf", 20},
                      BadFontCase{"zeroSize", kDejaVu, 0}),
    [](const ::testing::TestParamInfo<BadFontCase>& i) { return std::string(i.param.name); });

TEST_F(FontTest, FailedReloadLeavesTheFontUnloaded) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.loadFont(kDejaVu, 20));
    ofLogCapture(true);
    EXPECT_FALSE(font.loadFont(std::string(TEST_DATA_DIR) + "/text/garbage.ttf", 20));
    ofLogCapture(false);
    EXPECT_FALSE(font.isLoaded());
    EXPECT_EQ(font.stringWidth("a"), 0);
    ASSERT_TRUE(font.loadFont(kDejaVu, 20));
    EXPECT_GT(font.stringWidth("a"), 0);
}

// The program loads the shipped font by its data-folder name at size 64 and
// centres digit labels with it, so those must measure.
TEST(ShippedFont, LoadsAtTheProgramSize) {
    const std::string path = std::string(REPO_DATA_DIR) + "/verdana.ttf";
    if (!std::ifstream(path)) GTEST_SKIP() << "no font in the data folder yet";
    ofTrueTypeFont font;
    ASSERT_TRUE(font.loadFont(path, 64, true, false, false, 0.3f, 0));
    EXPECT_GT(font.stringWidth("7"), 0);
    EXPECT_NEAR(font.stringHeight("7"), 0.73f * 64, 8);
}

TEST_F(FontTest, HighDensityScreenGetsADenserAtlasButTheSameMeasures) {
    ofTrueTypeFont plain, dense;
    ofAppStateSetWindowSize(100, 50);
    ASSERT_TRUE(plain.loadFont(kDejaVu, 32));
    ofAppStateSetPixelSize(200, 100);
    ASSERT_TRUE(dense.loadFont(kDejaVu, 32));
    ofAppStateSetWindowSize(100, 50);
    EXPECT_EQ(plain.getAtlasScale(), 1);
    EXPECT_EQ(dense.getAtlasScale(), 2);
    EXPECT_EQ(dense.getSize(), 32);
    // Twice the pixels each way for the same glyphs.
    const auto ink = [](unsigned char a) { return a > 128; };
    const int plainInk = countAlpha(plain.getAtlas(), ink);
    const int denseInk = countAlpha(dense.getAtlas(), ink);
    EXPECT_GT(denseInk, 3 * plainInk);
    EXPECT_LT(denseInk, 5 * plainInk);
    // Measured in font pixels either way, up to the hinting of each size.
    for (const std::string text : {"Orbiloom", "160", "x\ny"}) {
        SCOPED_TRACE(text);
        EXPECT_NEAR(dense.stringWidth(text), plain.stringWidth(text), 1.5);
        EXPECT_NEAR(dense.stringHeight(text), plain.stringHeight(text), 1.5);
    }
    EXPECT_NEAR(dense.getLineHeight(), plain.getLineHeight(), 1);
}

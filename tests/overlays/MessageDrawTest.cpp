// Messages, the level indicator, the lasting marks and the selector's names,
// read back from offscreen frames.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "FontTools.h"
#include "LevelIndicator.h"
#include "Orbiloom.h"
#include "SampleLook.h"
#include "SampleSelector.h"
#include "Sampler.h"
#include "ScreenText.h"
#include "StatusMarks.h"
#include "ofTestSupport.h"

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class MessageDrawTest : public ::testing::Test {
protected:
    static constexpr int W = 480, H = 320;
    std::vector<unsigned char> px;

    void SetUp() override {
        if (!std::ifstream(kFont)) GTEST_SKIP() << "DejaVu Sans is not installed";
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofAppStateSetWindowSize(W, H);
        Orbiloom::setClassTunables();
        FontTools::loadFont(kFont, 64);
        ofBackground(255, 255, 255);
        ofTestBeginFrame();
    }
    void TearDown() override { ofTestDestroyContext(); }

    void read() { px = ofTestReadPixels(); }
    const unsigned char* at(int x, int y) const { return &px[(std::size_t(y) * W + x) * 4]; }
    // Pixels of the box for which pick(r, g, b) holds.
    template <class Pick>
    int count(int x0, int y0, int x1, int y1, Pick pick) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x) {
                n += pick(at(x, y)[0], at(x, y)[1], at(x, y)[2]) ? 1 : 0;
            }
        }
        return n;
    }
};

}  // namespace

// Over a black sphere and over the white canvas alike, a line reads: light text
// on a backdrop that darkens what is under it, from the margin on.
TEST_F(MessageDrawTest, AMessageStandsOnABackdropThatReadsOverADarkSphere) {
    ofSetColor(10, 10, 10);
    ofFill();
    ofCircle(120, 100, 90);
    const float w =
        ScreenText::draw("Recording stopped", 60, 80, ofColor{255, 255, 255, 255}, 1, 400);
    read();
    ASSERT_GT(w, 100);
    const int h = static_cast<int>(ScreenText::lineHeight());
    // Text pixels, bright, inside the backdrop over the sphere.
    EXPECT_GT(count(60, 80, 60 + int(w), 80 + h, [](int r, int, int) { return r > 180; }), 60);
    // The backdrop's padding over the white canvas beyond the sphere is dark grey.
    const unsigned char* pad = at(60 + int(w) - 2, 82);
    EXPECT_LT(pad[0], 110);
    EXPECT_GT(pad[0], 60);
    EXPECT_EQ(at(60 + int(w) + 3, 82)[0], 255) << "the backdrop ends with the text";
}

// A line too long for its room ends in an ellipsis at a word and stays inside.
TEST_F(MessageDrawTest, ALongLineIsShortenedToItsRoom) {
    const std::string text =
        "Not added: a-very-long-file-name.wav (not a sound file the bank reads)";
    const float w = ScreenText::draw(text, 40, 40, ofColor{255, 255, 255, 255}, 1, 250);
    read();
    EXPECT_LE(w, 250);
    EXPECT_GT(w, 80);
    EXPECT_EQ(count(40 + 251, 30, W, 90, [](int r, int, int) { return r < 250; }), 0);
}

// The fit itself, with a measure of ten units per byte ("…" is three bytes).
TEST(ScreenTextFit, CutsAtTheLastWordThatLeavesRoomForTheEllipsis) {
    auto measure = [](const std::string& t) { return 10.0f * float(t.size()); };
    struct Case {
        std::string text;
        float room;
        std::string fitted;
    };
    const Case cases[] = {
        {"short", 50, "short"},
        {"one two three", 130, "one two three"},
        {"one two three", 129, "one two\xE2\x80\xA6"},
        {"one two three", 100, "one two\xE2\x80\xA6"},
        {"one two three", 99, "one\xE2\x80\xA6"},
        {"one   two three", 99, "one\xE2\x80\xA6"},  // spaces never end the cut
        {"longwordonly", 80, "longw\xE2\x80\xA6"},   // one word: cut between characters
        {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 70,
         "\xC3\xBC\xC3\xBC\xE2\x80\xA6"},  // never mid-character
        {"anything", 29, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.room));
        const std::string got = ScreenText::fit(c.text, c.room, measure);
        EXPECT_EQ(got, c.fitted);
        EXPECT_LE(measure(got), c.room);
    }
}

// The indicator's filled dot and its name follow the level; it fades to a
// trace when nothing changes and comes back in full on a change.
TEST_F(MessageDrawTest, TheLevelIndicatorShowsEachLevel) {
    LevelIndicator indicator;
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        indicator.update(level, 0.3f + float(level), 1000);
        ofTestBeginFrame();
        indicator.draw(1000);
        read();
        for (int dot : {0, 1, 2}) {
            const ofVec2f c = LevelIndicator::dotCentre(dot);
            const unsigned char* p = at(int(c.x), int(c.y));
            if (dot == level) {
                EXPECT_GT(p[0], 240) << "dot " << dot << " filled";
            } else {
                EXPECT_LT(p[0], 100) << "dot " << dot << " open";
            }
        }
        const ofRectangle box = LevelIndicator::dotsBox();
        const float nameW = ScreenText::textWidth(LevelIndicator::name(level));
        EXPECT_GT(count(int(box.x - nameW - 10), int(box.y), int(box.x), int(box.y + box.height),
                        [](int r, int, int) { return r > 200; }),
                  20)
            << "the name left of the dots";
        EXPECT_EQ(count(0, 0, W, int(box.y) - 2, [](int r, int, int) { return r < 250; }), 0);
    }
    EXPECT_FLOAT_EQ(indicator.opacity(1000 + LevelIndicator::showMillis), 1);
    const long long later = 1000 + LevelIndicator::showMillis + LevelIndicator::fadeMillis;
    EXPECT_FLOAT_EQ(indicator.opacity(later), LevelIndicator::restingOpacity);
    indicator.update(2, 2.3f, later);
    EXPECT_FLOAT_EQ(indicator.opacity(later), LevelIndicator::restingOpacity) << "no change";
    indicator.update(2, 2.2f, later);
    EXPECT_FLOAT_EQ(indicator.opacity(later), 1) << "the zoom moved";
}

TEST_F(MessageDrawTest, TheMarksShowOnlyWhileTheirStateHolds) {
    StatusMarks marks;
    const int top = int(StatusMarks::rowTop()), bottom = top + int(ScreenText::lineHeight());
    auto red = [](int r, int g, int b) { return r > 180 && g < 110 && b < 110; };
    auto drawn = [&] {
        ofTestBeginFrame();
        marks.draw();
        read();
        return count(0, 0, W, H, [](int r, int, int) { return r < 250; });
    };
    EXPECT_EQ(drawn(), 0);
    marks.notSaved = true;
    drawn();
    EXPECT_GT(count(W / 2, top, W, bottom, red), 20) << "the red mark, right";
    marks.silent = true;
    const int both = drawn();
    marks.notSaved = false;
    EXPECT_LT(drawn(), both);
    EXPECT_EQ(count(0, 0, W, H, red), 0);
}

// Open, every sector carries its sample's name in its colour, along the
// middle of the sector, and a band of that colour at its outer edge.
TEST_F(MessageDrawTest, SelectorSectorsCarryTheirNamesAndColours) {
    std::vector<Sample*> saved = Sampler::samples;
    Sampler::samples.clear();
    const char* names[] = {"kick", "snare", "hat", "bell"};
    for (const char* n : names) {
        Sample* s = new Sample();
        s->path = std::string("sfx/") + n + ".wav";
        Sampler::samples.push_back(s);
    }
    SampleSelector selector;
    selector.numSamples = 4;
    selector.center = ofVec2f(240, 160);
    selector.isOpen = true;
    selector.update(ofVec2f(240, 160), 1);
    ofTestBeginFrame();
    selector.draw();
    read();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(SampleLook::name(i), names[i]);
        const ofColor c = SampleLook::colour(i);
        auto near = [&](int r, int g, int b) {
            return std::abs(r - c.r) < 60 && std::abs(g - c.g) < 60 && std::abs(b - c.b) < 60;
        };
        const float a = float(M_PI) / 2 * (float(i) + 0.5f);
        const ofVec2f mid = selector.center + ofVec2f(std::cos(a), std::sin(a)) * 96;
        EXPECT_GT(count(int(mid.x) - 30, int(mid.y) - 12, int(mid.x) + 30, int(mid.y) + 12, near),
                  5)
            << "name in its colour";
        const ofVec2f edge = selector.center + ofVec2f(std::cos(a), std::sin(a)) * 147;
        EXPECT_TRUE(near(at(int(edge.x), int(edge.y))[0], at(int(edge.x), int(edge.y))[1],
                         at(int(edge.x), int(edge.y))[2]))
            << "the band";
    }
    for (Sample* s : Sampler::samples) delete s;
    Sampler::samples = saved;
}

// Colours are stable, distinct for neighbouring indices, and dark enough to
// read on white and light enough not to vanish on the zoomed-in grey.
TEST(SampleColours, AreStableDistinctAndReadableOnBothBackgrounds) {
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const ofColor c = SampleLook::colour(i);
        EXPECT_EQ(c.r, SampleLook::colour(i).r);
        const ofColor d = SampleLook::colour(i + 1);
        EXPECT_GT(std::abs(c.r - d.r) + std::abs(c.g - d.g) + std::abs(c.b - d.b), 80);
        const int grey = (c.r * 30 + c.g * 59 + c.b * 11) / 100;
        EXPECT_LT(grey, 170);
        EXPECT_GT(grey, 60);
    }
    EXPECT_EQ(SampleLook::colour(-3).a, 255) << "any index has a colour";
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InfoScreen.h"
#include "TempDataFolder.h"

namespace {

// An info screen as setup leaves it in a 1280 x 720 window, without relying
// on the data folder's picture.
class InfoScreenTest : public ::testing::Test {
protected:
    InfoScreen screen;

    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofTestSetElapsedTimeMillis(1000);
        screen.setup();
        // As with a 16:9 picture, whether or not the data folder has one.
        screen.width = 1280;
    }
    // Frames until y and alpha stop changing, at most `limit`.
    int framesUntilSettled(float InfoScreen::*field, int limit = 1000) {
        int frames = 0;
        float before;
        do {
            before = screen.*field;
            screen.update();
            ++frames;
        } while (screen.*field != before && frames < limit);
        return frames - 1;
    }
    void closeAndSettle() {
        screen.onRelease(ofVec2f(640, 360));
        framesUntilSettled(&InfoScreen::y);
    }
};

TEST_F(InfoScreenTest, SetupOpensTheScreenFullHeight) {
    EXPECT_TRUE(screen.isOpen);
    EXPECT_FALSE(screen.isDragging);
    EXPECT_FLOAT_EQ(screen.height, 720);
    EXPECT_FLOAT_EQ(screen.y, 720);
    EXPECT_FLOAT_EQ(screen.targetY, 720);
    EXPECT_FLOAT_EQ(screen.alpha, 255);
    EXPECT_FLOAT_EQ(screen.easing, 0.1f);
    EXPECT_FLOAT_EQ(screen.closedY, 40);
    EXPECT_EQ(screen.fadeDelay, 6000);
    EXPECT_EQ(screen.closeTime, 0);
}

TEST_F(InfoScreenTest, PictureKeepsItsAspectAtFullHeightAndIsCentred) {
    // A 1000 x 500 picture written to a temporary data folder.
    InfoScreen loaded;
    {
        TempDataFolder data;
        ofImage picture;
        std::vector<unsigned char> pixels(1000 * 500 * 4, 128);
        picture.setFromPixels(pixels.data(), 1000, 500, 4);
        ASSERT_TRUE(picture.saveImage(ofToDataPath("info_p.png")));
        loaded.setup();
    }
    EXPECT_FLOAT_EQ(loaded.width, 1440);
    EXPECT_FLOAT_EQ(loaded.height, 720);
    EXPECT_FLOAT_EQ(loaded.imageX(), -80);
    loaded.centerImage = false;
    EXPECT_FLOAT_EQ(loaded.imageX(), 0);
}

TEST_F(InfoScreenTest, MissingPictureLeavesAZeroWidthAndTheVeil) {
    std::string oldRoot = ofGetDataPathRoot();
    ofSetDataPathRoot(::testing::TempDir() + "no_such_folder");
    InfoScreen bare;
    bare.setup();
    ofSetDataPathRoot(oldRoot);
    EXPECT_FLOAT_EQ(bare.width, 0);
    EXPECT_TRUE(bare.isOpen);
    EXPECT_EQ(bare.veilAlpha(), 200);
}

TEST_F(InfoScreenTest, VeilFollowsThePictureEdge) {
    const struct {
        float y;
        int alpha;
    } cases[] = {{720, 200}, {380, 100}, {40, 0}, {0, 0}, {900, 200}, {41, 0}};
    for (auto k : cases) {
        screen.y = k.y;
        EXPECT_EQ(screen.veilAlpha(), k.alpha) << "y " << k.y;
    }
}

TEST_F(InfoScreenTest, ConsumesGesturesOnlyWhileOpen) {
    ofVec2f p(640, 500);
    EXPECT_TRUE(screen.onTouch(p));
    EXPECT_TRUE(screen.onDrag(p));
    EXPECT_FLOAT_EQ(screen.targetY, 720) << "an ordinary drag moves nothing";
    // Any release closes the open screen, even outside the picture.
    ofTestAdvanceMillis(234);
    EXPECT_TRUE(screen.onRelease(ofVec2f(-50, 900)));
    EXPECT_FALSE(screen.isOpen);
    EXPECT_FLOAT_EQ(screen.targetY, 40);
    EXPECT_FLOAT_EQ(screen.easing, 0.06f);
    EXPECT_EQ(screen.closeTime, 1234);

    EXPECT_FALSE(screen.onTouch(p));
    EXPECT_FALSE(screen.onDrag(p));
    EXPECT_FALSE(screen.onRelease(p));
}

TEST_F(InfoScreenTest, SlidesUpThenFadesAfterMoreThanSixSeconds) {
    screen.onRelease(ofVec2f(640, 360));
    EXPECT_EQ(framesUntilSettled(&InfoScreen::y), 106);
    EXPECT_FLOAT_EQ(screen.y, 40);
    EXPECT_FLOAT_EQ(screen.alpha, 255);

    ofTestAdvanceMillis(6000);
    screen.update();
    EXPECT_FLOAT_EQ(screen.targetAlpha, 255) << "exactly 6000 ms is not yet late enough";
    ofTestAdvanceMillis(1);
    EXPECT_EQ(framesUntilSettled(&InfoScreen::alpha), 90);
    EXPECT_FLOAT_EQ(screen.alpha, 0);
}

TEST_F(InfoScreenTest, ReleaseAtTheClocksFirstMillisecondStillFades) {
    ofTestSetElapsedTimeMillis(0);
    screen.onRelease(ofVec2f(0, 0));
    ofTestAdvanceMillis(6002);
    screen.update();
    EXPECT_FLOAT_EQ(screen.targetAlpha, 0);
}

TEST_F(InfoScreenTest, TouchOnTheStripPullsThePictureBackOpen) {
    closeAndSettle();
    ofTestAdvanceMillis(5000);
    EXPECT_TRUE(screen.onTouch(ofVec2f(640, 20)));
    EXPECT_TRUE(screen.isDragging);
    EXPECT_TRUE(screen.onDrag(ofVec2f(640, 400)));
    EXPECT_FLOAT_EQ(screen.targetY, 440);

    // Held longer than the fade delay: the strip does not fade while pulled.
    ofTestAdvanceMillis(3000);
    screen.update();
    EXPECT_FLOAT_EQ(screen.targetAlpha, 255);

    EXPECT_TRUE(screen.onRelease(ofVec2f(640, 400)));  // below 0.34 x 720
    EXPECT_FALSE(screen.isDragging);
    EXPECT_TRUE(screen.isOpen);
    EXPECT_FLOAT_EQ(screen.targetY, 720);
    EXPECT_TRUE(screen.onTouch(ofVec2f(640, 600)));

    // Open again, it closes at the next release as at start.
    screen.onDrag(ofVec2f(640, 600));
    EXPECT_TRUE(screen.onRelease(ofVec2f(640, 600)));
    EXPECT_FALSE(screen.isOpen);
    EXPECT_FLOAT_EQ(screen.targetY, 40);
}

TEST_F(InfoScreenTest, StripLetGoHighUpClosesAgainAndRestartsTheFade) {
    closeAndSettle();
    ofTestAdvanceMillis(6001);
    screen.update();
    screen.update();
    ASSERT_LT(screen.alpha, 255);
    EXPECT_TRUE(screen.onTouch(ofVec2f(100, 39)));
    EXPECT_FLOAT_EQ(screen.targetAlpha, 255) << "a fading strip comes back";
    screen.onDrag(ofVec2f(100, 200));
    int releasedAt = static_cast<int>(ofGetElapsedTimeMillis());
    EXPECT_TRUE(screen.onRelease(ofVec2f(100, 244)));  // just above 0.34 x 720
    EXPECT_FALSE(screen.isOpen);
    EXPECT_FLOAT_EQ(screen.targetY, 40);
    EXPECT_EQ(screen.closeTime, releasedAt);
    EXPECT_FALSE(screen.onTouch(ofVec2f(640, 360)));
}

TEST_F(InfoScreenTest, OnlyAVisibleStripCanBeGrabbed) {
    // While still sliding, touches below the strip reach the scene at once.
    screen.onRelease(ofVec2f(640, 360));
    screen.update();
    EXPECT_FALSE(screen.onTouch(ofVec2f(640, 300)));
    EXPECT_FALSE(screen.onTouch(ofVec2f(640, 40)));
    EXPECT_FALSE(screen.isDragging);

    // Beside a picture narrower than the window, and once it is gone.
    screen.width = 400;
    EXPECT_FALSE(screen.onTouch(ofVec2f(100, 20)));
    EXPECT_TRUE(screen.onTouch(ofVec2f(640, 20)));
    screen.onRelease(ofVec2f(640, 20));
    screen.alpha = 0;
    EXPECT_FALSE(screen.onTouch(ofVec2f(640, 20)));
}

}  // namespace

TEST_F(InfoScreenTest, NewWindowHeightKeepsThePictureWhereItIsBetweenStripAndFullHeight) {
    // Open: the picture fills the new height at once.
    screen.windowResized(1920, 1080);
    EXPECT_FLOAT_EQ(screen.height, 1080);
    EXPECT_FLOAT_EQ(screen.y, 1080);
    EXPECT_FLOAT_EQ(screen.targetY, 1080);
    EXPECT_EQ(screen.veilAlpha(), 200);

    // Halfway up its slide it stays halfway: 40 + (560 - 40) / 1040 x 410.
    screen.onRelease(ofVec2f(640, 360));
    screen.y = 560;
    screen.windowResized(800, 450);
    EXPECT_FLOAT_EQ(screen.y, 245);
    EXPECT_FLOAT_EQ(screen.targetY, 40);  // still closing to the strip
    EXPECT_EQ(screen.veilAlpha(), 100);

    // Closed, the strip stays 40 px.
    screen.y = screen.targetY = 40;
    screen.windowResized(1280, 720);
    EXPECT_FLOAT_EQ(screen.y, 40);
    screen.windowResized(0, 0);  // minimised: nothing changes
    EXPECT_FLOAT_EQ(screen.height, 720);
}

TEST_F(InfoScreenTest, PictureWidthFollowsTheNewHeight) {
    std::string root = ::testing::TempDir() + "infoscreen_resize";
    std::string oldRoot = ofGetDataPathRoot();
    ASSERT_EQ(std::system(("mkdir -p '" + root + "'").c_str()), 0);
    ofSetDataPathRoot(root);
    ofImage picture;
    std::vector<unsigned char> pixels(160 * 90 * 4, 128);
    picture.setFromPixels(pixels.data(), 160, 90, 4);
    ASSERT_TRUE(picture.saveImage(ofToDataPath("info_p.png")));
    InfoScreen loaded;
    loaded.setup();
    ofSetDataPathRoot(oldRoot);

    ofAppStateSetWindowSize(800, 450);
    loaded.windowResized(800, 450);
    EXPECT_FLOAT_EQ(loaded.width, 800);
    EXPECT_FLOAT_EQ(loaded.imageX(), 0);
    // A portrait window shows the middle of the picture at full height.
    ofAppStateSetWindowSize(640, 900);
    loaded.windowResized(640, 900);
    EXPECT_FLOAT_EQ(loaded.width, 1600);
    EXPECT_FLOAT_EQ(loaded.imageX(), -480);
}

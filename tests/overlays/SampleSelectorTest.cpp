/*
 * Checks how a pointer position picks one of the sample sectors of a round selector. The fixture
 * gives the selector 8 samples, a fixed centre and an open state, and records every samplePreview
 * event. A point counts only inside a ring from 15 to 150 px from the centre, both ends included;
 * outside it the pick is -1. Sectors run clockwise from three o'clock because screen y points
 * down. pickAt feeds update a progress of 1 and reads selectedIndex back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SampleSelector.h"

namespace {

class PreviewRecorder {
public:
    std::vector<int> samples;
    // Keeps each previewed sample in order, so tests can compare whole sequences; every event is
    // expected to carry a zero position.
    void onPreview(SampleSelectorEventArgs& args) {
        samples.push_back(args.sample);
        EXPECT_EQ(args.position, ofVec2f(0, 0));
    }
};

class SampleSelectorTest : public ::testing::Test {
protected:
    SampleSelector selector;
    PreviewRecorder previews;
    const ofVec2f c{400, 300};

    void SetUp() override {
        selector.numSamples = 8;
        selector.center = c;
        selector.isOpen = true;
        ofAddListener(selector.samplePreview, &previews, &PreviewRecorder::onPreview);
    }
    // A progress below 1 means still opening, which picks nothing, so 1 is passed here.
    int pickAt(ofVec2f offset) {
        selector.update(c + offset, 1);
        return selector.selectedIndex;
    }
};

struct SectorCase {
    ofVec2f offset;
    int sector;
};

TEST_F(SampleSelectorTest, SectorsRunClockwiseFromThreeOClock) {
    // With 8 sectors of 45 degrees, (70, 71) lies at about 45.4 degrees and falls in sector 1, and
    // (100, -1) at about 359.4 degrees falls in sector 7.
    const SectorCase cases[] = {
        {{100, 1}, 0},     {{100, 0}, 0},      {{0, 100}, 2},  {{-100, 0}, 4}, {{0, -100}, 6},
        {{100, -1}, 7},    {{70, 71}, 1},      {{-71, 70}, 3}, {{15, 0}, 0},   {{150, 0}, 0},
        {{0, 14.99f}, -1}, {{0, 150.01f}, -1}, {{0, 0}, -1},   {{-150, 0}, 4},
    };
    for (const SectorCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.offset.x << "," << k.offset.y);
        EXPECT_EQ(pickAt(k.offset), k.sector);
        EXPECT_EQ(selector.sectorAt(c + k.offset), k.sector);
    }
}

TEST_F(SampleSelectorTest, AngleJustBelowThreeOClockStaysInTheLastSector) {
    // The pointer one float step above the centre's height, far to the right:
    // a tiny negative angle, which must not round up to a full turn and so
    // name a sector one past the last.
    const float justAbove = std::nextafter(c.y, 0.0f);
    for (int n : {8, 3, 7, 1000}) {
        SCOPED_TRACE(n);
        selector.numSamples = n;
        for (float dx : {149.0f, 150.0f, 100.0f}) {
            selector.update(ofVec2f(c.x + dx, justAbove), 1);
            EXPECT_EQ(selector.selectedIndex, n - 1) << dx;
        }
        EXPECT_EQ(selector.sectorAt(ofVec2f(c.x + 150, c.y)), 0);
    }
    // Closer to a full turn than any angle can say: folded to 0.
    selector.center = ofVec2f(0, 0);
    EXPECT_EQ(selector.sectorAt(ofVec2f(100, -1e-30f)), 0);
}

// With no samples the whole ring is sector 0, while the hole still gives -1.
TEST_F(SampleSelectorTest, EmptyBankMakesTheWholeRingSectorZero) {
    selector.numSamples = 0;
    EXPECT_EQ(pickAt({0, 100}), 0);
    EXPECT_EQ(pickAt({-100, 0}), 0);
    EXPECT_EQ(pickAt({5, 0}), -1);
}

// Straying more than 15 px while opening closes the selector, but position and progress are still
// stored; (9, 12) is exactly 15 px away and keeps it open.
TEST_F(SampleSelectorTest, OpeningPicksNothingAndStrayingCancels) {
    selector.update(c + ofVec2f(0, 100), 0.99f);
    EXPECT_EQ(selector.selectedIndex, -1);
    EXPECT_EQ(selector.lastSelectedIndex, -1);
    EXPECT_FALSE(selector.isOpen) << "100 px away while opening cancels";

    selector.isOpen = true;
    selector.update(c + ofVec2f(9, 12), 0.5f);  // exactly 15 px
    EXPECT_TRUE(selector.isOpen);
    selector.update(c + ofVec2f(16, 0), 0.5f);
    EXPECT_FALSE(selector.isOpen);
    EXPECT_EQ(selector.position, c + ofVec2f(16, 0));
    EXPECT_FLOAT_EQ(selector.progress, 0.5f);
    EXPECT_TRUE(previews.samples.empty());
}

// A preview fires on each change to a new sector while open, so leaving the ring and coming back
// to sector 2 fires it again.
TEST_F(SampleSelectorTest, PreviewFiresOncePerSectorEntry) {
    selector.update(c, 0.5f);
    selector.update(c + ofVec2f(100, 5), 0.9f);  // still opening: silent
    selector.isOpen = true;
    selector.update(c + ofVec2f(100, 5), 1);  // first open frame already in the ring
    selector.update(c + ofVec2f(100, 10), 1);
    selector.update(c + ofVec2f(70, 71), 1);
    selector.update(c + ofVec2f(0, 100), 1);
    EXPECT_EQ(previews.samples, (std::vector<int>{0, 1, 2}));

    selector.update(c + ofVec2f(0, 200), 1);  // out of the ring
    selector.update(c + ofVec2f(0, 100), 1);  // back into the same sector
    selector.update(c + ofVec2f(0, 5), 1);    // into the hole
    EXPECT_EQ(previews.samples, (std::vector<int>{0, 1, 2, 2}));
    EXPECT_EQ(selector.selectedIndex, -1);
}

// A closed selector still updates selectedIndex but stays silent.
TEST_F(SampleSelectorTest, CancelledSelectorPicksButNeverPreviews) {
    selector.isOpen = false;
    EXPECT_EQ(pickAt({0, 100}), 2);
    EXPECT_TRUE(previews.samples.empty());
}

}  // namespace

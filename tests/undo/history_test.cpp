// The history's bounds, on spheres built directly: by count and by memory,
// the oldest steps going first.
#include <gtest/gtest.h>

#include <vector>

#include "Orbiloom.h"
#include "Sphere.h"
#include "SphereElement.h"
#include "TempDataFolder.h"
#include "UndoHistory.h"

namespace {

class HistoryBounds : public ::testing::Test {
protected:
    TempDataFolder data;  // no samples: each sphere's missing one is logged once
    std::vector<Sphere*> spheres;
    UndoHistory history{Orbiloom::context};

    void SetUp() override {
        Orbiloom::setClassTunables();
        Orbiloom::zoomLevel = 1;
    }
    void TearDown() override {
        for (Sphere* s : spheres) delete s;
    }
    // A sphere of n balls.
    Sphere* sphereOf(int n) {
        auto* s = new Sphere(Orbiloom::context, ofVec2f(0, 0), 7);
        ofSoundLoadBatch sounds;
        for (int i = 0; i < n; ++i) s->addElement(ofVec2f(0, 400), 0.5f, i);
        spheres.push_back(s);
        return s;
    }
    // One finished gesture that sets the first ball's slider.
    void setSlider(Sphere* s, float value) {
        history.beginGesture(spheres, s);
        s->elements[0]->sliderPercent = value;
        history.endGesture(spheres);
    }
};

TEST_F(HistoryBounds, TheOldestStepsGoBeyondTheCount) {
    Sphere* s = sphereOf(1);
    const int edits = static_cast<int>(UndoHistory::maxSteps) + 100;
    for (int i = 1; i <= edits; ++i) setSlider(s, i / 1000.0f);
    EXPECT_EQ(history.undoCount(), UndoHistory::maxSteps);
    while (history.undoCount() > 0) history.undo(spheres);
    EXPECT_EQ(history.undo(spheres), "nothing to undo");
    // Back to the state before the oldest step kept: after the 100th edit.
    EXPECT_FLOAT_EQ(spheres[0]->elements[0]->sliderPercent, 100 / 1000.0f);
}

TEST_F(HistoryBounds, TheOldestStepsGoBeyondTheMemory) {
    // Each slider step on a sphere of 4000 balls adds one list of 4000 (the
    // list before it is the one after the step before).
    Sphere* s = sphereOf(4000);
    const std::size_t perStep = 4000 * sizeof(ElementState);
    const int edits = static_cast<int>(UndoHistory::maxBytes / perStep) + 20;
    ASSERT_LT(edits, static_cast<int>(UndoHistory::maxSteps));
    for (int i = 1; i <= edits; ++i) setSlider(s, i / 1000.0f);
    EXPECT_LE(history.memoryBytes(), UndoHistory::maxBytes);
    EXPECT_LT(history.undoCount(), static_cast<std::size_t>(edits));
    EXPECT_GT(history.undoCount(), static_cast<std::size_t>(edits) - 40);
    const int kept = static_cast<int>(history.undoCount());
    while (history.undoCount() > 0) history.undo(spheres);
    EXPECT_FLOAT_EQ(spheres[0]->elements[0]->sliderPercent, (edits - kept) / 1000.0f);
}

// Steps that leave the balls as they were (moves) share one list of them.
TEST_F(HistoryBounds, MovesHoldTheBallsOnce) {
    Sphere* s = sphereOf(4000);
    for (int i = 0; i < 300; ++i) {
        history.beginGesture(spheres, s);
        s->center += ofVec2f(1, 0);
        for (SphereElement* e : s->elements) e->updatePositions(s->center);
        history.endGesture(spheres);
    }
    EXPECT_EQ(history.undoCount(), 300u);
    EXPECT_LT(history.memoryBytes(), 2 * 4000 * sizeof(ElementState));
}

}  // namespace

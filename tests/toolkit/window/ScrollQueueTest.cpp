// The scroll source: window wheel events wait in one queue and reach the
// addon during the update event, once each and in order.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ofAppRunner.h"
#include "ofxManyMouse.h"

namespace {
class ScrollRecorder : public ofxManyMouse {
public:
    std::vector<std::array<float, 3>> scrolls;  // device, wheel, amount
    void mouseScroll(int device, int wheel, float amount) override {
        scrolls.push_back({float(device), float(wheel), amount});
    }
};

// The queue is process-wide: each test starts from an empty one.
class ScrollQueue : public ::testing::Test {
protected:
    void SetUp() override { ScrollRecorder().poll(); }
};

void fireUpdate() {
    ofEventArgs args;
    ofEvents().update.notify(args);
}
}  // namespace

TEST_F(ScrollQueue, QueuedEventsArriveOnceInOrderDuringTheUpdateEvent) {
    ScrollRecorder addon;
    ofxManyMouse::queueScroll(0, 0, 1);
    ofxManyMouse::queueScroll(0, 1, -2);
    ofxManyMouse::queueScroll(3, 0, -0.25f);  // a fraction of a notch
    EXPECT_TRUE(addon.scrolls.empty());       // nothing before the update event

    fireUpdate();
    std::vector<std::array<float, 3>> expected = {{0, 0, 1}, {0, 1, -2}, {3, 0, -0.25f}};
    EXPECT_EQ(addon.scrolls, expected);

    fireUpdate();
    EXPECT_EQ(addon.scrolls.size(), 3u);
}

TEST_F(ScrollQueue, EventsQueuedWhileDeliveringWaitForTheNextUpdate) {
    struct Requeuer : ScrollRecorder {
        void mouseScroll(int device, int wheel, float amount) override {
            ScrollRecorder::mouseScroll(device, wheel, amount);
            ofxManyMouse::queueScroll(device, wheel, amount + 1);
        }
    } addon;
    ofxManyMouse::queueScroll(0, 0, 1);
    fireUpdate();
    ASSERT_EQ(addon.scrolls.size(), 1u);
    fireUpdate();
    ASSERT_EQ(addon.scrolls.size(), 2u);
    EXPECT_EQ(addon.scrolls[1][2], 2);
}

TEST_F(ScrollQueue, DestroyedAddonStopsListening) {
    std::size_t before = ofEvents().update.size();
    {
        ScrollRecorder addon;
        EXPECT_EQ(ofEvents().update.size(), before + 1);
    }
    EXPECT_EQ(ofEvents().update.size(), before);
    ofxManyMouse::queueScroll(0, 0, 1);
    fireUpdate();  // no listener left: must not touch the destroyed addon
    ScrollRecorder later;
    later.poll();
    EXPECT_EQ(later.scrolls.size(), 1u);  // the event waited in the queue
}

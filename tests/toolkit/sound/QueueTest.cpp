#include <gtest/gtest.h>

#include <thread>

#include "ofSoundQueue.h"

namespace {

// Full and empty are told apart across the wrap of the ring.
TEST(SoundQueue, HoldsExactlyItsCapacityAcrossTheWrap) {
    ofSoundQueue<int> q(3);
    int x = 0;
    for (int round = 0; round < 5; ++round) {
        EXPECT_FALSE(q.pop(x));
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.push(10 * round + i));
        EXPECT_FALSE(q.push(99)) << "full";
        EXPECT_EQ(q.count(), 3u);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(q.pop(x));
            EXPECT_EQ(x, 10 * round + i);
        }
    }
}

// One thread pushes, another pops: every item arrives once and in order.
TEST(SoundQueue, TwoThreadsHandOverInOrder) {
    ofSoundQueue<int> q(64);
    constexpr int n = 200000;
    std::thread producer([&] {
        for (int i = 0; i < n;) {
            if (q.push(i)) ++i;
        }
    });
    int expected = 0, x;
    while (expected < n) {
        if (q.pop(x)) {
            ASSERT_EQ(x, expected);
            ++expected;
        }
    }
    producer.join();
    EXPECT_FALSE(q.pop(x));
}

}  // namespace

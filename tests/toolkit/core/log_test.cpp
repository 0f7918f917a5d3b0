// Log lines: repeated warnings of one kind are logged once, then counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofLog.h"

// Key "test: a" is warned for every i from 1 to 1000, so its 1st, 10th, 100th and 1000th uses are
// logged. "test: b" is warned only on even i, so its 10th and 100th come at i = 20 and 200, and
// its 1000th would need i = 2000.
TEST(LogRepeated, FirstOfEachKindThenEveryPowerOfTen) {
    ofLogCapture(true);
    for (int i = 1; i <= 1000; ++i) {
        ofLogWarningRepeated("test: a") << "a " << i;
        if (i % 2 == 0) ofLogWarningRepeated("test: b") << "b " << i;
        // An unkeyed warning is logged as is, uncounted, in its place among the others.
        if (i == 500) ofLogWarning() << "plain";
    }
    std::vector<std::string> lines = ofLogCaptured();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[warning] a 1", "[warning] b 2", "[warning] a 10 (10 times so far)",
                         "[warning] b 20 (10 times so far)", "[warning] a 100 (100 times so far)",
                         "[warning] b 200 (100 times so far)", "[warning] plain",
                         "[warning] a 1000 (1000 times so far)"}));
    // A new capture starts the counts afresh.
    ofLogCapture(true);
    ofLogWarningRepeated("test: a") << "a again";
    EXPECT_EQ(ofLogCaptured(), (std::vector<std::string>{"[warning] a again"}));
    ofLogCapture(false);
}

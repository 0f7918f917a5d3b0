#pragma once
// A temporary data folder made the toolkit's data folder for one test, so the
// shell's set-up and saves never touch the repository's data.
#include <gtest/gtest.h>

#include <string>

#include "TempDataFolder.h"
#include "ofMain.h"

class TempDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
    }
    std::string path(const std::string& name) const { return data.path(name); }

    TempDataFolder data;
};

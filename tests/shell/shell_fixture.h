#pragma once
// A temporary data folder made the toolkit's data folder for one test, so the
// shell's set-up and saves never touch the repository's data.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ofMain.h"

class TempDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
        char pattern[] = "/tmp/orbiloom-shell-XXXXXX";
        dataDir = mkdtemp(pattern);
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dataDir);
    }
    void TearDown() override {
        ofSetDataPathRoot(previousRoot);
        std::filesystem::remove_all(dataDir);
    }
    std::string path(const std::string& name) const { return dataDir + "/" + name; }

    std::string dataDir;
    std::string previousRoot;
};

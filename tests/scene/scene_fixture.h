#pragma once
// A scene set up in a 1280 x 720 window at 60 fps, reading and writing only a
// fresh temporary data folder, with the class-wide blend weights reset.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Orbiloom.h"
#include "Sphere.h"
#include "ofMain.h"

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
        ofSetFrameRate(60);
        char pattern[] = "/tmp/orbiloom-scene-XXXXXX";
        dataDir = mkdtemp(pattern);
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dataDir);
        Orbiloom::level0Percent = Orbiloom::level1Percent = Orbiloom::level2Percent = 0;
        scene = std::make_unique<Orbiloom>();
        scene->setup();
    }
    void TearDown() override {
        scene.reset();
        ofSetDataPathRoot(previousRoot);
        std::filesystem::remove_all(dataDir);
    }

    // Shows the view at once: scale s and translation (tx, ty), targets alike.
    static void showView(float s, float tx, float ty) {
        TangibleView& v = Orbiloom::tView;
        v.center.set(tx, ty);
        v.left.set(tx + s, ty);
        v.calcTranstormation();
        v.translation = v.targetTranslation;
        v.scale = v.targetScale;
    }

    std::unique_ptr<Orbiloom> scene;
    std::string dataDir;
    std::string previousRoot;
};

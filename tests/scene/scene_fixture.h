#pragma once
// A scene set up in a 1280 x 720 window at 60 fps, reading and writing only a
// fresh temporary data folder, with the class-wide blend weights reset.
#include <gtest/gtest.h>

#include <memory>

#include "Orbiloom.h"
#include "Sphere.h"
#include "TempDataFolder.h"
#include "ofMain.h"

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
        ofSetFrameRate(60);
        Orbiloom::level0Percent = Orbiloom::level1Percent = Orbiloom::level2Percent = 0;
        scene = std::make_unique<Orbiloom>();
        scene->setup();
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

    TempDataFolder data;
    std::unique_ptr<Orbiloom> scene;
};

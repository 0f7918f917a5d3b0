#pragma once
// A set-up scene read from a small scene file in a temporary data folder (with
// the samples its spheres play), the help closed, a running manual clock, and
// the gestures as the application hands them over. Sphere A (sample 1) sits at
// the world origin with three balls, sphere B (sample 2) below left with none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "SphereElement.h"
#include "TempDataFolder.h"

class UndoTest : public ::testing::Test {
public:  // the table of edits drives the scene from outside
    TempDataFolder data;
    Orbiloom scene;
    static constexpr float levelScale[3] = {1.0f, 0.3f, 0.1f};

    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
        ofTestSetElapsedTimeMillis(100000);
        data.folder("sfx");
        for (std::string name : {"0.wav", "1.wav", "2.wav"}) {
            std::filesystem::copy_file(std::string(REPO_DATA_DIR) + "/sfx/" + name,
                                       data.path("sfx/" + name));
        }
        data.write("orbiloom.dat", startScene);
        // Balls play the bank's entries, as in the program.
        Sampler::loadDir("sfx");
        scene.setup();
        scene.selector.numSamples = 8;
        scene.infoScreen.isOpen = false;
        ASSERT_EQ(scene.spheres.size(), 2u);
        ASSERT_EQ(a()->elements.size(), 3u);
    }
    void TearDown() override {
        for (Sample* s : Sampler::samples) delete s;
        Sampler::samples.clear();
    }
    Sphere* a() { return scene.spheres[0]; }
    Sphere* b() { return scene.spheres[1]; }

    // World origin at the window centre, at the scale of a zoom level.
    void viewAt(int level) {
        TangibleView& v = Orbiloom::tView;
        v.center = v.translation = v.targetTranslation = ofVec2f(640, 360);
        v.left = v.center + ofVec2f(levelScale[level], 0);
        v.scale = v.targetScale = levelScale[level];
        frames(2);
        ASSERT_EQ(Orbiloom::zoomLevel, level);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ofTestAdvanceMillis(16);
            scene.update();
        }
    }
    static ofVec2f screen(ofVec2f world) { return Orbiloom::tView.worldToScreen(world); }
    static ofVec2f polar(ofVec2f c, float degrees, float r) {
        float a = ofDegToRad(degrees);
        return c + ofVec2f(cosf(a), sinf(a)) * r;
    }

    // A press at the first world point, a drag through the others a frame
    // apart, a release at the last.
    void stroke(std::initializer_list<ofVec2f> world) {
        auto it = world.begin();
        scene.onTouch(screen(*it));
        frames(1);
        ofVec2f last = *it;
        for (++it; it != world.end(); ++it) {
            scene.onDrag(screen(*it));
            frames(1);
            last = *it;
        }
        scene.onRelease(screen(last));
        frames(1);
    }

    std::string saved() {
        scene.save();
        return data.read("orbiloom.dat");
    }

    static constexpr const char* startScene =
        "<tView>\n    <centerx>640</centerx>\n    <centery>360</centery>\n"
        "    <leftx>640.3</leftx>\n    <lefty>360</lefty>\n</tView>\n"
        "<sphere>\n    <sampleId>1</sampleId>\n    <centerX>0</centerX>\n"
        "    <centerY>0</centerY>\n"
        "    <element>\n        <started>95000</started>\n        <ballEndX>380</ballEndX>\n"
        "        <ballEndY>0</ballEndY>\n        <sliderPercent>0.25</sliderPercent>\n"
        "    </element>\n"
        "    <element>\n        <started>96123</started>\n        <ballEndX>0</ballEndX>\n"
        "        <ballEndY>420</ballEndY>\n        <sliderPercent>0.5</sliderPercent>\n"
        "    </element>\n"
        "    <element>\n        <started>-4000</started>\n        <ballEndX>-432.879</ballEndX>\n"
        "        <ballEndY>-157.555</ballEndY>\n        <sliderPercent>0.75</sliderPercent>\n"
        "    </element>\n</sphere>\n"
        "<sphere>\n    <sampleId>2</sampleId>\n    <centerX>-1200</centerX>\n"
        "    <centerY>600</centerY>\n</sphere>\n";
};

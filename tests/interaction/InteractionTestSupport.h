#pragma once
// A scene controller with the tunables of a running program, the info screen
// closed and an identity view, for driving the gesture handlers directly.
#include <gtest/gtest.h>

#include "Orbiloom.h"
#include "Sphere.h"
#include "SphereElement.h"

class InteractionTest : public ::testing::Test {
protected:
    Orbiloom scene;

    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofTestSetElapsedTimeMillis(10000);
        Orbiloom::sphereRadius = 300;
        Orbiloom::ballRadius = 50;
        Orbiloom::grabDistanceMultiply = 2.5f;
        Orbiloom::zoomLevel = 1;
        Orbiloom::tView = TangibleView();
        setView(ofVec2f(0, 0), 1);
        scene.selectorOpenTime = 500;
        scene.selector.numSamples = 8;
        scene.infoScreen.isOpen = false;
        ofAddListener(scene.selector.sampleSelected, &scene, &Orbiloom::onSampleSelected);
    }

    // Anchors and eased values agree, as after the easing has settled.
    static void setView(ofVec2f translation, float scale) {
        TangibleView& v = Orbiloom::tView;
        v.center = v.translation = v.targetTranslation = translation;
        v.left = translation + ofVec2f(scale, 0);
        v.scale = v.targetScale = scale;
    }

    Sphere* addSphere(ofVec2f center) {
        scene.spheres.push_back(new Sphere(Orbiloom::context, center, 0));
        return scene.spheres.back();
    }

    // An element whose ball track runs from trackStart to trackEnd and whose
    // slider knob sits at knob (world units).
    static SphereElement* addElement(Sphere* s, ofVec2f trackStart, ofVec2f trackEnd,
                                     ofVec2f knob) {
        SphereElement* e =
            new SphereElement(Orbiloom::context, s->center, trackEnd, 0.5f, 0, s->sampleId);
        e->ballStart = trackStart;
        e->ballEnd = e->ballPos = trackEnd;
        e->sliderPos = knob;
        s->elements.push_back(e);
        return e;
    }

    // What the scene's update does for the selector each frame.
    void selectorFrame() {
        if (scene.isSelecting)
            scene.selector.update(scene.touchPosition, scene.selectorTimer.getProgress());
    }
};

#pragma once
// One voice of a sphere: a ball outside the rim that bounces between its track
// end and the rim, playing the sphere's sample at every impact, and a slider
// inside the disc that sets the playback speed. World units, radians, ms.
//
// The ball moves and flashes frame by frame on musical time (MusicClock); its
// sounds come from its BallVoice, which the audio side plays on their exact
// frames, so the rhythm does not depend on the frame rate. Main thread only.
#include "BallVoice.h"
#include "SceneContext.h"
#include "Timer.h"
#include "ofMain.h"

class SphereElement {
public:
    bool alive = true;
    int sampleId = 0;
    ofVec2f sliderStart, sliderEnd;  // inner and outer end of the slider track
    ofVec2f ballStart, ballEnd;      // rim contact point and outer end of the ball track
    ofVec2f ballPos;                 // current ball centre
    ofVec2f sliderPos;               // current knob
    ofVec2f center;                  // copy of the sphere's centre
    float undoAngle = 0;
    float undoBallDistance = 0;
    double undoStarted = 0;
    float undoSliderPercent = 0;
    bool sliderDragged = false;
    bool ballDragged = false;
    float angle = 0;          // radians, direction from the centre
    float ballDistance = 0;   // rim to track end; multiple of ballStep, >= 2 * ballStep
    float sliderPercent = 0;  // 0..1 in steps of 1/sliderRes
    float sliderLength = 0;
    float volume = 1;    // 0..1, applied at the next impact
    double started = 0;  // musical time at phase 0 (ball at ballEnd), ms
    float bounce = 0;    // |cos(phase)|
    bool positiveHalf = false;
    bool skipTrigger = true;
    bool active = true;  // ball lies outside the sphere
    bool showStepLabels = false;
    int flashDuration = 500;  // ms
    Timer flashTimer;
    BallVoice voice;
    // The frame rule fired in the last update: a sign change of cos that was
    // not skipped. It flashes the ball; the sound comes from the voice.
    bool frameTrigger = false;

    // The scene hands down what the element reads of it; it outlives the element.
    SphereElement(const SceneContext& scene, ofVec2f center, ofVec2f ballPoint, float sliderPercent,
                  double started, int sampleId);
    ~SphereElement() = default;
    SphereElement(const SphereElement&) = delete;
    SphereElement& operator=(const SphereElement&) = delete;

    void update();
    void draw();
    void setBall(ofVec2f p);
    void setSlider(ofVec2f p);
    void updatePositions(ofVec2f center);
    void onUndoDrag();
    void onRelease();
    void setVolume(float volume);
    // Another sample from the next block on, on the unchanged phase origin.
    void setSample(int id);
    void layout();
    // No impact from now on (the ball stopped moving: grabbed, removed,
    // culled, deleted); the next update that finds it moving sounds it again.
    void cancelImpacts();
    // Milliseconds between impacts, and the musical time of impact k (the
    // phase crosses pi/2 + k pi).
    double period() const;
    double impactTime(long long k) const;

private:
    const SceneContext* scene;
    // Sets the direction and the snapped track length from a point the ball
    // was dragged to, and lays the element out; true when the point lies
    // outside the disc. Reads no zoom level, so construction can use it.
    bool placeBall(ofVec2f p);

    // The three zoom-level layers of draw(); weights 0..1, t = flash progress, f = 1 - t.
    void drawLevel0(float w0, float t, float f, float br);
    void drawLevel1(float w1, float br);
    void drawStepLabel();
};

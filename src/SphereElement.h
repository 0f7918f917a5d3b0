#pragma once
// One voice of a sphere, as a model: a ball outside the rim that bounces
// between its track end and the rim, and a slider inside the disc that sets
// the playback speed. It lays its track out, takes the ball and slider drags
// with their undo, and runs the phase frame by frame on musical time
// (MusicClock), telling its BallVoice the line to sound on; the voice plays
// each impact on its exact frame, so the rhythm does not depend on the frame
// rate. BallPainter draws it. World units, radians, ms. Main thread only.
#include "BallVoice.h"
#include "SceneContext.h"
#include "Timer.h"
#include "ofMain.h"

class SphereElement {
public:
    bool alive = true;  // false: the sphere deletes it at its next update
    int sampleId = 0;

    // What the musician set, and where it stands.
    ofVec2f center;           // copy of the sphere's centre
    float angle = 0;          // radians, direction from the centre
    float ballDistance = 0;   // rim to track end; multiple of ballStep, >= 2 * ballStep
    float sliderPercent = 0;  // 0..1 in steps of 1/sliderRes
    double started = 0;       // musical time at phase 0 (ball at ballEnd), ms
    float volume = 1;         // 0..1, applied at the next impact

    // The layout, worked out from the values above.
    ofVec2f sliderStart, sliderEnd;  // inner and outer end of the slider track
    ofVec2f ballStart, ballEnd;      // rim contact point and outer end of the ball track
    ofVec2f sliderPos;               // the knob
    float sliderLength = 0;

    // The frame's state.
    ofVec2f ballPos;              // current ball centre
    float bounce = 0;             // |cos(phase)|
    bool active = true;           // ball lies outside the sphere
    bool sliderDragged = false;   // a slider drag is under way
    bool ballDragged = false;     // a ball drag is under way: phase pinned, silent
    bool showStepLabels = false;  // the ring of step labels, while the ball is dragged
    int flashDuration = 500;      // ms
    Timer flashTimer;             // started at every impact
    // The frame rule fired in the last update: a sign change of cos that was
    // not skipped. It flashes the ball; the sound comes from the voice.
    bool frameTrigger = false;

    BallVoice voice;

    // The scene hands down what the element reads of it; it outlives the element.
    SphereElement(const SceneContext& scene, ofVec2f center, ofVec2f ballPoint, float sliderPercent,
                  double started, int sampleId);
    ~SphereElement() = default;
    SphereElement(const SphereElement&) = delete;
    SphereElement& operator=(const SphereElement&) = delete;

    void update();
    void draw();  // through BallPainter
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
    // The values a drag started from, for its undo.
    struct DragUndo {
        float angle = 0;
        float ballDistance = 0;
        double started = 0;
        float sliderPercent = 0;
    } undo;
    // The phase's last half (cos > 0), and whether its next sign change is
    // skipped (the first update after creation or a grab, and the second of
    // two sign changes in consecutive frames).
    bool positiveHalf = false;
    bool skipTrigger = true;

    // Sets the direction and the snapped track length from a point the ball
    // was dragged to, and lays the element out; true when the point lies
    // outside the disc. Reads no zoom level, so construction can use it.
    bool placeBall(ofVec2f p);
};

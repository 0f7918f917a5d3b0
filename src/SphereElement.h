#pragma once
// One voice of a sphere: a ball outside the rim that bounces between its track
// end and the rim, playing the sphere's sample at every impact, and a slider
// inside the disc that sets the playback speed. World units, radians, ms.
//
// The ball moves and flashes frame by frame, but its sounds are placed on the
// audio clock: every frame the element schedules each impact that falls within
// a short look-ahead at its exact time plus the clock's constant latency, so
// the rhythm does not depend on the frame rate. Main thread only.
#include <array>
#include <cstdint>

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
    long long undoStarted = 0;
    float undoSliderPercent = 0;
    bool sliderDragged = false;
    bool ballDragged = false;
    float angle = 0;          // radians, direction from the centre
    float ballDistance = 0;   // rim to track end; multiple of ballStep, >= 2 * ballStep
    float sliderPercent = 0;  // 0..1 in steps of 1/sliderRes
    float sliderLength = 0;
    float volume = 1;       // 0..1, applied at the next impact
    long long started = 0;  // clock value at phase 0 (ball at ballEnd), ms
    float bounce = 0;       // |cos(phase)|
    bool positiveHalf = false;
    bool skipTrigger = true;
    bool active = true;  // ball lies outside the sphere
    bool showStepLabels = false;
    int flashDuration = 500;  // ms
    Timer flashTimer;
    ofSoundPlayer player;
    // The frame rule fired in the last update: a sign change of cos that was
    // not skipped. It flashes the ball; the sound comes from the schedule.
    bool frameTrigger = false;

    // Impacts that missed their frame, since start: played at once (slightly
    // overdue after a stall, or their frame already rendered), or dropped
    // (overdue by more than lateImpactMillis).
    static long long lateImpactsPlayed, lateImpactsDropped;
    // How long after its time an impact may still sound, ms; a later one is dropped.
    static constexpr double lateImpactMillis = 30;
    // The look-ahead's bounds, ms: frames further apart than the longest make
    // impacts late; the shortest covers a single slow frame (a busy machine's
    // hiccup) that no recent gap announced.
    static constexpr double minLookAheadMillis = 100, maxLookAheadMillis = 250;

    SphereElement(ofVec2f center, ofVec2f ballPoint, float sliderPercent, long long started,
                  int sampleId);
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
    // Another sample from the next impact on: what was scheduled is withdrawn
    // and scheduled again from the unchanged phase origin.
    void setSample(int id);
    void layout();
    // Withdraws the impacts scheduled but not yet begun (the ball stopped
    // moving: grabbed, removed, culled, deleted).
    void cancelImpacts();
    // The next update schedules from its own time on, not from the last one
    // (after the sphere was off screen, or the phase origin was restored).
    void rearm();
    // Exact clock time (ms) of impact k: the phase crosses pi/2 + k pi.
    double impactTime(long long k) const;

private:
    // Sets the direction and the snapped track length from a point the ball
    // was dragged to, and lays the element out; true when the point lies
    // outside the disc. Reads no zoom level, so construction can use it.
    bool placeBall(ofVec2f p);

    // An impact handed to the player that has not begun yet.
    struct Scheduled {
        std::uint64_t frame;
        float gain;
    };
    std::array<Scheduled, 8> pending{};
    int pendingCount = 0;
    double scheduledUntil = 0;  // impacts up to this clock time are handled
    bool armed = false;         // false: the next update starts from its own time
    bool holdNext = false;      // the frame rule skips what falls before the next update
    long long lastUpdate = 0;   // clock of the previous update
    double gapMax[2] = {0, 0};  // longest update gap in this and the previous 2 s
    long long gapSince = 0;     // clock at which gapMax[0] began

    void scheduleImpacts(long long now);
    double lookAhead(long long now);
    void placeImpact(double time, long long now);
    void prunePending();
    void respeedPending();

    // The three zoom-level layers of draw(); weights 0..1, t = flash progress, f = 1 - t.
    void drawLevel0(float w0, float t, float f, float br);
    void drawLevel1(float w1, float br);
    void drawStepLabel();
};

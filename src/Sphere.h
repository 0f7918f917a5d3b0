#pragma once
// One instrument on the canvas: a disc bound to one sample, carrying sound
// elements (balls bouncing on its rim). What a touch, drag or release does
// depends on the zoom level: 2 moves or deletes the sphere, 1 places balls,
// 0 sets sliders. Removal is deferred through `alive`.
#include <vector>

#include "SceneContext.h"
#include "SphereElement.h"
#include "Timer.h"
#include "ofMain.h"

class Sphere {
public:
    // Zoomed out, up to this many balls are joined pair by pair; a sphere with
    // more joins them through at most maxClusters cells of balls.
    static constexpr std::size_t maxPairedBalls = 256;
    static constexpr std::size_t maxClusters = 256;

    ofVec2f center;  // world units
    int sampleId;
    bool alive = true;
    std::vector<SphereElement*> elements;  // owned, creation order
    SphereElement* grabbedElement = nullptr;
    ofVec2f dragOffset;
    bool isDragged = false;
    ofVec2f boundsMin, boundsMax;  // bounding square, world units
    bool onScreen = true;
    Timer growTimer;  // 400 ms grow-in

    // The scene hands down what its spheres read of it; it outlives them.
    Sphere(const SceneContext& scene, ofVec2f center, int sampleId);
    ~Sphere();
    Sphere(const Sphere&) = delete;
    Sphere& operator=(const Sphere&) = delete;

    void update();
    void draw();
    void setVolume(float volume);
    // Gives the sphere and all its balls sample id from their next impact on;
    // the balls keep their rhythm and phase.
    void setSample(int id);
    void onTouch(ofVec2f p);
    void onDrag(ofVec2f p);
    void onRelease(ofVec2f p);
    void onUndoDrag();
    SphereElement* getElementByBall(ofVec2f p, float multiply);
    SphereElement* getElementBySlider(ofVec2f p, float multiply);
    SphereElement* addElement(ofVec2f ballPoint, float sliderPercent, double started);
    void updateBounds();
    // Reads the scene file's elements of this sphere (SceneCopy writes them).
    void load(ofxXmlSettings* xml);
    const SceneContext& context() const { return *scene; }

private:
    const SceneContext* scene;
    void drawConnections(float w2);  // lines between near balls, zoomed out
    void drawClusterConnections(const std::vector<ofVec2f>& balls, float span, float w2);
    void drawName(float alpha);  // zoomed in; alpha 0..1
};

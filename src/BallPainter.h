#pragma once
// Draws one ball with its track and slider, crossfading the zoom levels'
// layers by the scene's blend weights: zoomed in the string, slider track,
// flash bar, speed ring and knob; at the middle level the string, track,
// reach circle, ball and step labels; zoomed out a ring around the sphere
// while the ball flashes. Reads the element and the scene and changes
// neither. World units. Main thread only.
#include "SceneContext.h"
#include "SphereElement.h"

class BallPainter {
public:
    // World units from the track end to the step labels shown while a ball
    // is dragged: far enough out that the ring of labels stays clear of the
    // swollen ball's picture (half side 1.23 x 65 = 80 units) and of the
    // pointer on it.
    static constexpr float dragLabelDistance = 260;

    explicit BallPainter(const SceneContext& scene) : scene(scene) {}
    // Nothing for a ball inside its sphere (inactive).
    void draw(const SphereElement& e) const;

private:
    const SceneContext& scene;
    // The layers of draw(); weights 0..1, t = flash progress, f = 1 - t, br = ball radius.
    void drawLevel0(const SphereElement& e, float w0, float t, float f, float br) const;
    void drawLevel1(const SphereElement& e, float w1, float br) const;
    void drawStepLabel(const SphereElement& e) const;
};

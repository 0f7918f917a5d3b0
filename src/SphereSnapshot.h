#pragma once
// What one sphere holds for the musician, at full precision: its sample, its
// centre and its elements in order, each with the values the scene file keeps.
// Taking one is cheap; putting one back onto the scene's sphere list keeps
// every element that is already as wanted (its sound and rhythm run on
// undisturbed) and builds only the others. Main thread only.
#include <memory>
#include <vector>

#include "ofMain.h"

class Sphere;
class SceneContext;

struct ElementState {
    double started = 0;       // musical ms at phase 0
    float angle = 0;          // radians
    float ballDistance = 0;   // rim to track end, world units
    float sliderPercent = 0;  // 0..1 in slider steps (a drag can leave it above 1)
    // The track's end is worked out from the centre and the values above,
    // except for a ball read from the scene file, which keeps the end the file
    // gave until it is laid out again: that end is kept here, (0, 0) otherwise,
    // so that a moved sphere's balls compare equal to the ones before.
    bool endLaidOut = true;
    ofVec2f ballEnd;
    bool operator==(const ElementState& o) const {
        return started == o.started && angle == o.angle && ballDistance == o.ballDistance &&
               sliderPercent == o.sliderPercent && endLaidOut == o.endLaidOut &&
               ballEnd == o.ballEnd;
    }
    bool operator!=(const ElementState& o) const { return !(*this == o); }
};

using ElementList = std::vector<ElementState>;

struct SphereState {
    int sampleId = 0;
    ofVec2f center;                               // world units
    std::shared_ptr<const ElementList> elements;  // never null; may be shared between states
    bool operator==(const SphereState& o) const {
        return sampleId == o.sampleId && center == o.center && *elements == *o.elements;
    }
    bool operator!=(const SphereState& o) const { return !(*this == o); }
};

// The same for the musician: a ball's end point, which only the scene file's
// rounding sets apart from the rest of it, is left out.
bool sameBall(const ElementState& a, const ElementState& b);
bool sameSphere(const SphereState& a, const SphereState& b);

namespace SphereSnapshot {

// The sphere as the scene file would keep it: elements marked for removal
// are left out.
SphereState capture(const Sphere& sphere);

// Position of a sphere among the spheres not marked for removal; -1 if the
// sphere is not in the list or is marked itself.
int liveIndex(const std::vector<Sphere*>& spheres, const Sphere* sphere);

// Deletes the spheres marked for removal now instead of at the next update.
void dropRemoved(std::vector<Sphere*>& spheres);

// Makes the scene hold `state` at `index` (with no spheres marked for
// removal): inserts a sphere made in `scene` when `replace` is false,
// otherwise brings the sphere there to the state. Returns the sphere.
Sphere* put(const SceneContext& scene, std::vector<Sphere*>& spheres, int index,
            const SphereState& state, bool replace);

// Deletes the sphere at `index` with its elements, which stops their sounds.
void remove(std::vector<Sphere*>& spheres, int index);

}  // namespace SphereSnapshot

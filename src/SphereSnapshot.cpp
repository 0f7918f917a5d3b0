#include "SphereSnapshot.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Sphere.h"
#include "SphereElement.h"

namespace {

// Where the element's layout puts the track's end, worked out the same way.
ofVec2f laidOutEnd(const SceneGeometry& g, const SphereElement& e) {
    ofVec2f u(cosf(e.angle), sinf(e.angle));
    ofVec2f ballStart = e.center + u * (g.sphereRadius + g.ballRadius);
    return ballStart + u * (e.ballDistance - g.ballRadius);
}

ElementState stateOf(const SceneGeometry& g, const SphereElement& e) {
    bool laidOut = e.ballEnd == laidOutEnd(g, e);
    return {e.started,       e.angle, e.ballDistance,
            e.sliderPercent, laidOut, laidOut ? ofVec2f() : e.ballEnd};
}

// Matches a ball wherever its sphere stands; the end point moves with the
// centre and is set afterwards.
struct SameBall {
    bool operator()(const ElementState& a, const ElementState& b) const { return sameBall(a, b); }
};

struct BallHash {
    std::size_t operator()(const ElementState& s) const {
        std::size_t h = std::hash<double>()(s.started);
        for (float v : {s.angle, s.ballDistance, s.sliderPercent}) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = h * 1000003u ^ bits;
        }
        return h;
    }
};

// A new element exactly in the given state. Its direction and track length
// are set as they were, not worked out again from the track's end, so its
// track, slider and rhythm are the old ones to the last bit.
SphereElement* build(const Sphere& sphere, const ElementState& s) {
    ofVec2f u(cosf(s.angle), sinf(s.angle));
    const SceneContext& scene = sphere.context();
    ofVec2f end = sphere.center + u * (scene.geometry.sphereRadius + s.ballDistance);
    auto* e =
        new SphereElement(scene, sphere.center, end, s.sliderPercent, s.started, sphere.sampleId);
    e->angle = s.angle;
    e->ballDistance = s.ballDistance;
    e->sliderPercent = s.sliderPercent;
    e->started = s.started;
    e->layout();
    return e;
}

bool holdsTheSameBalls(const Sphere& sphere, const ElementList& wanted) {
    if (sphere.elements.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const SphereElement& e = *sphere.elements[i];
        if (!e.alive || !sameBall(stateOf(sphere.context().geometry, e), wanted[i])) return false;
    }
    return true;
}

// Elements already in a wanted state are kept (so their sound and phase run
// on), the others deleted, the missing ones built; the order is the wanted one.
void bringElementsTo(Sphere& sphere, const ElementList& wanted) {
    std::unordered_multimap<ElementState, SphereElement*, BallHash, SameBall> spare;
    spare.reserve(sphere.elements.size());
    for (SphereElement* e : sphere.elements) {
        if (e->alive) {
            spare.emplace(stateOf(sphere.context().geometry, *e), e);
        } else {
            if (sphere.grabbedElement == e) sphere.grabbedElement = nullptr;
            delete e;
        }
    }
    std::vector<SphereElement*> result;
    result.reserve(wanted.size());
    for (const ElementState& s : wanted) {
        auto found = spare.find(s);
        if (found != spare.end()) {
            result.push_back(found->second);
            spare.erase(found);
        } else {
            result.push_back(build(sphere, s));
        }
    }
    for (auto& [state, e] : spare) {
        if (sphere.grabbedElement == e) sphere.grabbedElement = nullptr;
        delete e;
    }
    sphere.elements = std::move(result);
}

}  // namespace

bool sameBall(const ElementState& a, const ElementState& b) {
    return a.started == b.started && a.angle == b.angle && a.ballDistance == b.ballDistance &&
           a.sliderPercent == b.sliderPercent;
}

bool sameSphere(const SphereState& a, const SphereState& b) {
    const ElementList& x = *a.elements;
    const ElementList& y = *b.elements;
    if (a.sampleId != b.sampleId || a.center != b.center || x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!sameBall(x[i], y[i])) return false;
    }
    return true;
}

namespace SphereSnapshot {

SphereState capture(const Sphere& sphere) {
    auto elements = std::make_shared<ElementList>();
    elements->reserve(sphere.elements.size());
    for (const SphereElement* e : sphere.elements) {
        if (e->alive) elements->push_back(stateOf(sphere.context().geometry, *e));
    }
    return {sphere.sampleId, sphere.center, std::move(elements)};
}

int liveIndex(const std::vector<Sphere*>& spheres, const Sphere* sphere) {
    int index = 0;
    for (const Sphere* s : spheres) {
        if (s == sphere) return s->alive ? index : -1;
        if (s->alive) ++index;
    }
    return -1;
}

void dropRemoved(std::vector<Sphere*>& spheres) {
    for (auto it = spheres.begin(); it != spheres.end();) {
        if ((*it)->alive) {
            ++it;
        } else {
            delete *it;
            it = spheres.erase(it);
        }
    }
}

Sphere* put(const SceneContext& scene, std::vector<Sphere*>& spheres, int index,
            const SphereState& state, bool replace) {
    if (!replace) {
        spheres.insert(spheres.begin() + index, new Sphere(scene, state.center, state.sampleId));
    }
    Sphere& sphere = *spheres[index];
    sphere.isDragged = false;
    // Every element opens the sphere's one sample: checked on disk once.
    ofSoundLoadBatch sounds;
    // Another sample reaches the balls kept below in their rhythm and phase.
    sphere.setSample(state.sampleId);
    if (!holdsTheSameBalls(sphere, *state.elements)) bringElementsTo(sphere, *state.elements);
    sphere.center = state.center;
    for (std::size_t i = 0; i < sphere.elements.size(); ++i) {
        const ElementState& s = (*state.elements)[i];
        sphere.elements[i]->updatePositions(sphere.center);
        if (!s.endLaidOut) sphere.elements[i]->ballEnd = s.ballEnd;
    }
    sphere.updateBounds();
    return &sphere;
}

void remove(std::vector<Sphere*>& spheres, int index) {
    delete spheres[index];
    spheres.erase(spheres.begin() + index);
}

}  // namespace SphereSnapshot

#pragma once
// The scene as its file keeps it, copied out of the live scene: the view's two
// anchors, the tempo when one is set, and every sphere not marked for removal
// with its balls. Taking one is cheap (plain values); printing it, the bulk of
// a save, may then run on any thread. The one place that says how a scene is
// written. Taking: main thread; the rest: any thread.
#include <string>
#include <vector>

#include "TangibleView.h"
#include "Tempo.h"
#include "ofMain.h"

class Sphere;

struct SceneCopy {
    struct Ball {
        double started = 0;  // musical ms at phase 0
        ofVec2f end;         // world units, the track's outer end
        float slider = 0;    // 0..1
    };
    struct Orb {
        int sampleId = 0;
        ofVec2f center;  // world units
        std::vector<Ball> balls;
    };
    ofVec2f viewCenter, viewLeft;  // window px, the view's anchors
    TempoSetting tempo;            // written only when set
    std::vector<Orb> spheres;

    static SceneCopy take(const TangibleView& view, const Tempo& tempo,
                          const std::vector<Sphere*>& spheres);
    // The file's text: no declaration, four spaces a level, reals as %g.
    std::string text() const;
};

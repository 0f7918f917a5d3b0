#include "SceneCopy.h"

#include <cmath>
#include <cstdio>

#include "Sphere.h"
#include "SphereElement.h"

namespace {

// A phase origin between milliseconds (a ball on a tempo's grid) is written
// with its fraction; a reader that takes whole numbers stops at the point and
// keeps the millisecond. Whole values print as they always did.
void writeStarted(ofxXmlSettings& xml, double started) {
    if (std::floor(started) == started) {
        xml.setValue("started", static_cast<long long>(started));
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", started);
    std::string s(text);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    xml.setValue("started", s);
}

}  // namespace

SceneCopy SceneCopy::take(const TangibleView& view, const Tempo& tempo,
                          const std::vector<Sphere*>& spheres) {
    SceneCopy copy;
    copy.viewCenter = view.center;
    copy.viewLeft = view.left;
    copy.tempo = tempo.setting();
    copy.tempo.bpm = tempo.bpm();
    copy.spheres.reserve(spheres.size());
    for (const Sphere* sphere : spheres) {
        // A sphere dropped on the border band is already gone for the musician,
        // and so is a ball marked for removal.
        if (!sphere->alive) continue;
        Orb& orb = copy.spheres.emplace_back();
        orb.sampleId = sphere->sampleId;
        orb.center = sphere->center;
        orb.balls.reserve(sphere->elements.size());
        for (const SphereElement* e : sphere->elements) {
            if (e->alive) orb.balls.push_back({e->started, e->ballEnd, e->sliderPercent});
        }
    }
    return copy;
}

std::string SceneCopy::text() const {
    ofxXmlSettings xml;
    int view = xml.addTag("tView");
    if (xml.pushTag("tView", view)) {
        xml.setValue("centerx", static_cast<double>(viewCenter.x));
        xml.setValue("centery", static_cast<double>(viewCenter.y));
        xml.setValue("leftx", static_cast<double>(viewLeft.x));
        xml.setValue("lefty", static_cast<double>(viewLeft.y));
        xml.popTag();
    }
    // Scenes that were never given a tempo keep the file they always had.
    if (tempo.set) {
        int index = xml.addTag("tempo");
        if (xml.pushTag("tempo", index)) {
            xml.setValue("bpm", tempo.bpm);
            xml.setValue("grid", tempo.grid ? 1 : 0);
            xml.popTag();
        }
    }
    for (const Orb& orb : spheres) {
        int index = xml.addTag("sphere");
        if (!xml.pushTag("sphere", index)) continue;
        xml.setValue("sampleId", orb.sampleId);
        xml.setValue("centerX", static_cast<double>(orb.center.x));
        xml.setValue("centerY", static_cast<double>(orb.center.y));
        for (const Ball& ball : orb.balls) {
            int b = xml.addTag("element");
            if (!xml.pushTag("element", b)) continue;
            writeStarted(xml, ball.started);
            xml.setValue("ballEndX", static_cast<double>(ball.end.x));
            xml.setValue("ballEndY", static_cast<double>(ball.end.y));
            xml.setValue("sliderPercent", static_cast<double>(ball.slider));
            xml.popTag();
        }
        xml.popTag();
    }
    return xml.toString();
}

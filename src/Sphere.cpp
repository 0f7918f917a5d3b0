#include "Sphere.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "BallClusters.h"
#include "BallPainter.h"
#include "FontTools.h"
#include "MusicClock.h"
#include "SampleLook.h"

namespace {

bool isSaneCoordinate(double v) {
    return std::isfinite(v) && std::fabs(v) <= SceneGeometry::maxWorldCoordinate;
}

// The element recomputes its track end from the saved one, which the file
// holds to six digits; recomputed, it can differ in that last digit. A saved
// end that lies on the track up to that precision is kept as written, so a
// scene read and written again gives the same file.
void keepSavedBallEnd(SphereElement* e, ofVec2f saved) {
    float precision = 1e-4f * (std::fabs(saved.x) + std::fabs(saved.y) + std::fabs(e->center.x) +
                               std::fabs(e->center.y)) +
                      1e-3f;
    if ((e->ballEnd - saved).length() <= precision) e->ballEnd = saved;
}

// Clock values far beyond any run (2^53 ms is 285,000 years) are held there,
// so that the phase arithmetic cannot overflow.
double readStarted(ofxXmlSettings* xml) {
    const long long maxStarted = 1LL << 53;
    const long long whole = std::clamp(xml->getValue("started", 0LL), -maxStarted, maxStarted);
    const std::string text = xml->getValue("started", std::string());
    if (text.find('.') == std::string::npos) return double(whole);
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    // The fraction belongs to the whole number read above, or is not one.
    if (in >> value && std::isfinite(value) && std::trunc(value) == double(whole)) return value;
    return double(whole);
}

}  // namespace

Sphere::Sphere(const SceneContext& scene, ofVec2f center, int sampleId)
    : center(center), sampleId(sampleId), scene(&scene) {
    growTimer.start(400);
    updateBounds();
}

Sphere::~Sphere() {
    for (SphereElement* e : elements) delete e;
}

void Sphere::update() {
    if (onScreen) {
        for (auto it = elements.begin(); it != elements.end();) {
            if ((*it)->alive) {
                (*it)->update();
                ++it;
            } else {
                if (grabbedElement == *it) grabbedElement = nullptr;
                delete *it;
                it = elements.erase(it);
            }
        }
        if (scene->zoomLevel != 2) isDragged = false;
    }
    bool wasOnScreen = onScreen;
    onScreen = !scene->isSquareOutside(boundsMin, boundsMax);
    // Off screen the elements are not updated, so not heard; on return
    // their next update sounds them again.
    if (wasOnScreen && !onScreen) {
        for (SphereElement* e : elements) e->cancelImpacts();
    }
}

void Sphere::setSample(int id) {
    if (id == sampleId) return;
    sampleId = id;
    // Every ball opens the same file: checked on disk once.
    ofSoundLoadBatch sounds;
    for (SphereElement* e : elements) e->setSample(id);
}

void Sphere::draw() {
    if (!onScreen) return;
    // Grown in, the pictures show discs of the sphere's radius.
    float g = growTimer.getProgress() * SceneGeometry::pictureScale;
    float r = scene->geometry.sphereRadius;
    float w0 = scene->level0Percent;
    // The grey pictures take the sample's colour; the open inside a paler one.
    const ofColor tint = SampleLook::tint(sampleId);
    if (w0 != 0) {
        ofFill();
        ofSetColor((tint.r + 255) / 2, (tint.g + 255) / 2, (tint.b + 255) / 2,
                   static_cast<int>(w0 * 255));
        scene->pictures.drawInside(center, r * g);
    }
    const BallPainter balls(*scene);
    for (const SphereElement* e : elements) balls.draw(*e);
    // The outside image lies over the elements, hiding their inner parts as far
    // as its alpha goes.
    if (w0 < 1) {
        ofSetColor(tint.r, tint.g, tint.b, static_cast<int>((1 - w0) * 255));
        scene->pictures.drawOutside(center, g * r);
    }
    float w2 = scene->level2Percent;
    if (w2 > 0 && !elements.empty()) drawConnections(w2);
    if (w0 > 0) drawName(w0 * g / SceneGeometry::pictureScale);
}

// Zoomed in, the sample's name stands above the open sphere, in its colour.
void Sphere::drawName(float alpha) {
    const std::string name = SampleLook::name(sampleId);
    if (name.empty()) return;
    const ofColor tint = SampleLook::tint(sampleId);
    const float scale = 0.75f;
    ofPushMatrix();
    ofTranslate(center.x, center.y - scene->geometry.sphereRadius - 45, 0);
    ofScale(scale, scale, 1);
    ofSetColor(tint.r, tint.g, tint.b, static_cast<int>(ofClamp(alpha, 0, 1) * 255));
    FontTools::drawText(
        SampleLook::shortened(name, 4 * scene->geometry.sphereRadius / scale, FontTools::font));
    ofPopMatrix();
}

// Zoomed out, near balls are joined by lines that fade with their distance.
// Up to maxPairedBalls every ordered pair is drawn, so each line is drawn
// twice, in this order (blending makes the order visible). A pair's distance
// is always taken from the earlier ball, so both lines get the same alpha.
// The scratch holds one position per ball and is reused from frame to frame.
void Sphere::drawConnections(float w2) {
    float span = std::max(boundsMax.y - boundsMin.y, boundsMax.x - boundsMin.x) * 0.6f;
    const std::size_t n = elements.size();
    thread_local std::vector<ofVec2f> balls;
    balls.clear();
    for (const SphereElement* e : elements) balls.push_back(e->ballPos);
    if (n > maxPairedBalls) return drawClusterConnections(balls, span, w2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j) continue;
            const ofVec2f& a = balls[i];
            const ofVec2f& b = balls[j];
            float d = (balls[std::min(i, j)] - balls[std::max(i, j)]).length();
            if (d >= span) continue;
            ofSetColor(0, 0, 0, static_cast<int>(ofMap(d, 0, span, 200, 0, false) * w2));
            ofLine(a.x, a.y, 0, b.x, b.y, 0);
        }
    }
}

// Beyond that the pairs grow as the square of the balls (a million lines at
// a thousand balls) while the picture cannot show them apart: they lie over
// each other. The balls are gathered in cells, a window point wide and
// coarser until at most maxClusters hold balls, and each pair of cells gets
// one line between their centres, as dark as the lines of all its ball pairs
// laid over each other. The lines between balls of one cell, no longer than
// the cell, are left out.
void Sphere::drawClusterConnections(const std::vector<ofVec2f>& balls, float span, float w2) {
    thread_local BallClusters gathered;
    const float point = 1.0f / std::max(scene->view.scale, 1e-6f);
    gathered.gather(balls, center, point, maxClusters);
    const std::vector<BallClusters::Cluster>& c = gathered.clusters();
    for (std::size_t i = 0; i < c.size(); ++i) {
        for (std::size_t j = i + 1; j < c.size(); ++j) {
            float d = (c[i].centre - c[j].centre).length();
            if (d >= span) continue;
            const int one = static_cast<int>(ofMap(d, 0, span, 200, 0, false) * w2);
            if (one <= 0) continue;
            // Each ball pair is drawn from both sides, as above.
            const double lines = 2.0 * c[i].count * c[j].count;
            const double left = std::pow(1.0 - one / 255.0, lines);
            const int alpha = static_cast<int>((1.0 - left) * 255.0 + 0.5);
            ofSetColor(0, 0, 0, alpha);
            ofLine(c[i].centre.x, c[i].centre.y, 0, c[j].centre.x, c[j].centre.y, 0);
        }
    }
}

void Sphere::setVolume(float volume) {
    for (SphereElement* e : elements) e->setVolume(volume);
}

void Sphere::onTouch(ofVec2f p) {
    SphereElement* found = nullptr;
    int level = scene->zoomLevel;
    if (level == 1) found = getElementByBall(p, scene->geometry.grabDistanceMultiply);
    if (level == 0) found = getElementBySlider(p, scene->geometry.grabDistanceMultiply);
    if (found) grabbedElement = found;
}

void Sphere::onDrag(ofVec2f p) {
    int level = scene->zoomLevel;
    if (level == 2) {
        if (!isDragged) dragOffset = center - p;
        isDragged = true;
        center = p + dragOffset;
        for (SphereElement* e : elements) e->updatePositions(center);
    } else if (level == 1) {
        if (!grabbedElement) {
            float r = ofRandom(0, 1);
            double t = std::round(MusicClock::nowMillis());
            grabbedElement = addElement(p, r, t);
        }
        grabbedElement->setBall(p);
    } else if (level == 0) {
        if (grabbedElement) grabbedElement->setSlider(p);
    }
}

void Sphere::onRelease(ofVec2f p) {
    int level = scene->zoomLevel;
    if (level == 2 && scene->isPointOutside(p) && isDragged) {
        alive = false;
        for (SphereElement* e : elements) e->cancelImpacts();
    }
    // A ball track released inside the disc removes its element, whether or
    // not it was dragged.
    if (level == 1 && (p - center).length() < scene->geometry.sphereRadius && grabbedElement) {
        grabbedElement->alive = false;
    }
    if (grabbedElement) grabbedElement->onRelease();
    grabbedElement = nullptr;
    isDragged = false;
    updateBounds();
}

void Sphere::onUndoDrag() {
    if (grabbedElement) grabbedElement->onUndoDrag();
}

SphereElement* Sphere::getElementByBall(ofVec2f p, float multiply) {
    SphereElement* best = nullptr;
    float limit = multiply * scene->geometry.ballRadius;
    for (SphereElement* e : elements) {
        ofVec2f q = SceneGeometry::closestPoint(e->ballStart, e->ballEnd, p);
        float d = (q - p).length();
        // Strict, so that of two equally near elements the earlier one wins.
        if (d < limit) {
            best = e;
            limit = d;
        }
    }
    return best;
}

SphereElement* Sphere::getElementBySlider(ofVec2f p, float multiply) {
    SphereElement* best = nullptr;
    float limit = multiply * scene->geometry.ballRadius;
    for (SphereElement* e : elements) {
        float d = (e->sliderPos - p).length();
        if (d < limit) {
            best = e;
            limit = d;
        }
    }
    return best;
}

SphereElement* Sphere::addElement(ofVec2f ballPoint, float sliderPercent, double started) {
    elements.push_back(
        new SphereElement(*scene, center, ballPoint, sliderPercent, started, sampleId));
    return elements.back();
}

void Sphere::updateBounds() {
    float h = scene->geometry.sphereRadius;
    for (SphereElement* e : elements) {
        h = std::max(
            h, e->ballDistance + scene->geometry.sphereRadius + 2 * scene->geometry.ballRadius);
    }
    boundsMin = center - ofVec2f(h, h);
    boundsMax = center + ofVec2f(h, h);
}

void Sphere::load(ofxXmlSettings* xml) {
    int count = xml->getNumTags("element");
    for (int j = 0; j < count; j++) {
        if (!xml->pushTag("element", j)) continue;
        double started = readStarted(xml);
        double x = xml->getValue("ballEndX", 0.0);
        double y = xml->getValue("ballEndY", 0.0);
        double slider = xml->getValue("sliderPercent", 0.0);
        xml->popTag();

        if (!isSaneCoordinate(x) || !isSaneCoordinate(y) || !std::isfinite(slider)) {
            ofLogWarning() << "scene file: skipped element " << j << " of the sphere at "
                           << center.x << ", " << center.y << ": ball end (" << x << ", " << y
                           << ") or slider " << slider << " out of range";
            continue;
        }
        // Dragging can leave a knob beyond the track's end (a pointer exactly as
        // far from both ends), so values above 1 are kept; only a negative or
        // absurd hand edit is held back.
        const double maxSlider = 1000;
        if (slider < 0 || slider > maxSlider) {
            ofLogWarning() << "scene file: slider value " << slider << " held to 0.." << maxSlider;
            slider = slider < 0 ? 0 : maxSlider;
        }
        ofVec2f point(static_cast<float>(x), static_cast<float>(y));
        keepSavedBallEnd(addElement(point, static_cast<float>(slider), started), point);
    }
    updateBounds();
}

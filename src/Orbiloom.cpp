#include "Orbiloom.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "MusicClock.h"
#include "Sampler.h"
#include "Sphere.h"

SceneContext Orbiloom::context;
float& Orbiloom::sphereRadius = Orbiloom::context.geometry.sphereRadius;
float& Orbiloom::ballRadius = Orbiloom::context.geometry.ballRadius;
float Orbiloom::maxCenterSphereDistance = 0;
float& Orbiloom::sliderStartBorder = Orbiloom::context.geometry.sliderStartBorder;
float& Orbiloom::sliderEndBorder = Orbiloom::context.geometry.sliderEndBorder;
float& Orbiloom::sliderSize = Orbiloom::context.geometry.sliderSize;
float& Orbiloom::grabDistanceMultiply = Orbiloom::context.geometry.grabDistanceMultiply;
float& Orbiloom::ballStep = Orbiloom::context.geometry.ballStep;
float& Orbiloom::sliderRes = Orbiloom::context.geometry.sliderRes;
float& Orbiloom::bounceSpeed = Orbiloom::context.geometry.bounceSpeed;
float& Orbiloom::screenBorder = Orbiloom::context.geometry.screenBorder;
int& Orbiloom::zoomLevel = Orbiloom::context.zoomLevel;
float& Orbiloom::level0Percent = Orbiloom::context.level0Percent;
float& Orbiloom::level1Percent = Orbiloom::context.level1Percent;
float& Orbiloom::level2Percent = Orbiloom::context.level2Percent;
TangibleView& Orbiloom::tView = Orbiloom::context.view;
ofTexture& Orbiloom::texSphereOutside = Orbiloom::context.pictures.outside;
ofTexture& Orbiloom::texSphereInside = Orbiloom::context.pictures.inside;

namespace {

// Images with one or three channels are widened to RGBA so that the upload
// never reads past the image's pixels; alpha is opaque then.
std::vector<unsigned char> rgbaPixels(ofImage& image, int w, int h) {
    const int channels = image.getNumChannels();
    const unsigned char* src = image.getPixels();
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        for (int c = 0; c < 3; ++c) {
            out[i * 4 + c] = src[i * channels + (channels >= 3 ? c : 0)];
        }
        if (channels == 4) out[i * 4 + 3] = src[i * 4 + 3];
    }
    return out;
}

// A file that did not load leaves the texture unallocated, so the spheres
// simply draw no picture; the toolkit has already logged the failure.
void loadSphereTexture(ofImage& image, const std::string& file, ofTexture& texture) {
    texture.clear();
    if (!image.loadImage(file) || !image.isAllocated()) return;
    const int w = static_cast<int>(image.getWidth());
    const int h = static_cast<int>(image.getHeight());
    texture.allocate(w, h, GL_RGBA);
    if (image.getNumChannels() == 4) {
        texture.loadData(image.getPixels(), w, h, GL_RGBA);
    } else {
        ofLogWarning() << "scene: " << file << " has " << image.getNumChannels()
                       << " channels, not RGBA; drawn without transparency";
        texture.loadData(rgbaPixels(image, w, h).data(), w, h, GL_RGBA);
    }
}

float raiseOrLower(float weight, bool raise, float step) {
    return ofClamp(raise ? weight + step : weight - step, 0, 1);
}

}  // namespace

Orbiloom::~Orbiloom() {
    for (Sphere* s : spheres) delete s;
    spheres.clear();
    grabbedSphere = nullptr;
}

void Orbiloom::setup(bool withPictures) {
    zoomLevel0Threshold = 0.42f;
    zoomLevel2Threshold = 0.01f;
    levelFadeSpeed = 0.03f;

    setClassTunables();

    selectorOpenTime = 500;
    isSelecting = false;
    zoomLevel = 1;
    grabbedSphere = nullptr;

    setupStartView();

    selector.numSamples = static_cast<int>(Sampler::samples.size());
    selector.selectedIndex = -1;
    selector.lastSelectedIndex = -1;
    ofAddListener(selector.samplePreview, this, &Orbiloom::onSamplePreview);
    ofAddListener(selector.sampleSelected, this, &Orbiloom::onSampleSelected);

    if (withPictures) {
        ofImage image;
        loadSphereTexture(image, "sphereOut.png", texSphereOutside);
        loadSphereTexture(image, "sphereIn.png", texSphereInside);
    }
    windowSize.set(static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()));
    if (withPictures) buildVignette();
    vignetteStale = !withPictures;
    infoScreen.setup(withPictures);
    MusicClock::tempo().reset();
    history.applyTempo = [this](const TempoSetting& s) { changeTempo(s, false); };
    load();
    sceneRead = true;
}

void Orbiloom::setClassTunables() {
    context.geometry = SceneGeometry();
    maxCenterSphereDistance = silenceDistance(ofGetWidth(), ofGetHeight());
}

float Orbiloom::silenceDistance(int w, int h) {
    return static_cast<float>(0.6 * std::max(w, h));
}

void Orbiloom::windowResized(int w, int h) {
    // A minimised window keeps the values it will need when it comes back.
    if (w <= 0 || h <= 0) return;
    const ofVec2f size(static_cast<float>(w), static_cast<float>(h));
    // Moving anchors and shown translation alike by half the change keeps the
    // canvas point at the window centre in place, without easing.
    if (windowSize.x > 0 && windowSize.y > 0) {
        const ofVec2f shift = (size - windowSize) * 0.5f;
        tView.translation += shift;
        panView(shift);
    }
    windowSize = size;
    maxCenterSphereDistance = silenceDistance(w, h);
    int texW = 0, texH = 0;
    vignetteSize(w, h, texW, texH);
    vignetteStale = texW != static_cast<int>(vignetteTexture.getWidth()) ||
                    texH != static_cast<int>(vignetteTexture.getHeight());
    infoScreen.windowResized(w, h);
}

void Orbiloom::setupStartView() {
    minZoom = 0.1f;
    maxZoom = 2.0f;
    tView.center.set(0, 0);
    tView.left.set(1, 0);
    tView.translation.set(0, 0);
    tView.targetTranslation.set(0, 0);
    tView.scale = 1;
    tView.targetScale = 1;
    tView.minScale = minZoom;
    tView.maxScale = maxZoom;
    tView.easing = 0.07f;
    tView.bounds.set(-15000, -15000, 30000, 30000);
    tView.useBounds = true;
    // Shown at full size, the view eases out to 0.3 of it about the window's
    // centre over the first frames.
    if (tView.minScale < tView.targetScale) {
        zoomView(ofVec2f(ofGetWidth() * 0.5f, ofGetHeight() * 0.5f), 0.3f);
        tView.calcTranstormation();
    }
}

void Orbiloom::vignetteSize(int w, int h, int& texW, int& texH) {
    texW = texH = 0;
    if (w <= 0 || h <= 0) return;
    texW = texH = 512;
    const float ratio = static_cast<float>(h) / static_cast<float>(w);
    if (w > h) {
        texH = static_cast<int>(ratio * 512);
    } else {
        texW = static_cast<int>(512 / ratio);
    }
}

void Orbiloom::buildVignette() {
    const int w = ofGetWidth();
    const int h = ofGetHeight();
    int texW = 0, texH = 0;
    vignetteSize(w, h, texW, texH);
    vignetteStale = false;
    if (texW < 1 || texH < 1) {
        ofLogWarning() << "scene: window " << w << "x" << h << " too small for the vignette";
        vignetteTexture.clear();
        return;
    }

    std::vector<unsigned char> pixels(static_cast<size_t>(texW) * texH);
    const float reach = std::max(texW, texH) * 0.5f;
    for (int i = 0; i < texH; ++i) {
        for (int j = 0; j < texW; ++j) {
            const float d = ofDist(j, i, texW * 0.5f, texH * 0.5f);
            const float n = ofMap(d, 0, reach, 0, 1, true);
            pixels[static_cast<size_t>(i) * texW + j] =
                static_cast<unsigned char>(static_cast<int>(powf(n, 1.3f) * 255));
        }
    }
    vignetteTexture.allocate(texW, texH, GL_LUMINANCE);
    vignetteTexture.loadData(pixels.data(), texW, texH, GL_LUMINANCE);
}

void Orbiloom::update() {
    tView.update();
    updateZoomLevels();
    updateVolumes();
    const float t = ofMap(tView.scale, minZoom, maxZoom, 0, 1, true);
    ofSetCircleResolution(static_cast<int>(ofMap(t, 0, 1, 64, 128, true)));

    for (size_t i = 0; i < spheres.size();) {
        Sphere* s = spheres[i];
        if (s->alive) {
            s->update();
            ++i;
            continue;
        }
        if (grabbedSphere == s) grabbedSphere = nullptr;
        forgetSphere(s);
        delete s;
        spheres.erase(spheres.begin() + static_cast<long>(i));
    }

    // A pan or a zoom carries spheres past a resting pointer as a move of the
    // pointer would: the name shows for the sphere under it now.
    onHover(ofVec2f(static_cast<float>(ofGetMouseX()), static_cast<float>(ofGetMouseY())));
    if (isSelecting) selector.update(touchPosition, selectorTimer.getProgress());
    if (sampleChangeSphere != nullptr) {
        selector.update(
            ofVec2f(static_cast<float>(ofGetMouseX()), static_cast<float>(ofGetMouseY())), 1);
    }
    infoScreen.update();
}

void Orbiloom::updateZoomLevels() {
    const float t = ofMap(tView.scale, minZoom, maxZoom, 0, 1, true);
    if (t > zoomLevel0Threshold) {
        zoomLevel = 0;
    } else if (t < zoomLevel2Threshold) {
        zoomLevel = 2;
    } else {
        zoomLevel = 1;
    }

    // Before the first frames are measured the toolkit reports 0; the target
    // rate keeps the fade from jumping to its end in that case.
    float fps = ofGetFrameRate();
    if (!(fps > 0) || !std::isfinite(fps)) fps = ofGetTargetFrameRate();
    const float step = 60 / fps * levelFadeSpeed;

    level0Percent = raiseOrLower(level0Percent, zoomLevel == 0, step);
    level1Percent = raiseOrLower(level1Percent, zoomLevel == 1, step);
    level2Percent = raiseOrLower(level2Percent, zoomLevel == 2, step);
}

void Orbiloom::updateVolumes() {
    const ofVec2f windowCenter(ofGetWidth() * 0.5f, ofGetHeight() * 0.5f);
    for (Sphere* s : spheres) {
        const ofVec2f onScreen = tView.worldToScreen(s->center);
        const float d = onScreen.distance(windowCenter);
        s->setVolume(ofMap(d, 0, maxCenterSphereDistance, 1, 0, true));
    }
}

void Orbiloom::draw() {
    drawCanvas();
    infoScreen.draw();
}

void Orbiloom::drawCanvas() {
    const int grey = static_cast<int>(ofMap(level0Percent, 1, 0, 80, 255, true));
    ofBackground(grey, grey, grey, 255);

    ofPushMatrix();
    ofTranslate(tView.translation.x, tView.translation.y, 0);
    ofScale(tView.scale, tView.scale, 1);
    for (Sphere* s : spheres) s->draw();
    ofPopMatrix();

    if (level2Percent != 0) {
        // Remade here, once a frame at most, not at every step of a window drag.
        if (vignetteStale) buildVignette();
        const int v = static_cast<int>(ofMap(level2Percent, 0, 1, 0, 255, true));
        ofSetColor(v, v, v);
        // Screen blending lightens the edges toward white and leaves the
        // centre, where the vignette is black, unchanged.
        ofEnableBlendMode(OF_BLENDMODE_SCREEN);
        vignetteTexture.draw(0, 0, ofGetWidth(), ofGetHeight());
        ofEnableBlendMode(OF_BLENDMODE_ALPHA);
    }

    drawScreenBorder();
    drawHoverName();
    if (isSelecting || sampleChangeSphere != nullptr) selector.draw();
}

void Orbiloom::drawScreenBorder() {
    const float w2 = level2Percent;
    if (w2 == 0) return;
    const float b = screenBorder;
    const float w = static_cast<float>(ofGetWidth());
    const float h = static_cast<float>(ofGetHeight());

    // While a sphere is held the band pulses dark, marking where a drop deletes it.
    float pulse = 0;
    if (grabbedSphere != nullptr) {
        const double now = static_cast<double>(ofGetElapsedTimeMillis());
        pulse = ofMap(static_cast<float>(std::sin(now * 0.01)), -1, 1, 0, 1, true);
    }
    ofSetColor(0, 0, 0, static_cast<int>(30 * w2 * pulse));
    ofFill();
    ofRect(0, 0, w, b);
    ofRect(0, b, b, h - 2 * b);
    ofRect(w - b, b, b, h - 2 * b);
    ofRect(0, h - b, w, b);

    ofSetColor(0, 0, 0, static_cast<int>(w2 * 255));
    ofNoFill();
    ofRect(b, b, w - 2 * b, h - 2 * b);
}

void Orbiloom::onPan(ofVec2f delta) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) {
        ofLogWarning() << "scene: pan by a non-finite delta ignored";
        return;
    }
    panView(delta);
}

void Orbiloom::panView(ofVec2f delta) {
    tView.center += delta;
    tView.left += delta;
    tView.calcTranstormation();
}

void Orbiloom::onZoom(ofVec2f p, float factor) {
    // A factor of 0 would collapse both anchors into one point, a scale that
    // no later zoom can leave again.
    if (!(factor > 0) || !std::isfinite(factor)) {
        ofLogWarning() << "scene: zoom by factor " << factor << " refused";
        return;
    }
    if ((tView.targetScale <= tView.minScale && factor < 1) ||
        (tView.targetScale >= tView.maxScale && factor > 1)) {
        return;
    }
    // A factor small enough to round the anchors onto one point would leave the
    // same unrecoverable zero scale as a factor of 0.
    const ofVec2f center = tView.center, left = tView.left;
    zoomView(p, factor);
    if (tView.center == tView.left) {
        tView.center = center;
        tView.left = left;
        ofLogWarning() << "scene: zoom by factor " << factor << " refused";
        return;
    }
    tView.calcTranstormation();
}

void Orbiloom::home() {
    const ofVec2f windowCentre(ofGetWidth() * 0.5f, ofGetHeight() * 0.5f);
    ofVec2f low(0, 0), high(0, 0);
    bool any = false;
    for (const Sphere* s : spheres) {
        if (!s->alive) continue;
        low = any ? ofVec2f(std::min(low.x, s->boundsMin.x), std::min(low.y, s->boundsMin.y))
                  : s->boundsMin;
        high = any ? ofVec2f(std::max(high.x, s->boundsMax.x), std::max(high.y, s->boundsMax.y))
                   : s->boundsMax;
        any = true;
    }
    if (!any) {
        // The start view: the window's centre at a scale of 0.3, as setup leaves it.
        tView.center = windowCentre * 0.7f;
        tView.left = tView.center + ofVec2f(0.3f, 0);
        tView.calcTranstormation();
        return;
    }
    // Inside the border band, and kept within the middle level's scales (a
    // little above its lower end, where the level begins).
    const float room = 2 * (screenBorder + 20);
    const float w = std::max(1.0f, ofGetWidth() - room), h = std::max(1.0f, ofGetHeight() - room);
    const ofVec2f size = high - low;
    float s = std::min(size.x > 0 ? w / size.x : homeScale, size.y > 0 ? h / size.y : homeScale);
    const float lowest = minZoom + (maxZoom - minZoom) * zoomLevel2Threshold * 1.5f;
    s = ofClamp(s, lowest, homeScale);
    tView.center = windowCentre - (low + high) * 0.5f * s;
    tView.left = tView.center + ofVec2f(s, 0);
    tView.calcTranstormation();
}

void Orbiloom::zoomView(ofVec2f p, float factor) {
    ofVec2f* anchors[2] = {&tView.center, &tView.left};
    const float k = factor - 1;
    for (ofVec2f* a : anchors) {
        a->x = a->x + (a->x - p.x) * k;
        a->y = a->y + (a->y - p.y) * k;
    }
}

void Orbiloom::drawSphereIn(ofVec2f c, float r) {
    context.pictures.drawInside(c, r);
}

void Orbiloom::drawSphereOut(ofVec2f c, float r) {
    context.pictures.drawOutside(c, r);
}

bool Orbiloom::isPointOutside(ofVec2f p) {
    return context.isPointOutside(p);
}

bool Orbiloom::isSphereOutside(const Sphere* sphere) {
    return context.isSquareOutside(sphere->boundsMin, sphere->boundsMax);
}

ofVec2f Orbiloom::getClosestPoint(ofVec2f a, ofVec2f b, ofVec2f p) {
    return SceneGeometry::closestPoint(a, b, p);
}

void Orbiloom::drawLine(ofVec2f from, ofVec2f to, float width) {
    SpherePictures::drawLine(from, to, width);
}

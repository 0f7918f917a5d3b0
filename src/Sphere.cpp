#include "Sphere.h"

#include "Orbiloom.h"

Sphere::Sphere(ofVec2f center, int sampleId) : center(center), sampleId(sampleId) {}
Sphere::~Sphere() {
    for (SphereElement* e : elements) delete e;
}
void Sphere::update() {}
void Sphere::draw() {}
void Sphere::setVolume(float) {}
void Sphere::onTouch(ofVec2f) {}
void Sphere::onDrag(ofVec2f) {}
void Sphere::onRelease(ofVec2f) {}
void Sphere::onUndoDrag() {}
SphereElement* Sphere::getElementByBall(ofVec2f, float) {
    return nullptr;
}
SphereElement* Sphere::getElementBySlider(ofVec2f, float) {
    return nullptr;
}
SphereElement* Sphere::addElement(ofVec2f, float, int) {
    return nullptr;
}
void Sphere::updateBounds() {}
void Sphere::save(ofxXmlSettings*) {}
void Sphere::load(ofxXmlSettings*) {}

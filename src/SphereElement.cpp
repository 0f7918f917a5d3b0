#include "SphereElement.h"

#include "Orbiloom.h"

SphereElement::SphereElement(ofVec2f center, ofVec2f, float sliderPercent, int started,
                             int sampleId)
    : sampleId(sampleId), center(center), sliderPercent(sliderPercent), started(started) {}
void SphereElement::update() {}
void SphereElement::draw() {}
void SphereElement::setBall(ofVec2f) {}
void SphereElement::setSlider(ofVec2f) {}
void SphereElement::updatePositions(ofVec2f) {}
void SphereElement::onUndoDrag() {}
void SphereElement::onRelease() {}
void SphereElement::setVolume(float) {}
void SphereElement::layout() {}

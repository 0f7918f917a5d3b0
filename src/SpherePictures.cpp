/*
 * Draws the two sphere textures as squares of half side r around a point, drawing nothing for a
 * texture that is not allocated. It also draws thick lines as rotated rectangles.
 */
#include "SpherePictures.h"

#include <cmath>

namespace {

void drawSquare(const ofTexture& texture, ofVec2f c, float r) {
    if (texture.isAllocated()) texture.draw(c.x - r, c.y - r, 2 * r, 2 * r);
}

}  // namespace

void SpherePictures::drawInside(ofVec2f c, float r) const {
    drawSquare(inside, c, r);
}

void SpherePictures::drawOutside(ofVec2f c, float r) const {
    drawSquare(outside, c, r);
}

void SpherePictures::drawLine(ofVec2f from, ofVec2f to, float width) {
    const float length = (from - to).length();
    ofPushMatrix();
    ofTranslate(from.x, from.y, 0);
    // The rectangle is laid along the x axis from the origin, then turned by the segment's angle,
    // converted to degrees for ofRotate.
    ofRotate(ofRadToDeg(atan2f(to.y - from.y, to.x - from.x)), 0, 0, 1);
    ofRect(0, -0.5f * width, length, width);
    ofPopMatrix();
}

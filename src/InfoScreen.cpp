#include "InfoScreen.h"

#include <cmath>

void InfoScreen::setup(bool withPicture) {
    centerImage = true;
    if (withPicture) image.loadImage("info_p.png");
    if (withPicture && (!image.isAllocated() || image.getHeight() <= 0)) {
        ofLogWarning()
            << "InfoScreen: help picture info_p.png not available, showing the veil only";
    }
    fitToHeight(static_cast<float>(ofGetHeight()));
    easing = 0.1f;
    isOpen = true;
    isDragging = false;
    targetY = y = height;
    targetAlpha = alpha = 255.0f;
    closedY = 40.0f;
    openThreshold = 0.34f;
    closeTime = 0;
    fadeDelay = 6000;
}

void InfoScreen::fitToHeight(float windowHeight) {
    height = windowHeight;
    // A picture that did not load has no aspect ratio; it keeps width 0 and
    // draws nothing, while veil, consumption and timing work as usual.
    if (image.getWidth() > 0 && image.getHeight() > 0) {
        width = image.getWidth() / image.getHeight() * height;
    } else {
        width = 0;
    }
}

void InfoScreen::windowResized(int w, int h) {
    (void)w;
    if (h <= 0) return;
    const float newHeight = static_cast<float>(h);
    const float oldSpan = height - closedY, newSpan = newHeight - closedY;
    auto follow = [&](float v) { return closedY + (v - closedY) / oldSpan * newSpan; };
    if (oldSpan > 0 && newSpan > 0) {
        y = follow(y);
        targetY = follow(targetY);
    } else {
        y = targetY = isOpen ? newHeight : closedY;
    }
    fitToHeight(newHeight);
}

bool InfoScreen::isOnStrip(ofVec2f p) const {
    if (isOpen || alpha <= 0) return false;
    float left = imageX();
    return p.y >= 0 && p.y < closedY && p.y < y && p.x >= left && p.x < left + width;
}

bool InfoScreen::onTouch(ofVec2f p) {
    if (isOnStrip(p)) {
        // Pulling the strip back down: the fade waits until the musician lets
        // go, and a strip that had begun to fade comes back to full opacity.
        isDragging = true;
        closeTime = 0;
        targetAlpha = 255.0f;
        return true;
    }
    return isOpen;
}

bool InfoScreen::onDrag(ofVec2f p) {
    if (isDragging) targetY = p.y + closedY;
    return isDragging || isOpen;
}

bool InfoScreen::onRelease(ofVec2f p) {
    if (isDragging) {
        isDragging = false;
        if (p.y < openThreshold * height) {
            close();
        } else {
            isOpen = true;
            targetY = height;
        }
        return true;
    }
    if (!isOpen) return false;
    close();
    return true;
}

void InfoScreen::toggle() {
    if (isOpen) {
        close();
        return;
    }
    isOpen = true;
    isDragging = false;
    targetY = height;
    targetAlpha = 255.0f;
    closeTime = 0;
    easing = 0.1f;
}

void InfoScreen::close() {
    isOpen = false;
    targetY = closedY;
    easing = 0.06f;
    closeTime = nowMillis();
}

// A second finger takes the pull back: the strip closes as when let go high
// up, and its fade starts again.
bool InfoScreen::onUndoDrag() {
    if (!isDragging) return false;
    isDragging = false;
    close();
    return true;
}

void InfoScreen::update() {
    float nextY = y + (targetY - y) * easing;
    y = std::fabs(nextY - targetY) < 1 ? targetY : nextY;

    if (closeTime != 0 && nowMillis() - closeTime > fadeDelay) targetAlpha = 0;

    float nextAlpha = alpha + (targetAlpha - alpha) * easing;
    alpha = std::fabs(targetAlpha - nextAlpha) < 1 ? targetAlpha : nextAlpha;
}

int InfoScreen::veilAlpha() const {
    return static_cast<int>(ofMap(y, closedY, height, 0, 1, true) * 200);
}

float InfoScreen::imageX() const {
    return centerImage ? (static_cast<float>(ofGetWidth()) - width) * 0.5f : 0.0f;
}

void InfoScreen::draw() {
    if (alpha == 0) return;
    ofSetColor(0, 0, 0, veilAlpha());
    ofFill();
    ofRect(0, 0, static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()));
    ofSetColor(255, 255, 255, static_cast<int>(alpha));
    if (image.isAllocated()) image.draw(imageX(), y - height, width, height);
}

// 0 marks "not closed yet", so a release at the clock's very first
// millisecond is stamped 1 ms to keep its fade.
long long InfoScreen::nowMillis() {
    long long now = ofGetElapsedTimeMillis();
    return now > 0 ? now : 1;
}

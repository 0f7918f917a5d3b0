#include "InfoScreen.h"

void InfoScreen::setup() {}
bool InfoScreen::onTouch(ofVec2f) {
    return isOpen;
}
bool InfoScreen::onDrag(ofVec2f) {
    return isOpen;
}
bool InfoScreen::onRelease(ofVec2f) {
    return false;
}
void InfoScreen::update() {}
void InfoScreen::draw() {}

#include "DebugDisplay.h"

std::string DebugDisplay::title;
std::vector<std::string> DebugDisplay::messages;

void DebugDisplay::draw() {
    ofSetColor(0, 128, 0);
    ofDrawBitmapString(title, 30, 30);
    ofSetColor(0, 0, 128);
    for (size_t i = 0; i < messages.size(); ++i) {
        ofDrawBitmapString(messages[i], 30, 60 + 15 * static_cast<float>(i));
    }
}

#include "DebugDisplay.h"

std::string DebugDisplay::title;
std::vector<std::string> DebugDisplay::messages;
std::string DebugDisplay::notice;
long long DebugDisplay::noticeEnd = 0;
std::string DebugDisplay::status;

void DebugDisplay::draw() {
    ofSetColor(0, 128, 0);
    ofDrawBitmapString(title, 30, 30);
    ofSetColor(0, 0, 128);
    for (size_t i = 0; i < messages.size(); ++i) {
        ofDrawBitmapString(messages[i], 30, 60 + 15 * static_cast<float>(i));
    }
    std::string shown = currentNotice();
    if (!shown.empty()) {
        ofDrawBitmapString(shown, 30, 60 + 15 * static_cast<float>(messages.size()));
    }
    // Above the title, in the same blue as the messages: a row nothing else uses.
    if (!status.empty()) ofDrawBitmapString(status, 30, 14);
}

void DebugDisplay::notify(const std::string& text, int ms) {
    notice = text;
    noticeEnd = ofGetElapsedTimeMillis() + ms;
}

std::string DebugDisplay::currentNotice() {
    return ofGetElapsedTimeMillis() < noticeEnd ? notice : std::string();
}

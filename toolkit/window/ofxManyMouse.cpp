#include "ofxManyMouse.h"

#include <deque>

#include "ofAppRunner.h"

namespace {
struct ScrollEvent {
    int device, wheel;
    float amount;
};
// One queue for the process: the window fills it, the first addon to poll drains it.
std::deque<ScrollEvent>& scrollQueue() {
    static std::deque<ScrollEvent> queue;
    return queue;
}
}  // namespace

ofxManyMouse::ofxManyMouse() {
    ofAddListener(ofEvents().update, this, &ofxManyMouse::onUpdate);
}

ofxManyMouse::~ofxManyMouse() {
    ofRemoveListener(ofEvents().update, this, &ofxManyMouse::onUpdate);
}

void ofxManyMouse::queueScroll(int device, int wheel, float amount) {
    scrollQueue().push_back({device, wheel, amount});
}

void ofxManyMouse::poll() {
    // Taken out first, so events queued by a callback wait for the next poll
    // instead of extending this one without end.
    std::deque<ScrollEvent> pending;
    pending.swap(scrollQueue());
    for (const ScrollEvent& e : pending) mouseScroll(e.device, e.wheel, e.amount);
}

void ofxManyMouse::onUpdate(ofEventArgs& args) {
    (void)args;
    poll();
}

/*
 * A process-wide stop flag, set by signals or callers, which ofStopRequested also raises once the
 * installed check reports a stop.
 */
#include "ofStop.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t stopAsked = 0;
bool (*stopCheck)() = nullptr;
}  // namespace

void ofRequestStop() {
    stopAsked = 1;
}

bool ofStopRequested() {
    if (!stopAsked && stopCheck != nullptr && stopCheck()) stopAsked = 1;
    return stopAsked != 0;
}

void ofSetStopCheck(bool (*check)()) {
    stopCheck = check;
}

void ofClearStopRequest() {
    stopAsked = 0;
}

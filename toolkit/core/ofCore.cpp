/*
 * Implements the clock, window, input and frame-rate accessors from ofAppState.h, along with
 * random numbers and logging. All state is held in function-local statics, which are built on
 * first use. The real clock counts from the first call to state(). Any test setter switches on a
 * manual clock, which stays on until ofTestUseRealClock. Logging shares one mutex across the
 * capture list, which tests read, and the per-kind counts that thin out repeated messages.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <random>

#include "ofAppState.h"
#include "ofLog.h"
#include "ofMath.h"

namespace {
// Seeded once from random_device, so sequences differ between runs unless ofSeedRandom sets a
// fixed seed.
std::mt19937& rng() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

// Until the window loop or a test sets them, the size is 1280 by 720 at density 1, and the target
// rate is 60.
struct AppState {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Atomic because the audio thread reads the clock too.
    std::atomic<bool> manualClock{false};
    std::atomic<double> manualMillis{0};
    int width = 1280, height = 720;
    int pixelWidth = 1280, pixelHeight = 720;
    float measuredFps = 0, targetFps = 60;
    int mouseX = 0, mouseY = 0;
    int keyModifiers = 0;
    bool keyRepeat = false;
    double keyEventMillis = 0;
};
AppState& state() {
    static AppState s;
    return s;
}

std::mutex logMutex;
bool logCapturing = false;
std::vector<std::string> logLines;
std::map<std::string, long long> repeatCounts;

bool isPowerOfTen(long long n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}
}  // namespace

float ofRandom(float lo, float hi) {
    // With equal bounds the distribution's range would be empty, so lo is returned directly.
    // Reversed bounds are swapped.
    if (hi == lo) return lo;
    std::uniform_real_distribution<float> d(lo < hi ? lo : hi, lo < hi ? hi : lo);
    return d(rng());
}
float ofRandom(float hi) {
    return ofRandom(0, hi);
}
void ofSeedRandom(unsigned int seed) {
    rng().seed(seed);
}

long long ofGetElapsedTimeMillis() {
    // Uses floor rather than a cast, so a negative manual time rounds down: -0.5 becomes -1.
    return static_cast<long long>(std::floor(ofGetElapsedTimeMillisPrecise()));
}
double ofGetElapsedTimeMillisPrecise() {
    AppState& s = state();
    if (s.manualClock) return s.manualMillis;
    std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - s.start;
    return d.count();
}
int ofGetWidth() {
    return state().width;
}
int ofGetHeight() {
    return state().height;
}
int ofGetPixelWidth() {
    return state().pixelWidth;
}
int ofGetPixelHeight() {
    return state().pixelHeight;
}
float ofGetPixelDensity() {
    const AppState& s = state();
    // A window with no size would divide by zero, so the density is reported as 1. For example,
    // 2560 pixels over 1280 points gives 2.
    if (s.width <= 0 || s.pixelWidth <= 0) return 1.0f;
    return float(s.pixelWidth) / float(s.width);
}
float ofGetFrameRate() {
    return state().measuredFps;
}
float ofGetTargetFrameRate() {
    return state().targetFps;
}
int ofGetMouseX() {
    return state().mouseX;
}
int ofGetMouseY() {
    return state().mouseY;
}
int ofGetKeyModifiers() {
    return state().keyModifiers;
}
double ofGetKeyEventMillis() {
    return state().keyEventMillis;
}
bool ofKeyIsRepeat() {
    return state().keyRepeat;
}
void ofSetFrameRate(int fps) {
    // A rate of zero or below falls back to 60.
    state().targetFps = fps > 0 ? float(fps) : 60.f;
}
void ofAppStateSetWindowSize(int w, int h) {
    state().width = state().pixelWidth = w;
    state().height = state().pixelHeight = h;
}
void ofAppStateSetPixelSize(int w, int h) {
    state().pixelWidth = w;
    state().pixelHeight = h;
}
void ofAppStateSetMeasuredFrameRate(float fps) {
    state().measuredFps = fps;
}
void ofAppStateSetMouse(int x, int y) {
    state().mouseX = x;
    state().mouseY = y;
}
void ofAppStateSetKeyModifiers(int modifiers) {
    state().keyModifiers = modifiers;
}
void ofAppStateSetKeyEventMillis(double ms) {
    state().keyEventMillis = ms;
}
void ofAppStateSetKeyRepeat(bool repeat) {
    state().keyRepeat = repeat;
}
void ofTestSetElapsedTimeMillis(long long ms) {
    ofTestSetElapsedTimeMillisPrecise(double(ms));
}
void ofTestSetElapsedTimeMillisPrecise(double ms) {
    state().manualMillis = ms;
    state().manualClock = true;
}
void ofTestAdvanceMillis(long long ms) {
    AppState& s = state();
    // Advancing also switches the manual clock on, starting from manualMillis as it stood, which
    // is 0 if it was never set.
    s.manualMillis = s.manualMillis.load() + double(ms);
    s.manualClock = true;
}
void ofTestUseRealClock() {
    state().manualClock = false;
}

void ofLog(ofLogLevel level, const std::string& message) {
    static const char* names[] = {"verbose", "notice", "warning", "error"};
    std::string line = std::string("[") + names[level] + "] " + message;
    std::lock_guard<std::mutex> lock(logMutex);
    // Every level is captured, but only notice and above reach stderr.
    if (logCapturing) logLines.push_back(line);
    if (level >= OF_LOG_NOTICE) std::cerr << line << std::endl;
}
void ofLogRepeated(ofLogLevel level, const std::string& kind, const std::string& message) {
    long long n;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        // The count is taken under the lock, which is released before ofLog because ofLog locks
        // the same non-recursive mutex. Messages print at counts 1, 10, 100, 1000 and so on.
        n = ++repeatCounts[kind];
    }
    if (n == 1) {
        ofLog(level, message);
    } else if (isPowerOfTen(n)) {
        ofLog(level, message + " (" + std::to_string(n) + " times so far)");
    }
}
void ofLogCapture(bool enabled) {
    std::lock_guard<std::mutex> lock(logMutex);
    logCapturing = enabled;
    logLines.clear();
    // Switching capture on also resets the repeat counts, so a test sees first occurrences in
    // full. Switching it off clears the lines but keeps the counts.
    if (enabled) repeatCounts.clear();
}
std::vector<std::string> ofLogCaptured() {
    std::lock_guard<std::mutex> lock(logMutex);
    return logLines;
}

#include "Recorder.h"

#include <cstdio>
#include <filesystem>

#include "DataFolders.h"
#include "ScreenText.h"
#include "ofMain.h"

namespace fs = std::filesystem;

namespace {
constexpr float dotRadius = 9;

// The n-th name for a take begun at the same second: name, name-2, name-3 ...
std::string takePath(const std::string& dir, const std::string& name, int n) {
    fs::path p = fs::path(dir) / name;
    if (n > 1) p = fs::path(dir) / (p.stem().string() + "-" + std::to_string(n) + ".wav");
    return p.string();
}
// Enough for every take one second can hold; past it something else is wrong.
constexpr int maxTakesPerName = 1000;
}  // namespace

std::string Recorder::fileNameFor(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "orbiloom-%Y%m%d-%H%M%S.wav", &local);
    return text;
}

std::string Recorder::clockText(double s) {
    long total = s > 0 ? static_cast<long>(s) : 0;
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

void Recorder::toggle(Notice& notice) {
    if (recording) {
        stop();
        notice.show("Recording saved: " + path);
    } else {
        start(notice);
    }
}

void Recorder::start(Notice& notice) {
    const std::string dir = DataFolders::recordings();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Each name is tried by creating it: another process starting a take in
    // the same second can never get the same file.
    const std::string name = fileNameFor(std::time(nullptr));
    std::string take, error;
    bool existed = true;
    bool started = false;
    for (int n = 1; !started && existed && n <= maxTakesPerName; ++n) {
        take = takePath(dir, name, n);
        started = ofSoundStartRecording(take, error, &existed);
    }
    if (!started) {
        ofLogError() << "recording: cannot write " << take << ": " << error;
        notice.show("Cannot record to " + take + ": " + error);
        return;
    }
    path = take;
    recording = true;
    seconds = 0;
}

void Recorder::stop() {
    if (!recording) return;
    ofSoundStopRecording();
    recording = false;
}

void Recorder::update(Notice& notice) {
    if (!recording) return;
    ofSoundRecordingStatus status = ofSoundGetRecordingStatus();
    seconds = status.seconds;
    if (status.recording) return;
    recording = false;
    if (!status.error.empty()) notice.show("Recording stopped: " + status.error);
}

void Recorder::draw() {
    if (!recording) return;
    // A red dot, then the elapsed time, in the top right corner clear of the band.
    const float right = static_cast<float>(ofGetWidth()) - ScreenText::margin();
    const float top = ScreenText::margin();
    const float w = ScreenText::drawRightAligned(clockText(seconds), right, top,
                                                 ofColor{255, 90, 90, 255}, 1, 200);
    const float h = ScreenText::lineHeight();
    ofFill();
    ofSetColor(0, 0, 0, ScreenText::backdropAlpha);
    ofRect(right - w - h, top, h, h);
    ofSetColor(230, 0, 0, 255);
    ofCircle(right - w - 0.5f * h, top + 0.5f * h, dotRadius);
}

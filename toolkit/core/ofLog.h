#pragma once
// One-line log messages on standard error, e.g. "[warning] sound: cannot open x".
// Warnings that can come at every frame or impact name their kind: the first
// of a kind is logged, later ones are only counted, with the line repeated at
// the 10th, 100th, 1000th... time. Tests may capture the lines with ofLogCapture.
#include <sstream>
#include <string>
#include <vector>

enum ofLogLevel { OF_LOG_VERBOSE, OF_LOG_NOTICE, OF_LOG_WARNING, OF_LOG_ERROR };

void ofLog(ofLogLevel level, const std::string& message);
// As ofLog, once per kind, then counted (see above).
void ofLogRepeated(ofLogLevel level, const std::string& kind, const std::string& message);

// Captured lines since the last ofLogCapture(true); capture also keeps printing.
// Starting a capture also forgets the counts of repeated kinds.
void ofLogCapture(bool enabled);
std::vector<std::string> ofLogCaptured();

class ofLogStream {
public:
    explicit ofLogStream(ofLogLevel level, const char* kind = nullptr)
        : level_(level), kind_(kind) {}
    ~ofLogStream() {
        if (kind_ != nullptr) {
            ofLogRepeated(level_, kind_, out_.str());
        } else {
            ofLog(level_, out_.str());
        }
    }
    template <class T>
    ofLogStream& operator<<(const T& v) {
        out_ << v;
        return *this;
    }

private:
    ofLogLevel level_;
    const char* kind_;
    std::ostringstream out_;
};

inline ofLogStream ofLogNotice() { return ofLogStream(OF_LOG_NOTICE); }
inline ofLogStream ofLogWarning() { return ofLogStream(OF_LOG_WARNING); }
inline ofLogStream ofLogError() { return ofLogStream(OF_LOG_ERROR); }
// kind: a fixed text naming the warning, e.g. "sound: speed out of range".
inline ofLogStream ofLogWarningRepeated(const char* kind) {
    return ofLogStream(OF_LOG_WARNING, kind);
}

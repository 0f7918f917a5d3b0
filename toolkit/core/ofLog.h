#pragma once
// One-line log messages on standard error, e.g. "[warning] sound: cannot open x".
// Tests may capture the lines with ofLogCapture.
#include <sstream>
#include <string>
#include <vector>

enum ofLogLevel { OF_LOG_VERBOSE, OF_LOG_NOTICE, OF_LOG_WARNING, OF_LOG_ERROR };

void ofLog(ofLogLevel level, const std::string& message);

// Captured lines since the last ofLogCapture(true); capture also keeps printing.
void ofLogCapture(bool enabled);
std::vector<std::string> ofLogCaptured();

class ofLogStream {
public:
    explicit ofLogStream(ofLogLevel level) : level_(level) {}
    ~ofLogStream() { ofLog(level_, out_.str()); }
    template <class T>
    ofLogStream& operator<<(const T& v) {
        out_ << v;
        return *this;
    }

private:
    ofLogLevel level_;
    std::ostringstream out_;
};

inline ofLogStream ofLogNotice() { return ofLogStream(OF_LOG_NOTICE); }
inline ofLogStream ofLogWarning() { return ofLogStream(OF_LOG_WARNING); }
inline ofLogStream ofLogError() { return ofLogStream(OF_LOG_ERROR); }

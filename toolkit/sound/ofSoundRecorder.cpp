#include "ofSoundRecorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ofLog.h"
#include "ofSoundFile.h"
#include "ofSoundMixer.h"

namespace {

using Clock = std::chrono::steady_clock;

// About five seconds of stereo at 48 kHz: the writer may stall that long on a
// slow disk before blocks are lost.
constexpr std::size_t ringFrames = std::size_t(1) << 18;
constexpr auto writerPause = std::chrono::milliseconds(10);
// A killed program leaves a file whose header is at most this old.
constexpr auto headerInterval = std::chrono::milliseconds(100);
constexpr auto dropReportInterval = std::chrono::seconds(1);

struct Recorder {
    // Shared with the rendering side; every access is atomic.
    std::atomic<bool> armed{false};    // the rendering side may feed the ring
    std::atomic<bool> feeding{false};  // the rendering side is inside a feed
    std::atomic<std::uint64_t> writeFrames{0}, readFrames{0};
    std::atomic<std::uint64_t> dropped{0};
    std::vector<float> ring;  // sized once, before the first arming

    // Writer thread while it runs, main thread otherwise.
    ofSoundWavWriter file;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;  // guards error between the writer and the main thread
    std::string error;

    // Main thread.
    std::thread writer;
    bool running = false;
    int rate = 48000;
    std::string path;
};

Recorder& recorder() {
    // Never destroyed: the audio callback may still run during static destruction.
    static Recorder* r = new Recorder;
    return *r;
}

// Returns once the rendering side can no longer touch the ring. Both flags are
// sequentially consistent: either a feed sees armed cleared, or this sees it
// feeding and waits for it to end (one block at most).
void disarm(Recorder& r) {
    r.armed.store(false);
    while (r.feeding.load()) std::this_thread::yield();
}

// Writes what the ring holds; false with the error set on a failed write.
bool drain(Recorder& r) {
    std::uint64_t read = r.readFrames.load(std::memory_order_relaxed);
    std::uint64_t written = r.writeFrames.load(std::memory_order_acquire);
    while (read < written) {
        std::size_t at = std::size_t(read % ringFrames);
        std::size_t n = std::size_t(std::min<std::uint64_t>(written - read, ringFrames - at));
        std::string why;
        if (!r.file.write(&r.ring[2 * at], n, why)) {
            std::lock_guard<std::mutex> lock(r.errorMutex);
            r.error = why;
            return false;
        }
        read += n;
        r.readFrames.store(read, std::memory_order_release);
    }
    return true;
}

void reportDrops(Recorder& r, std::uint64_t& reported) {
    std::uint64_t now = r.dropped.load(std::memory_order_relaxed);
    if (now == reported) return;
    ofLogWarning() << "recording: " << (now - reported)
                   << " audio blocks did not fit the buffer and are missing from " << r.path << " ("
                   << now << " in all)";
    reported = now;
}

void writerLoop(Recorder& r) {
    Clock::time_point lastHeader = Clock::now(), lastDropReport = lastHeader;
    std::uint64_t droppedReported = 0;
    for (;;) {
        // Read the request before draining: whatever was fed before the stop
        // is then in the ring and gets written.
        bool stop = r.stopRequested.load();
        if (!drain(r)) {
            // No use filling the ring any further; the main thread finishes.
            r.armed.store(false);
            r.failed.store(true);
            break;
        }
        Clock::time_point now = Clock::now();
        if (now - lastHeader >= headerInterval) {
            r.file.updateHeader();
            lastHeader = now;
        }
        if (now - lastDropReport >= dropReportInterval) {
            reportDrops(r, droppedReported);
            lastDropReport = now;
        }
        if (stop) break;
        std::this_thread::sleep_for(writerPause);
    }
    reportDrops(r, droppedReported);
    std::string why;
    if (!r.file.close(why) && !r.failed.load()) {
        std::lock_guard<std::mutex> lock(r.errorMutex);
        r.error = why;
        r.failed.store(true);
    }
}

// Stops feeding, lets the writer finish and waits for it. Returns the error
// the recording ended with, if any.
std::string finish(Recorder& r) {
    if (!r.running) return {};
    disarm(r);
    r.stopRequested.store(true);
    r.writer.join();
    r.running = false;
    std::lock_guard<std::mutex> lock(r.errorMutex);
    std::string error = r.failed.load() ? r.error : std::string();
    r.error.clear();
    return error;
}

}  // namespace

bool ofSoundStartRecording(const std::string& path, std::string& error, bool* existed) {
    Recorder& r = recorder();
    ofSoundStopRecording();
    r.rate = ofSoundGetSampleRate();
    const bool made = r.file.open(path, r.rate, 2, error, ofSoundWavWriter::Create::exclusive);
    if (existed != nullptr) *existed = r.file.alreadyExists();
    if (!made) return false;
    ofSoundRecorderPrepare();
    r.path = path;
    r.writeFrames.store(0);
    r.readFrames.store(0);
    r.dropped.store(0);
    r.stopRequested.store(false);
    r.failed.store(false);
    r.running = true;
    r.writer = std::thread(writerLoop, std::ref(r));
    r.armed.store(true);
    ofLogNotice() << "recording: started " << path << " (" << r.rate << " Hz, stereo, float)";
    return true;
}

void ofSoundStopRecording() {
    Recorder& r = recorder();
    if (!r.running) return;
    std::string error = finish(r);
    double seconds = double(r.writeFrames.load()) / r.rate;
    if (error.empty()) {
        ofLogNotice() << "recording: saved " << r.path << " (" << seconds << " s)";
    } else {
        ofLogError() << "recording: " << r.path << " ended early: " << error;
    }
}

ofSoundRecordingStatus ofSoundGetRecordingStatus() {
    Recorder& r = recorder();
    ofSoundRecordingStatus s;
    if (r.running && r.failed.load()) {
        s.error = finish(r);
        ofLogError() << "recording: stopped, " << r.path << " could not be written: " << s.error;
    }
    s.recording = r.running;
    s.seconds = double(r.writeFrames.load()) / r.rate;
    s.droppedBlocks = r.dropped.load();
    s.path = r.path;
    return s;
}

void ofSoundRecorderPrepare() {
    Recorder& r = recorder();
    if (r.ring.empty()) r.ring.assign(2 * ringFrames, 0.0f);
}

void ofSoundRecorderFeed(const float* interleaved, int frames) {
    Recorder& r = recorder();
    if (frames <= 0 || !r.armed.load(std::memory_order_relaxed)) return;
    r.feeding.store(true);
    if (r.armed.load()) {
        std::uint64_t write = r.writeFrames.load(std::memory_order_relaxed);
        std::uint64_t read = r.readFrames.load(std::memory_order_acquire);
        if (write - read + std::uint64_t(frames) > ringFrames) {
            r.dropped.fetch_add(1, std::memory_order_relaxed);
        } else {
            for (int f = 0; f < frames; ++f) {
                std::size_t at = std::size_t((write + std::uint64_t(f)) % ringFrames);
                r.ring[2 * at] = interleaved[2 * f];
                r.ring[2 * at + 1] = interleaved[2 * f + 1];
            }
            r.writeFrames.store(write + std::uint64_t(frames), std::memory_order_release);
        }
    }
    r.feeding.store(false);
}

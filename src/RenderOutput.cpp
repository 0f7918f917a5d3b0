#include "RenderOutput.h"

#include <unistd.h>

#include <filesystem>

#include "Sampler.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t caught = 0;
constexpr int signalCount = 3;
const int stopSignals[signalCount] = {SIGTERM, SIGINT, SIGHUP};

void onStopSignal(int signal) {
    caught = signal;
    // Long steps before the rendering (loading the bank) give up too.
    ofRequestStop();
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

RenderOutput::RenderOutput() {
    caught = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < signalCount; ++i) sigaction(stopSignals[i], &sa, &before[i]);
}

RenderOutput::~RenderOutput() {
    std::string ignored;
    file.close(ignored);
    std::error_code ec;
    if (!temporary.empty()) fs::remove(temporary, ec);
    for (int i = 0; i < signalCount; ++i) sigaction(stopSignals[i], &before[i], nullptr);
}

int RenderOutput::stopSignal() {
    return caught;
}

const char* RenderOutput::signalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

bool RenderOutput::check(const std::string& out, const std::string& scenePath,
                         const std::vector<std::string>& sampleFolders, std::string& error) {
    std::error_code ec;
    if (!fs::exists(out, ec)) return true;
    if (fs::is_directory(out, ec)) {
        error = out + " is a folder";
        return false;
    }
    if (sameFile(out, scenePath)) {
        error = "the output would overwrite the scene " + scenePath;
        return false;
    }
    std::vector<std::string> bank;
    for (const Sample* sample : Sampler::samples) {
        if (!sample->path.empty()) bank.push_back(sample->path);
    }
    // Also the folder's files that hold no usable sound: they are still the musician's.
    for (const std::string& dir : sampleFolders) {
        ofDirectory folder;
        for (int i = 0, n = folder.listDir(dir); i < n; ++i) bank.push_back(folder.getPath(i));
    }
    for (const std::string& file : bank) {
        if (sameFile(out, ofToDataPath(file))) {
            error = "the output would overwrite the sample " + ofToDataPath(file);
            return false;
        }
    }
    return true;
}

// Named as the file helpers name their temporaries, so that one a killed
// rendering left is removed by the next; made exclusively, so that no other
// file is ever emptied.
bool RenderOutput::open(const std::string& target, int sampleRate, std::string& error) {
    out = target;
    ofRemoveAbandonedTemporaries(out);
    for (int n = 0; n < 100; ++n) {
        temporary = out + ".tmp." + std::to_string(getpid()) + "." + std::to_string(n);
        if (file.open(temporary, sampleRate, 2, error, ofSoundWavWriter::Create::exclusive)) {
            return true;
        }
        if (!file.alreadyExists()) break;
    }
    temporary.clear();
    error = "cannot write beside " + out + ": " + error;
    return false;
}

bool RenderOutput::finish(std::string& error) {
    if (!file.close(error)) return false;
    if (caught != 0) {
        error = std::string("stopped by ") + signalName(caught);
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, out, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    temporary.clear();
    return true;
}

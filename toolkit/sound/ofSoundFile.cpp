#include "ofSoundFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofSoundBuffer.h"

namespace fs = std::filesystem;

namespace {

const char* const importPrefix = ".import-";

// A fresh name in the target's folder that the sample listing skips (it
// begins with a dot) and that names this process, so that a start after a
// kill knows the file for a leftover: .import-<pid>.<n>. Created empty.
std::string hiddenNameBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    fs::path folder = fs::path(target).parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            importPrefix + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
        std::string path = (folder / name).string();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

// Earlier versions named their hidden copies .import-XXXXXX (six letters or
// digits from mkstemp), without the process.
bool oldHiddenName(const std::string& name) {
    const std::size_t prefix = std::strlen(importPrefix);
    if (name.size() != prefix + 6 || name.compare(0, prefix, importPrefix) != 0) return false;
    return std::all_of(name.begin() + long(prefix), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// In chunks of 64 KiB, so that a cancel is seen within a moment however long
// the sound: on a busy machine the system holds back a writer that fills its
// cache faster than the disk takes it, for up to a second per megabyte.
bool writeBuffer(const ofSoundBuffer& buffer, const std::string& path, std::string& error,
                 const std::atomic<bool>* cancel) {
    ofSoundWavWriter writer;
    if (!writer.open(path, buffer.sampleRate, buffer.channels, error)) return false;
    const std::size_t chunk = (std::size_t(1) << 14) / std::size_t(buffer.channels);
    for (std::size_t done = 0; done < buffer.frames; done += chunk) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            error = "stopped";
            return false;
        }
        const std::size_t frames = std::min(chunk, buffer.frames - done);
        if (!writer.write(buffer.data() + done * std::size_t(buffer.channels), frames, error)) {
            return false;
        }
    }
    return writer.close(error);
}

}  // namespace

bool ofSoundImportAsWav(const std::string& source, const std::string& target, std::string& error,
                        std::shared_ptr<const ofSoundBuffer>* sound,
                        const std::atomic<bool>* cancel) {
    std::string why;
    std::shared_ptr<ofSoundBuffer> buffer = ofSoundDecodeFile(source, &why, cancel);
    if (!buffer) {
        error = why;
        return false;
    }
    std::string hidden = hiddenNameBeside(target);
    if (hidden.empty()) {
        error = std::string("cannot write in ") + fs::path(target).parent_path().string() + " (" +
                std::strerror(errno) + ")";
        return false;
    }
    bool ok = writeBuffer(*buffer, hidden, error, cancel);
    // A hard link never replaces an existing file, unlike a rename.
    if (ok && ::link(hidden.c_str(), target.c_str()) != 0) {
        error = std::string("cannot create ") + target + " (" + std::strerror(errno) + ")";
        ok = false;
    }
    ::unlink(hidden.c_str());
    if (ok && sound != nullptr) {
        // The file holds exactly these samples: loading it need not decode it.
        ofSoundRememberBuffer(target, buffer);
        *sound = buffer;
    }
    return ok;
}

int ofSoundRemoveAbandonedImports(const std::string& folder) {
    int removed = ofRemoveAbandonedFiles(folder, importPrefix);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!oldHiddenName(it->path().filename().string()) || !it->is_regular_file(ec)) continue;
        if (fs::remove(it->path(), ec)) {
            ofLogNotice() << "sound: removed \"" << it->path().string()
                          << "\", left by an interrupted import";
            removed++;
        }
    }
    return removed;
}

#include "ofSoundFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ofSoundBuffer.h"

namespace fs = std::filesystem;

namespace {

// A name in the target's folder that the sample listing skips (it begins
// with a dot) and that no other import uses.
std::string hiddenNameBeside(const std::string& target) {
    fs::path folder = fs::path(target).parent_path();
    std::string pattern = (folder / ".import-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

bool writeBuffer(const ofSoundBuffer& buffer, const std::string& path, std::string& error) {
    ofSoundWavWriter writer;
    if (!writer.open(path, buffer.sampleRate, buffer.channels, error)) return false;
    if (!writer.write(buffer.data(), buffer.frames, error)) return false;
    return writer.close(error);
}

}  // namespace

bool ofSoundImportAsWav(const std::string& source, const std::string& target, std::string& error) {
    std::string why;
    std::shared_ptr<const ofSoundBuffer> buffer = ofSoundLoadBuffer(source, &why);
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
    bool ok = writeBuffer(*buffer, hidden, error);
    // A hard link never replaces an existing file, unlike a rename.
    if (ok && ::link(hidden.c_str(), target.c_str()) != 0) {
        error = std::string("cannot create ") + target + " (" + std::strerror(errno) + ")";
        ok = false;
    }
    ::unlink(hidden.c_str());
    return ok;
}

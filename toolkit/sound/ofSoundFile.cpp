#include "ofSoundFile.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ofSoundBuffer.h"

namespace fs = std::filesystem;

ofSoundWavWriter::~ofSoundWavWriter() {
    std::string ignored;
    close(ignored);
}

bool ofSoundWavWriter::open(const std::string& path, int sampleRate, int channelCount,
                            std::string& error) {
    std::string ignored;
    close(ignored);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (sf == nullptr) {
        error = sf_strerror(nullptr);
        return false;
    }
    // The peak chunk carries the time of writing: two renders of one scene
    // must give the same bytes.
    sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    file = sf;
    channels = channelCount;
    frames = 0;
    updateHeader();
    return true;
}

bool ofSoundWavWriter::write(const float* interleaved, std::size_t count, std::string& error) {
    if (file == nullptr) {
        error = "the file is not open";
        return false;
    }
    sf_count_t done = sf_writef_float(file, interleaved, sf_count_t(count));
    if (done > 0) frames += std::uint64_t(done);
    if (done == sf_count_t(count)) return true;
    // The library's text names the system's cause (no space left, too large).
    error = sf_strerror(file);
    return false;
}

void ofSoundWavWriter::updateHeader() {
    if (file != nullptr) sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

bool ofSoundWavWriter::close(std::string& error) {
    if (file == nullptr) return true;
    int result = sf_close(file);
    file = nullptr;
    if (result == 0) return true;
    error = sf_error_number(result);
    return false;
}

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

#pragma once
// Writing sound files: a float WAV writer whose file can be played at every
// moment (the header is brought up to date on request), and the import of any
// sound file the sound library reads as a WAV copy. One writer is used by one
// thread at a time (the main thread, or the recorder's writer thread); nothing
// here is for the audio callback.
#include <cstddef>
#include <cstdint>
#include <string>

struct sf_private_tag;

class ofSoundWavWriter {
public:
    ofSoundWavWriter() = default;
    ~ofSoundWavWriter();  // closes
    ofSoundWavWriter(const ofSoundWavWriter&) = delete;
    ofSoundWavWriter& operator=(const ofSoundWavWriter&) = delete;

    // Creates (or empties) the file: 32-bit float samples, interleaved channels.
    // False with the reason when it cannot be made.
    bool open(const std::string& path, int sampleRate, int channels, std::string& error);
    // Appends frames. False with the reason (a full disk, a size limit) when not
    // all of them reached the file.
    bool write(const float* interleaved, std::size_t frames, std::string& error);
    // Rewrites the header for what has been written so far.
    void updateHeader();
    // Final header and close; false with the reason when that failed.
    bool close(std::string& error);
    bool isOpen() const { return file != nullptr; }
    std::uint64_t framesWritten() const { return frames; }

private:
    sf_private_tag* file = nullptr;
    int channels = 0;
    std::uint64_t frames = 0;
};

// Decodes source (any format the sound library reads) and writes it to target
// as a float WAV file at its own rate, one or two channels. The target is made
// complete under a hidden name first and then linked into place, so it appears
// whole or not at all and an existing file is never replaced. False with a
// reason for the musician when the source cannot be read, holds no sound, or
// the target cannot be written.
bool ofSoundImportAsWav(const std::string& source, const std::string& target, std::string& error);

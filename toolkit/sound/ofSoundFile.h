#pragma once
// Writing sound files: a float WAV writer whose file can be played at every
// moment (the header is brought up to date on request) and that turns into
// RF64 when it outgrows WAV, and the import of any sound file the sound
// library reads as a WAV copy. One writer is used by one
// thread at a time (the main thread, the recorder's writer thread, an
// import's worker); nothing here is for the audio callback.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct ofSoundBuffer;

class ofSoundWavWriter {
public:
    // What open does with a file already at the path.
    enum class Create {
        replace,    // empties it
        exclusive,  // leaves it alone and fails (alreadyExists() is then true)
    };
    // The largest RIFF size (bytes after the first eight) a plain WAV header
    // can state. A file that grows past it is given an RF64 header in place,
    // so takes and renders longer than about 6 h 12 min of 48 kHz stereo
    // stay whole. Tests set a small one; main thread, before opening.
    static std::uint64_t wavLimit;

    ofSoundWavWriter() = default;
    ~ofSoundWavWriter();  // closes
    ofSoundWavWriter(const ofSoundWavWriter&) = delete;
    ofSoundWavWriter& operator=(const ofSoundWavWriter&) = delete;

    // Makes the file: 32-bit float samples, interleaved channels. False with
    // the reason when it cannot be made.
    bool open(const std::string& path, int sampleRate, int channels, std::string& error,
              Create mode = Create::replace);
    // Appends frames. False with the reason (a full disk, a size limit) when
    // not all of them reached the file.
    bool write(const float* interleaved, std::size_t frames, std::string& error);
    // Writes out what is buffered and rewrites the header for it.
    void updateHeader();
    // Final header, flushed to disk, and close; false with the reason when
    // anything of it failed.
    bool close(std::string& error);
    bool isOpen() const { return fd >= 0; }
    bool alreadyExists() const { return existed; }  // the last open met an existing file
    bool isRf64() const { return rf64; }            // the header says RF64
    std::uint64_t framesWritten() const { return frames; }

private:
    bool flush();
    void writeHeader();

    int fd = -1;
    int channels = 0;
    int rate = 0;
    bool existed = false;
    bool rf64 = false;
    std::uint64_t frames = 0;     // accepted, buffered or on disk
    std::uint64_t dataBytes = 0;  // sample bytes on disk
    std::string buffer;           // sample bytes not yet on disk
    std::string failure;          // the first failed write, reported from then on
};

// Decodes source (any format the sound library reads) and writes it to target
// as a float WAV file at its own rate, one or two channels. The target is made
// complete under a hidden name first and then linked into place, so it appears
// whole or not at all and an existing file is never replaced. False with a
// reason for the musician when the source cannot be read, holds no sound, or
// the target cannot be written. Any thread. A set *cancel stops it within
// about 64 KiB of work ("stopped"), leaving nothing behind. On success the
// decoded sound comes back in *sound, known to the cache as target's: loading
// target while it is held decodes nothing.
bool ofSoundImportAsWav(const std::string& source, const std::string& target, std::string& error,
                        std::shared_ptr<const ofSoundBuffer>* sound = nullptr,
                        const std::atomic<bool>* cancel = nullptr);
// Removes the hidden half-made copies that imports into folder (a full path)
// left when their process was killed; those of running processes stay. One
// log line per file; the number removed.
int ofSoundRemoveAbandonedImports(const std::string& folder);

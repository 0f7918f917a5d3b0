#pragma once
// One decoded sound file, immutable once loaded and shared by every player of
// that file through a weak cache: the first load decodes, later loads of the same
// file (same real path, size and modification time) reuse the copy while any
// player or voice still holds it. Loaded and released on the main thread (an
// import's worker decodes its own copy and hands it over); the rendering side
// only reads the samples of a buffer the main thread keeps alive.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ofSoundBuffer {
    // Silent frames around the sound so that interpolation may read one frame
    // before and two frames after any position without bounds checks.
    static constexpr std::size_t leadFrames = 1, tailFrames = 2;

    std::string path;             // canonical path of the file
    int channels = 1;             // 1 or 2 (more channels are folded to 2)
    int sampleRate = 44100;       // the file's own rate, frames per second
    std::size_t frames = 0;       // length of the sound, excluding padding
    std::vector<float> samples;   // interleaved, padded by lead/tail frames
    std::uintmax_t fileSize = 0;  // identity of the decoded file version
    std::int64_t fileTime = 0;    // modification time, file-clock ticks

    // First sample of frame 0 of the sound itself.
    const float* data() const { return samples.data() + leadFrames * channels; }
};

// Decodes the file at an absolute path, or returns the cached copy. Null, with
// one log line, for anything that is not a regular, readable, complete sound;
// the reason also goes to *why when given. Main thread.
std::shared_ptr<const ofSoundBuffer> ofSoundLoadBuffer(const std::string& path,
                                                       std::string* why = nullptr);
// Decodes a file for an import, on any thread, within the load limits and
// outside the cache: the copy is the caller's. A set *cancel stops it between
// chunks of about a megabyte (null, "stopped"). The cache stays free for the
// main thread's loads meanwhile.
std::shared_ptr<ofSoundBuffer> ofSoundDecodeFile(const std::string& path, std::string* why,
                                                 const std::atomic<bool>* cancel);
// Makes buffer the cache's copy of path, a file just written from it, so
// that loading path while someone holds buffer decodes nothing. Any thread.
void ofSoundRememberBuffer(const std::string& path, const std::shared_ptr<ofSoundBuffer>& buffer);

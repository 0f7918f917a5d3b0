#pragma once
// Recording the mix exactly as heard (after the limiter, at the output rate,
// stereo) to a float WAV file. The audio callback copies each block into a
// fixed ring without waiting or allocating; a block that does not fit is
// counted, never waited for. A writer thread empties the ring to the file and
// rewrites its header several times a second, so the file stays playable even
// if the program is killed.
#include <cstdint>
#include <string>

struct ofSoundRecordingStatus {
    bool recording = false;           // a recording is running
    double seconds = 0;               // sound recorded so far, s
    std::uint64_t droppedBlocks = 0;  // blocks that found the ring full
    std::string path;                 // file of the running or last recording
    std::string error;                // why the last recording ended by itself; reported once
};

// Main thread. Starts recording the output to path, a file made anew: one
// already there, even one another process made a moment ago, is left alone.
// False with the reason when the file cannot be made (existed, when given, then
// says whether a file was in the way); a running recording is finished first.
bool ofSoundStartRecording(const std::string& path, std::string& error, bool* existed = nullptr);
// Main thread. Writes what is still buffered, closes the file. Nothing when
// not recording.
void ofSoundStopRecording();
// Main thread. The recording's state. A recording that failed on its own (a
// full disk) has been ended by the call that reports its error.
ofSoundRecordingStatus ofSoundGetRecordingStatus();

// Main thread, before the device starts: makes the recorder's state (its
// ring, about 2 MiB), so that no callback ever allocates it.
void ofSoundRecorderPrepare();

// Rendering side of the mixer (the audio callback, or the main thread without
// a device): hands one rendered block of interleaved stereo to the recording,
// if one runs. Never waits, never allocates.
void ofSoundRecorderFeed(const float* interleaved, int frames);

#pragma once
// The mixer behind every ofSoundPlayer: voices summed into stereo float frames
// in the SDL audio callback, or rendered into memory by tests and benchmarks.
#include <cstdint>
#include <string>
#include <vector>

struct ofSoundVoiceInfo {
    unsigned long long playerId;
    std::string path;
    float gain;   // linear, as set when the voice started
    float speed;  // rate factor
    bool stopping;
};

// Opens the default audio device (at most 512 frames a buffer). False, with one
// log line, when there is none; everything else then runs silently.
bool ofSoundStartDevice();
// Finishes a running recording and closes the device; players keep working
// against the in-memory mixer.
void ofSoundShutdown();
// Output sample rate of the mixer (the device's, or 48000 without one).
int ofSoundGetSampleRate();
// Renders frames of interleaved stereo into out (tests, benchmarks; no device).
void ofSoundRender(float* out, int frames);
std::vector<ofSoundVoiceInfo> ofSoundGetVoices();
// Voices started since program start; tests compare before and after.
std::uint64_t ofSoundGetVoicesStarted();
// Stops and forgets every voice at once (test isolation).
void ofSoundResetForTesting();

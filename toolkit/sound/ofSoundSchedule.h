#pragma once
// Periodic sources: sounds that the audio thread itself starts on their
// frames, so that the rhythm is made of stream frames and nothing else. A
// source plays its sound at every frame round(origin + (k + 1/2) x period),
// for every whole k (round halves up), each impact ending the one before it
// with the stop ramp. The main thread only sends changes, each applying from
// a stated stream frame; frames already rendered are out of reach, so a
// change stated for one of them applies from the next block. A stalled main
// thread therefore changes nothing that is heard. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ofSoundBuffer;

class ofSoundSource {
public:
    ofSoundSource() = default;
    ~ofSoundSource();  // stops the impacts; sounding voices ring out
    ofSoundSource(const ofSoundSource&) = delete;
    ofSoundSource& operator=(const ofSoundSource&) = delete;

    // fileName relative to the data folder, as ofSoundPlayer::loadSound.
    // Stops a running source. False (one log line) when nothing playable loaded.
    bool load(const std::string& fileName);
    bool isLoaded() const { return buffer != nullptr; }
    void unload();  // stops, and forgets the sound
    // Carried by every impact into ofSoundBlockOnsets (a sample id; -1 for none).
    void setTag(int tag);
    // Gain (linear, 0..1) and rate factor (1 = the file's own rate) of the
    // impacts from the next rendered block on.
    void setSound(float gain, float speed);
    // Starts counting impacts afresh on a line (frames, period >= 1): the
    // impacts from fromFrame on sound. A running source is stopped there first.
    // False, logged, for a line that is not finite or when too many run.
    bool start(double origin, double period, std::uint64_t fromFrame);
    // A new line from fromFrame on, counting on: impact k of the new line is
    // impact k of the old, so a line that keeps the phase at fromFrame (a new
    // tempo) neither repeats nor skips an impact. Retimes wait for their
    // frames in order (up to four); a newer one replaces those waiting from
    // its frame on.
    void retime(double origin, double period, std::uint64_t fromFrame);
    // No impact from fromFrame on (0: from the next block).
    void stop(std::uint64_t fromFrame = 0);
    bool isRunning() const { return handle != 0; }
    double getOrigin() const { return origin; }
    double getPeriod() const { return period; }

private:
    std::shared_ptr<const ofSoundBuffer> buffer;
    std::string name;
    int tag = -1;
    float gain = 1.0f, speed = 1.0f;
    float askedGain = 1.0f, askedSpeed = 1.0f;  // as last passed to setSound
    double origin = 0, period = 0;
    std::uint64_t handle = 0;  // the running source; 0 for none
};

// What the main thread has asked of the sources that run.
struct ofSoundSourceInfo {
    std::string path;  // file name as given to load
    float gain, speed;
    double origin, period;  // frames
    int tag;
};
std::vector<ofSoundSourceInfo> ofSoundGetSources();
// Impacts the sources have started since program start. Any thread.
std::uint64_t ofSoundGetImpactsStarted();

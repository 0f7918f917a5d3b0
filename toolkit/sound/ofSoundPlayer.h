#pragma once
// A sound player over the shared mixer. loadSound decodes the whole file once;
// every player of the same file shares that decoded copy. play() starts a new
// voice from the beginning with the volume and speed set before it; speed
// multiplies the file's own sample rate (pitch and tempo together). stop() ends
// the voice this player started last, if it still sounds, with a short ramp.
// Without multi-play, play() first stops the player's sounding voice. An
// unloaded player does nothing.
//
// playAt, stopAt and cancelScheduled place the same on an absolute frame of
// the audio clock (ofSoundClock.h), exact to the sample. Every function belongs
// to the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct ofSoundBuffer;

// Limits on decoded sound, checked from a file's header before anything is
// decoded: a sound longer than maxSeconds, or one whose decoded copy would take
// all decoded sounds held at once beyond budgetBytes, is refused with one log
// line naming the limit. 0 = no limit, as at start. A load also gives up, with
// a log line, once ofStopRequested() says the program is ending.
struct ofSoundLoadLimits {
    double maxSeconds = 0;
    std::size_t budgetBytes = 0;
};
void ofSoundSetLoadLimits(const ofSoundLoadLimits& limits);
std::size_t ofSoundDecodedBytes();  // held by decoded sounds now
// The name ends in the extension of a format the sound library reads, in any
// case ("kick.wav", "Loop.FLAC"); "3.wav~" or "3.wav.asd" do not.
bool ofSoundIsSoundFileName(const std::string& name);

class ofSoundPlayer {
public:
    ofSoundPlayer();
    ~ofSoundPlayer();  // stops this player's voices
    ofSoundPlayer(const ofSoundPlayer&) = delete;
    ofSoundPlayer& operator=(const ofSoundPlayer&) = delete;

    // fileName relative to the data folder; only regular files are opened.
    // Resets multi-play to off. False (one log line) when nothing playable loaded.
    // stream is accepted and ignored: every sound is decoded whole here, so the
    // audio thread never waits on a file.
    bool loadSound(const std::string& fileName, bool stream = false);
    void unloadSound();
    bool isLoaded() const;

    void play();
    void stop();
    // play() on a stream frame: without multi-play the voices begun before it end there.
    void playAt(std::uint64_t frame);
    // stop() on a stream frame: the ramp of the voice this player started last
    // (without multi-play: every voice begun before the frame) starts there.
    void stopAt(std::uint64_t frame);
    // Withdraws this player's voices that would begin at or after fromFrame and
    // have not begun, and its stops from that frame on (0: all not yet happened).
    void cancelScheduled(std::uint64_t fromFrame = 0);
    void setVolume(float volume);  // linear gain 0..1, for the next play()
    void setSpeed(float speed);    // rate factor, 1 = the file's own rate
    void setMultiPlay(bool multi);
    bool getIsPlaying() const;  // some voice of this player still sounds
    float getVolume() const;
    float getSpeed() const;
    bool getMultiPlay() const;

private:
    std::shared_ptr<const ofSoundBuffer> buffer;  // shared with every player of the file
    std::string name;                             // file name as given to loadSound
    float volume = 1.0f, speed = 1.0f;
    bool multiPlay = false;
    unsigned long long playerId;
    std::uint64_t newestVoice = 0;  // id of the voice play() started last; 0 for none
};

// Main thread. While one lives, loadSound on this thread reads a file's state
// from disk only the first time a path is asked for: for building many players
// of a few files at once (thousands of balls), where a check per player would
// cost more than a frame. Files changed meanwhile are seen by the next load
// after it.
class ofSoundLoadBatch {
public:
    ofSoundLoadBatch();
    ~ofSoundLoadBatch();
    ofSoundLoadBatch(const ofSoundLoadBatch&) = delete;
    ofSoundLoadBatch& operator=(const ofSoundLoadBatch&) = delete;
};

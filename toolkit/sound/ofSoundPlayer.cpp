#include "ofSoundPlayer.h"

#include <atomic>
#include <cmath>

#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofSoundVoice.h"

namespace {

// Rate factors beyond these make no audible sense and would stall or race a voice.
constexpr float minSpeed = 1.0f / 64.0f, maxSpeed = 64.0f;

unsigned long long newPlayerId() {
    static std::atomic<unsigned long long> next{1};
    return next++;
}

}  // namespace

ofSoundPlayer::ofSoundPlayer() : playerId(newPlayerId()) {}

ofSoundPlayer::~ofSoundPlayer() {
    ofSoundStopPlayerVoices(playerId);
}

bool ofSoundPlayer::loadSound(const std::string& fileName, bool /*stream*/) {
    unloadSound();
    multiPlay = false;
    buffer = ofSoundLoadBuffer(ofToDataPath(fileName));
    if (buffer) name = fileName;
    return buffer != nullptr;
}

void ofSoundPlayer::unloadSound() {
    ofSoundStopPlayerVoices(playerId);
    buffer.reset();
    name.clear();
}

bool ofSoundPlayer::isLoaded() const {
    return buffer != nullptr;
}

void ofSoundPlayer::play() {
    playAt(ofSoundAtOnce);
}

void ofSoundPlayer::playAt(std::uint64_t frame) {
    if (!buffer) return;
    if (!multiPlay) ofSoundStopPlayerVoices(playerId, frame);
    ofSoundVoiceRequest request;
    request.playerId = playerId;
    request.name = name;
    request.buffer = buffer;
    request.gain = volume;
    request.speed = speed;
    request.startFrame = frame;
    newestVoice = ofSoundStartVoice(request);
}

void ofSoundPlayer::stop() {
    stopAt(ofSoundAtOnce);
}

// Only the voice started last: an older one that still sounds is left alone,
// also after the newest has been stopped or has run out. Without multi-play
// nothing older sounds, and a stop on a frame must reach the voice sounding
// then, not one scheduled after it.
void ofSoundPlayer::stopAt(std::uint64_t frame) {
    if (!multiPlay && frame != ofSoundAtOnce) return ofSoundStopPlayerVoices(playerId, frame);
    ofSoundStopVoice(newestVoice, frame);
}

void ofSoundPlayer::cancelScheduled(std::uint64_t fromFrame) {
    ofSoundCancelPlayerVoices(playerId, fromFrame);
}

void ofSoundPlayer::setVolume(float v) {
    if (!std::isfinite(v) || v < 0.0f) {
        ofLogWarningRepeated("sound: volume not a gain")
            << "sound: volume " << v << " is not a gain; using 0";
        v = 0.0f;
    }
    volume = v;
}

void ofSoundPlayer::setSpeed(float s) {
    if (!std::isfinite(s) || s < minSpeed || s > maxSpeed) {
        float kept = std::isfinite(s) ? std::fmin(std::fmax(s, minSpeed), maxSpeed) : 1.0f;
        ofLogWarningRepeated("sound: speed out of range")
            << "sound: speed " << s << " is out of range; using " << kept;
        s = kept;
    }
    speed = s;
}

void ofSoundPlayer::setMultiPlay(bool multi) {
    multiPlay = multi;
}
bool ofSoundPlayer::getIsPlaying() const {
    return ofSoundPlayerSounding(playerId);
}
float ofSoundPlayer::getVolume() const {
    return volume;
}
float ofSoundPlayer::getSpeed() const {
    return speed;
}
bool ofSoundPlayer::getMultiPlay() const {
    return multiPlay;
}

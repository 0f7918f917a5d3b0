#pragma once
// The players' side of the mixer: start a voice, stop voices, ask whether a
// player still sounds. Main thread only; the mixer hands each request over to
// its rendering side, which runs in the audio callback when a device is open.
#include <cstdint>
#include <memory>
#include <string>

#include "ofSoundBuffer.h"

struct ofSoundVoiceRequest {
    unsigned long long playerId = 0;
    std::string name;                             // the player's file name, for reports
    std::shared_ptr<const ofSoundBuffer> buffer;  // kept alive while the voice exists
    float gain = 1.0f;                            // linear
    float speed = 1.0f;                           // rate factor, > 0
    int startOffsetFrames = 0;                    // output frames of silence before it sounds
};

// Returns the new voice's id (ids only grow).
std::uint64_t ofSoundStartVoice(const ofSoundVoiceRequest& request);
// Ramps out one voice, if it still sounds and is not already ending.
void ofSoundStopVoice(std::uint64_t voiceId);
// Ramps out every voice of the player.
void ofSoundStopPlayerVoices(unsigned long long playerId);
// Some voice of the player has started and is not ending.
bool ofSoundPlayerSounding(unsigned long long playerId);
// Length of the ramp that ends a stopped voice, in milliseconds.
constexpr float ofSoundStopRampMillis = 5.0f;

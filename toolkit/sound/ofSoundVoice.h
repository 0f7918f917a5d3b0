#pragma once
// The players' side of the mixer: start a voice (at once or on a stream frame),
// stop voices (at once or from a frame on), withdraw what has not happened yet,
// ask whether a player still sounds. Main thread only: each call hands its
// request to the rendering side through a fixed queue, which the audio callback
// empties at its next block; nothing here waits for the callback.
#include <cstdint>
#include <memory>
#include <string>

#include "ofSoundBuffer.h"

// The frame that means "as soon as the rendering side sees the request".
constexpr std::uint64_t ofSoundAtOnce = 0;

struct ofSoundVoiceRequest {
    unsigned long long playerId = 0;
    std::string name;                             // the player's file name, for reports
    std::shared_ptr<const ofSoundBuffer> buffer;  // kept alive while the voice exists
    float gain = 1.0f;                            // linear
    float speed = 1.0f;                           // rate factor, > 0
    std::uint64_t startFrame = ofSoundAtOnce;     // stream frame of its first sample
};

// Returns the new voice's id (ids only grow); 0 when it could not be started
// (a full queue or too many voices, logged).
std::uint64_t ofSoundStartVoice(const ofSoundVoiceRequest& request);
// Ramps out one voice from atFrame on (at once by default), if it still sounds
// and is not already ending earlier.
void ofSoundStopVoice(std::uint64_t voiceId, std::uint64_t atFrame = ofSoundAtOnce);
// Ramps out the player's voices from atFrame on: every voice by default, else
// those that begin before atFrame.
void ofSoundStopPlayerVoices(unsigned long long playerId, std::uint64_t atFrame = ofSoundAtOnce);
// Withdraws, for the player's voices, whatever would happen at or after
// fromFrame and has not happened yet: voices that have not begun are dropped
// unheard, stops that have not been reached are taken back.
void ofSoundCancelPlayerVoices(unsigned long long playerId, std::uint64_t fromFrame);
// Some voice of the player has started (or waits for its frame) and is not ending.
bool ofSoundPlayerSounding(unsigned long long playerId);
// Length of the ramp that ends a stopped voice, in milliseconds.
constexpr float ofSoundStopRampMillis = 5.0f;

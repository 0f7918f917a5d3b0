#pragma once
// The bank of samples from the sample folder, addressed by identifier (the
// position in the folder listing). Each entry has two players taking turns, so
// a sample played again overlaps its previous playback instead of cutting it.
#include <string>
#include <vector>

#include "ofMain.h"

class Sample {
public:
    int nextPlayer = 0;  // 0 or 1: the player the next play uses
    ofSoundPlayer players[2];

    explicit Sample(const std::string& path);  // path relative to the data folder
};

class Sampler {
public:
    static std::vector<Sample*> samples;  // the bank; entries live to the end of the process

    // Appends one entry per listed folder entry (see Sampler.cpp for the order).
    static void loadDir(const std::string& dir);
    // Plays entry id (clamped to the bank) at gain 0.2 * volume and rate speed.
    static void play(int id, float volume, float speed);
};

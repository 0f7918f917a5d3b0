#pragma once
// The bank of samples from the sample folder, addressed by identifier. A file
// named by a plain number, 0.wav to 99.wav, sits at that index; every other
// sound file fills the free places in name order, then follows. Each entry has
// two players taking turns, so a sample played again overlaps its previous
// playback instead of cutting it. Elements play the entry at their index too.
#include <cstddef>
#include <string>
#include <vector>

#include "ofMain.h"

class Sample {
public:
    int nextPlayer = 0;  // 0 or 1: the player the next play uses
    ofSoundPlayer players[2];
    std::string path;  // the sound both players hold, as given; empty if none

    Sample() = default;                        // a place without sound: plays nothing
    explicit Sample(const std::string& path);  // absolute, or relative to the data folder
};

class Sampler {
public:
    static std::vector<Sample*>& samples;  // the bank; entries live to the end of the process

    // Limits for the samples, so that a whole recording dropped into the folder
    // cannot freeze the start or take the machine's memory. Beyond them a file
    // is refused with a log line and the rest of the bank is kept.
    static double maxSampleSeconds;         // length of one sample
    static std::size_t sampleMemoryBudget;  // bytes, all samples decoded together

    // Appends the folders' sound files, placed as above after the entries
    // already there. The folders join into one bank: a numbered file of a later
    // folder (the musician's) takes its place from an earlier one's (shipped),
    // which then follows every named file. Stops, appending nothing, when the
    // program is asked to end.
    static void loadDirs(const std::vector<std::string>& dirs);
    static void loadDir(const std::string& dir);  // one folder
    // Lists the folders again after files were added: the bank is made anew by
    // the rules above, the sounds already decoded are shared, not decoded
    // again. Entries that no longer belong stay alive, unused. When the program
    // is asked to end meanwhile, the bank stays as it was.
    static void reloadDirs(const std::vector<std::string>& dirs);
    static void reloadDir(const std::string& dir);  // one folder
    // Plays entry id (clamped to the bank) at gain 0.2 * volume and rate speed.
    static void play(int id, float volume, float speed);
    // The file entry id plays, as its folder was given; empty when the bank
    // has no sound at id.
    static std::string getPath(int id);
    // Whether entry id plays a sound; false outside the bank.
    static bool hasSound(int id) { return !getPath(id).empty(); }
};

#include "Sampler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

std::vector<Sample*> Sampler::samples;

namespace {

// The digits of a name made of a decimal number and an optional extension
// ("12.wav" gives "12"), without leading zeros; empty for any other name.
std::string numberPart(const std::string& name) {
    size_t end = 0;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
    if (end == 0) return "";
    if (end < name.size() && name[end] != '.') return "";
    size_t start = 0;
    while (start + 1 < end && name[start] == '0') ++start;
    return name.substr(start, end - start);
}

// Elements play "sfx/<id>.wav" while the selector previews entry <id>, so a
// file named n sits at index n when the folder holds 0..k: numbered names
// first, by value (compared as digit strings, so no length overflows), the rest
// after them by name.
bool listingBefore(const std::string& a, const std::string& b) {
    const std::string na = numberPart(a);
    const std::string nb = numberPart(b);
    if (na.empty() != nb.empty()) return !na.empty();
    if (!na.empty() && na != nb) {
        if (na.size() != nb.size()) return na.size() < nb.size();
        return na < nb;
    }
    return a < b;
}

}  // namespace

Sample::Sample(const std::string& path) {
    // Loading resets multi-play, so it is switched on afterwards; without it a
    // second play on the same player would cut the first voice.
    for (ofSoundPlayer& player : players) {
        player.loadSound(path, false);
        player.setMultiPlay(true);
    }
    nextPlayer = 0;
}

void Sampler::loadDir(const std::string& dir) {
    ofDirectory lister;
    const int n = lister.listDir(dir);
    std::vector<std::pair<std::string, std::string>> entries;  // name, path
    for (int i = 0; i < n; ++i) entries.emplace_back(lister.getName(i), lister.getPath(i));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return listingBefore(a.first, b.first); });
    // Entries are never deleted: they must not be touched after the sound
    // system has shut down at exit, so they are left to the end of the process.
    for (const auto& entry : entries) samples.push_back(new Sample(entry.second));
}

void Sampler::play(int id, float volume, float speed) {
    const int n = static_cast<int>(samples.size());
    if (n == 0) return;
    if (!std::isfinite(volume) || !std::isfinite(speed)) {
        ofLogWarning() << "sampler: play of sample " << id << " with volume " << volume
                       << " and speed " << speed << " ignored";
        return;
    }
    const int index =
        static_cast<int>(ofClamp(static_cast<float>(id), 0, static_cast<float>(n - 1)));
    const float gain = ofMap(volume, 0, 1, 0, 0.2f, true);
    const float rate = ofClamp(speed, 0.1f, 2.0f);

    Sample* sample = samples[index];
    ofSoundPlayer& player = sample->players[sample->nextPlayer];
    player.stop();
    player.setVolume(gain);
    player.setSpeed(rate);
    player.play();
    sample->nextPlayer = sample->nextPlayer > 0 ? 0 : sample->nextPlayer + 1;
}

#include "Sampler.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The bank's lists are never destroyed either: their entries stay reachable
// to the end of the process, as they are meant to.
std::vector<Sample*>& Sampler::samples = *new std::vector<Sample*>;

// Ten minutes holds any loop, phrase or drone; an hour-long recording is no
// sample. A gibibyte is about 46 minutes of 48 kHz stereo, decoded as floats.
double Sampler::maxSampleSeconds = 10 * 60;
std::size_t Sampler::sampleMemoryBudget = std::size_t(1) << 30;

namespace {

// Files named 0.wav to 99.wav keep their number as their index: a scene saves
// a sphere's index, and elements used to open "sfx/<index>.wav". Larger
// numbers would leave long runs of empty sectors, so they count as names.
const int numberedPlaces = 100;

struct Entry {
    std::string name;
    std::string path;
};

// The index a plain decimal name such as "3.wav" claims, or -1. "03.wav" and
// "3.WAV" claim none: they are names like any other.
int placeOf(const std::string& name) {
    const std::string extension = ".wav";
    if (name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return -1;
    const std::string digits = name.substr(0, name.size() - extension.size());
    if (digits.size() > 2 || (digits.size() > 1 && digits[0] == '0')) return -1;
    int place = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        place = place * 10 + (c - '0');
    }
    return place < numberedPlaces ? place : -1;
}

struct SoundFiles {
    std::vector<std::pair<int, Entry>> numbered;  // by place
    std::vector<Entry> named;                     // by name
    std::vector<Entry> displaced;                 // numbered files whose place a later folder took
};

// The folder's sound files into files, numbered or named; every other entry is
// skipped with a log line (hidden files silently, as the listing leaves them
// out). A numbered file takes its place from one of an earlier folder, which
// is kept for the end of the bank.
void listSoundFiles(const std::string& dir, SoundFiles& files) {
    ofDirectory lister;
    const int n = lister.listDir(dir);
    for (int i = 0; i < n; ++i) {
        Entry entry{lister.getName(i), lister.getPath(i)};
        if (!ofSoundIsSoundFileName(entry.name)) {
            ofLogNotice() << "sample bank: skipped \"" << entry.path << "\": not a sound file";
            continue;
        }
        const int place = placeOf(entry.name);
        if (place < 0) {
            files.named.push_back(entry);
            continue;
        }
        auto taken = std::find_if(files.numbered.begin(), files.numbered.end(),
                                  [&](const auto& p) { return p.first == place; });
        if (taken == files.numbered.end()) {
            files.numbered.emplace_back(place, entry);
            continue;
        }
        ofLogNotice() << "sample bank: " << entry.path << " takes sector " << place << " from "
                      << taken->second.path << ", which moves to the end of the bank";
        files.displaced.push_back(taken->second);
        taken->second = entry;
    }
}

SoundFiles listSoundFiles(const std::vector<std::string>& dirs) {
    SoundFiles files;
    for (const std::string& dir : dirs) listSoundFiles(dir, files);
    std::sort(files.numbered.begin(), files.numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(files.named.begin(), files.named.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return files;
}

std::string joined(const std::vector<std::string>& dirs) {
    std::string text;
    for (const std::string& dir : dirs) text += (text.empty() ? "" : " and ") + dir;
    return text;
}

void deleteAll(std::vector<Sample*>& entries) {
    for (Sample* s : entries) delete s;
    entries.clear();
}

// Gives each place that no file took an entry without sound, and names the
// sectors that stay silent; the places begin at sector first.
void fillEmptyPlaces(std::vector<Sample*>& places, const std::string& dir, std::size_t first) {
    std::string empty;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i] != nullptr && !places[i]->path.empty()) continue;
        if (places[i] == nullptr) places[i] = new Sample();
        empty += (empty.empty() ? "" : ", ") + std::to_string(first + i);
    }
    if (!empty.empty()) {
        const bool several = empty.find(',') != std::string::npos;
        ofLogWarning() << "sample bank: no sound in " << dir << " for sector"
                       << (several ? "s " : " ") << empty << "; their spheres play nothing";
    }
}

// Entries replaced by a reload; like every entry, they live to the end of the
// process.
std::vector<Sample*>& retired = *new std::vector<Sample*>;

}  // namespace

Sample::Sample(const std::string& file) {
    // Loading resets multi-play, so it is switched on afterwards; without it a
    // second play on the same player would cut the first voice. The second
    // player shares the first one's decoded copy; a file that did not load is
    // not tried twice.
    for (ofSoundPlayer& player : players) {
        if (!player.loadSound(file, false)) break;
        player.setMultiPlay(true);
    }
    if (players[1].isLoaded()) path = file;
    nextPlayer = 0;
}

void Sampler::loadDir(const std::string& dir) {
    loadDirs({dir});
}

void Sampler::reloadDir(const std::string& dir) {
    reloadDirs({dir});
}

void Sampler::loadDirs(const std::vector<std::string>& dirs) {
    ofSoundSetLoadLimits({maxSampleSeconds, sampleMemoryBudget});
    const SoundFiles files = listSoundFiles(dirs);
    // Numbered files load first, so that the memory budget keeps the lowest
    // sectors. A numbered file that does not load keeps its place, silent.
    std::vector<Sample*> places(files.numbered.empty() ? 0 : files.numbered.back().first + 1,
                                nullptr);
    for (const auto& [place, entry] : files.numbered) {
        if (ofStopRequested()) return deleteAll(places);
        places[place] = new Sample(entry.path);
    }
    std::size_t free = 0;
    std::vector<Entry> rest = files.named;
    rest.insert(rest.end(), files.displaced.begin(), files.displaced.end());
    for (const Entry& entry : rest) {
        if (ofStopRequested()) return deleteAll(places);
        Sample* sample = new Sample(entry.path);
        // Only what the sound library can open is a sample.
        if (sample->path.empty()) {
            delete sample;
            continue;
        }
        while (free < places.size() && places[free] != nullptr) ++free;
        if (free < places.size()) {
            places[free] = sample;
        } else {
            places.push_back(sample);
        }
    }
    fillEmptyPlaces(places, joined(dirs), samples.size());
    // Entries are never deleted: they must not be touched after the sound
    // system has shut down at exit, so they are left to the end of the process.
    samples.insert(samples.end(), places.begin(), places.end());
}

void Sampler::reloadDirs(const std::vector<std::string>& dirs) {
    std::vector<Sample*> old;
    old.swap(samples);
    loadDirs(dirs);
    if (ofStopRequested()) {
        retired.insert(retired.end(), samples.begin(), samples.end());
        samples.swap(old);
        return;
    }
    retired.insert(retired.end(), old.begin(), old.end());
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

std::string Sampler::getPath(int id) {
    if (id < 0 || id >= static_cast<int>(samples.size())) return "";
    return samples[id]->path;
}

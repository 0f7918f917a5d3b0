#include "ofMidiMap.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofxXmlSettings.h"

const char* const ofMidiMap::fileName = "midi.xml";

namespace {

// The General MIDI percussion keys for bank indices 0 to 15: the kit's basic
// voices first (kick, snare, hats, clap), then toms, cymbals and small
// percussion, so that a bank of a few samples already sounds like a kit.
constexpr std::uint8_t drumTable[] = {
    36,  // 0  Bass Drum 1
    38,  // 1  Acoustic Snare
    42,  // 2  Closed Hi-Hat
    46,  // 3  Open Hi-Hat
    39,  // 4  Hand Clap
    45,  // 5  Low Tom
    48,  // 6  Hi-Mid Tom
    49,  // 7  Crash Cymbal 1
    51,  // 8  Ride Cymbal 1
    37,  // 9  Side Stick
    41,  // 10 Low Floor Tom
    50,  // 11 High Tom
    56,  // 12 Cowbell
    54,  // 13 Tambourine
    75,  // 14 Claves
    70,  // 15 Maracas
};

bool parseInt(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && out >= lo && out <= hi;
}

bool readInt(const ofxXmlSettings& xml, const char* tag, long lo, long hi, long& out) {
    return xml.getNumTags(tag) == 1 && parseInt(xml.getValue(tag, std::string()), lo, hi, out);
}

}  // namespace

std::uint8_t ofMidiMap::drumNote(int index) {
    constexpr int n = int(std::size(drumTable));
    return drumTable[((index % n) + n) % n];
}

ofMidiMap::ofMidiMap() {
    for (int i = 0; i < mappable; ++i) {
        entries[i] = ofMidiNote{std::uint8_t(drumChannel), drumNote(i)};
    }
}

bool ofMidiMap::lookUp(int index, ofMidiNote& out) const {
    if (index < 0) return false;
    out =
        index < mappable ? entries[index] : ofMidiNote{std::uint8_t(drumChannel), drumNote(index)};
    return true;
}

bool ofMidiMap::fromText(const std::string& text) {
    ofxXmlSettings xml;
    if (!xml.loadFromBuffer(text) || xml.getNumTags("midi") != 1 || !xml.pushTag("midi")) {
        return false;
    }
    ofMidiMap read;
    const int n = xml.getNumTags("sample");
    for (int i = 0; i < n; ++i) {
        long index = 0, channel = 0, note = 0;
        if (!xml.pushTag("sample", i)) return false;
        bool ok = readInt(xml, "index", 0, mappable - 1, index) &&
                  readInt(xml, "channel", 1, 16, channel) && readInt(xml, "note", 0, 127, note);
        xml.popTag();
        if (!ok) return false;
        read.entries[index] = ofMidiNote{std::uint8_t(channel - 1), std::uint8_t(note)};
    }
    *this = read;
    return true;
}

bool ofMidiMap::load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    std::string text;
    if (!ofReadFile(path, text) || !fromText(text)) {
        *this = ofMidiMap();
        ofLogWarning() << "midi: " << path
                       << " is damaged and ignored; every sample sends its default drum note"
                          " on channel 10";
        return false;
    }
    ofLogNotice() << "midi: notes mapped from " << path;
    return true;
}

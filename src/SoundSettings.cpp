/*
 * Reads the device block size from the sound settings file. load treats a missing file as silence,
 * otherwise reads the text and hands it to framesFromText, which requires exactly one sound tag
 * holding exactly one buffer tag, trims its value and passes it to parseFrames. Only plain digits
 * that the mixer accepts as a device block size pass; any failure makes load return 0 so the
 * default holds.
 */
#include "SoundSettings.h"

#include <cstddef>
#include <filesystem>

#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofSoundMixer.h"
#include "ofxXmlSettings.h"

namespace SoundSettings {

const char* const fileName = "sound.xml";

bool parseFrames(const std::string& text, int& frames) {
    // At most five digits keeps value at or below 99999, so the int cannot overflow; empty text,
    // signs and inner spaces are refused.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (!ofSoundValidDeviceFrames(value)) return false;
    frames = value;
    return true;
}

bool framesFromText(const std::string& text, int& frames) {
    ofxXmlSettings xml;
    if (!xml.loadFromBuffer(text) || xml.getNumTags("sound") != 1 || !xml.pushTag("sound") ||
        xml.getNumTags("buffer") != 1) {
        return false;
    }
    std::string value = xml.getValue("buffer", std::string());
    const std::size_t first = value.find_first_not_of(" \t\r\n");
    const std::size_t last = value.find_last_not_of(" \t\r\n");
    // A value of only whitespace becomes "", which parseFrames refuses.
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    return parseFrames(value, frames);
}

int load(const std::string& path) {
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, returns 0 without the warning a
    // damaged file gets.
    if (!std::filesystem::exists(path, ec)) return 0;
    std::string text;
    int frames = 0;
    if (!ofReadFile(path, text) || !framesFromText(text, frames)) {
        ofLogWarning() << "sound: " << path << " is damaged and ignored (its <buffer> is a power "
                       << "of two from " << ofSoundMinDeviceFrames << " to "
                       << ofSoundMaxDeviceFrames << " frames); the default block holds";
        return 0;
    }
    return frames;
}

}  // namespace SoundSettings

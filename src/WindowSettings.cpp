/*
 * Writes the settings as a window element with five integer children and reads them back strictly.
 * fromText fills a scratch copy and assigns it only when every field parses and the size lies
 * within the minimum and maxSide, so a failed read leaves the object as it was. load wraps that
 * with the file, resetting to the defaults when it is damaged; save replaces the file atomically.
 * current reads the open window, and applyTo hands place and minimum size to the window before it
 * opens.
 */
#include "WindowSettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "DataFolders.h"

namespace {

// The whole text must be one integer, so that a damaged value is noticed
// rather than read as 0.
bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first non-digit, so leftover text is refused ("12px" ends at 'p');
    // values beyond half the int range, such as 99999999999, are refused too.
    if (errno != 0 || *end != '\0' || v < INT_MIN / 2 || v > INT_MAX / 2) return false;
    out = static_cast<int>(v);
    return true;
}

bool readInt(const ofxXmlSettings& xml, const char* tag, int& out) {
    // The tag must appear exactly once, so a duplicate is refused rather than one copy chosen.
    return xml.getNumTags(tag) == 1 && parseInt(xml.getValue(tag, std::string()), out);
}

}  // namespace

std::string WindowSettings::toText() const {
    ofxXmlSettings xml;
    xml.addTag("window");
    xml.pushTag("window");
    xml.setValue("x", x);
    xml.setValue("y", y);
    xml.setValue("width", width);
    xml.setValue("height", height);
    // Written as 0 or 1, the only values fromText accepts.
    xml.setValue("fullscreen", fullscreen ? 1 : 0);
    xml.popTag();
    return xml.toString();
}

bool WindowSettings::fromText(const std::string& text) {
    ofxXmlSettings xml;
    if (!xml.loadFromBuffer(text) || xml.getNumTags("window") != 1 || !xml.pushTag("window")) {
        return false;
    }
    WindowSettings read;
    int full = 0;
    if (!readInt(xml, "x", read.x) || !readInt(xml, "y", read.y) ||
        !readInt(xml, "width", read.width) || !readInt(xml, "height", read.height) ||
        !readInt(xml, "fullscreen", full) || (full != 0 && full != 1)) {
        return false;
    }
    if (read.width < minWidth || read.height < minHeight || read.width > maxSide ||
        read.height > maxSide) {
        return false;
    }
    // placed is set only after a full read, so settings from the file always carry a place.
    read.placed = true;
    read.fullscreen = full == 1;
    *this = read;
    return true;
}

bool WindowSettings::load() {
    const std::string path = DataFolders::windowSettings();
    // Saves cut short by a kill leave their temporary copies beside the file.
    ofRemoveAbandonedTemporaries(path);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    std::string text;
    if (!ofReadFile(path, text) || !fromText(text)) {
        *this = WindowSettings();
        ofLogWarning() << "window settings: " << path << " is damaged and ignored; opening a "
                       << defaultWidth << " x " << defaultHeight << " window";
        return false;
    }
    return true;
}

bool WindowSettings::save() const {
    const std::string path = DataFolders::windowSettings();
    if (!ofWriteFileAtomically(path, toText())) {
        ofLogError() << "window settings: could not write " << path;
        return false;
    }
    return true;
}

WindowSettings WindowSettings::current() {
    WindowSettings s;
    const ofRectangle r = ofGetWindowedRect();
    // A zero-size rectangle means no window; the defaults come back with placed false.
    if (r.width <= 0 || r.height <= 0) return s;
    s.placed = true;
    s.x = static_cast<int>(r.x);
    s.y = static_cast<int>(r.y);
    // A window below the minimum is saved at the minimum, so the size is not refused as too small
    // on the next read.
    s.width = std::max(minWidth, static_cast<int>(r.width));
    s.height = std::max(minHeight, static_cast<int>(r.height));
    s.fullscreen = ofGetWindowMode() == OF_FULLSCREEN;
    return s;
}

// Width, height and fullscreen are not set here; main passes them to ofSetupOpenGL.
void WindowSettings::applyTo(ofAppGlutWindow& window) const {
    window.minWidth = minWidth;
    window.minHeight = minHeight;
    window.placed = placed;
    window.x = x;
    window.y = y;
}

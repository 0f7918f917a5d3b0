#include "LinkSync.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ofLink.h"
#include "ofMain.h"

const char* const LinkSync::fileName = "link.xml";

namespace {

// Link carries a tempo as whole microseconds a beat: smaller differences are
// the same tempo.
constexpr double sameTempo = 0.001;

}  // namespace

LinkSync::LinkSync(std::string settingsPath) : path(std::move(settingsPath)) {}

LinkSync::~LinkSync() = default;

void LinkSync::load() {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    ofxXmlSettings xml;
    std::string text;
    const bool read = ofReadFile(path, text) && xml.loadFromBuffer(text) &&
                      xml.getNumTags("link") == 1 && xml.pushTag("link") &&
                      xml.getNumTags("enabled") == 1;
    const std::string value = read ? xml.getValue("enabled", std::string()) : "";
    if (value != "0" && value != "1") {
        ofLogWarning() << "link: " << path << " is damaged and ignored; Link stays off";
        return;
    }
    if (value == "1") {
        on = false;
        setEnabled(true);
    }
}

bool LinkSync::setEnabled(bool enable) {
    if (enable && !link) link = std::make_unique<ofLink>();
    if (link) link->enable(enable);
    on = enable;
    agreedBpm = 0;
    ofxXmlSettings xml;
    xml.addTag("link");
    xml.pushTag("link");
    xml.setValue("enabled", on ? 1 : 0);
    xml.popTag();
    if (!ofWriteFileAtomically(path, xml.toString())) {
        ofLogError() << "link: could not write " << path;
        return false;
    }
    return true;
}

void LinkSync::update(Tempo& tempo, double clockMillis, double heardMillis,
                      const std::function<void(double)>& setTempo) {
    tempo.sessionGrid = on;
    if (!on) return;
    const double ours = tempo.bpm();
    if (agreedBpm == 0) {
        // Just enabled: the session starts from our tempo (the balls' own
        // speed without one), which peers met later may replace.
        if (link->numPeers() == 0) link->setTempo(ours);
        agreedBpm = tempo.isSet() ? ours : -1;
    } else if (std::fabs(ours - agreedBpm) > sameTempo) {
        link->setTempo(ours);  // a tempo set here
        agreedBpm = ours;
    }
    // A session's tempo beyond our range is followed as far as the range goes,
    // once, not again every frame.
    const double session = std::clamp(link->tempo(), Tempo::minBpm, Tempo::maxBpm);
    if (std::fabs(session - tempo.bpm()) > sameTempo || !tempo.isSet()) {
        setTempo(session);
        agreedBpm = tempo.bpm();
    }
    tempo.setBeatAt(link->beatAtMillis(heardMillis, quantum), clockMillis);
}

std::size_t LinkSync::peers() const {
    return on ? link->numPeers() : 0;
}

double LinkSync::barPhase(double heardMillis) const {
    if (!on) return 0;
    const double beat = link->beatAtMillis(heardMillis, quantum);
    return beat - quantum * std::floor(beat / quantum);
}

std::string LinkSync::status() const {
    if (!on) return "";
    const std::size_t n = peers();
    if (n == 0) return "Link  alone";
    return "Link  " + std::to_string(n) + (n == 1 ? " peer" : " peers");
}

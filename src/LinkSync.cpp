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
// Following: the session's beat is taken at once on joining, before the
// music's clock runs steadily (no ball sounds yet), and when it is further
// off than jumpBeats (a session's jump; the balls stay as they are). A smaller
// difference (our tempo taking effect where the sound can still follow, a
// little after the session's own change, more under load; the stream's frames
// running slow or fast; a dropout of the sound) is met where the tempo is next
// brought in: musical time is shifted there onto the session's beat, with the
// balls, which run on it. Below half the period of the shortest track (two
// sixteenths) the shift neither repeats an impact nor skips one still to come;
// one it carries back before that moment has passed and is not played. The
// tempo is brought in again when it moves, or when the beats drift more than
// driftMillis apart, not more often than every followMillis unless it must
// move by more than bigStep.
constexpr double jumpBeats = 0.25;
constexpr double driftMillis = 0.25;
constexpr double followMillis = 250;
constexpr double smallStep = 1e-6, bigStep = 1e-3;  // relative

// Program-clock ms per ms of the stream's clock near `clock`; 1 when unknown.
double realPerClock(const std::function<double(double)>& heardAt, double clock) {
    const double r = (heardAt(clock + 1000) - heardAt(clock)) / 1000;
    return std::isfinite(r) && r > 0.5 && r < 2 ? r : 1.0;
}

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
    followedBpm = 0;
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

void LinkSync::update(Tempo& tempo, double clockMillis, bool steady,
                      const std::function<double(double)>& heardAt,
                      const std::function<void(double)>& setTempo) {
    tempo.sessionGrid = on;
    if (!on) return;
    const bool joining = followedBpm == 0;
    if (joining && link->numPeers() == 0) {
        // The session starts from our tempo (the balls' own speed without
        // one), which peers met later may replace.
        link->setTempo(tempo.bpm());
    } else if (!joining && std::fabs(tempo.bpm() - followedBpm) > sameTempo) {
        link->setTempo(tempo.bpm());  // a tempo set here
    }
    // A session's tempo beyond our range is followed as far as the range goes.
    const double session = std::clamp(link->tempo(), Tempo::minBpm, Tempo::maxBpm);
    const double heard = heardAt(clockMillis);
    const double sessionBeat = link->beatAtMillis(heard, quantum);
    double behind = std::remainder(sessionBeat - tempo.beatsAt(clockMillis), quantum);
    if (joining || !steady || std::fabs(behind) > jumpBeats) {
        tempo.setBeatAt(sessionBeat, clockMillis);
        behind = 0;
    }
    const double wanted =
        std::clamp(session * realPerClock(heardAt, clockMillis), Tempo::minBpm, Tempo::maxBpm);
    const double step = std::fabs(wanted / tempo.bpm() - 1);
    const bool due = clockMillis - followedAt >= followMillis;
    const bool drifted = std::fabs(behind) * 60000 / session > driftMillis;
    if (joining || !tempo.isSet() || step > bigStep || ((step > smallStep || drifted) && due)) {
        setTempo(wanted);
        followedAt = clockMillis;
        if (steady && !joining) meetSessionBeat(tempo, heardAt);
    }
    followedBpm = tempo.bpm();
    sessionBpm = session;
}

void LinkSync::meetSessionBeat(Tempo& tempo, const std::function<double(double)>& heardAt) {
    const double at = tempo.changedAt();
    const double off =
        std::remainder(link->beatAtMillis(heardAt(at), quantum) - tempo.beatsAt(at), quantum);
    if (std::fabs(off) < jumpBeats) tempo.shiftFromChange(off * 4 * Tempo::sixteenthMusical());
}

double LinkSync::sessionTempo() const {
    return on ? sessionBpm : 0;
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

#include "Tempo.h"

#include <algorithm>
#include <cmath>

namespace {

const double pi = 3.14159265358979323846;
// A sixteenth note is a quarter of a beat: 15000 ms per minute's sixteenths.
const double sixteenthsMillisPerMinute = 15000;

}  // namespace

double Tempo::speedFor(double bpm) {
    return pi * stepUnits * bpm / sixteenthsMillisPerMinute;
}

double Tempo::bpmFor(double speed) {
    return speed * sixteenthsMillisPerMinute / (pi * stepUnits);
}

double Tempo::sixteenthMusical() {
    return pi * stepUnits / double(freeSpeed);
}

double Tempo::stepped(double bpm, int direction, bool fine) {
    // Counted in whole units (BPM or tenths) so that 119.9 + 0.1 is 120 exactly;
    // the tolerance keeps a value printed and read back on its step.
    const double unit = fine ? 10 : 1;
    const double x = bpm * unit;
    const double next = direction > 0 ? std::floor(x + 1e-6) + 1 : std::ceil(x - 1e-6) - 1;
    return std::clamp(next / unit, minBpm, maxBpm);
}

// A change on the latest one's moment replaces it, and follows what that one
// followed; a change before it (never made here: changes come in the clock's
// order) takes the latest's rate as the one it follows.
void Tempo::reanchor(double clockMillis) {
    const double musical = musicalAt(clockMillis);
    if (clockMillis > anchorClock) {
        rateBefore = rate();
        musicalBefore = musical;
    }
    anchorMusical = musical;
    anchorClock = clockMillis;
}

void Tempo::setBpm(double bpm, double clockMillis) {
    if (!std::isfinite(bpm)) return;
    reanchor(clockMillis);
    beatsPerMinute = std::clamp(bpm, minBpm, maxBpm);
    set = true;
}

void Tempo::clear(double clockMillis) {
    reanchor(clockMillis);
    set = false;
}

void Tempo::apply(const TempoSetting& s, double clockMillis) {
    if (s.set) {
        setBpm(s.bpm, clockMillis);
    } else {
        clear(clockMillis);
    }
    grid = s.grid;
}

void Tempo::reset() {
    set = false;
    grid = false;
    anchorClock = anchorMusical = musicalBefore = beatZero = 0;
    rateBefore = 1;
}

void Tempo::setBeatAt(double beats, double clockMillis) {
    if (std::isfinite(beats)) beatZero = musicalAt(clockMillis) - beats * 4 * sixteenthMusical();
}

void Tempo::shiftFromChange(double musicalMillis) {
    if (std::isfinite(musicalMillis)) anchorMusical += musicalMillis;
}

double Tempo::musicalAt(double clockMillis) const {
    if (clockMillis >= anchorClock) return anchorMusical + (clockMillis - anchorClock) * rate();
    return musicalBefore + (clockMillis - anchorClock) * rateBefore;
}

double Tempo::clockAt(double musicalMillis) const {
    return musicalMillis >= anchorMusical ? line().clockAt(musicalMillis)
                                          : lineBefore().clockAt(musicalMillis);
}

// Impacts on multiples of the ball's own period from beat 0 fall on
// sixteenths (a track of whole steps), and two balls on the same track made
// at different moments strike together.
double Tempo::snapOrigin(double releaseMusical, double periodMusical) const {
    if (!snaps() || !(periodMusical > 0)) return releaseMusical;
    // Impacts fall half a period after the origin and every period after that.
    const double half = periodMusical / 2;
    const double firstImpact = releaseMusical + half - beatZero;
    return std::round(firstImpact / periodMusical) * periodMusical + beatZero - half;
}

double TapTempo::tap(double millis) {
    if (count > 0 &&
        !(millis - taps[count - 1] > 0 && millis - taps[count - 1] <= maxIntervalMillis)) {
        count = 0;
    }
    if (count == kept) {
        std::copy(taps + 1, taps + kept, taps);
        --count;
    }
    taps[count++] = millis;
    if (count < 3) return 0;
    double intervals[kept - 1];
    const int n = count - 1;
    for (int i = 0; i < n; ++i) intervals[i] = taps[i + 1] - taps[i];
    std::sort(intervals, intervals + n);
    const double median = n % 2 ? intervals[n / 2] : (intervals[n / 2 - 1] + intervals[n / 2]) / 2;
    return std::clamp(60000 / median, Tempo::minBpm, Tempo::maxBpm);
}

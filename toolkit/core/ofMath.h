#pragma once
// Numeric helpers with the toolkit's semantics: linear maps with optional
// clamping, clamps, distances, a seedable random source and text conversion.
#include <cmath>
#include <sstream>
#include <string>

// Linear map of value from [inMin, inMax] to [outMin, outMax]. With clamp the
// result is held inside the output range whichever way round it is given.
// An empty input range maps everything to outMin.
inline float ofMap(float value, float inMin, float inMax, float outMin, float outMax,
                   bool clamp = false) {
    if (std::fabs(inMin - inMax) < 1e-37f) return outMin;
    float out = (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    if (clamp) {
        if (outMax < outMin) {
            if (out < outMax) out = outMax;
            else if (out > outMin) out = outMin;
        } else {
            if (out > outMax) out = outMax;
            else if (out < outMin) out = outMin;
        }
    }
    return out;
}

inline float ofClamp(float value, float lo, float hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}

inline float ofDist(float x1, float y1, float x2, float y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

inline float ofRadToDeg(float radians) { return radians * 57.29577951308232f; }
inline float ofDegToRad(float degrees) { return degrees * 0.017453292519943295f; }

// Uniform in [lo, hi). Deterministic after ofSeedRandom.
float ofRandom(float lo, float hi);
float ofRandom(float hi);
void ofSeedRandom(unsigned int seed);

template <class T>
std::string ofToString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

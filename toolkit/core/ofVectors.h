/*
 * Small value types with public fields and inline arithmetic, used to pass positions, gestures and
 * view bounds by value. Only ofVec2f has the full set of operators, with compound assignment,
 * negation, division and a scalar-first product; ofVec3f has addition, subtraction, scaling and
 * equality; ofRectangle holds numbers only.
 */
#pragma once
// Two- and three-component float vectors and an axis-aligned rectangle, the
// value types that positions, gestures and view bounds are expressed in.
#include <cmath>

class ofVec2f {
public:
    float x = 0, y = 0;

    ofVec2f() = default;
    ofVec2f(float x_, float y_) : x(x_), y(y_) {}

    ofVec2f operator+(const ofVec2f& o) const { return {x + o.x, y + o.y}; }
    ofVec2f operator-(const ofVec2f& o) const { return {x - o.x, y - o.y}; }
    ofVec2f operator*(float s) const { return {x * s, y * s}; }
    ofVec2f operator/(float s) const { return {x / s, y / s}; }
    ofVec2f operator-() const { return {-x, -y}; }
    ofVec2f& operator+=(const ofVec2f& o) { x += o.x; y += o.y; return *this; }
    ofVec2f& operator-=(const ofVec2f& o) { x -= o.x; y -= o.y; return *this; }
    ofVec2f& operator*=(float s) { x *= s; y *= s; return *this; }
    ofVec2f& operator/=(float s) { x /= s; y /= s; return *this; }
    // Comparison is exact per component, so values that differ only by rounding compare unequal.
    bool operator==(const ofVec2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const ofVec2f& o) const { return !(*this == o); }

    void set(float x_, float y_) { x = x_; y = y_; }
    float length() const { return std::sqrt(x * x + y * y); }
    // Measured as the length of the difference, e.g. (0,0) to (3,4) gives sqrt(9+16) = 5.
    float distance(const ofVec2f& o) const { return (*this - o).length(); }
};

// Lets a scalar stand on the left, so 2 * v equals v * 2.
inline ofVec2f operator*(float s, const ofVec2f& v) { return v * s; }

class ofVec3f {
public:
    float x = 0, y = 0, z = 0;

    ofVec3f() = default;
    // z defaults to 0, so a two-argument point lies in the z = 0 plane.
    ofVec3f(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

    ofVec3f operator+(const ofVec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    ofVec3f operator-(const ofVec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    ofVec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }

    void set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Same method as ofVec2f, e.g. (0,0,0) to (1,2,2) gives sqrt(1+4+4) = 3.
    float distance(const ofVec3f& o) const { return (*this - o).length(); }
};

class ofRectangle {
public:
    // Width and height are stored as given, with no normalising of negative sizes.
    float x = 0, y = 0, width = 0, height = 0;

    ofRectangle() = default;
    ofRectangle(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    void set(float x_, float y_, float w, float h) { x = x_; y = y_; width = w; height = h; }
};

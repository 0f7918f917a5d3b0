#include "ofGraphics.h"

#include <vector>

#include "ofAppState.h"
#include "ofLog.h"

namespace {
struct GraphicsState {
    bool contextReady = false;
    unsigned contextGeneration = 0;
    ofColor background{200, 200, 200, 255};
    ofColor color;
    bool fill = true;
    int circleResolution = 20;
    ofBlendMode blendMode = OF_BLENDMODE_DISABLED;
    bool smoothing = false;
    std::vector<ofVec2f> shape;
};
GraphicsState& gs() {
    static GraphicsState s;
    return s;
}

void applyColor() {
    const ofColor& c = gs().color;
    glColor4ub(GLubyte(c.r), GLubyte(c.g), GLubyte(c.b), GLubyte(c.a));
}

int clampByte(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

void applyBlendMode(ofBlendMode mode) {
    if (mode == OF_BLENDMODE_DISABLED) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(mode == OF_BLENDMODE_SUBTRACT ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
    switch (mode) {
        case OF_BLENDMODE_ADD:
        case OF_BLENDMODE_SUBTRACT:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case OF_BLENDMODE_MULTIPLY:
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case OF_BLENDMODE_SCREEN:
            glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
            break;
        default:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

void applySmoothing(bool on) {
    if (on) {
        glEnable(GL_MULTISAMPLE);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    } else {
        glDisable(GL_LINE_SMOOTH);
    }
}

void drawVertices(GLenum mode, const std::vector<ofVec2f>& points) {
    applyColor();
    glBegin(mode);
    for (const ofVec2f& p : points) glVertex2f(p.x, p.y);
    glEnd();
}
}  // namespace

void ofGraphicsSetContextReady(bool ready) {
    GraphicsState& s = gs();
    s.contextReady = ready;
    if (!ready) return;
    // A fresh context starts from GL defaults: bring it to the state the program set.
    ++s.contextGeneration;
    applyBlendMode(s.blendMode);
    applySmoothing(s.smoothing);
}
bool ofGraphicsContextReady() {
    return gs().contextReady;
}
unsigned ofGraphicsContextGeneration() {
    return gs().contextGeneration;
}

void ofGraphicsBeginFrame() {
    if (!gs().contextReady) return;
    int w = ofGetWidth(), h = ofGetHeight();
    const ofColor& bg = gs().background;
    glViewport(0, 0, w, h);
    glClearColor(bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, bg.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ofBackground(int r, int g, int b, int a) {
    gs().background = {clampByte(r), clampByte(g), clampByte(b), clampByte(a)};
    if (!gs().contextReady) return;
    const ofColor& bg = gs().background;
    glClearColor(bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, bg.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
}
ofColor ofGetBackground() {
    return gs().background;
}

void ofSetColor(int r, int g, int b, int a) {
    gs().color = {clampByte(r), clampByte(g), clampByte(b), clampByte(a)};
}
void ofSetColor(int gray) {
    ofSetColor(gray, gray, gray, 255);
}
ofColor ofGetColor() {
    return gs().color;
}
void ofFill() {
    gs().fill = true;
}
void ofNoFill() {
    gs().fill = false;
}
bool ofGetFill() {
    return gs().fill;
}

void ofSetCircleResolution(int segments) {
    if (segments < 3) {
        ofLogWarning() << "graphics: circle resolution " << segments << " raised to 3";
        segments = 3;
    }
    gs().circleResolution = segments;
}
int ofGetCircleResolution() {
    return gs().circleResolution;
}

void ofCircle(float x, float y, float radius) {
    if (!gs().contextReady) return;
    int n = gs().circleResolution;
    std::vector<ofVec2f> points;
    points.reserve(n + 2);
    if (gs().fill) points.push_back(ofVec2f(x, y));
    // The fan repeats its first rim point to close; the loop closes by itself.
    int last = gs().fill ? n : n - 1;
    for (int i = 0; i <= last; ++i) {
        float a = 2.0f * 3.14159265358979f * float(i % n) / float(n);
        points.push_back(ofVec2f(x + radius * cosf(a), y + radius * sinf(a)));
    }
    drawVertices(gs().fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP, points);
}
void ofCircle(float x, float y, float z, float radius) {
    if (!gs().contextReady) return;
    glPushMatrix();
    glTranslatef(0, 0, z);
    ofCircle(x, y, radius);
    glPopMatrix();
}
void ofCircle(const ofVec2f& c, float radius) {
    ofCircle(c.x, c.y, radius);
}

void ofLine(float x1, float y1, float x2, float y2) {
    if (!gs().contextReady) return;
    drawVertices(GL_LINES, {ofVec2f(x1, y1), ofVec2f(x2, y2)});
}
void ofLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (!gs().contextReady) return;
    applyColor();
    glBegin(GL_LINES);
    glVertex3f(x1, y1, z1);
    glVertex3f(x2, y2, z2);
    glEnd();
}
void ofLine(const ofVec2f& a, const ofVec2f& b) {
    ofLine(a.x, a.y, b.x, b.y);
}

void ofRect(float x, float y, float w, float h) {
    if (!gs().contextReady) return;
    std::vector<ofVec2f> corners = {ofVec2f(x, y), ofVec2f(x + w, y), ofVec2f(x + w, y + h),
                                    ofVec2f(x, y + h)};
    drawVertices(gs().fill ? GL_QUADS : GL_LINE_LOOP, corners);
}
void ofRect(const ofRectangle& r) {
    ofRect(r.x, r.y, r.width, r.height);
}

void ofBeginShape() {
    gs().shape.clear();
}
void ofVertex(float x, float y) {
    gs().shape.push_back(ofVec2f(x, y));
}
void ofVertex(const ofVec2f& p) {
    ofVertex(p.x, p.y);
}
void ofEndShape(bool close) {
    GraphicsState& s = gs();
    if (s.contextReady && !s.shape.empty()) {
        // Filled shapes fan out from their first vertex, which suits the
        // convex pie wedges and polygons the instrument draws.
        GLenum mode = s.fill ? GL_TRIANGLE_FAN : (close ? GL_LINE_LOOP : GL_LINE_STRIP);
        drawVertices(mode, s.shape);
    }
    s.shape.clear();
}

void ofEnableAlphaBlending() {
    ofEnableBlendMode(OF_BLENDMODE_ALPHA);
}
void ofDisableAlphaBlending() {
    ofEnableBlendMode(OF_BLENDMODE_DISABLED);
}
void ofEnableBlendMode(ofBlendMode mode) {
    ofEnableBlendMode(int(mode));
}
void ofEnableBlendMode(int mode) {
    if (mode < OF_BLENDMODE_DISABLED || mode > OF_BLENDMODE_SCREEN) {
        ofLogWarning() << "graphics: unknown blend mode " << mode << ", using alpha blending";
        mode = OF_BLENDMODE_ALPHA;
    }
    gs().blendMode = static_cast<ofBlendMode>(mode);
    if (gs().contextReady) applyBlendMode(gs().blendMode);
}
ofBlendMode ofGetBlendMode() {
    return gs().blendMode;
}

void ofEnableSmoothing() {
    gs().smoothing = true;
    if (gs().contextReady) applySmoothing(true);
}
void ofDisableSmoothing() {
    gs().smoothing = false;
    if (gs().contextReady) applySmoothing(false);
}

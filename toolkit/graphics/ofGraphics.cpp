#include "ofGraphics.h"

#include <cmath>
#include <vector>

#include "ofAppState.h"
#include "ofGraphicsBatch.h"
#include "ofLog.h"
#include "ofTransform.h"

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
    bool smoothingAllowed = true;
    std::vector<ofVec2f> shape;
    // cos and sin of the rim angles at circleResolution, computed once per resolution.
    std::vector<ofVec2f> unitCircle;
};
GraphicsState& gs() {
    static GraphicsState s;
    return s;
}

int clampByte(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

void applyBlendMode(ofBlendMode mode) {
    ofGraphicsFlush();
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
    ofGraphicsFlush();
    if (on && gs().smoothingAllowed) {
        glEnable(GL_MULTISAMPLE);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    } else {
        glDisable(GL_LINE_SMOOTH);
    }
}

// Nothing to draw without a context, or in a colour that changes no pixel.
bool nothingToDraw() {
    return !gs().contextReady || ofBatchDrawsNothing();
}

// Shapes are sent as independent primitives, which GL rasterises exactly as
// the strips, loops and fans they come from: a loop becomes its segments, a
// fan its triangles, a quad the two triangles GL makes of it. Each point is
// one vertex, which the primitives share by index.
void addPoints(const ofBatchPen& pen, const ofVec2f* p, std::size_t n, ofBatchVertex* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = pen.at(p[i].x, p[i].y);
}

void addLines(const ofVec2f* p, std::size_t n, bool close) {
    if (n < 2) return;
    const std::size_t segments = close ? n : n - 1;
    ofBatchSpan span = ofBatchAppend(GL_LINES, 0, n, 2 * segments);
    addPoints(ofBatchPen(), p, n, span.vertices);
    for (std::size_t i = 0; i < segments; ++i) {
        span.indices[2 * i] = span.first + GLuint(i);
        span.indices[2 * i + 1] = span.first + GLuint((i + 1) % n);
    }
}

void addFan(const ofVec2f* p, std::size_t n) {
    if (n < 3) return;
    ofBatchSpan span = ofBatchAppend(GL_TRIANGLES, 0, n, 3 * (n - 2));
    addPoints(ofBatchPen(), p, n, span.vertices);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        GLuint* tri = span.indices + 3 * (i - 1);
        tri[0] = span.first;
        tri[1] = span.first + GLuint(i);
        tri[2] = span.first + GLuint(i + 1);
    }
}

void addQuad(const ofVec2f* p) {
    ofBatchPen pen;
    const ofBatchVertex corners[4] = {pen.at(p[0].x, p[0].y), pen.at(p[1].x, p[1].y),
                                      pen.at(p[2].x, p[2].y), pen.at(p[3].x, p[3].y)};
    ofBatchQuad(0, corners);
}

// cos and sin of the rim angles at n segments, computed once per resolution.
const std::vector<ofVec2f>& unitCircle(int n) {
    std::vector<ofVec2f>& u = gs().unitCircle;
    if (int(u.size()) != n) {
        u.resize(n);
        for (int i = 0; i < n; ++i) {
            float a = 2.0f * 3.14159265358979f * float(i) / float(n);
            u[i].set(cosf(a), sinf(a));
        }
    }
    return u;
}

// A filled circle is a fan of n triangles from the centre, an outline n
// segments, both through the same n rim points.
void addCircle(float x, float y, float z, float radius) {
    const int n = gs().circleResolution;
    const std::vector<ofVec2f>& u = unitCircle(n);
    const bool fill = gs().fill;
    ofBatchPen pen;
    ofBatchSpan span = ofBatchAppend(fill ? GL_TRIANGLES : GL_LINES, 0, std::size_t(n) + fill,
                                     std::size_t(n) * (fill ? 3 : 2));
    for (int i = 0; i < n; ++i)
        span.vertices[i] = pen.at(x + radius * u[i].x, y + radius * u[i].y, z);
    GLuint* out = span.indices;
    const GLuint hub = span.first + GLuint(n);
    if (fill) span.vertices[n] = pen.at(x, y, z);
    for (int i = 0; i < n; ++i) {
        if (fill) *out++ = hub;
        *out++ = span.first + GLuint(i);
        *out++ = span.first + GLuint(i + 1 < n ? i + 1 : 0);
    }
}
}  // namespace

void ofGraphicsSetContextReady(bool ready) {
    GraphicsState& s = gs();
    // What is pending belongs to the context that is current now.
    if (s.contextReady) ofGraphicsFlush();
    ofBatchDiscard();
    s.contextReady = ready;
    if (!ready) return;
    // A fresh context starts from GL defaults: bring it to the state the program set.
    ++s.contextGeneration;
    applyBlendMode(s.blendMode);
    applySmoothing(s.smoothing);
    // Its depth buffer holds no keys yet.
    ofBatchClear(true);
}
bool ofGraphicsContextReady() {
    return gs().contextReady;
}
unsigned ofGraphicsContextGeneration() {
    return gs().contextGeneration;
}

void ofSetupScreen() {
    if (!gs().contextReady) return;
    ofGraphicsFlush();
    const int w = ofGetWidth(), h = ofGetHeight();
    // The viewport covers every pixel of the drawable while the projection
    // stays in window points: on a high-density screen the same scene is
    // drawn with more pixels, not smaller.
    glViewport(0, 0, ofGetPixelWidth(), ofGetPixelHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Depth is the shapes' key (ofGraphicsBatch.h): z = -key lands at key / range.
    glOrtho(0, w, h, 0, 0, ofBatchKeyRange);
    // Vertices arrive already transformed (ofTransform.h).
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ofGraphicsBeginFrame() {
    if (!gs().contextReady) return;
    ofSetupScreen();
    ofBatchClear(true);
    ofTransformReset();
}

void ofBackground(int r, int g, int b, int a) {
    gs().background = {clampByte(r), clampByte(g), clampByte(b), clampByte(a)};
    if (gs().contextReady) ofBatchClear(false);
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
    ofCircle(x, y, 0, radius);
}
void ofCircle(float x, float y, float z, float radius) {
    if (nothingToDraw()) return;
    addCircle(x, y, z, radius);
}
void ofCircle(const ofVec2f& c, float radius) {
    ofCircle(c.x, c.y, 0, radius);
}

void ofLine(float x1, float y1, float x2, float y2) {
    ofLine(x1, y1, 0, x2, y2, 0);
}
void ofLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (nothingToDraw()) return;
    ofBatchPen pen;
    ofBatchVertex* out = ofBatchAppend(GL_LINES, 0, 2);
    out[0] = pen.at(x1, y1, z1);
    out[1] = pen.at(x2, y2, z2);
}
void ofLine(const ofVec2f& a, const ofVec2f& b) {
    ofLine(a.x, a.y, 0, b.x, b.y, 0);
}

void ofRect(float x, float y, float w, float h) {
    if (nothingToDraw()) return;
    const ofVec2f corners[4] = {ofVec2f(x, y), ofVec2f(x + w, y), ofVec2f(x + w, y + h),
                                ofVec2f(x, y + h)};
    if (gs().fill) {
        addQuad(corners);
    } else {
        addLines(corners, 4, true);
    }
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
    if (!nothingToDraw()) {
        // Filled shapes fan out from their first vertex, which suits the
        // convex pie wedges and polygons the instrument draws.
        if (s.fill) {
            addFan(s.shape.data(), s.shape.size());
        } else {
            addLines(s.shape.data(), s.shape.size(), close);
        }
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
void ofGraphicsAllowSmoothing(bool allowed) {
    gs().smoothingAllowed = allowed;
    if (gs().contextReady) applySmoothing(gs().smoothing);
}
void ofDisableSmoothing() {
    gs().smoothing = false;
    if (gs().contextReady) applySmoothing(false);
}

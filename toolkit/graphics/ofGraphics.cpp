#include "ofGraphics.h"

#include <cstring>
#include <vector>

#include "ofAppState.h"
#include "ofGraphicsBatch.h"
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
    bool smoothingAllowed = true;
    std::vector<ofVec2f> shape;
    // cos and sin of the rim angles at circleResolution, computed once per resolution.
    std::vector<ofVec2f> unitCircle;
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

void drawVertices(GLenum mode, const ofVec2f* points, std::size_t count) {
    applyColor();
    glBegin(mode);
    for (std::size_t i = 0; i < count; ++i) glVertex2f(points[i].x, points[i].y);
    glEnd();
}

bool drawsNothing() {
    return ofBatchDrawsNothing();
}

ofBatchVertex vertexAt(float x, float y, float z = 0) {
    const ofColor& c = gs().color;
    ofBatchVertex v;
    v.x = x, v.y = y, v.z = z;
    v.r = GLubyte(c.r), v.g = GLubyte(c.g), v.b = GLubyte(c.b), v.a = GLubyte(c.a);
    return v;
}

// Shapes are sent as independent primitives, which GL rasterises exactly as
// the strips, loops and fans they come from: a loop becomes its segments, a
// fan its triangles, a quad stays a quad.
void addLineLoop(const ofVec2f* p, std::size_t n, bool close) {
    std::vector<ofBatchVertex>& out = ofBatchFor(GL_LINES, 0);
    std::size_t segments = close ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        out.push_back(vertexAt(p[i].x, p[i].y));
        const ofVec2f& q = p[(i + 1) % n];
        out.push_back(vertexAt(q.x, q.y));
    }
}
void addFan(const ofVec2f* p, std::size_t n) {
    std::vector<ofBatchVertex>& out = ofBatchFor(GL_TRIANGLES, 0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        out.push_back(vertexAt(p[0].x, p[0].y));
        out.push_back(vertexAt(p[i].x, p[i].y));
        out.push_back(vertexAt(p[i + 1].x, p[i + 1].y));
    }
}

// One shape in the current colour: straight to GL when batching is off.
void drawShape(GLenum mode, const ofVec2f* p, std::size_t n) {
    if (n == 0) return;
    if (!ofGraphicsBatching()) {
        drawVertices(mode, p, n);
        return;
    }
    if (drawsNothing()) return;
    switch (mode) {
        case GL_LINE_LOOP:
            if (n >= 2) addLineLoop(p, n, true);
            break;
        case GL_LINE_STRIP:
            if (n >= 2) addLineLoop(p, n, false);
            break;
        case GL_TRIANGLE_FAN:
            if (n >= 3) addFan(p, n);
            break;
        case GL_QUADS: {
            std::vector<ofBatchVertex>& out = ofBatchFor(GL_QUADS, 0);
            for (std::size_t i = 0; i < n - n % 4; ++i) out.push_back(vertexAt(p[i].x, p[i].y));
            break;
        }
        default: {  // GL_LINES
            std::vector<ofBatchVertex>& out = ofBatchFor(GL_LINES, 0);
            for (std::size_t i = 0; i < n - n % 2; ++i) out.push_back(vertexAt(p[i].x, p[i].y));
            break;
        }
    }
}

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
}
bool ofGraphicsContextReady() {
    return gs().contextReady;
}
unsigned ofGraphicsContextGeneration() {
    return gs().contextGeneration;
}

void ofGraphicsBeginFrame() {
    if (!gs().contextReady) return;
    ofGraphicsFlush();
    int w = ofGetWidth(), h = ofGetHeight();
    const ofColor& bg = gs().background;
    // The viewport covers every pixel of the drawable while the projection
    // stays in window points: on a high-density screen the same scene is
    // drawn with more pixels, not smaller.
    glViewport(0, 0, ofGetPixelWidth(), ofGetPixelHeight());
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
    ofGraphicsFlush();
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
    const std::vector<ofVec2f>& u = unitCircle(n);
    thread_local std::vector<ofVec2f> points;
    points.clear();
    if (gs().fill) points.push_back(ofVec2f(x, y));
    // The fan repeats its first rim point to close; the loop closes by itself.
    int last = gs().fill ? n : n - 1;
    for (int i = 0; i <= last; ++i) {
        const ofVec2f& d = u[i % n];
        points.push_back(ofVec2f(x + radius * d.x, y + radius * d.y));
    }
    drawShape(gs().fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP, points.data(), points.size());
}
void ofCircle(float x, float y, float z, float radius) {
    if (!gs().contextReady) return;
    // A translation by 0 would leave the matrix as it is.
    if (z == 0) {
        ofCircle(x, y, radius);
        return;
    }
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
    const ofVec2f ends[2] = {ofVec2f(x1, y1), ofVec2f(x2, y2)};
    drawShape(GL_LINES, ends, 2);
}
void ofLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (!gs().contextReady) return;
    if (ofGraphicsBatching()) {
        if (drawsNothing()) return;
        std::vector<ofBatchVertex>& out = ofBatchFor(GL_LINES, 0);
        out.push_back(vertexAt(x1, y1, z1));
        out.push_back(vertexAt(x2, y2, z2));
        return;
    }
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
    const ofVec2f corners[4] = {ofVec2f(x, y), ofVec2f(x + w, y), ofVec2f(x + w, y + h),
                                ofVec2f(x, y + h)};
    drawShape(gs().fill ? GL_QUADS : GL_LINE_LOOP, corners, 4);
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
        drawShape(mode, s.shape.data(), s.shape.size());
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

#include <vector>

#include "ofGraphics.h"

// stb_easy_font is header-only with internal linkage, so only this file sees it.
#include <stb_easy_font.h>

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofGraphicsContextReady() || text.empty()) return;
    ofGraphicsFlush();
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    // About 270 bytes of vertices per character; a generous buffer never truncates.
    std::vector<char> buffer(chars.size() * 400 + 1024);
    int quads = stb_easy_font_print(x, y, chars.data(), nullptr, buffer.data(), int(buffer.size()));
    ofColor c = ofGetColor();
    glColor4ub(GLubyte(c.r), GLubyte(c.g), GLubyte(c.b), GLubyte(c.a));
    // Each vertex: x, y, z floats and four colour bytes (16 bytes).
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 16, buffer.data());
    glDrawArrays(GL_QUADS, 0, quads * 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

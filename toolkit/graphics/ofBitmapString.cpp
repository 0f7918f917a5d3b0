#include <cstring>
#include <vector>

#include "ofGraphics.h"
#include "ofGraphicsBatch.h"

// stb_easy_font is header-only with internal linkage, so only this file sees it.
#include <stb_easy_font.h>

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofGraphicsContextReady() || text.empty() || ofBatchDrawsNothing()) return;
    // Kept from call to call: the debug text is drawn every frame.
    static std::vector<char> chars, quads;
    // The font's tables hold printable ASCII only: any other byte would index
    // past them, so it shows as the placeholder "?", one for each UTF-8
    // character (its continuation bytes add none). Line breaks keep their meaning.
    chars.clear();
    bool inCharacter = false;
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool continuation = inCharacter && b >= 0x80 && b <= 0xBF;
        inCharacter = b >= 0x80;
        if (continuation) continue;
        chars.push_back(b == '\n' || (b >= 32 && b <= 126) ? c : '?');
    }
    chars.push_back('\0');
    // About 270 bytes of vertices per character; a generous buffer never truncates.
    quads.resize(chars.size() * 400 + 1024);
    const int count =
        stb_easy_font_print(x, y, chars.data(), nullptr, quads.data(), int(quads.size()));
    // Each vertex: x, y, z floats and four colour bytes (16 bytes), in the current colour.
    ofBatchPen pen;
    for (int q = 0; q < count; ++q) {
        ofBatchVertex corners[4];
        for (int i = 0; i < 4; ++i) {
            float p[2];
            std::memcpy(p, quads.data() + 16 * std::size_t(4 * q + i), sizeof(p));
            corners[i] = pen.at(p[0], p[1]);
        }
        ofBatchQuad(0, corners);
    }
}

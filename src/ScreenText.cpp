/*
 * Measures and draws one-line messages in the interface font. fit shortens text in up to three
 * steps: the whole text if it fits, else the longest whole-word prefix that leaves room for the
 * ellipsis, else a character-by-character cut. draw and drawRightAligned both pass through fit,
 * with the font's width as the measure, before painting a black backdrop and the text over it.
 */
#include "ScreenText.h"

#include <algorithm>

#include "FontTools.h"
#include "SceneGeometry.h"

namespace {

const std::string ellipsis = "\xE2\x80\xA6";  // U+2026

// Byte offset where the UTF-8 character before end starts.
std::size_t previousCharacter(const std::string& text, std::size_t end) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so a cut never splits a character; for
    // "é" (C3 A9) with end 2 it skips A9 and stops at 0.
    std::size_t i = end;
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) break;
    }
    return i;
}

// The longest run of whole words that fits room, or "" when the first does not.
std::string cutAtWords(const std::string& text, float room,
                       const std::function<float(const std::string&)>& measure) {
    // Walks the spaces from the right; p > 0 stops at a space at offset 0, so a leading space
    // never yields an empty head. In "a bc de", the first p is 4 and the head is "a bc".
    for (std::size_t p = text.rfind(' '); p != std::string::npos && p > 0;
         p = text.rfind(' ', p - 1)) {
        // Runs of spaces are trimmed off the candidate head.
        const std::size_t wordEnd = text.find_last_not_of(' ', p);
        if (wordEnd == std::string::npos) break;
        std::string head = text.substr(0, wordEnd + 1);
        if (measure(head) <= room) return head;
    }
    return std::string();
}

}  // namespace

float ScreenText::margin() {
    return SceneGeometry().screenBorder + 10;
}

float ScreenText::lineHeight() {
    // Padding lies both above and below the font's line.
    return FontTools::uiFont.getLineHeight() + 2 * padding;
}

float ScreenText::textWidth(const std::string& text) {
    return FontTools::uiFont.stringWidth(text);
}

std::string ScreenText::fit(const std::string& text, float maxWidth,
                            const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= maxWidth) return text;
    // room is what is left for the text beside the ellipsis; below zero not even the ellipsis
    // fits.
    const float room = maxWidth - measure(ellipsis);
    if (room < 0) return std::string();
    std::string head = cutAtWords(text, room, measure);
    if (head.empty()) {
        // One word longer than the room: cut it between characters.
        std::size_t end = text.size();
        // If no prefix fits, end reaches 0 and the result is the ellipsis alone.
        while (end > 0) {
            end = previousCharacter(text, end);
            head = text.substr(0, end);
            if (measure(head) <= room) break;
        }
    }
    return head + ellipsis;
}

float ScreenText::draw(const std::string& text, float x, float y, ofColor c, float opacity,
                       float maxWidth) {
    const ofTrueTypeFont& font = FontTools::uiFont;
    if (text.empty() || opacity <= 0 || !font.isLoaded()) return 0;
    const std::string shown =
        fit(text, maxWidth - 2 * padding, [](const std::string& t) { return textWidth(t); });
    if (shown.empty()) return 0;
    const float w = textWidth(shown) + 2 * padding;
    const float h = lineHeight();
    const float a = ofClamp(opacity, 0, 1);
    ofFill();
    // Opacity scales the backdrop too: 0.5 gives alpha 85.
    ofSetColor(0, 0, 0, static_cast<int>(backdropAlpha * a));
    ofRect(x, y, w, h);
    ofSetColor(c.r, c.g, c.b, static_cast<int>(255 * a));
    // Capitals centred in the backdrop; descenders reach into its padding.
    const float capHeight = font.stringHeight("H");
    // With h 30 and capHeight 12 the baseline is y + 21, so capitals span y + 9 to y + 21.
    font.drawString(shown, x + padding, y + 0.5f * (h + capHeight));
    return w;
}

float ScreenText::drawRightAligned(const std::string& text, float right, float y, ofColor c,
                                   float opacity, float maxWidth) {
    // Fitted here to learn the width; draw fits it again, which leaves an already fitting line
    // unchanged.
    const std::string shown =
        fit(text, maxWidth - 2 * padding, [](const std::string& t) { return textWidth(t); });
    if (shown.empty()) return 0;
    const float w = textWidth(shown) + 2 * padding;
    return draw(shown, right - w, y, c, opacity, maxWidth);
}

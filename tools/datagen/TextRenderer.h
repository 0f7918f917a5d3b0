#pragma once
// Draws UTF-8 text onto a Canvas with FreeType, in a regular and a bold face.
// Runs of text between '*' marks are set in the bold face and the accent
// colour; long paragraphs are wrapped at word boundaries.
#include <string>
#include <vector>

#include "Canvas.h"

class TextRenderer {
public:
    TextRenderer(const std::string& regularPath, const std::string& boldPath);
    ~TextRenderer();
    bool ok() const { return regular != nullptr && bold != nullptr; }

    // Width of a plain run at the given size, both in the canvas's units.
    float measure(const std::string& text, float size, bool isBold) const;
    // Draws a plain run with its baseline at y; returns the pen's end x.
    float draw(Canvas& canvas, const std::string& text, float x, float y, float size, bool isBold,
               const Rgba& colour) const;
    void drawCentred(Canvas& canvas, const std::string& text, float cx, float y, float size,
                     bool isBold, const Rgba& colour) const;
    // Wraps marked-up text into lines no wider than maxWidth, draws them from
    // the baseline y down; returns the baseline after the last line.
    float paragraph(Canvas& canvas, const std::string& markup, float x, float y, float maxWidth,
                    float size, float lineHeight, const Rgba& colour, const Rgba& accent) const;

private:
    void* library = nullptr;  // FT_Library
    void* regular = nullptr;  // FT_Face
    void* bold = nullptr;     // FT_Face
};

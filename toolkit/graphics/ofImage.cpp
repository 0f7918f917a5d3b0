/*
 * Loads image files through stb_image into a pixel vector it owns, saves them as PNG and draws
 * them through an ofTexture. Every path goes through ofToDataPath. setFromPixels copies the pixels
 * and marks the texture dirty, as does getPixels. draw uploads again only while dirty.
 */
#include "ofImage.h"

#include <cstring>

#include "ofFileUtils.h"
#include "ofLog.h"

// libstb carries the implementations; only the declarations are wanted here.
#include <stb_image.h>
#include <stb_image_write.h>

namespace {
// Maps 1 channel to GL_LUMINANCE, 3 to GL_RGB and anything else to GL_RGBA; setFromPixels keeps
// only 1, 3 or 4.
int glFormatFor(int channels) {
    return channels == 1 ? GL_LUMINANCE : (channels == 3 ? GL_RGB : GL_RGBA);
}
}  // namespace

bool ofImage::loadImage(const std::string& fileName) {
    std::string path = ofToDataPath(fileName);
    int w = 0, h = 0, n = 0;
    // A requested count of 0 keeps the file's own channels, reported in n.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 0);
    if (data == nullptr) {
        ofLogError() << "image: cannot load \"" << path << "\": " << stbi_failure_reason();
        // A failed load also empties any image held before.
        setFromPixels(nullptr, 0, 0, 0);
        return false;
    }
    if (n == 2) {
        // Grey with alpha has no texture format of its own here: widen to RGBA.
        stbi_image_free(data);
        // stb still reports the file's count in n, so n is set to 4 by hand.
        data = stbi_load(path.c_str(), &w, &h, &n, 4);
        n = 4;
        if (data == nullptr) {
            ofLogError() << "image: cannot load \"" << path << "\": " << stbi_failure_reason();
            setFromPixels(nullptr, 0, 0, 0);
            return false;
        }
    }
    setFromPixels(data, w, h, n);
    stbi_image_free(data);
    return true;
}

bool ofImage::saveImage(const std::string& path) const {
    std::string full = ofToDataPath(path);
    if (!isAllocated()) {
        ofLogError() << "image: nothing to save to \"" << full << "\"";
        return false;
    }
    // Rows are tightly packed: e.g. 100 RGB pixels make a 300-byte stride.
    if (!stbi_write_png(full.c_str(), width, height, channels, pixels.data(), width * channels)) {
        ofLogError() << "image: cannot write \"" << full << "\"";
        return false;
    }
    return true;
}

bool ofImage::isAllocated() const {
    return width > 0 && height > 0;
}
float ofImage::getWidth() const {
    return float(width);
}
float ofImage::getHeight() const {
    return float(height);
}
int ofImage::getNumChannels() const {
    return channels;
}
unsigned char* ofImage::getPixels() {
    // The caller may write through the pointer, so the next draw uploads again.
    textureDirty = true;
    return pixels.empty() ? nullptr : pixels.data();
}

void ofImage::setFromPixels(const unsigned char* data, int w, int h, int n) {
    texture.clear();
    textureDirty = true;
    // Invalid input resets the image; a null pointer does so without logging, which is how a
    // failed load empties it.
    if (data == nullptr || w < 1 || h < 1 || (n != 1 && n != 3 && n != 4)) {
        if (data != nullptr) ofLogError() << "image: unsupported pixels (" << n << " channels)";
        width = height = channels = 0;
        pixels.clear();
        return;
    }
    width = w;
    height = h;
    channels = n;
    // Copies w*h*n bytes, e.g. 4x2 RGBA gives 32, multiplied as size_t so large sizes don't
    // overflow int.
    pixels.assign(data, data + std::size_t(w) * h * n);
}

void ofImage::draw(float x, float y, float w, float h) {
    if (!isAllocated()) return;
    if (textureDirty) {
        texture.allocate(width, height, glFormatFor(channels));
        texture.loadData(pixels.data(), width, height, glFormatFor(channels));
        textureDirty = false;
    }
    texture.draw(x, y, w, h);
}

void ofImage::draw(float x, float y) {
    // Draws at the image's own pixel size.
    draw(x, y, getWidth(), getHeight());
}

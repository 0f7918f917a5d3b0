#pragma once
// An image read from a PNG (or any format stb_image reads) in the data folder;
// four-channel files keep their alpha. A failed load logs one line and leaves
// the image empty (size 0, no pixels).
#include <string>
#include <vector>

#include "ofTexture.h"

class ofImage {
public:
    bool loadImage(const std::string& fileName);    // relative to the data folder
    bool saveImage(const std::string& path) const;  // PNG
    bool isAllocated() const;
    float getWidth() const;
    float getHeight() const;
    int getNumChannels() const;  // 1, 3 or 4 as in the file
    unsigned char* getPixels();  // rows top first, getNumChannels() bytes a pixel
    void setFromPixels(const unsigned char* data, int w, int h, int channels);
    void draw(float x, float y, float w, float h);
    void draw(float x, float y);

private:
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
    ofTexture texture;
    bool textureDirty = true;
};

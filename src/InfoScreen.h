#pragma once
// The help picture shown at start over a dark veil. While open it takes every
// touch, drag and release; the first release slides it up to a 40 px strip,
// which fades out 6 s later. A touch on that strip, while it still shows,
// pulls the picture back down: let go in the upper third and it closes again.
// The help key brings it back at any time.
#include "ofMain.h"

class InfoScreen {
public:
    float width = 0;          // window px, drawn width of the picture
    float height = 0;         // window px, drawn height (window height at setup)
    float closedY = 0;        // window px, lower edge when closed
    float openThreshold = 0;  // fraction of height deciding open/closed after a drag
    float y = 0;              // window px, current lower edge (eased)
    float targetY = 0;        // window px
    float easing = 0;         // per frame
    ofImage image;
    float alpha = 0;        // 0..255, current
    float targetAlpha = 0;  // 0..255
    bool isOpen = false;
    bool isDragging = false;  // the strip is being pulled
    long long closeTime = 0;  // ms of the closing release; 0 = not closed yet
    int fadeDelay = 0;        // ms from the closing release to the fade
    bool centerImage = true;

    // Without the picture (offline rendering, where nothing is drawn) the
    // screen behaves alike with a picture of width 0.
    void setup(bool withPicture = true);
    // A new window height: the picture fills it again, and a picture on its
    // way keeps its place between the closed strip and the full height.
    void windowResized(int w, int h);
    bool onTouch(ofVec2f p);    // true = consumed
    bool onDrag(ofVec2f p);     // true = consumed
    bool onRelease(ofVec2f p);  // true = consumed
    bool onUndoDrag();          // true = a strip pull was taken back
    // The help key: an open picture is sent away as a click would; otherwise
    // it slides back down at full opacity, faded strip or not.
    void toggle();
    void update();  // one easing step of slide and fade
    void draw();

    int veilAlpha() const;            // 0..200, from how far the picture is down
    float imageX() const;             // window px, left edge of the picture
    bool isOnStrip(ofVec2f p) const;  // p lies on the closed picture's visible strip

private:
    // Slides the picture up to its strip; the fade waits fadeDelay from now.
    void close();
    static long long nowMillis();
    void fitToHeight(float windowHeight);  // height and the width that keeps the aspect
};

#pragma once
// The application object: loads the font and the sample bank, wires the
// gesture detector, sets up the scene, and routes input. Left button = touch 0
// for the detector, right drag pans, the wheel zooms at the pointer, F11
// toggles fullscreen, any key saves the scene and the window's settings; every
// gesture goes unchanged to the scene. Destruction saves again. R also starts
// and stops recording what is heard; sound files dropped on the window become
// new samples, decoded and written while the frames go on.
#include <string>

#include "GestureDetector.h"
#include "GestureListener.h"
#include "Notice.h"
#include "Orbiloom.h"
#include "Recorder.h"
#include "SampleImport.h"
#include "ofMain.h"

class testApp : public ofBaseApp, public GestureListener, public ofxManyMouse {
public:
    GestureDetector gestureDetector;
    Orbiloom scene;
    int lastMouseX = 0;  // window px, last mouse event of any kind
    int lastMouseY = 0;
    Notice notice;         // messages in the bottom left corner
    Recorder recorder;     // the R key's recording
    SampleImport imports;  // dropped files on their way into the bank

    testApp() = default;
    ~testApp() override;
    testApp(const testApp&) = delete;
    testApp& operator=(const testApp&) = delete;

    void setup() override;
    void init();
    void update() override;
    void draw() override;
    void exit() override;
    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;
    void dragEvent(ofDragInfo dragInfo) override;

    void onTouch(ofVec2f position) override;
    void onDrag(ofVec2f position) override;
    void onRelease(ofVec2f position) override;
    void onPan(ofVec2f delta) override;
    void onZoom(ofVec2f position, float factor) override;
    void onUndoDrag() override;

    void mouseScroll(int device, int wheel, int amount) override;

    // The title of a window whose scene another window holds.
    static constexpr const char* openElsewhereTitle =
        "Orbiloom - scene open in another window, not saved";

    // The debug display's status line: impacts a stall made late; "" for none.
    static std::string lateImpactReport();

private:
    void recordMouse(int x, int y);
    void collectImports();  // finished imports into the bank; "Adding NAME…" meanwhile
    void save();            // the scene, and the window's size, place and mode beside it
};

#include "ofMain.h"

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1280, 720, OF_WINDOW);
    return ofRunApp(new ofBaseApp());
}

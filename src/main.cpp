#include "WindowSettings.h"
#include "ofMain.h"
#include "testApp.h"

int main() {
    // The window opens where and as large as it was left.
    WindowSettings settings;
    settings.load();
    ofAppGlutWindow window;
    settings.applyTo(window);
    ofSetupOpenGL(&window, settings.width, settings.height,
                  settings.fullscreen ? OF_FULLSCREEN : OF_WINDOW);
    return ofRunApp(new testApp());
}

#include <string>
#include <vector>

#include "DataFolders.h"
#include "OfflineRender.h"
#include "WindowSettings.h"
#include "ofMain.h"
#include "testApp.h"

int main(int argc, char** argv) {
    // Any argument asks for an offline rendering; none starts the instrument.
    // A rendering reads the musician's folder but does not make it.
    const bool render = argc > 1;
    DataFolders::setUp(DataFolders::resolve(DataFolders::fromProcess()), !render);
    if (render) return OfflineRender::run(std::vector<std::string>(argv + 1, argv + argc));
    // The window opens where and as large as it was left.
    WindowSettings settings;
    settings.load();
    ofAppGlutWindow window;
    settings.applyTo(window);
    ofSetupOpenGL(&window, settings.width, settings.height,
                  settings.fullscreen ? OF_FULLSCREEN : OF_WINDOW);
    return ofRunApp(new testApp());
}

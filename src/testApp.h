#pragma once
// The application object: loads the font and the sample bank, wires the
// gesture detector, sets up the scene, and routes input. Left button = touch 0
// for the detector, right drag pans, the wheel zooms at the pointer, any key
// saves the scene and the window's settings (a held key's repeats at most once
// a second); every gesture goes unchanged to the scene. Destruction saves
// again, and every edit is saved within about a second without a key, on
// the scene's writer thread. Keys that act (once per press): F11 fullscreen,
// Esc leaves it, Ctrl+Z undo, Ctrl+Shift+Z / Ctrl+Y redo, Ctrl+Shift+S save
// as, Ctrl+O open, Ctrl+N new scene, R records, H home, F1 / ? help, Ctrl+Q
// quits, T taps the tempo, G the grid; + and - step the tempo (a held key
// runs on). While a scene prompt is open, keys and clicks are its own. Sound files dropped on the
// window become new samples, decoded and written while the frames go on. Draws the level indicator,
// the tempo and the lasting marks over the canvas but under the help picture, the take's time and
// the messages over both.
#include <string>

#include "GestureDetector.h"
#include "GestureListener.h"
#include "LevelIndicator.h"
#include "Notice.h"
#include "Orbiloom.h"
#include "Recorder.h"
#include "SampleImport.h"
#include "ScenePrompt.h"
#include "StatusMarks.h"
#include "SyncService.h"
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
    LevelIndicator levelIndicator;
    StatusMarks marks;
    SyncService sync;  // Link (the L key) and the MIDI clock
    // One wheel notch zooms by this factor; a fraction of a notch by its power.
    static constexpr double zoomPerNotch = 1.1;
    static constexpr long long heldKeySaveMillis = 1000;  // a held key saves at most this often
    // An edit is written this long after the save before it at the soonest,
    // so that a run of edits does not write the file every frame.
    static constexpr long long editSaveGapMillis = 500;
    ScenePrompt prompt;  // save as, open

    // scenePath: the scene file to open and save (absolute); "" for the
    // musician's orbiloom.dat.
    explicit testApp(std::string scenePath = "");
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
    void textInput(const std::string& utf8) override;

    void onTouch(ofVec2f position) override;
    void onDrag(ofVec2f position) override;
    void onRelease(ofVec2f position) override;
    void onPan(ofVec2f delta) override;
    void onZoom(ofVec2f position, float factor) override;
    void onUndoDrag() override;

    void mouseScroll(int device, int wheel, float amount) override;
    // The zoom factor of a wheel amount in notches (negative zooms out).
    static float zoomFactor(float notches);

    // Scenes as documents: each saves the open scene first (and stays on it
    // when that fails); open and new then leave it.
    void askSaveAs();
    void showOpenList();
    void openScene(const std::string& path);
    void newScene();
    void saveSceneAs(const std::string& path);

    // The tempo the display shows: the session's while Link leads.
    Tempo shownTempo() const { return sync.shownTempo(); }

    // The debug display's status line: sounds that found no room; "" for none.
    // Logs once when the music has started.
    std::string soundReport();
    bool musicStartLogged = false;

private:
    void recordMouse(int x, int y);
    void collectImports();  // finished imports into the bank; "Adding NAME…" meanwhile
    void save();            // the scene, and the window's size, place and mode beside it
    void showSaveResult();
    // What a key does besides saving; false when it does nothing more.
    bool windowKey(int key);
    bool historyKey(int key, int mods);
    bool sceneKey(int key, int mods);
    bool documentKey(int key, int mods);  // Ctrl+Shift+S, Ctrl+O, Ctrl+N
    void promptKey(int key);
    // Saves the open scene before the window leaves it; false (told) when it
    // could not be written, so that leaving would lose it.
    bool saveBeforeLeaving();
    void showTitle();
    void turnedToScene();
    void saveEdits();  // once a frame
    std::string startScene;
    bool pointerOnPrompt = false;  // a press went to the prompt: its release is no touch
    // + and - (Ctrl: by 0.1 BPM), whatever else is held; a held key runs on.
    void tempoStepKey(int key, int mods);
    void toggleLink();       // the L key
    void drawTempo() const;  // the tempo display, and Link's status left of it
    long long lastSaveMillis = -heldKeySaveMillis;
    // A right press that moves no further than this (px) before its release is a click.
    static constexpr float rightClickSlop = 4;
    ofVec2f rightPress;  // window px
    bool rightPressMoved = false;
    std::string shownSaveError;  // the save failure last told
};

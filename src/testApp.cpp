#include "testApp.h"

#include <cmath>
#include <filesystem>

#include "DataFolders.h"
#include "DebugDisplay.h"
#include "FontTools.h"
#include "LinkDisplay.h"
#include "MusicClock.h"
#include "Sampler.h"
#include "SceneFiles.h"
#include "ScreenText.h"
#include "SphereElement.h"
#include "TempoDisplay.h"
#include "WindowSettings.h"
#include "ofSoundClock.h"
#include "ofSoundMixer.h"

testApp::testApp(std::string scenePath)
    : sync((std::filesystem::path(DataFolders::user()) / LinkSync::fileName).string()),
      startScene(std::move(scenePath)) {}

testApp::~testApp() {
    // An import under way stops within a moment and leaves nothing behind; it
    // winds down while the take and the scene are finished.
    imports.requestStop();
    // A closed window or SIGTERM ends here: the take is finished properly.
    recorder.stop();
    // The one save at the end of the program; exit() stays empty.
    save();
    imports.stop();
}

void testApp::save() {
    scene.save(shownTempo());
    lastSaveMillis = ofGetElapsedTimeMillis();
    // The other window keeps the musician's window settings too.
    if (scene.isOpenElsewhere()) return;
    // Without a window there is no place or size worth keeping.
    if (ofGetWindowedRect().width > 0) WindowSettings::current().save();
    showSaveResult();
}

// A failed save is told once, and marked until a save succeeds.
void testApp::showSaveResult() {
    const std::string& error = scene.saveError;
    marks.notSaved = !error.empty();
    if (!error.empty() && error != shownSaveError) notice.show("Scene not saved: " + error);
    shownSaveError = error;
}

void testApp::setup() {
    ofBackground(255, 255, 255, 255);
    // verdana.ttf holds DejaVu Sans (from Debian's fonts-dejavu-core, licence
    // beside it in the data folder), a free face close to Verdana's wide,
    // open letters; the file keeps the name the data folder has always used.
    FontTools::loadFont("verdana.ttf", 64);
    init();
    if (!DataFolders::problem().empty()) notice.show(DataFolders::problem());
    if (*ofSoundDeviceName() == '\0') {
        marks.silent = true;
        notice.show("No sound device: playing silently");
    }
}

void testApp::init() {
    ofEnableAlphaBlending();
    ofEnableSmoothing();
    glDisable(GL_DEPTH_TEST);
    SampleImport::removeLeftovers(DataFolders::userSamples());
    // The scene's setup reads the bank's size for the selector.
    Sampler::loadDirs(DataFolders::sampleFolders());
    // Asked to end while the samples loaded: the scene is not read, so the
    // save at the end refuses to replace the scene file with an empty scene.
    if (ofStopRequested()) {
        ofLogNotice() << "loading stopped: the program ends, the scene file is left as it was";
        return;
    }
    gestureDetector.setup(this);
    scene.sceneFileName = startScene.empty() ? DataFolders::scene() : startScene;
    if (!scene.claimSceneFile()) {
        notice.show(
            "This scene is open in another Orbiloom window: it plays here, but nothing "
            "is saved");
    }
    showTitle();
    scene.setup();
    sync.load();
    ofSetFrameRate(60);
}

void testApp::update() {
    collectImports();
    sync.update([this](double bpm) { scene.setTempoFromOutside(bpm); });
    scene.update();
    saveEdits();
    recorder.update(notice);
    notice.update();
    levelIndicator.update(Orbiloom::getZoomLevel(), Orbiloom::tView.targetScale,
                          ofGetElapsedTimeMillis());
    DebugDisplay::status = soundReport();
}

// An edit is written within about a second, without a key: a kill loses at
// most that. The copy is taken here, the file written on the writer's thread.
void testApp::saveEdits() {
    if (scene.takeBackgroundResult()) showSaveResult();
    const long long now = ofGetElapsedTimeMillis();
    if (!scene.hasUnsavedEdits() || now - lastSaveMillis < editSaveGapMillis) return;
    scene.saveInBackground(shownTempo());
    lastSaveMillis = now;
    showSaveResult();
}

void testApp::toggleLink() {
    if (!sync.toggleLink([this](double bpm) { scene.setTempoFromOutside(bpm); })) {
        notice.show("Link setting not kept: could not write link.xml");
    }
}

void testApp::drawTempo() const {
    const double now = MusicClock::streamMillis();
    const Tempo shown = shownTempo();
    TempoDisplay::draw(shown, now);
    LinkDisplay::draw(sync.link, TempoDisplay::left(shown), LevelIndicator::dotsBox().y,
                      SyncService::heardAt(now));
}

// Says once when the music began, and counts the sounds that found no room.
std::string testApp::soundReport() {
    if (!musicStartLogged && ofSoundClockMusicStarted()) {
        musicStartLogged = true;
        ofLogNotice() << "sound: the music started " << ofSoundClockStartMillis()
                      << " ms after the stream's first block";
    }
    std::uint64_t refused = ofSoundGetVoicesRefused();
    if (refused == 0) return "";
    return "sounds not played, too many at once: " + ofToString(static_cast<long long>(refused));
}

// The corner's quiet indicators and lasting marks belong to the canvas: the
// help picture covers them while it shows, so that its own text stays
// readable. What happens now (a take, a notice, the undo line) shows over it.
void testApp::draw() {
    scene.drawCanvas();
    levelIndicator.draw(ofGetElapsedTimeMillis());
    const float marksLeft = marks.draw();
    drawTempo();
    scene.infoScreen.draw();
    prompt.draw();
    recorder.draw();
    // A notice never runs under the lasting marks: it is shortened before them.
    const float right = static_cast<float>(ofGetWidth()) - ScreenText::margin();
    notice.draw({ofRectangle(marksLeft, StatusMarks::rowTop(), right - marksLeft,
                             ScreenText::lineHeight())});
    DebugDisplay::draw();
}

void testApp::exit() {}

void testApp::windowResized(int w, int h) {
    scene.windowResized(w, h);
}

// A key acts once per press, the keyboard's repeats of a held key do not
// (but for the tempo's steps, which run on); then it saves, so the file holds
// what the musician sees. A held key's repeats save too, but at most once a
// second.
void testApp::keyPressed(int key) {
    const bool repeat = ofKeyIsRepeat();
    // Typing a name or picking a scene: the keys are the prompt's, and save nothing.
    if (prompt.isOpen()) {
        if (!repeat || (key != OF_KEY_RETURN && key != OF_KEY_KP_ENTER && key != OF_KEY_ESC)) {
            promptKey(key);
        }
        return;
    }
    const int mods = ofGetKeyModifiers();
    if (!repeat && !windowKey(key)) {
        if (!historyKey(key, mods) && !documentKey(key, mods)) sceneKey(key, mods);
    }
    tempoStepKey(key, mods);
    if (repeat && ofGetElapsedTimeMillis() - lastSaveMillis < heldKeySaveMillis) return;
    save();
}

bool testApp::windowKey(int key) {
    if (key == OF_KEY_F11) {
        ofToggleFullscreen();
        return true;
    }
    // Esc backs out of one thing: an open sample change first, then fullscreen.
    if (key == OF_KEY_ESC) {
        if (scene.sampleChangeOpen()) {
            scene.cancelSampleChange();
        } else if (ofGetWindowMode() == OF_FULLSCREEN) {
            ofSetFullscreen(false);
        }
        return true;
    }
    return false;
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; Ctrl+Q quits, and the end of
// the program saves as a closed window does.
bool testApp::historyKey(int key, int mods) {
    if (!(mods & OF_KEY_MOD_CONTROL) || (mods & OF_KEY_MOD_ALT)) return false;
    const bool shift = (mods & OF_KEY_MOD_SHIFT) != 0;
    if ((key == 'z' || key == 'Z') && !shift) {
        scene.undo();
    } else if (((key == 'z' || key == 'Z') && shift) || key == 'y' || key == 'Y') {
        scene.redo();
    } else if (key == 'q' || key == 'Q') {
        ofExit();
    } else {
        return false;
    }
    return true;
}

// Ctrl+Shift+S saves as, Ctrl+O opens, Ctrl+N starts a new scene; not while
// the left button is held, whose gesture belongs to the scene it began in.
bool testApp::documentKey(int key, int mods) {
    if (!(mods & OF_KEY_MOD_CONTROL) || (mods & OF_KEY_MOD_ALT)) return false;
    const bool shift = (mods & OF_KEY_MOD_SHIFT) != 0;
    const bool s = key == 's' || key == 'S', o = key == 'o' || key == 'O',
               n = key == 'n' || key == 'N';
    if (!(s && shift) && !((o || n) && !shift)) return false;
    if (scene.history.gestureUnderway()) return true;
    if (s) askSaveAs();
    if (o) showOpenList();
    if (n) newScene();
    return true;
}

void testApp::promptKey(int key) {
    const ScenePrompt::Answer answer = prompt.key(key);
    if (answer.kind == ScenePrompt::Answer::Kind::save) saveSceneAs(answer.path);
    if (answer.kind == ScenePrompt::Answer::Kind::open) openScene(answer.path);
}

void testApp::textInput(const std::string& utf8) {
    prompt.text(utf8);
}

void testApp::showTitle() {
    ofSetWindowTitle(SceneFiles::windowTitle(scene.sceneFileName, scene.isOpenElsewhere()));
}

void testApp::askSaveAs() {
    scene.cancelSampleChange();
    prompt.askName(ofToDataPath(scene.sceneFileName));
}

void testApp::showOpenList() {
    scene.cancelSampleChange();
    prompt.showList(SceneFiles::list());
}

bool testApp::saveBeforeLeaving() {
    save();
    // A window that may not save has nothing it could keep by staying.
    if (scene.isOpenElsewhere() || scene.saveError.empty()) return true;
    notice.show("The scene stays open until it can be saved");
    return false;
}

// The window and its marks follow the scene it now works on.
void testApp::turnedToScene() {
    if (scene.isOpenElsewhere()) {
        notice.show(
            "This scene is open in another Orbiloom window: it plays here, but nothing "
            "is saved");
    }
    showTitle();
    shownSaveError.clear();
    marks.notSaved = false;
    lastSaveMillis = ofGetElapsedTimeMillis();
}

void testApp::openScene(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::equivalent(path, ofToDataPath(scene.sceneFileName), ec)) return;
    const std::string problem = SceneFiles::openProblem(path);
    if (!problem.empty()) {
        notice.show("Cannot open: " + problem);
        return;
    }
    if (!saveBeforeLeaving()) return;
    std::string error;
    if (!scene.open(path, false, error)) {
        notice.show("Cannot open: " + error);
        return;
    }
    turnedToScene();
}

void testApp::newScene() {
    // A new scene not yet edited is new enough.
    if (scene.isUntouchedNew() || !saveBeforeLeaving()) return;
    std::error_code ec;
    std::filesystem::create_directories(DataFolders::scenes(), ec);
    std::string error;
    // An untitled scene another window has just begun is left to it.
    for (int n = 1, tries = 0; tries < 100; ++n, ++tries) {
        n = SceneFiles::freeUntitled(n);
        if (scene.open(SceneFiles::pathFor(SceneFiles::untitledName(n)), true, error)) {
            turnedToScene();
            return;
        }
    }
    notice.show("No new scene: " + error);
}

void testApp::saveSceneAs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(DataFolders::scenes(), ec);
    std::string error;
    if (!scene.saveAs(path, shownTempo(), error)) {
        notice.show("Scene not saved as " + SceneFiles::displayName(path) + ": " + error);
        return;
    }
    if (ofGetWindowedRect().width > 0) WindowSettings::current().save();
    turnedToScene();
}

// Plain keys (or with Shift) only: Ctrl and Alt chords are other commands.
bool testApp::sceneKey(int key, int mods) {
    if (mods & (OF_KEY_MOD_CONTROL | OF_KEY_MOD_ALT)) return false;
    const bool shift = (mods & OF_KEY_MOD_SHIFT) != 0;
    if (key == 'r' || key == 'R') {
        recorder.toggle(notice);
    } else if (key == 'h' || key == 'H') {
        scene.home();
    } else if (key == OF_KEY_F1 || key == '?' || (key == '/' && shift)) {
        // The click that sends the help away must not pick a sample.
        scene.cancelSampleChange();
        scene.infoScreen.toggle();
    } else if (key == 't' || key == 'T') {
        scene.tapTempo(ofGetKeyEventMillis());
    } else if (key == 'g' || key == 'G') {
        scene.toggleGrid();
    } else if (key == 'l' || key == 'L') {
        toggleLink();
    } else {
        return false;
    }
    return true;
}

// + and - step a whole BPM on every layout, whatever Shift or AltGr a layout
// needs to type them (on a US keyboard + is Shift and =, so = counts as +
// too); Ctrl, which no layout needs for them, makes the step fine. The
// keypad's keys do the same.
void testApp::tempoStepKey(int key, int mods) {
    const bool fine = (mods & OF_KEY_MOD_CONTROL) != 0;
    // Under Link the steps go from the session's tempo as shown.
    const double from = sync.link.sessionTempo() > 0 ? shownTempo().bpm() : 0;
    if (key == '+' || key == '=' || key == OF_KEY_KP_PLUS) scene.stepTempo(1, fine, from);
    if (key == '-' || key == OF_KEY_KP_MINUS) scene.stepTempo(-1, fine, from);
}

void testApp::dragEvent(ofDragInfo dragInfo) {
    imports.add(dragInfo.files, DataFolders::userSamples(),
                static_cast<int>(Sampler::samples.size()));
    collectImports();
}

void testApp::collectImports() {
    std::vector<SampleImport::Done> done = imports.takeDone();
    bool added = false;
    for (const SampleImport::Done& d : done) {
        notice.show(d.message);
        added = added || d.number >= 0;
    }
    // The new files' sounds are already decoded: the bank takes them as they are.
    if (added) {
        Sampler::reloadDirs(DataFolders::sampleFolders());
        scene.selector.numSamples = static_cast<int>(Sampler::samples.size());
    }
    notice.ongoing.clear();
    for (const std::string& name : imports.pending()) {
        notice.ongoing.push_back("Adding " + name + "…");
    }
}

void testApp::recordMouse(int x, int y) {
    lastMouseX = x;
    lastMouseY = y;
}

void testApp::mouseMoved(int x, int y) {
    recordMouse(x, y);
    scene.onHover(ofVec2f(static_cast<float>(x), static_cast<float>(y)));
}

// While the selector picks a sphere's new sample, presses wait for their
// release, which ends the choice, whichever button it is.
void testApp::mousePressed(int x, int y, int button) {
    recordMouse(x, y);
    // A scene prompt takes the press; its release and drags go nowhere.
    if (prompt.isOpen() || pointerOnPrompt) {
        pointerOnPrompt = true;
        const ScenePrompt::Answer answer =
            prompt.click(ofVec2f(static_cast<float>(x), static_cast<float>(y)));
        if (answer.kind == ScenePrompt::Answer::Kind::open) openScene(answer.path);
        return;
    }
    if (scene.sampleChangeOpen()) return;
    if (button == 2) {
        rightPress = ofVec2f(static_cast<float>(x), static_cast<float>(y));
        rightPressMoved = false;
    }
    if (button == 0) gestureDetector.onTouch(0, static_cast<float>(x), static_cast<float>(y));
}

void testApp::mouseReleased(int x, int y, int button) {
    recordMouse(x, y);
    if (pointerOnPrompt) {
        pointerOnPrompt = false;
        return;
    }
    const ofVec2f p(static_cast<float>(x), static_cast<float>(y));
    if (scene.sampleChangeOpen()) {
        scene.finishSampleChange(p);
        return;
    }
    // A right click, not a drag, on a sphere opens the selector for its sample.
    if (button == 2 && !rightPressMoved) scene.openSampleChange(p);
    if (button == 0) gestureDetector.onRelease(0, static_cast<float>(x), static_cast<float>(y));
}

void testApp::mouseDragged(int x, int y, int button) {
    if (pointerOnPrompt) {
        recordMouse(x, y);
        return;
    }
    // The pan delta is the movement since the previous mouse event of any kind.
    if (button == 2) {
        scene.onPan(
            ofVec2f(static_cast<float>(x - lastMouseX), static_cast<float>(y - lastMouseY)));
        const ofVec2f p(static_cast<float>(x), static_cast<float>(y));
        if (p.distance(rightPress) > rightClickSlop) rightPressMoved = true;
    } else if (button == 0) {
        gestureDetector.onDrag(0, static_cast<float>(x), static_cast<float>(y));
    }
    recordMouse(x, y);
}

void testApp::onTouch(ofVec2f position) {
    scene.onTouch(position);
}
void testApp::onDrag(ofVec2f position) {
    scene.onDrag(position);
}
void testApp::onRelease(ofVec2f position) {
    scene.onRelease(position);
}
void testApp::onPan(ofVec2f delta) {
    scene.onPan(delta);
}
void testApp::onZoom(ofVec2f position, float factor) {
    scene.onZoom(position, factor);
}
void testApp::onUndoDrag() {
    scene.onUndoDrag();
}

float testApp::zoomFactor(float notches) {
    return static_cast<float>(std::pow(zoomPerNotch, static_cast<double>(notches)));
}

void testApp::mouseScroll(int device, int wheel, float amount) {
    // Any mouse and any wheel zoom, always about the window's own pointer.
    (void)device;
    (void)wheel;
    const ofVec2f centre(static_cast<float>(ofGetMouseX()), static_cast<float>(ofGetMouseY()));
    scene.onZoom(centre, zoomFactor(amount));
}

#include "testApp.h"

#include "DataFolders.h"
#include "DebugDisplay.h"
#include "FontTools.h"
#include "Sampler.h"
#include "SphereElement.h"
#include "WindowSettings.h"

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
    scene.save();
    // The other window keeps the musician's window settings too.
    if (scene.isOpenElsewhere()) return;
    // Without a window there is no place or size worth keeping.
    if (ofGetWindowedRect().width > 0) WindowSettings::current().save();
}

void testApp::setup() {
    ofBackground(255, 255, 255, 255);
    // verdana.ttf holds DejaVu Sans (from Debian's fonts-dejavu-core, licence
    // beside it in the data folder), a free face close to Verdana's wide,
    // open letters; the file keeps the name the data folder has always used.
    FontTools::loadFont("verdana.ttf", 64);
    init();
    if (!DataFolders::problem().empty()) notice.show(DataFolders::problem());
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
    scene.sceneFileName = DataFolders::scene();
    if (!scene.claimSceneFile()) {
        notice.show(
            "This scene is open in another Orbiloom window: it plays here, but nothing "
            "is saved");
        ofSetWindowTitle(openElsewhereTitle);
    }
    scene.setup();
    ofSetFrameRate(60);
}

void testApp::update() {
    collectImports();
    scene.update();
    recorder.update(notice);
    notice.update();
    DebugDisplay::status = lateImpactReport();
}

// Impacts that fell due during a stall of the program (see SphereElement).
std::string testApp::lateImpactReport() {
    long long played = SphereElement::lateImpactsPlayed;
    long long dropped = SphereElement::lateImpactsDropped;
    if (played == 0 && dropped == 0) return "";
    return "late impacts: " + ofToString(played) + " played late, " + ofToString(dropped) +
           " dropped";
}

void testApp::draw() {
    scene.draw();
    recorder.draw();
    notice.draw();
    DebugDisplay::draw();
}

void testApp::exit() {}

void testApp::windowResized(int w, int h) {
    scene.windowResized(w, h);
}

// F11 switches full screen, Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo;
// every key, these too, then saves, so the file holds what the musician sees.
void testApp::keyPressed(int key) {
    if (key == OF_KEY_F11) ofToggleFullscreen();
    int mods = ofGetKeyModifiers();
    if ((mods & OF_KEY_MOD_CONTROL) && !(mods & OF_KEY_MOD_ALT)) {
        bool shift = (mods & OF_KEY_MOD_SHIFT) != 0;
        if ((key == 'z' || key == 'Z') && !shift) scene.undo();
        if (((key == 'z' || key == 'Z') && shift) || key == 'y' || key == 'Y') scene.redo();
    }
    save();
    // Plain R (or Shift+R) only: Ctrl and Alt chords are other commands.
    const bool chord = (mods & (OF_KEY_MOD_CONTROL | OF_KEY_MOD_ALT)) != 0;
    if ((key == 'r' || key == 'R') && !chord) recorder.toggle(notice);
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
        notice.ongoing.push_back("Adding " + name + "...");
    }
}

void testApp::recordMouse(int x, int y) {
    lastMouseX = x;
    lastMouseY = y;
}

void testApp::mouseMoved(int x, int y) {
    recordMouse(x, y);
}

void testApp::mousePressed(int x, int y, int button) {
    recordMouse(x, y);
    if (button == 0) gestureDetector.onTouch(0, static_cast<float>(x), static_cast<float>(y));
}

void testApp::mouseReleased(int x, int y, int button) {
    recordMouse(x, y);
    if (button == 0) gestureDetector.onRelease(0, static_cast<float>(x), static_cast<float>(y));
}

void testApp::mouseDragged(int x, int y, int button) {
    // The pan delta is the movement since the previous mouse event of any kind.
    if (button == 2) {
        scene.onPan(
            ofVec2f(static_cast<float>(x - lastMouseX), static_cast<float>(y - lastMouseY)));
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

void testApp::mouseScroll(int device, int wheel, int amount) {
    // Any mouse and any wheel zoom, always about the window's own pointer.
    (void)device;
    (void)wheel;
    const ofVec2f centre(static_cast<float>(ofGetMouseX()), static_cast<float>(ofGetMouseY()));
    const float factor = static_cast<float>(amount * 0.005 + 1.0);
    scene.onZoom(centre, factor);
}

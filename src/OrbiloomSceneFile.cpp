// Reading and writing the scene file "orbiloom.dat": the view's two anchors
// and every sphere with its elements, as a sequence of top-level elements.
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "MusicClock.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "SceneCopy.h"
#include "Sphere.h"

namespace {

// A restored scale outside this range is no view a musician made; zooming back
// from it would take hundreds of steps.
const float minRestoredScale = 1e-4f, maxRestoredScale = 1e4f;

bool isFiniteVec(ofVec2f v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool hasContent(const std::string& text) {
    for (unsigned char c : text) {
        if (!std::isspace(c)) return true;
    }
    return false;
}

// A copy of the scene file's old text beside it (path), under the first free
// name of path.<what>, .<what>.1, .<what>.2 ...; an existing copy is never
// replaced. False when the copy could not be written.
bool keepCopy(const std::string& path, const std::string& text, const std::string& what,
              std::string& copy) {
    copy = path + "." + what;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(copy, ec); n++) {
        copy = path + "." + what + "." + std::to_string(n);
    }
    return ofWriteFileAtomically(copy, text);
}

// A scene file that exists but cannot be read would be replaced by the empty
// scene at the next save; a copy beside it keeps the musician's work. False
// when the old file could be neither read nor copied: saving must then not
// replace it.
bool keepUnreadableFile(const std::string& sceneFileName) {
    std::string path = ofToDataPath(sceneFileName);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return true;
    std::string text;
    if (!ofReadFile(path, text)) {
        ofLogError() << "scene file: " << path
                     << " exists but cannot be read; the scene will not be saved over it";
        return false;
    }
    if (!hasContent(text)) return true;
    std::string copy;
    if (!keepCopy(path, text, "unreadable", copy)) {
        ofLogError() << "scene file: " << path << " is not well-formed and could not be copied to "
                     << copy << "; the scene will not be saved over it";
        return false;
    }
    ofLogWarning() << "scene file: " << path
                   << " is not well-formed; starting an empty scene, the file is kept as " << copy;
    return true;
}

// Sets the view from the stored anchors and shows it at once. A view whose
// anchors coincide, or that would give no finite, usable scale, keeps the
// start view.
void restoreView(TangibleView& view, ofVec2f center, ofVec2f left) {
    TangibleView before = view;
    // The zoom is the anchors' distance, but the bounds rule sets both to one
    // height, which would collapse hand-edited anchors that are not level.
    // Levelling them here shows the same view and keeps it.
    if (left.y != center.y) {
        float distance = ofDist(center.x, center.y, left.x, left.y);
        ofLogWarning() << "scene file: view anchors at different heights; zoom " << distance
                       << " kept with level anchors";
        left.set(center.x + std::copysign(distance, left.x - center.x), center.y);
    }
    view.center = center;
    view.left = left;
    view.calcTranstormation();
    bool usable = isFiniteVec(view.center) && isFiniteVec(view.left) &&
                  isFiniteVec(view.targetTranslation) && std::isfinite(view.targetScale) &&
                  view.targetScale >= minRestoredScale && view.targetScale <= maxRestoredScale;
    if (!usable) {
        ofLogWarning() << "scene file: the stored view (" << center.x << ", " << center.y << ") / ("
                       << left.x << ", " << left.y
                       << ") gives no usable scale; keeping the start view";
        view = before;
        return;
    }
    view.translation = view.targetTranslation;
    view.scale = view.targetScale;
    view.easing = 0.07f;
}

// The optional tempo element: a tempo and the grid's state, only in scenes
// that were given a tempo. A value that is not a tempo leaves the scene at
// the balls' own speed.
void readTempo(ofxXmlSettings& xml, Tempo& tempo) {
    if (xml.getNumTags("tempo") == 0 || !xml.pushTag("tempo", 0)) return;
    const double bpm = xml.getValue("bpm", 0.0);
    const bool grid = xml.getValue("grid", 0) != 0;
    xml.popTag();
    if (!std::isfinite(bpm) || bpm <= 0) {
        ofLogWarning() << "scene file: tempo " << bpm
                       << " is no tempo; the balls keep their own speed";
        return;
    }
    if (bpm < Tempo::minBpm || bpm > Tempo::maxBpm) {
        ofLogWarning() << "scene file: tempo " << bpm << " held to " << Tempo::minBpm << ".."
                       << Tempo::maxBpm << " BPM";
    }
    tempo.setBpm(bpm, 0);
    tempo.grid = grid;
}

}  // namespace

void Orbiloom::load() {
    // A save killed halfway leaves its temporary file beside the scene.
    ofRemoveAbandonedTemporaries(ofToDataPath(sceneFileName));
    ofxXmlSettings xml;
    if (!xml.loadFile(sceneFileName)) {
        keepOldSceneFile = !keepUnreadableFile(sceneFileName);
        sceneRead = !keepOldSceneFile;
        return;
    }

    // Only the first tView counts. Without one the values are looked up at
    // the top level, which normally gives coinciding anchors and so keeps the
    // start view.
    bool inView = xml.pushTag("tView", 0);
    ofVec2f viewCenter(static_cast<float>(xml.getValue("centerx", 0.0)),
                       static_cast<float>(xml.getValue("centery", 0.0)));
    ofVec2f viewLeft(static_cast<float>(xml.getValue("leftx", 0.0)),
                     static_cast<float>(xml.getValue("lefty", 0.0)));
    if (inView) xml.popTag();
    restoreView(tView, viewCenter, viewLeft);
    readTempo(xml, MusicClock::tempo());

    // Every ball opens its sphere's sample: each file is checked on disk once.
    ofSoundLoadBatch sounds;
    int skipped = 0;
    std::map<int, std::string> missing;  // sample index -> as the file writes it
    int count = xml.getNumTags("sphere");
    for (int i = 0; i < count; i++) {
        if (!xml.pushTag("sphere", i)) continue;
        int sampleId = xml.getValue("sampleId", 0);
        double x = xml.getValue("centerX", 0.0);
        double y = xml.getValue("centerY", 0.0);
        if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= maxWorldCoordinate &&
            std::fabs(y) <= maxWorldCoordinate) {
            Sphere* sphere = new Sphere(
                context, ofVec2f(static_cast<float>(x), static_cast<float>(y)), sampleId);
            spheres.push_back(sphere);
            if (!Sampler::hasSound(sampleId)) {
                missing.emplace(sampleId, xml.getValue("sampleId", std::string()));
            }
            sphere->load(&xml);
            skipped += xml.getNumTags("element") - static_cast<int>(sphere->elements.size());
        } else {
            ofLogWarning() << "scene file: skipped sphere " << i << " with centre (" << x << ", "
                           << y << ") out of range";
            skipped++;
        }
        xml.popTag();
    }
    sceneRead = true;
    if (skipped > 0) holdSkippedFile(skipped);
    reportMissingSamples(missing);
}

// Spheres whose sample the bank lacks stay in the scene (a sample added later
// brings them back) but play nothing: the log names each such sample once.
void Orbiloom::reportMissingSamples(const std::map<int, std::string>& missing) {
    for (const auto& [index, written] : missing) {
        ofLogWarning() << "scene file: the sample bank has no sample "
                       << (written.empty() ? std::to_string(index) : written)
                       << "; spheres of it play nothing";
    }
}

// What reading skipped is not in the scene, so the next save would drop it for
// good. The file as it was is kept aside once, just before that save.
void Orbiloom::holdSkippedFile(int skipped) {
    std::string path = ofToDataPath(sceneFileName);
    if (!ofReadFile(path, skippedSceneText)) {
        ofLogError() << "scene file: " << path
                     << " could not be read again to keep it; the scene will not be saved over it";
        keepOldSceneFile = true;
        return;
    }
    ofLogWarning() << "scene file: " << skipped << " entries skipped on reading; " << path
                   << " as it was is kept aside before the next save";
}

// False when the copy could not be made: saving must then not replace the file.
bool Orbiloom::keepSkippedFile() {
    if (skippedSceneText.empty()) return true;
    std::string copy;
    if (!keepCopy(ofToDataPath(sceneFileName), skippedSceneText, "original", copy)) {
        ofLogError() << "scene file: could not keep " << ofToDataPath(sceneFileName) << " as "
                     << copy << "; not saved over it";
        return false;
    }
    ofLogWarning() << "scene file: the file as it was, with the entries skipped on reading, is "
                      "kept as "
                   << copy;
    skippedSceneText.clear();
    skippedSceneText.shrink_to_fit();
    return true;
}

bool Orbiloom::lockSceneFile(const std::string& path, ofFileLock& lock) {
    const std::filesystem::path scene(ofToDataPath(path));
    const std::string lockPath =
        (scene.parent_path() / ("." + scene.filename().string() + ".lock")).string();
    std::string error;
    switch (lock.lock(lockPath, error)) {
        case ofFileLock::Result::locked:
            return true;
        case ofFileLock::Result::heldElsewhere:
            return false;
        case ofFileLock::Result::failed:
            break;
    }
    // Without a lock nothing tells two windows apart: saving goes on as ever.
    ofLogWarning() << "scene file: cannot lock " << lockPath << " (" << error
                   << "); a second window on this scene would not be noticed";
    return true;
}

bool Orbiloom::claimSceneFile() {
    sceneLock->unlock();
    openElsewhere = !lockSceneFile(sceneFileName, *sceneLock);
    if (openElsewhere) {
        ofLogWarning() << "scene file: " << ofToDataPath(sceneFileName)
                       << " is open in another Orbiloom window; this one plays it but never "
                          "saves over it";
    }
    return !openElsewhere;
}

bool Orbiloom::open(const std::string& path, bool firstEdit, std::string& error) {
    auto lock = std::make_unique<ofFileLock>();
    if (!lockSceneFile(path, *lock)) {
        error =
            std::filesystem::path(path).filename().string() + " is open in another Orbiloom window";
        return false;
    }
    writer.finish();
    takeBackgroundResult();
    // What pointed into the old scene goes with it; deleting a sphere stops
    // its sounds.
    cancelSampleChange();
    isSelecting = false;
    grabbedSphere = nullptr;
    hoverSphere = nullptr;
    for (Sphere* s : spheres) delete s;
    spheres.clear();
    history.clear();
    changesSaved = history.changes();
    taps = TapTempo();
    MusicClock::tempo().reset();
    setupStartView();
    sceneLock = std::move(lock);
    sceneFileName = path;
    openElsewhere = false;
    keepOldSceneFile = false;
    skippedSceneText.clear();
    saveError.clear();
    waitForFirstEdit = firstEdit;
    load();
    sceneRead = true;
    return true;
}

bool Orbiloom::saveAs(const std::string& path, const Tempo& tempo, std::string& error) {
    auto lock = std::make_unique<ofFileLock>();
    const bool same = ofToDataPath(path) == ofToDataPath(sceneFileName);
    if (!same && !lockSceneFile(path, *lock)) {
        error =
            std::filesystem::path(path).filename().string() + " is open in another Orbiloom window";
        return false;
    }
    writer.finish();
    const std::string text = SceneCopy::take(tView, tempo, spheres).text();
    if (!ofWriteFileAtomically(ofToDataPath(path), text)) {
        error = ofLastWriteError();
        if (error.empty()) error = "the file could not be written";
        return false;
    }
    changesSaved = history.changes();
    saveError.clear();
    if (same) return true;
    // What kept the old file from being saved over belongs to it alone.
    sceneLock = std::move(lock);
    sceneFileName = path;
    openElsewhere = false;
    keepOldSceneFile = false;
    skippedSceneText.clear();
    waitForFirstEdit = false;
    return true;
}

bool Orbiloom::mayWrite() {
    if (openElsewhere) {
        ofLogNotice() << "scene file: not saved, " << ofToDataPath(sceneFileName)
                      << " is open in another Orbiloom window";
        return false;
    }
    // A new scene is written at its first edit; a key alone makes no file.
    if (waitForFirstEdit && !hasUnsavedEdits()) return false;
    if (!sceneRead || keepOldSceneFile) {
        ofLogWarning() << "scene file: not saved, "
                       << (keepOldSceneFile ? "the old file could not be read or kept aside"
                                            : "the scene has not been read yet");
        if (keepOldSceneFile) saveError = "the old file could not be read or kept aside";
        return false;
    }
    if (!keepSkippedFile()) {
        saveError = "the old file could not be kept aside";
        return false;
    }
    return true;
}

void Orbiloom::save() {
    save(MusicClock::tempo());
}

void Orbiloom::save(const Tempo& tempo) {
    // A write still under way would otherwise land after this one.
    writer.finish();
    takeBackgroundResult();
    if (!mayWrite()) return;
    changesSaved = history.changes();
    waitForFirstEdit = false;
    // Written beside the old file and renamed over it, so a failed write
    // leaves the previous scene whole.
    if (!ofWriteFileAtomically(ofToDataPath(sceneFileName),
                               SceneCopy::take(tView, tempo, spheres).text())) {
        saveError = ofLastWriteError();
        if (saveError.empty()) saveError = "the file could not be written";
        ofLogError() << "scene file: could not write " << ofToDataPath(sceneFileName)
                     << "; the previous file is kept";
        return;
    }
    saveError.clear();
}

void Orbiloom::saveInBackground(const Tempo& tempo) {
    // A window that may not save has nothing to say at every edit.
    const bool write = !openElsewhere && mayWrite();
    // A refusal holds until the next key, which tells it again; asking again
    // at every edit would only repeat it.
    changesSaved = history.changes();
    if (!write) return;
    waitForFirstEdit = false;
    writer.write(ofToDataPath(sceneFileName), SceneCopy::take(tView, tempo, spheres));
}

bool Orbiloom::takeBackgroundResult() {
    std::optional<SceneWriter::Result> done = writer.takeResult();
    if (!done) return false;
    saveError = done->error;
    if (!saveError.empty()) {
        ofLogError() << "scene file: could not write " << done->path << " (" << saveError
                     << "); the previous file is kept";
    }
    return true;
}

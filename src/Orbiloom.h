#pragma once
// The scene controller: owns the spheres, the one view, the sample selector and
// the info screen; runs the zoom-level machine (0 zoomed in, 1 middle, 2 zoomed
// out) with its blend weights, sets each sphere's volume from its distance to
// the window centre, and routes one-finger gestures to whoever should get them.
// Tunables, the view and the pictures are class-wide, in the context the
// spheres are handed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "InfoScreen.h"
#include "SampleSelector.h"
#include "SceneContext.h"
#include "SceneWriter.h"
#include "TangibleView.h"
#include "Tempo.h"
#include "Timer.h"
#include "UndoHistory.h"
#include "ofMain.h"

class Sphere;

class Orbiloom {
public:
    Orbiloom() = default;
    ~Orbiloom();
    Orbiloom(const Orbiloom&) = delete;
    Orbiloom& operator=(const Orbiloom&) = delete;

    ofTexture vignetteTexture;  // luminance, brighter toward the edges
    SampleSelector selector;
    int selectorOpenTime = 0;  // ms
    Timer selectorTimer;
    bool isSelecting = false;
    ofVec2f touchPosition;          // window px, latest touch/drag/release
    ofVec2f previousTouchPosition;  // window px, reference for one-finger panning
    std::vector<Sphere*> spheres;   // owned; order of update, drawing, tie-breaks, saving
    Sphere* grabbedSphere = nullptr;
    float levelFadeSpeed = 0;  // weight change per frame at 60 fps
    float minZoom = 0;
    float maxZoom = 0;
    float zoomLevel0Threshold = 0;  // normalised zoom above which level 0 holds
    float zoomLevel2Threshold = 0;  // normalised zoom below which level 2 holds
    InfoScreen infoScreen;
    ofVec2f windowSize;            // window points the size-dependent values were made for
    UndoHistory history{context};  // the musician's edits
    // The scene file: in the data folder, or an absolute path (offline rendering).
    std::string sceneFileName = "orbiloom.dat";

    // What the spheres are handed: measures, view, zoom level, pictures. The
    // names below are the controller's own handles on its values.
    static SceneContext context;
    static float& sphereRadius;
    static float& ballRadius;
    static float maxCenterSphereDistance;  // window px at which a sphere falls silent
    static float& sliderStartBorder;
    static float& sliderEndBorder;
    static float& sliderSize;
    static float& grabDistanceMultiply;
    static float& ballStep;
    static float& sliderRes;
    static float& bounceSpeed;
    static float& screenBorder;                                   // window px
    static int& zoomLevel;                                        // 0, 1 or 2
    static float &level0Percent, &level1Percent, &level2Percent;  // blend weights 0..1
    static TangibleView& tView;
    static ofTexture& texSphereOutside;
    static ofTexture& texSphereInside;
    static constexpr float pictureScale = SceneGeometry::pictureScale;

    // Without pictures (offline rendering, where nothing is drawn) the scene,
    // its view and its sound are set up alike; no picture is read or made.
    void setup(bool withPictures = true);
    // Follows a new window size (points): keeps the world point at the window
    // centre where it is and remakes what was made from the size. A zero size
    // (minimised) changes nothing.
    void windowResized(int w, int h);
    // Window px from the centre at which a sphere falls silent, for a window of w x h.
    static float silenceDistance(int w, int h);
    // The class-wide tunables as setup gives them (the silence distance from
    // the window size of the moment); also for code that runs spheres alone.
    static void setClassTunables();
    void update();
    void updateZoomLevels();
    void updateVolumes();
    void draw();  // drawCanvas, then the help picture over it
    // The canvas and all on it (spheres, band, hover name, selector), without
    // the help picture, so that the window's own overlays can go between.
    void drawCanvas();
    void drawScreenBorder();

    void onTouch(ofVec2f p);
    void onDrag(ofVec2f p);
    void onRelease(ofVec2f p);
    void onUndoDrag();
    void onPan(ofVec2f delta);
    void onZoom(ofVec2f p, float factor);
    // The H key: eases the view to show every sphere at the middle level, at
    // most at homeScale, or back to the start view when there is none.
    void home();
    static constexpr float homeScale = 0.45f;
    // Changing a sphere's sample: a right-click on a sphere opens the selector
    // around the pointer; the next release on a sector gives the sphere that
    // sample as one edit, a release elsewhere closes it with no change.
    // False (nothing opened) when no sphere is under p or a gesture is under way.
    bool openSampleChange(ofVec2f p);
    void finishSampleChange(ofVec2f p);
    // Closes an open sample change with no change (Esc).
    void cancelSampleChange();
    bool sampleChangeOpen() const { return sampleChangeSphere != nullptr; }
    // The sphere under window point p by its centre, at any level; null for none.
    Sphere* sphereUnder(ofVec2f p) const;
    // The pointer moving with no button held (window px): a sphere under it
    // for hoverMillis at the middle level shows its sample's name beside it.
    void onHover(ofVec2f p);
    static constexpr long long hoverMillis = 500;
    void onSamplePreview(SampleSelectorEventArgs& args);
    void onSampleSelected(SampleSelectorEventArgs& args);
    // Ctrl+Z and Ctrl+Shift+Z: ignored while a one-finger gesture is under
    // way; the debug display tells what was done.
    void undo();
    void redo();

    void load();
    // Writes the scene with the tempo the balls run on, or with the one given:
    // the tempo the musician sees, the session's own while Link scales ours to the frames.
    void save();
    void save(const Tempo& tempo);
    // One window per scene file: takes the scene file's lock, a hidden file
    // beside it, held until this object ends or turns to another file. False
    // when another instance holds it: this one then plays the scene but never
    // saves over it.
    bool claimSceneFile();
    bool isOpenElsewhere() const { return openElsewhere; }
    // Why the last save left the scene file as it was ("Permission denied");
    // empty after a save that wrote it.
    std::string saveError;

    // Scenes as documents. open leaves this scene for the one at path
    // (absolute; a missing file is an empty scene): its spheres, undo
    // history, tempo and view go, path's lock is taken and its file read. It
    // saves nothing first. With firstEdit, nothing is written before the
    // first edit (a new scene). False, with nothing changed, when another
    // window holds path (error says so).
    bool open(const std::string& path, bool firstEdit, std::string& error);
    // Makes path (absolute) the scene's file and writes the scene there; the
    // old file stays as it was, the history goes on. False, with the old file
    // kept, when another window holds path or it cannot be written (error).
    bool saveAs(const std::string& path, const Tempo& tempo, std::string& error);
    // Every edit of the musician's counts here, and an undo or redo too.
    bool hasUnsavedEdits() const { return history.changes() != changesSaved; }
    // A new scene that has not been edited yet, and so has no file.
    bool isUntouchedNew() const { return waitForFirstEdit && !hasUnsavedEdits(); }
    // save() on the writer's thread: the scene is copied now and written
    // while the frames go on. Main thread.
    void saveInBackground(const Tempo& tempo);
    // Takes the outcome of a write that ended into saveError; false when none has.
    bool takeBackgroundResult();
    // Ends any write under way (the end of the program, tests).
    void finishBackgroundSave() { writer.finish(); }

    // The tempo keys, each an edit that undoes: + and - (to the next whole
    // BPM; fine: the next tenth), a tap of T at a time in ms of a steady
    // clock, and G for the grid.
    // fromBpm: the tempo the musician sees, where it is not the one the balls
    // run on (a sync session's); 0 for that one.
    void stepTempo(int direction, bool fine, double fromBpm = 0);
    void tapTempo(double millis);
    void toggleGrid();
    // A tempo that comes from elsewhere (a sync session): not an edit of the
    // musician's, so it does not undo.
    void setTempoFromOutside(double bpm);

    static int getZoomLevel() { return zoomLevel; }
    static float getLevel0Percent() { return level0Percent; }
    static float getLevel1Percent() { return level1Percent; }
    static float getLevel2Percent() { return level2Percent; }
    static void drawSphereIn(ofVec2f c, float r);
    static void drawSphereOut(ofVec2f c, float r);
    static bool isPointOutside(ofVec2f p);
    static bool isSphereOutside(const Sphere* sphere);
    static ofVec2f getClosestPoint(ofVec2f a, ofVec2f b, ofVec2f p);
    static void drawLine(ofVec2f from, ofVec2f to, float width);

    // The view a run starts with (setup's; also for code that reads scenes
    // without a window): its zoom limits and canvas bounds, shown at full size
    // and easing out to 0.3 about the window's centre.
    void setupStartView();
    static constexpr double maxWorldCoordinate = SceneGeometry::maxWorldCoordinate;

private:
    static void reportMissingSamples(const std::map<int, std::string>& missing);
    void buildVignette();
    // Moves both anchors by delta (window px), then keeps the canvas bounds.
    void panView(ofVec2f delta);
    // 512 pixels on the longer side, the window's proportions; 0 for a window without size.
    static void vignetteSize(int w, int h, int& texW, int& texH);
    bool vignetteStale = false;  // the window's proportions changed since it was built
    // Moves both anchors so that the point under p stays there and the target
    // scale is multiplied by factor; no limit test.
    void zoomView(ofVec2f p, float factor);
    void forgetDeletedGrab();
    Sphere* sampleChangeSphere = nullptr;  // the sphere whose sample the selector picks
    Sphere* hoverSphere = nullptr;         // under the resting pointer
    long long hoverSince = 0;              // ms of the toolkit clock
    void drawHoverName();
    void forgetSphere(const Sphere* gone);  // clears what pointed at a deleted sphere
    TapTempo taps;
    // Brings the tempo to a setting from now on; every ball keeps its phase.
    void changeTempo(const TempoSetting& to, bool undoable);

    std::unique_ptr<ofFileLock> sceneLock = std::make_unique<ofFileLock>();
    bool openElsewhere = false;  // another instance holds the scene: never saved here
    // Takes path's lock into lock: true when it is this window's to save
    // (locked, or no lock to be had), false when another window holds it.
    static bool lockSceneFile(const std::string& path, ofFileLock& lock);
    // What save and saveInBackground both ask: false (logged, saveError
    // set where the musician should hear it) when the file must not be written.
    bool mayWrite();
    std::uint64_t changesSaved = 0;  // history.changes() at the latest save
    bool waitForFirstEdit = false;   // a new scene: no file until it is edited
    SceneWriter writer;
    // Saving is refused until the scene file has been read, so a run that
    // never got that far cannot overwrite the musician's scene.
    bool sceneRead = false;
    // Set by load when an existing scene file could be neither read nor
    // copied aside: saving then never replaces it.
    bool keepOldSceneFile = false;
    // The scene file's text when reading skipped entries of it; kept aside
    // (orbiloom.dat.original) by the first save, which would drop them.
    std::string skippedSceneText;
    void holdSkippedFile(int skipped);
    bool keepSkippedFile();
};

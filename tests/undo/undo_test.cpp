#include <functional>
#include <vector>

#include "DebugDisplay.h"
#include "MusicClock.h"
#include "ofSoundMixer.h"
#include "undo_fixture.h"

namespace {

struct EditCase {
    const char* what;  // as the debug display tells it
    int level;
    std::function<void(UndoTest&)> edit;
};

// Sphere A's centre in the world; its balls lie at 0, 90 and 200 degrees.
const ofVec2f origin(0, 0);

const std::vector<EditCase> edits = {
    {"sphere created", 1,
     [](UndoTest& t) {
         // Hold on empty canvas until the ring is open, move into a sector, release.
         ofVec2f touch = t.screen(ofVec2f(1200, -700));
         t.scene.onTouch(touch);
         t.frames(40);
         t.scene.onDrag(touch + ofVec2f(100, 1));
         t.frames(2);
         t.scene.onRelease(touch + ofVec2f(100, 1));
         t.frames(1);
     }},
    // The first drag that reaches a sphere only takes its offset.
    {"sphere moved", 2,
     [](UndoTest& t) {
         t.stroke({origin, {10, 10}, {20, 20}, {200, 100}, {600, 400}});
     }},
    {"sphere deleted", 2,
     // Sphere A is the first in the list: undo must put it back before B.
     [](UndoTest& t) {
         t.stroke({origin,
                   {-10, 0},
                   {-20, 0},
                   {-2000, 0},
                   Orbiloom::tView.screenToWorld(ofVec2f(10, 360))});
     }},
    {"ball added", 1,
     [](UndoTest& t) {
         t.stroke({UndoTest::polar(origin, 135, 250), UndoTest::polar(origin, 135, 360),
                   UndoTest::polar(origin, 135, 430)});
     }},
    {"ball moved", 1,
     [](UndoTest& t) {
         t.stroke({{370, 0}, UndoTest::polar(origin, 20, 420), UndoTest::polar(origin, 45, 500)});
     }},
    {"ball removed", 1,
     // The middle one of three: undo must put it back between the others.
     [](UndoTest& t) {
         t.stroke({{0, 380}, {0, 250}, {0, 100}});
     }},
    {"slider set", 0,
     [](UndoTest& t) {
         t.stroke({{86, 0}, {150, 0}, {200, 0}});
     }},
    {"tempo changed", 1, [](UndoTest& t) { t.scene.stepTempo(1, false); }},
    // Switched on without a tempo, the grid sets the balls' own one.
    {"grid on", 1, [](UndoTest& t) { t.scene.toggleGrid(); }},
};

}  // namespace

// Each kind of edit: undone, the scene file is byte for byte what it was;
// redone, what the edit made; undone again, the scene goes on as before.
TEST_F(UndoTest, EveryKindOfEditIsUndoneAndRedoneExactly) {
    for (const EditCase& c : edits) {
        SCOPED_TRACE(c.what);
        viewAt(c.level);
        const std::string before = saved();
        const std::size_t steps = scene.history.undoCount();
        c.edit(*this);
        const std::string after = saved();
        ASSERT_NE(after, before) << "the edit changed nothing";
        ASSERT_EQ(scene.history.undoCount(), steps + 1);

        scene.undo();
        EXPECT_EQ(DebugDisplay::currentNotice(), std::string("undo: ") + c.what);
        EXPECT_EQ(saved(), before);
        frames(3);
        EXPECT_EQ(saved(), before) << "the restored scene does not hold";
        scene.redo();
        EXPECT_EQ(DebugDisplay::currentNotice(), std::string("redo: ") + c.what);
        EXPECT_EQ(saved(), after);
        scene.undo();
        EXPECT_EQ(saved(), before);
    }
}

TEST_F(UndoTest, UndoStopsAtTheStartAndRedoAtTheEnd) {
    viewAt(1);
    const std::string start = saved();
    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "nothing to undo");
    EXPECT_EQ(saved(), start);

    edits[3].edit(*this);  // a ball added
    edits[5].edit(*this);  // a ball removed
    const std::string end = saved();
    scene.undo();
    scene.undo();
    EXPECT_EQ(saved(), start);
    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "nothing to undo");
    EXPECT_EQ(saved(), start);

    scene.redo();
    scene.redo();
    EXPECT_EQ(saved(), end);
    scene.redo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "nothing to redo");
    EXPECT_EQ(saved(), end);
}

TEST_F(UndoTest, ANewEditAfterAnUndoClearsTheRedoList) {
    viewAt(1);
    edits[3].edit(*this);
    edits[4].edit(*this);
    scene.undo();
    EXPECT_EQ(scene.history.redoCount(), 1u);
    edits[5].edit(*this);
    const std::string now = saved();
    EXPECT_EQ(scene.history.redoCount(), 0u);
    EXPECT_EQ(scene.history.undoCount(), 2u);
    scene.redo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "nothing to redo");
    EXPECT_EQ(saved(), now);
}

TEST_F(UndoTest, GesturesThatChangeNothingRecordNothing) {
    viewAt(1);
    const std::string start = saved();
    // A touch and release on a sphere, and the selector released in its hole.
    stroke({{0, 0}});
    stroke({{1200, -700}});
    // A drag that starts and ends inside the disc makes a ball and drops it.
    stroke({{0, 50}, {0, 100}, {0, 150}});
    // A ball drag taken back by the gesture detector's undo-drag.
    scene.onTouch(screen({370, 0}));
    scene.onDrag(screen(polar(origin, 30, 500)));
    frames(2);
    scene.onUndoDrag();
    frames(1);
    // The same at zoom level 2: a touch and release without a move.
    viewAt(2);
    stroke({origin});
    viewAt(1);
    EXPECT_EQ(scene.history.undoCount(), 0u);
    EXPECT_EQ(saved(), start);

    // A sphere held at zoom level 2 with drags that do not move it: its balls
    // are laid out again, which moves the end read from the file in its last
    // printed digit, but nothing changed for the musician.
    viewAt(2);
    stroke({origin, origin, origin});
    EXPECT_EQ(scene.history.undoCount(), 0u);
    // The edits after it still undo to the file as it then was.
    viewAt(1);
    const std::string relaidOut = saved();
    edits[5].edit(*this);
    scene.undo();
    EXPECT_EQ(saved(), relaidOut);
}

// A sphere move is not taken back by an undo-drag, so it is an edit.
TEST_F(UndoTest, AMoveEndedByAnUndoDragIsAnEdit) {
    viewAt(2);
    const std::string start = saved();
    scene.onTouch(screen(origin));
    for (ofVec2f p : {ofVec2f(10, 10), ofVec2f(20, 20), ofVec2f(500, 500)}) {
        scene.onDrag(screen(p));
        frames(1);
    }
    scene.onUndoDrag();
    ASSERT_EQ(a()->center, ofVec2f(490, 490));
    ASSERT_EQ(scene.history.undoCount(), 1u);
    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "undo: sphere moved");
    EXPECT_EQ(saved(), start);
}

TEST_F(UndoTest, UndoAndRedoAreIgnoredWhileAGestureIsUnderWay) {
    viewAt(1);
    edits[3].edit(*this);
    const std::string added = saved();
    viewAt(2);
    scene.onTouch(screen(origin));
    for (ofVec2f p : {ofVec2f(0, 0), ofVec2f(400, 0)}) {
        scene.onDrag(screen(p));
        frames(1);
    }
    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "undo: not while a gesture is under way");
    scene.redo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "redo: not while a gesture is under way");
    EXPECT_EQ(a()->elements.size(), 4u);
    EXPECT_EQ(a()->center, ofVec2f(400, 0)) << "the held sphere left the pointer";
    scene.onRelease(screen({400, 0}));
    scene.undo();
    scene.undo();
    EXPECT_EQ(a()->elements.size(), 3u);
    EXPECT_EQ(scene.history.undoCount(), 0u);
    scene.redo();
    scene.redo();
    viewAt(1);
    EXPECT_NE(saved(), added);  // moved as well
}

// Balls an undo does not concern keep running as they were: same objects,
// same phase; the one brought back has its old phase origin.
TEST_F(UndoTest, UndoRebuildsOnlyWhatTheEditChanged) {
    viewAt(1);
    SphereElement* first = a()->elements[0];
    SphereElement* last = a()->elements[2];
    const int started = a()->elements[1]->started;
    const float angle = a()->elements[1]->angle;
    edits[5].edit(*this);
    ASSERT_EQ(a()->elements.size(), 2u);
    frames(30);
    scene.undo();
    ASSERT_EQ(a()->elements.size(), 3u);
    EXPECT_EQ(a()->elements[0], first);
    EXPECT_EQ(a()->elements[2], last);
    EXPECT_EQ(a()->elements[1]->started, started);
    EXPECT_EQ(a()->elements[1]->angle, angle);
    // A move keeps every ball.
    viewAt(2);
    edits[1].edit(*this);
    std::vector<SphereElement*> balls = a()->elements;
    scene.undo();
    EXPECT_EQ(a()->elements, balls);
    EXPECT_EQ(a()->center, origin);
    EXPECT_EQ(a()->elements[0]->ballStart, ofVec2f(350, 0));
}

TEST_F(UndoTest, AnUndoDeletingTheSphereHeldSinceAnUndoDragForgetsIt) {
    viewAt(1);
    edits[0].edit(*this);  // a sphere created, sample 0, last in the list
    Sphere* created = scene.spheres.back();
    // A drag out of it adds a ball that the undo-drag keeps where it was made
    // (the drag before the first is held back by the selector, as after any
    // selection); the sphere stays grabbed after it.
    scene.onTouch(screen(created->center));
    for (float y : {200.0f, 400.0f}) {
        scene.onDrag(screen(created->center + ofVec2f(0, y)));
        frames(1);
    }
    scene.onUndoDrag();
    ASSERT_EQ(created->elements.size(), 1u);
    ASSERT_EQ(scene.grabbedSphere, created);
    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "undo: ball added");
    EXPECT_EQ(scene.grabbedSphere, created);
    scene.undo();
    EXPECT_EQ(scene.spheres.size(), 2u);
    EXPECT_EQ(scene.grabbedSphere, nullptr);
    frames(2);
}

// A ball taken away by an undo falls silent at once: its impacts stop from
// the next block on, and later frames bring none back.
TEST_F(UndoTest, SoundsOfBallsAnUndoRemovesNeverPlay) {
    viewAt(1);
    ofSoundResetForTesting();
    auto sourcesOfB = [] {
        int n = 0;
        for (const ofSoundSourceInfo& v : ofSoundGetSources()) n += v.path == "sfx/2.wav";
        return n;
    };
    ofVec2f c = b()->center;
    stroke({c, polar(c, -90, 350), polar(c, -90, 390)});  // shortest track, up
    ASSERT_EQ(b()->elements.size(), 1u);
    SphereElement* ball = b()->elements[0];
    for (int i = 0; i < 60 && !ball->voice.isRunning(); ++i) frames(1);
    ASSERT_TRUE(ball->voice.isRunning()) << "the new ball never sounded";
    ASSERT_EQ(sourcesOfB(), 1);

    scene.undo();
    EXPECT_EQ(sourcesOfB(), 0);
    frames(120);  // about five of its impacts
    EXPECT_EQ(sourcesOfB(), 0);
    ofSoundResetForTesting();
}

// Tempo keys pressed in quick succession are one edit; the balls' own edits
// around them undo as before, since a tempo change leaves every ball's phase
// origin as it was.
TEST_F(UndoTest, TempoChangesUndoBetweenTheOtherEdits) {
    viewAt(1);
    const std::string start = saved();
    edits[3].edit(*this);  // a ball added
    const std::string withBall = saved();
    for (int i = 0; i < 5; ++i) {
        scene.stepTempo(1, false);
        ofTestAdvanceMillis(400);
    }
    EXPECT_EQ(MusicClock::tempo().bpm(), 88);
    ofTestAdvanceMillis(UndoHistory::tempoRunMillis + 1);
    scene.stepTempo(1, true);
    scene.toggleGrid();
    EXPECT_EQ(scene.history.undoCount(), 4u);
    frames(20);

    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "undo: grid on");
    EXPECT_FALSE(MusicClock::tempo().grid);
    scene.undo();
    EXPECT_DOUBLE_EQ(MusicClock::tempo().bpm(), 88);
    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "undo: tempo changed");
    EXPECT_FALSE(MusicClock::tempo().isSet());
    EXPECT_EQ(saved(), withBall);
    scene.undo();
    EXPECT_EQ(DebugDisplay::currentNotice(), "undo: ball added");
    EXPECT_EQ(saved(), start);
    for (int i = 0; i < 4; ++i) scene.redo();
    EXPECT_DOUBLE_EQ(MusicClock::tempo().bpm(), 88.1);
    EXPECT_TRUE(MusicClock::tempo().grid);

    // Up and straight back down is no edit.
    const std::size_t steps = scene.history.undoCount();
    ofTestAdvanceMillis(UndoHistory::tempoRunMillis + 1);
    scene.stepTempo(1, true);
    scene.stepTempo(-1, true);
    EXPECT_EQ(scene.history.undoCount(), steps);
}

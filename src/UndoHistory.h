#pragma once
// Undo and redo of the musician's edits. An edit is one finished gesture that
// changed one sphere (created, moved, deleted, a ball added, moved or removed,
// a slider set), or a change of the tempo or the grid; each step keeps that
// sphere's state before and after, by its place among the live spheres, or
// the tempo's. The view is never part of an edit. Bounded by count and memory,
// the oldest steps going first. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SphereSnapshot.h"
#include "Tempo.h"

class UndoHistory {
public:
    // Spheres that undo or redo brings back are made in `scene`, which outlives the history.
    explicit UndoHistory(const SceneContext& scene) : scene(&scene) {}

    static constexpr std::size_t maxSteps = 500;
    static constexpr std::size_t maxBytes = 16u << 20;  // all steps together

    // Brackets one gesture: the grabbed sphere (null for none) as it is at the
    // touch, compared with what it has become when the gesture ends.
    void beginGesture(const std::vector<Sphere*>& spheres, const Sphere* grabbed);
    void endGesture(const std::vector<Sphere*>& spheres);
    bool gestureUnderway() const { return underway; }

    // A sphere the selector has just appended.
    void recordCreated(const std::vector<Sphere*>& spheres, const Sphere* created);

    // A change of tempo or grid at program time nowMillis. Tempo changes in
    // quick succession (a held key, taps) make one step.
    static constexpr long long tempoRunMillis = 1500;
    void recordTempo(const TempoSetting& before, const TempoSetting& after, long long nowMillis);
    // Undo and redo of a tempo step hand the setting to bring back here.
    std::function<void(const TempoSetting&)> applyTempo;

    // Take back or make again the latest step; the text says what was done
    // ("undo: sphere deleted", "nothing to redo").
    std::string undo(std::vector<Sphere*>& spheres);
    std::string redo(std::vector<Sphere*>& spheres);

    std::size_t undoCount() const { return done; }
    std::size_t redoCount() const { return steps.size() - done; }
    std::size_t memoryBytes() const;  // steps and the element lists they hold
    void clear();
    // Counts every change to the scene that went through here: each edit
    // recorded (also one merged into a tempo step), undone or redone. Clearing
    // keeps the count.
    std::uint64_t changes() const { return changeCount; }

private:
    const SceneContext* scene;
    struct Step {
        const char* what;  // "sphere moved"
        int index;         // among the live spheres; -1 for a tempo step
        std::optional<SphereState> before, after;
        TempoSetting tempoBefore, tempoAfter;  // a tempo step's
        long long madeAt = 0;                  // program ms, a tempo step's latest change
    };
    std::deque<Step> steps;
    std::size_t done = 0;  // steps[0, done) can be undone, the rest redone
    std::uint64_t changeCount = 0;
    bool underway = false;
    int pendingIndex = -1;
    const Sphere* pendingSphere = nullptr;
    std::optional<SphereState> pendingBefore;

    void record(Step step);
    void shareWithNeighbours(Step& step) const;
    void trim();
    // Brings the scene from `from` to `to` at the step's place; false (and
    // nothing changed) when the scene there is not `from`.
    bool apply(std::vector<Sphere*>& spheres, int index, const std::optional<SphereState>& from,
               const std::optional<SphereState>& to);
};

/*
 * Records finished edits as steps in a deque and replays them. A gesture is bracketed by
 * beginGesture and endGesture, which snapshot the grabbed sphere and record a step only when it
 * changed; creations and tempo or grid changes are recorded directly. record drops the redoable
 * steps, shares equal element lists with the step before, then trims from the front by count and
 * memory. undo and redo move the done cursor, handing tempo steps to applyTempo and sphere steps
 * to apply, which first checks that the scene still holds the step's starting state; a mismatch
 * clears the whole history.
 */
#include "UndoHistory.h"

#include <string_view>
#include <unordered_set>

#include "Sphere.h"

namespace {

// Only the ball's placement counts as a move; an element that differs in any other way is told as
// a slider.
bool placeDiffers(const ElementState& a, const ElementState& b) {
    return a.angle != b.angle || a.ballDistance != b.ballDistance || a.started != b.started;
}

// What the musician did, told from the sphere before and after.
const char* describe(const std::optional<SphereState>& before,
                     const std::optional<SphereState>& after) {
    // Checked in this order, so a sample change that also moved the sphere reads as a sample
    // change, and equal counts with no ball placed differently fall through to a slider.
    if (!before) return "sphere created";
    if (!after) return "sphere deleted";
    if (before->sampleId != after->sampleId) return "sample changed";
    if (before->center != after->center) return "sphere moved";
    const ElementList& b = *before->elements;
    const ElementList& a = *after->elements;
    if (a.size() > b.size()) return "ball added";
    if (a.size() < b.size()) return "ball removed";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (placeDiffers(a[i], b[i])) return "ball moved";
    }
    return "slider set";
}

// The heap a list takes: its elements, the vector and the shared count.
std::size_t listBytes(const ElementList& list) {
    // Counted by capacity rather than size, since the reserved space is held as well.
    return list.capacity() * sizeof(ElementState) + sizeof(ElementList) + 32;
}

}  // namespace

// Only a grabbed sphere found among the live ones gets a before-snapshot; without one, endGesture
// records nothing. pendingIndex keeps its place at the touch, which is where undo puts it back.
void UndoHistory::beginGesture(const std::vector<Sphere*>& spheres, const Sphere* grabbed) {
    underway = true;
    pendingSphere = grabbed;
    pendingIndex = grabbed ? SphereSnapshot::liveIndex(spheres, grabbed) : -1;
    pendingBefore.reset();
    if (pendingIndex >= 0) pendingBefore = SphereSnapshot::capture(*grabbed);
}

void UndoHistory::endGesture(const std::vector<Sphere*>& spheres) {
    underway = false;
    if (!pendingBefore) return;
    std::optional<SphereState> after;
    // A sphere no longer live was deleted during the gesture: after stays empty and the step reads
    // as a deletion.
    if (SphereSnapshot::liveIndex(spheres, pendingSphere) >= 0) {
        after = SphereSnapshot::capture(*pendingSphere);
    }
    // A touch and release, or a drag taken back, changed nothing.
    if (!after || !sameSphere(*after, *pendingBefore)) {
        record({describe(pendingBefore, after),
                pendingIndex,
                std::move(pendingBefore),
                after,
                {},
                {},
                0});
    }
    // The snapshot was moved into the step; resetting here leaves pendingBefore empty whatever the
    // move left in it.
    pendingBefore.reset();
    pendingSphere = nullptr;
}

void UndoHistory::recordCreated(const std::vector<Sphere*>& spheres, const Sphere* created) {
    int index = SphereSnapshot::liveIndex(spheres, created);
    // A sphere not found among the live ones is not recorded.
    if (index < 0) return;
    record({"sphere created", index, std::nullopt, SphereSnapshot::capture(*created), {}, {}, 0});
}

void UndoHistory::recordTempo(const TempoSetting& before, const TempoSetting& after,
                              long long nowMillis) {
    if (before == after) return;
    const bool gridChange = before.grid != after.grid;
    const char* what = gridChange ? (after.grid ? "grid on" : "grid off") : "tempo changed";
    // Merges only while nothing waits to be redone and the last step is a tempo step of the same
    // kind within tempoRunMillis of its latest change. Each change is measured from the one
    // before: changes at 0, 1000 and 2400 ms make one step (gaps 1000 and 1400). Grid toggles
    // never merge.
    if (!gridChange && done == steps.size() && done > 0) {
        Step& last = steps.back();
        if (last.index < 0 && std::string_view(last.what) == what &&
            nowMillis - last.madeAt <= tempoRunMillis) {
            last.tempoAfter = after;
            last.madeAt = nowMillis;
            ++changeCount;
            // Up and back down again is no edit.
            if (last.tempoBefore == last.tempoAfter) {
                // Dropping the last step keeps done equal to steps.size(), as the merge condition
                // required.
                steps.pop_back();
                --done;
            }
            return;
        }
    }
    record({what, -1, std::nullopt, std::nullopt, before, after, nowMillis});
}

std::string UndoHistory::undo(std::vector<Sphere*>& spheres) {
    if (done == 0) return "nothing to undo";
    const Step& step = steps[done - 1];
    // A tempo step holds no sphere; the cursor moves even when applyTempo is unset, so undo and
    // redo stay in step with the list.
    if (step.index < 0) {
        if (applyTempo) applyTempo(step.tempoBefore);
        --done;
        ++changeCount;
        return std::string("undo: ") + step.what;
    }
    // apply undoes by going from after to before; when it fails it has already cleared the
    // history, so done is left alone.
    if (!apply(spheres, step.index, step.after, step.before)) return "nothing to undo";
    --done;
    ++changeCount;
    return std::string("undo: ") + step.what;
}

std::string UndoHistory::redo(std::vector<Sphere*>& spheres) {
    if (done == steps.size()) return "nothing to redo";
    const Step& step = steps[done];
    if (step.index < 0) {
        if (applyTempo) applyTempo(step.tempoAfter);
        ++done;
        ++changeCount;
        return std::string("redo: ") + step.what;
    }
    // Redo goes from before to after at the same index; on failure the history is cleared, as in
    // undo.
    if (!apply(spheres, step.index, step.before, step.after)) return "nothing to redo";
    ++done;
    ++changeCount;
    return std::string("redo: ") + step.what;
}

std::size_t UndoHistory::memoryBytes() const {
    // Lists shared between steps are counted once, by address; each step adds sizeof(Step)
    // whatever its optionals hold.
    std::unordered_set<const ElementList*> lists;
    std::size_t bytes = 0;
    for (const Step& s : steps) {
        bytes += sizeof(Step);
        for (const auto* state : {&s.before, &s.after}) {
            if (*state && lists.insert((*state)->elements.get()).second) {
                bytes += listBytes(*(*state)->elements);
            }
        }
    }
    return bytes;
}

void UndoHistory::clear() {
    steps.clear();
    done = 0;
}

void UndoHistory::record(Step step) {
    ++changeCount;
    // Erasing from done drops every redoable step: a new edit replaces the branch that was undone.
    // Sharing must run before push_back, as it compares with the step now last.
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done), steps.end());
    shareWithNeighbours(step);
    steps.push_back(std::move(step));
    done = steps.size();
    trim();
}

// Moves and slider steps leave most element lists as they were; equal lists
// are held once, within a step and with the step before.
void UndoHistory::shareWithNeighbours(Step& step) const {
    // Shares only with the step right before and only for the same index, so a run of edits to one
    // sphere holds an unchanged list once.
    if (step.before && !steps.empty()) {
        const Step& last = steps.back();
        if (last.index == step.index && last.after &&
            *last.after->elements == *step.before->elements) {
            step.before->elements = last.after->elements;
        }
    }
    if (step.before && step.after && *step.before->elements == *step.after->elements) {
        step.after->elements = step.before->elements;
    }
}

void UndoHistory::trim() {
    // done equals steps.size() after record, so it stays in range as the front goes. memoryBytes
    // is recomputed on every pass; a single step above maxBytes is dropped too, leaving the
    // history empty.
    while (!steps.empty() && (steps.size() > maxSteps || memoryBytes() > maxBytes)) {
        if (steps.size() == 1) {
            ofLogWarning() << "undo: one edit is larger than the history's " << (maxBytes >> 20)
                           << " MiB; it cannot be undone";
        }
        steps.pop_front();
        --done;
    }
}

bool UndoHistory::apply(std::vector<Sphere*>& spheres, int index,
                        const std::optional<SphereState>& from,
                        const std::optional<SphereState>& to) {
    // Removed spheres are dropped first, so the index is checked against the spheres that remain.
    SphereSnapshot::dropRemoved(spheres);
    int size = static_cast<int>(spheres.size());
    // With a from-state the sphere at index must equal it; without one the step puts a sphere in,
    // so any index up to the count, the end included, fits.
    bool fits = index >= 0 &&
                (from ? index < size && sameSphere(SphereSnapshot::capture(*spheres[index]), *from)
                      : index <= size);
    if (!fits) {
        // Only an edit made past the history could lead here; its steps no
        // longer describe the scene, and applying them would lose work.
        ofLogError() << "undo: the scene no longer matches the history; history cleared";
        clear();
        return false;
    }
    // put is told whether a from-state existed; an empty to-state removes the sphere at index
    // instead.
    if (to) {
        SphereSnapshot::put(*scene, spheres, index, *to, from.has_value());
    } else {
        SphereSnapshot::remove(spheres, index);
    }
    return true;
}

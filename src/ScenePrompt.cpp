/*
 * Runs the on-screen prompt for saving and opening scenes as a small state machine over the modes
 * closed, name, overwrite and list. askName and showList open it. key, text and click feed it
 * input and return an Answer that stays empty until the musician confirms a save path or picks a
 * scene to open. Text input is started for naming and stopped when the prompt closes or turns to
 * the list. draw and click share rowsShown, firstShown and rowTop, so the row a click hits is the
 * row drawn there.
 */
#include "ScenePrompt.h"

#include <algorithm>
#include <filesystem>

#include "ScreenText.h"

namespace {

const ofColor heading{200, 200, 200, 255};
const ofColor plain{255, 255, 255, 255};
const ofColor chosen{255, 220, 90, 255};
const ofColor warning{255, 170, 110, 255};

float lineStep() {
    return ScreenText::lineHeight() + 2;
}

float panelTop() {
    // For example, the panel begins 176 px down in an 800 px tall window.
    return static_cast<float>(ofGetHeight()) * 0.22f;
}

// Removes the last character, however many bytes of UTF-8 it takes.
void dropLastCharacter(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

}  // namespace

float ScenePrompt::panelWidth() {
    // At most 560 px, otherwise the window less a margin on each side; never negative in a tiny
    // window.
    return std::max(0.0f,
                    std::min(560.0f, static_cast<float>(ofGetWidth()) - 2 * ScreenText::margin()));
}

float ScenePrompt::panelLeft() {
    return (static_cast<float>(ofGetWidth()) - panelWidth()) / 2;
}

void ScenePrompt::askName(const std::string& current) {
    shown = Mode::name;
    // currentPath lets confirmName tell saving over the open scene itself apart from saving over
    // another file.
    name.clear();
    problem.clear();
    currentPath = current;
    ofStartTextInput();
}

void ScenePrompt::showList(std::vector<SceneFiles::Entry> scenes) {
    ofStopTextInput();
    shown = Mode::list;
    entries = std::move(scenes);
    pick = 0;
}

void ScenePrompt::close() {
    // Text input was started only for the naming modes, so only they stop it.
    if (shown == Mode::name || shown == Mode::overwrite) ofStopTextInput();
    shown = Mode::closed;
    entries.clear();
}

ScenePrompt::Answer ScenePrompt::confirmName() {
    const std::string trimmed = SceneFiles::trimmed(name);
    problem = SceneFiles::nameProblem(trimmed);
    // An empty Answer keeps the prompt open with the problem shown under the name.
    if (!problem.empty()) return {};
    targetPath = SceneFiles::pathFor(trimmed);
    std::error_code ec;
    const bool exists = std::filesystem::exists(targetPath, ec);
    // An existing file asks first unless it is the scene already open; if equivalent fails, for
    // example because currentPath does not exist, it yields false and the question is asked.
    if (exists && !std::filesystem::equivalent(targetPath, currentPath, ec)) {
        shown = Mode::overwrite;
        return {};
    }
    close();
    return {Answer::Kind::save, targetPath};
}

void ScenePrompt::movePick(int by) {
    if (entries.empty()) return;
    // Clamped to the list; for example, with 5 entries a move from 3 by 10 stops at 4.
    pick = std::clamp(pick + by, 0, static_cast<int>(entries.size()) - 1);
}

ScenePrompt::Answer ScenePrompt::key(int key) {
    const bool confirm = key == OF_KEY_RETURN || key == OF_KEY_KP_ENTER;
    switch (shown) {
        case Mode::closed:
            return {};
        case Mode::name:
            // Esc closes, and the checks below do not match that key, so nothing more happens.
            if (key == OF_KEY_ESC) close();
            if (key == OF_KEY_BACKSPACE) {
                dropLastCharacter(name);
                problem.clear();
            }
            if (confirm) return confirmName();
            return {};
        case Mode::overwrite:
            // Esc goes back to naming with the typed name kept; text input is still on, since it
            // was never stopped.
            if (key == OF_KEY_ESC) shown = Mode::name;
            if (confirm) {
                // The path is the one confirmName already resolved and checked.
                close();
                return {Answer::Kind::save, targetPath};
            }
            return {};
        case Mode::list:
            if (key == OF_KEY_ESC) close();
            if (key == OF_KEY_UP) movePick(-1);
            if (key == OF_KEY_DOWN) movePick(1);
            if (key == OF_KEY_PAGE_UP) movePick(-rowsShown());
            if (key == OF_KEY_PAGE_DOWN) movePick(rowsShown());
            // Home moves by -pick to reach 0; End overshoots by the entry count and relies on
            // movePick's clamp to stop at the last entry.
            if (key == OF_KEY_HOME) movePick(-pick);
            if (key == OF_KEY_END) movePick(static_cast<int>(entries.size()));
            if (confirm && !entries.empty()) {
                // The path is copied before close() clears entries.
                Answer open{Answer::Kind::open, entries[static_cast<std::size_t>(pick)].path};
                close();
                return open;
            }
            return {};
    }
    return {};
}

void ScenePrompt::text(const std::string& utf8) {
    if (shown != Mode::name) return;
    // The limit is checked before appending, so a chunk that would pass it is refused whole, not
    // cut.
    if (name.size() + utf8.size() > SceneFiles::maxNameBytes) {
        problem = "That name is too long";
        return;
    }
    name += utf8;
    problem.clear();
}

int ScenePrompt::rowsShown() const {
    const float room = static_cast<float>(ofGetHeight()) - rowTop(0) - ScreenText::margin();
    // Rows fit between the first row's top and the bottom margin; there is at least one even in a
    // very short window.
    return std::max(1, static_cast<int>(room / lineStep()));
}

int ScenePrompt::firstShown() const {
    const int rows = rowsShown();
    // Keeps the pick near the middle: with 10 rows and 50 entries, pick 20 starts the view at 15,
    // pick 48 at 40 (the last full screen), and short lists start at 0.
    return std::max(0, std::min(pick - rows / 2, static_cast<int>(entries.size()) - rows));
}

float ScenePrompt::rowTop(int shownRow) const {
    // Row 0 sits one step below the heading line.
    return panelTop() + lineStep() * static_cast<float>(1 + shownRow);
}

ScenePrompt::Answer ScenePrompt::click(ofVec2f p) {
    if (shown != Mode::list) return {};
    const int first = firstShown();
    // The last screen may hold fewer entries than there are rows.
    const int count = std::min(rowsShown(), static_cast<int>(entries.size()) - first);
    const float left = panelLeft();
    for (int i = 0; i < count; ++i) {
        const float top = rowTop(i);
        if (p.x < left || p.x > left + panelWidth() || p.y < top ||
            p.y >= top + ScreenText::lineHeight()) {
            continue;
        }
        // A first click on a row only picks it; a click on the row already picked opens it.
        if (first + i != pick) {
            pick = first + i;
            return {};
        }
        Answer open{Answer::Kind::open, entries[static_cast<std::size_t>(pick)].path};
        close();
        return open;
    }
    // A click on no row, outside the panel or between two rows, closes the list.
    close();
    return {};
}

void ScenePrompt::draw() const {
    if (shown == Mode::closed) return;
    const float left = panelLeft(), width = panelWidth(), top = panelTop();
    if (shown == Mode::name) {
        ScreenText::draw("Save the scene as", left, top, heading, 1, width);
        ScreenText::draw(name + "|", left, top + lineStep(), plain, 1, width);
        if (!problem.empty()) {
            // A problem takes the hint's place until the next key or text input clears it.
            ScreenText::draw(problem, left, top + 2 * lineStep(), warning, 1, width);
        } else {
            ScreenText::draw("Return saves it in scenes/, Esc cancels", left, top + 2 * lineStep(),
                             heading, 1, width);
        }
        return;
    }
    if (shown == Mode::overwrite) {
        ScreenText::draw("\u201c" + SceneFiles::trimmed(name) + "\u201d exists already", left, top,
                         warning, 1, width);
        ScreenText::draw("Return saves over it, Esc goes back", left, top + lineStep(), plain, 1,
                         width);
        return;
    }
    ScreenText::draw("Open a scene: arrows or a click pick, Return opens, Esc closes", left, top,
                     heading, 1, width);
    if (entries.empty()) {
        ScreenText::draw("No scenes in scenes/ yet: Ctrl+Shift+S saves one", left, rowTop(0), plain,
                         1, width);
        return;
    }
    const int first = firstShown();
    const int count = std::min(rowsShown(), static_cast<int>(entries.size()) - first);
    for (int i = 0; i < count; ++i) {
        const SceneFiles::Entry& e = entries[static_cast<std::size_t>(first + i)];
        const ofColor c = first + i == pick ? chosen : plain;
        const std::string date = SceneFiles::dateText(e.saved);
        // The date is drawn first, so that its width tells how much room the name has, less an 8
        // px gap.
        const float dateWidth =
            ScreenText::drawRightAligned(date, left + width, rowTop(i), c, 1, width);
        ScreenText::draw(e.name, left, rowTop(i), c, 1, std::max(0.0f, width - dateWidth - 8));
    }
}

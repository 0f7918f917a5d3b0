/*
 * Tests that WindowSettings survives a round trip through its text form, refuses damaged or
 * out-of-range text while keeping its defaults, and loads and saves its file in a temporary data
 * folder. The file tests also check that a missing file logs nothing, that a damaged one logs one
 * line and is kept untouched, and that loading removes temporary files left by processes that have
 * ended.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DataFolders.h"
#include "WindowSettings.h"
#include "shell_fixture.h"

namespace {

// Builds an otherwise valid window file where only x, width and fullscreen vary, with y 40 and
// height 450 fixed, so each bad case below differs from a good file in one value.
std::string settingsText(const std::string& x, const std::string& w, const std::string& full) {
    return "<window>\n    <x>" + x + "</x>\n    <y>40</y>\n    <width>" + w +
           "</width>\n    <height>450</height>\n    <fullscreen>" + full +
           "</fullscreen>\n</window>\n";
}

}  // namespace

TEST(WindowSettingsText, WhatIsWrittenIsReadBack) {
    WindowSettings s;
    // A negative x checks that the sign survives writing and reading back.
    s.x = -300;  // a screen left of the main one
    s.y = 40;
    s.width = 1920;
    s.height = 1080;
    s.fullscreen = true;
    WindowSettings read;
    ASSERT_TRUE(read.fromText(s.toText()));
    EXPECT_TRUE(read.placed);
    EXPECT_EQ(read.x, -300);
    EXPECT_EQ(read.y, 40);
    EXPECT_EQ(read.width, 1920);
    EXPECT_EQ(read.height, 1080);
    EXPECT_TRUE(read.fullscreen);
}

TEST(WindowSettingsText, DamagedOrUnusableTextIsRefusedAndChangesNothing) {
    const std::string cases[] = {
        "",
        "<window><x>10</x>",                        // cut short
        "<sphere><sampleId>3</sampleId></sphere>",  // some other file
        settingsText("10", "800x", "0"),            // trailing garbage
        settingsText("", "800", "0"),               // empty value
        settingsText("10", "639", "0"),             // below the smallest window
        settingsText("10", "99999", "0"),           // beyond any screen
        settingsText("10", "800", "2"),             // neither windowed nor fullscreen
        settingsText("99999999999", "800", "0"),
        settingsText("10", "800", "0") + "<window><x>1</x></window>",
        "<window><x>1</x><x>2</x><y>0</y><width>800</width><height>450</height>"
        "<fullscreen>0</fullscreen></window>",  // two values for one field
    };
    // Each case gets a fresh object, so a refusal must leave placed false and the default size,
    // with no half-applied fields.
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        WindowSettings s;
        EXPECT_FALSE(s.fromText(text));
        EXPECT_FALSE(s.placed);
        EXPECT_EQ(s.width, WindowSettings::defaultWidth);
        EXPECT_EQ(s.height, WindowSettings::defaultHeight);
        EXPECT_FALSE(s.fullscreen);
    }
    // Width 640 is accepted while 639 above is refused, so the smallest window lies exactly on
    // this boundary.
    WindowSettings good;
    EXPECT_TRUE(good.fromText(settingsText("10", "640", "1")));
}

class WindowSettingsFile : public TempDataTest {};

TEST_F(WindowSettingsFile, MissingFileGivesTheDefaultWindowSilently) {
    // Capturing the log shows that a missing file is not reported as a problem.
    ofLogCapture(true);
    WindowSettings s;
    EXPECT_FALSE(s.load());
    EXPECT_TRUE(ofLogCaptured().empty());
    ofLogCapture(false);
    EXPECT_FALSE(s.placed);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
}

TEST_F(WindowSettingsFile, DamagedFileIsIgnoredWithALogLineAndLeftAlone) {
    const std::string damaged = "<window><width>1920</wid";
    std::ofstream(DataFolders::windowSettings()) << damaged;
    ofLogCapture(true);
    WindowSettings s;
    EXPECT_FALSE(s.load());
    const std::vector<std::string> log = ofLogCaptured();
    ofLogCapture(false);
    // Exactly one log line is expected, so the damaged text is reported once and not retried.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("window.xml is damaged and ignored"), std::string::npos) << log[0];
    EXPECT_EQ(s.width, 1280);
    EXPECT_FALSE(s.placed);
    std::string kept;
    ASSERT_TRUE(ofReadFile(DataFolders::windowSettings(), kept));
    // The damaged file is left byte for byte as written, neither rewritten nor deleted by load.
    EXPECT_EQ(kept, damaged);
}

TEST_F(WindowSettingsFile, SavedBesideTheSceneFileAndLoadedAgain) {
    WindowSettings s;
    s.placed = true;
    s.x = 100;
    s.y = 50;
    s.width = 800;
    s.height = 450;
    ASSERT_TRUE(s.save());
    EXPECT_TRUE(std::filesystem::exists(path("window.xml")));
    WindowSettings read;
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.x, 100);
    EXPECT_EQ(read.width, 800);
    EXPECT_FALSE(read.fullscreen);

    ofAppGlutWindow window;
    // applyTo passes on the saved position and sets a 640 by 360 minimum, whatever size was saved.
    read.applyTo(window);
    EXPECT_TRUE(window.placed);
    EXPECT_EQ(window.x, 100);
    EXPECT_EQ(window.y, 50);
    EXPECT_EQ(window.minWidth, 640);
    EXPECT_EQ(window.minHeight, 360);
}

// A save killed before its rename leaves window.xml.tmp.<pid>.<n>; loading at
// the next start removes those of ended processes, not those of running ones.
TEST_F(WindowSettingsFile, LoadingRemovesWhatKilledSavesLeft) {
    // The forked child exits at once and is reaped, so its pid names a process that has ended.
    // getppid gives the test's parent, which is still running.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = "window.xml.tmp." + std::to_string(child) + ".0";
    const std::string alive = "window.xml.tmp." + std::to_string(getppid()) + ".0";
    std::ofstream(path(gone)) << "<window><width>800</wid";
    std::ofstream(path(alive)) << "";
    WindowSettings s;
    // The return value is ignored because only the clean-up of the leftover files is under test.
    s.load();
    EXPECT_FALSE(std::filesystem::exists(path(gone)));
    EXPECT_TRUE(std::filesystem::exists(path(alive)));
}

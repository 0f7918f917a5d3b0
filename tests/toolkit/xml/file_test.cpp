/*
 * Tests how ofxXmlSettings loads and saves files in a temporary data folder. It checks that a
 * fixture file prints back byte for byte and that a hand-edited file reads correctly. It checks
 * that empty, broken, missing or non-regular inputs fail and leave an empty document. It checks
 * that saves follow a symlink and that a failed save leaves the old file in place. Relative names
 * given to loadFile and saveFile resolve into the folder that put and get use.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempDataFolder.h"
#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofxXmlSettings.h"

namespace fs = std::filesystem;

namespace {

class XmlFileTest : public ::testing::Test {
protected:
    void put(const std::string& name, const std::string& text) { data.write(name, text); }
    std::string get(const std::string& name) { return data.read(name); }
    // Entries of the data folder, to see that no temporary file was left.
    int entries() { return static_cast<int>(std::distance(fs::directory_iterator(root), {})); }
    // Fixtures are read from the source tree's test data, outside the temporary folder, so loading
    // one leaves the entry count at zero.
    static std::string fixture(const std::string& name) {
        return std::string(TEST_DATA_DIR) + "/xml/" + name;
    }
    TempDataFolder data;
    // Declared after data, so data is built first and root() is valid here.
    const fs::path root = data.root();
};

const char* const kOld = "<tView>\n    <centerx>1</centerx>\n</tView>\n";

void fillLarge(ofxXmlSettings& xml) {
    // Stores 200 values, at least seven bytes each once printed, so the document runs far past the
    // 100-byte size limit used below.
    for (int i = 0; i < 200; ++i) xml.setValue("v", i * 1.5, i);
}

}  // namespace

TEST_F(XmlFileTest, FixtureLoadsAndPrintsBackUnchanged) {
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFile(fixture("scene.dat")));
    std::ifstream in(fixture("scene.dat"), std::ios::binary);
    std::ostringstream original;
    original << in.rdbuf();
    // The whole file must come back unchanged, including its whitespace and layout, not just its
    // values.
    EXPECT_EQ(xml.toString(), original.str());

    ASSERT_TRUE(xml.saveFile("orbiloom.dat"));
    EXPECT_EQ(get("orbiloom.dat"), original.str());
    EXPECT_EQ(entries(), 1);
}

TEST_F(XmlFileTest, HandEditedFileIgnoresCommentsAttributesAndOtherElements) {
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFile(fixture("handedited.dat")));
    ASSERT_TRUE(xml.pushTag("tView", 0));
    EXPECT_FLOAT_EQ(float(xml.getValue("centerx", 0.0)), 12.5f);
    xml.popTag();
    ASSERT_EQ(xml.getNumTags("sphere"), 2);
    ASSERT_TRUE(xml.pushTag("sphere", 0));
    EXPECT_EQ(xml.getValue("sampleId", -1), 2);
    // The defaults tell a stored value from a missing one: centerX must read 0 even though its
    // default is 9, while centerY falls back to 9.
    EXPECT_EQ(xml.getValue("centerX", 9.0), 0.0);
    EXPECT_EQ(xml.getValue("centerY", 9.0), 9.0);
    xml.popTag();
    ASSERT_TRUE(xml.pushTag("sphere", 1));
    EXPECT_EQ(xml.getValue("sampleId", -1), 1);
    EXPECT_FLOAT_EQ(float(xml.getValue("centerX", 0.0)), 1234570.0f);
    ASSERT_EQ(xml.getNumTags("element"), 2);
    ASSERT_TRUE(xml.pushTag("element", 1));
    EXPECT_EQ(xml.getValue("started", 0), 7);
}

TEST_F(XmlFileTest, EmptyOrBrokenFilesFailWithEmptyDocument) {
    const char* const bad[] = {
        "",
        " \n\t\r\n ",
        "<tView>\n    <centerx>4",
        "<tView><centerx>4</centery></tView>",
        "just text",
        "<a>1</a> stray text",
        "<a>1</a><",
        "<a b=>1</a>",
        "<!-- only a comment",
    };
    for (const char* text : bad) {
        ofxXmlSettings xml;
        // A value set before each load shows that a failed load empties the document and resets
        // the push level, instead of keeping what was there.
        xml.setValue("stale", 1);
        put("orbiloom.dat", text);
        EXPECT_FALSE(xml.loadFile("orbiloom.dat")) << '"' << text << '"';
        EXPECT_EQ(xml.toString(), "") << text;
        EXPECT_EQ(xml.getPushLevel(), 0);
    }
}

TEST_F(XmlFileTest, MissingFileFolderOrFifoFails) {
    ofxXmlSettings xml;
    EXPECT_FALSE(xml.loadFile("orbiloom.dat"));
    fs::create_directory(root / "folder.dat");
    EXPECT_FALSE(xml.loadFile("folder.dat"));
    // Opening a FIFO for reading blocks until a writer appears, so this test only finishes if
    // loadFile turns the pipe down before reading it.
    ASSERT_EQ(mkfifo((root / "pipe.dat").c_str(), 0600), 0);
    EXPECT_FALSE(xml.loadFile("pipe.dat"));
}

TEST_F(XmlFileTest, SaveReplacesAndFollowsSymlink) {
    put("real.dat", kOld);
    // Two entries exist: the target and the link. After the save the link must remain a link, and
    // its target must hold the new text.
    fs::create_symlink(root / "real.dat", root / "orbiloom.dat");
    ofxXmlSettings xml;
    xml.setValue("n", 3);
    ASSERT_TRUE(xml.saveFile("orbiloom.dat"));
    EXPECT_TRUE(fs::is_symlink(root / "orbiloom.dat"));
    EXPECT_EQ(get("real.dat"), "<n>3</n>\n");
    EXPECT_EQ(entries(), 2);
}

TEST_F(XmlFileTest, FailedSaveKeepsOldFileAndLogs) {
    // Each of these fails for root as well: a parent that is a plain file, a
    // target that is a non-empty folder.
    put("plain", "x");
    // The nested folder makes folder.dat a non-empty directory, which cannot be replaced by a
    // file.
    fs::create_directories(root / "folder.dat" / "inside");
    ofxXmlSettings xml;
    fillLarge(xml);
    for (const char* name : {"plain/orbiloom.dat", "folder.dat"}) {
        // Capture is switched on again for each name because switching it clears the collected
        // lines. Each failure must log exactly one error line that names the file.
        ofLogCapture(true);
        EXPECT_FALSE(xml.saveFile(name)) << name;
        std::vector<std::string> lines = ofLogCaptured();
        ofLogCapture(false);
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_NE(lines[0].find("[error]"), std::string::npos);
        EXPECT_NE(lines[0].find(name), std::string::npos);
    }
    EXPECT_EQ(get("plain"), "x");
    EXPECT_TRUE(fs::is_directory(root / "folder.dat" / "inside"));
    EXPECT_EQ(entries(), 2);
}

TEST_F(XmlFileTest, WriteErrorMidFileKeepsOldFile) {
    put("orbiloom.dat", kOld);
    ofxXmlSettings xml;
    fillLarge(xml);
    // A file size limit makes the write itself fail, even for root.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default kills the process. Ignoring the
    // signal makes the write return an error instead.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = xml.saveFile("orbiloom.dat");
    // The limit and the handler are restored before the checks, so get() and later tests are not
    // cut short.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(get("orbiloom.dat"), kOld);
    EXPECT_EQ(entries(), 1);
}

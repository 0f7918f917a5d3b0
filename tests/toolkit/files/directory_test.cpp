/*
 * Checks ofDirectory listings and data path resolution against a temporary data folder. Each
 * fixture test makes entries under "sfx", lists them through ofDirectory, and compares counts,
 * names and paths. The DataPath tests read or change the global data root, and restore it where
 * they change it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TempDataFolder.h"
#include "ofFileUtils.h"

namespace fs = std::filesystem;

namespace {

// A scratch data folder per test, so listings see exactly what the test made.
class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { data.folder("sfx"); }
    // The temporary stream writes one byte and closes at the end of the statement. The parent
    // folder must already exist, or nothing is written.
    void touch(const fs::path& p) { std::ofstream(root / p) << "x"; }

    TempDataFolder data;
    // Declared after data, so it is initialised from the folder that data has already made.
    const fs::path root = data.root();
};

// Sorts so the comparison does not depend on the order the listing returns.
std::vector<std::string> names(const ofDirectory& dir) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < dir.size(); ++i) out.push_back(dir.getName(i));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(DirectoryTest, ListsEverythingButHiddenEntries) {
    touch("sfx/b.wav");
    touch("sfx/a.txt");
    touch("sfx/.hidden.wav");
    fs::create_directory(root / "sfx/sub");
    fs::create_directory(root / "sfx/.git");
    // Of the six entries made, only the two dot-named ones are left out; the pipe is listed even
    // though it is neither a file nor a folder.
    ASSERT_EQ(mkfifo((root / "sfx/pipe").c_str(), 0600), 0);

    ofDirectory dir;
    EXPECT_EQ(dir.listDir("sfx"), 4);
    EXPECT_EQ(dir.numFiles(), 4);
    EXPECT_EQ(names(dir), (std::vector<std::string>{"a.txt", "b.wav", "pipe", "sub"}));
}

TEST_F(DirectoryTest, MissingFolderOrPlainFileListsNothing) {
    touch("notAFolder");
    ofDirectory dir;
    EXPECT_EQ(dir.listDir("nowhere"), 0);
    EXPECT_EQ(dir.listDir("notAFolder"), 0);
    EXPECT_EQ(dir.size(), 0u);
    // Index 0 on an empty listing gives an empty string.
    EXPECT_EQ(dir.getPath(0), "");
}

TEST_F(DirectoryTest, PathIsFolderSlashNameWithoutDoubleSlash) {
    touch("sfx/0.wav");
    ofDirectory dir;
    ASSERT_EQ(dir.listDir("sfx"), 1);
    EXPECT_EQ(dir.getPath(0), "sfx/0.wav");
    ASSERT_EQ(dir.listDir("sfx/"), 1);
    EXPECT_EQ(dir.getPath(0), "sfx/0.wav");
}

TEST_F(DirectoryTest, SortOrdersByName) {
    for (const char* n : {"c", "a", "B", "b"}) touch(fs::path("sfx") / n);
    ofDirectory dir;
    dir.listDir("sfx");
    dir.sort();
    std::vector<std::string> got;
    for (std::size_t i = 0; i < dir.size(); ++i) got.push_back(dir.getName(i));
    // Byte order: "B" (66) sorts before "a" (97).
    EXPECT_EQ(got, (std::vector<std::string>{"B", "a", "b", "c"}));
}

TEST_F(DirectoryTest, RelistingReplacesEntries) {
    touch("sfx/a");
    fs::create_directory(root / "other");
    ofDirectory dir;
    dir.listDir("sfx");
    // The second listing drops the sfx entry rather than adding to it.
    EXPECT_EQ(dir.listDir("other"), 0);
    EXPECT_EQ(dir.size(), 0u);
}

TEST(DataPath, ResolvesAgainstRootAndPassesAbsoluteNames) {
    std::string old = ofGetDataPathRoot();
    ofSetDataPathRoot("/tmp/somewhere");
    // The trailing slash is added, so joined names need no separator.
    EXPECT_EQ(ofGetDataPathRoot(), "/tmp/somewhere/");
    EXPECT_EQ(ofToDataPath("orbiloom.dat"), "/tmp/somewhere/orbiloom.dat");
    // Absolute names pass through unchanged.
    EXPECT_EQ(ofToDataPath("/etc/x.wav"), "/etc/x.wav");
    ofSetDataPathRoot(old);
}

TEST(DataPath, DefaultsToDataBesideTheExecutable) {
    // The default was computed before any test changed the root.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    // /proc/self/exe is the Linux symlink to the running executable.
    EXPECT_EQ(ofGetDataPathRoot(), (exe.parent_path() / "data").string() + "/");
}

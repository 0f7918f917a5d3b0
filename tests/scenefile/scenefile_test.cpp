// The scene file "orbiloom.dat": its printed form, reading it back, the rules
// for odd or broken files, and that a failed save keeps the old file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "../sphere/SphereTestSupport.h"

using sphere_test::DataFolderTest;

namespace {

const std::string fixtures = std::string(TEST_DATA_DIR) + "/scenefile/";

std::string readFixture(const std::string& name) {
    std::ifstream in(fixtures + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool logged(const std::string& part) {
    for (const std::string& line : ofLogCaptured()) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

// The element's ball point as the constructor saw it: direction and snapped
// distance from the sphere's centre.
void expectBallToward(const SphereElement* e, ofVec2f center, ofVec2f point, float distance) {
    EXPECT_NEAR(e->angle, atan2f(point.y - center.y, point.x - center.x), 1e-5);
    EXPECT_FLOAT_EQ(e->ballDistance, distance);
}

}  // namespace

class SceneFileTest : public DataFolderTest {
protected:
    void TearDown() override {
        ofLogCapture(false);
        DataFolderTest::TearDown();
    }

    // A scene controller after setup, which reads the file if there is one.
    std::unique_ptr<Orbiloom> startScene() {
        auto scene = std::make_unique<Orbiloom>();
        scene->setup();
        return scene;
    }

    // The start view of a 1280 x 720 window, still easing from scale 1.
    static void expectStartView() {
        const TangibleView& v = Orbiloom::tView;
        EXPECT_EQ(v.center, ofVec2f(448, 252));
        EXPECT_NEAR(v.left.x, 448.3f, 1e-4);
        EXPECT_EQ(v.translation, ofVec2f(0, 0));
        EXPECT_FLOAT_EQ(v.scale, 1);
        EXPECT_NEAR(v.targetScale, 0.3f, 1e-4);
    }
};

TEST_F(SceneFileTest, WritesTheExampleByteForByte) {
    auto scene = startScene();
    Orbiloom::tView.center.set(448, 252);
    Orbiloom::tView.left.set(448.3f, 252);
    Sphere* s = new Sphere(Orbiloom::context, ofVec2f(-120.5f, 310), 2);
    scene->spheres.push_back(s);
    SphereElement* e = s->addElement(ofVec2f(-18.7f, 452.25f), 10.0f / 36, 53211);
    e->ballEnd.set(-18.7f, 452.25f);
    scene->save();
    EXPECT_EQ(readFile("orbiloom.dat"), readFixture("example.dat"));

    // Without spheres the file is the view alone.
    scene->spheres.clear();
    delete s;
    scene->save();
    std::string example = readFixture("example.dat");
    EXPECT_EQ(readFile("orbiloom.dat"), example.substr(0, example.find("<sphere>")));
}

TEST_F(SceneFileTest, ReadsTheExampleAndShowsItsViewAtOnce) {
    writeFile("orbiloom.dat", readFixture("example.dat"));
    auto scene = startScene();
    const TangibleView& v = Orbiloom::tView;
    EXPECT_EQ(v.translation, ofVec2f(448, 252));
    EXPECT_NEAR(v.scale, 0.3f, 1e-4);
    EXPECT_FLOAT_EQ(v.scale, v.targetScale);
    EXPECT_FLOAT_EQ(v.easing, 0.07f);

    ASSERT_EQ(scene->spheres.size(), 1u);
    Sphere* s = scene->spheres[0];
    EXPECT_EQ(s->sampleId, 2);
    EXPECT_EQ(s->center, ofVec2f(-120.5f, 310));
    ASSERT_EQ(s->elements.size(), 1u);
    SphereElement* e = s->elements[0];
    EXPECT_EQ(e->started, 53211);
    EXPECT_FLOAT_EQ(e->sliderPercent, 10.0f / 36);
    EXPECT_FALSE(e->ballDragged);
    // The saved point lies inside the disc: shortest track in its direction.
    expectBallToward(e, s->center, ofVec2f(-18.7f, 452.25f), 80);
    EXPECT_NEAR((e->ballEnd - s->center).length(), 380, 1e-3);
    EXPECT_EQ(s->boundsMax, s->center + ofVec2f(480, 480));
    EXPECT_EQ(Orbiloom::zoomLevel, 1);
}

TEST_F(SceneFileTest, LoadThenSaveGivesTheSameFile) {
    // A scene as the program builds it, in varied directions and steps.
    {
        auto scene = startScene();
        Orbiloom::tView.center.set(-1234.5f, 321);
        Orbiloom::tView.left.set(-1233.75f, 321);
        Sphere* a = new Sphere(Orbiloom::context, ofVec2f(1000, -2000), 1);
        scene->spheres.push_back(a);
        a->addElement(ofVec2f(1420, -2000), 0.5f, 1200);
        a->addElement(ofVec2f(1268.7f, -1731.3f), 1, -5);
        a->addElement(ofVec2f(-333.3f, 777.7f), 35.0f / 36, 2000000000);
        Sphere* b = new Sphere(Orbiloom::context, ofVec2f(-0.25f, 7.125f), 0);
        scene->spheres.push_back(b);
        for (int i = 0; i <= 36; i++) {
            float angle = i * 0.17f;
            b->addElement(b->center + ofVec2f(cosf(angle), sinf(angle)) * (310 + 37.0f * i),
                          i / 36.0f, i * 1000);
        }
        scene->spheres.push_back(new Sphere(Orbiloom::context, ofVec2f(5, 5), 7));
        scene->save();
    }
    std::string first = readFile("orbiloom.dat");
    {
        auto scene = startScene();
        ASSERT_EQ(scene->spheres.size(), 3u);
        scene->save();
    }
    EXPECT_EQ(readFile("orbiloom.dat"), first);

    // And a stored file of that kind.
    writeFile("orbiloom.dat", readFixture("scene.dat"));
    startScene()->save();
    EXPECT_EQ(readFile("orbiloom.dat"), readFixture("scene.dat"));
}

TEST_F(SceneFileTest, NumbersPrintWithSixDigitsAndReadBack) {
    struct Case {
        float value;
        const char* text;
        float readBack;
    } cases[] = {
        {448, "448", 448},
        {448.3f, "448.3", 448.3f},
        {-1234.5678f, "-1234.57", -1234.57f},
        {12345.67f, "12345.7", 12345.7f},
        {1234567, "1.23457e+06", 1234570},
        {0.00001f, "1e-05", 0.00001f},
        {10.0f / 36, "0.277778", 0.277778f},
    };
    for (const Case& k : cases) {
        std::filesystem::remove(path("orbiloom.dat"));
        {
            auto scene = startScene();
            scene->spheres.push_back(new Sphere(Orbiloom::context, ofVec2f(k.value, 0), 0));
            scene->save();
        }
        std::string line = std::string("    <centerX>") + k.text + "</centerX>\n";
        EXPECT_NE(readFile("orbiloom.dat").find(line), std::string::npos) << line;
        auto scene = startScene();
        ASSERT_EQ(scene->spheres.size(), 1u);
        EXPECT_FLOAT_EQ(scene->spheres[0]->center.x, k.readBack) << k.text;
    }
}

TEST_F(SceneFileTest, ValuesReadByStreamExtractionWithDefaults) {
    writeFile("orbiloom.dat",
              "<tView><centerx>500</centerx><centery>300</centery><leftx>500.5</leftx>"
              "<lefty>300</lefty></tView>\n"
              "<sphere><sampleId>2.7</sampleId><centerX>abc</centerX>"
              "<centerY>  12.5xyz</centerY></sphere>\n"
              "<sphere><centerY/><element/>"
              "<element><started>-40</started><sliderPercent>0.75</sliderPercent></element>"
              "</sphere>\n");
    auto scene = startScene();
    ASSERT_EQ(scene->spheres.size(), 2u);
    Sphere* a = scene->spheres[0];
    EXPECT_EQ(a->sampleId, 2);
    EXPECT_EQ(a->center, ofVec2f(0, 12.5f));
    EXPECT_TRUE(a->elements.empty());

    Sphere* b = scene->spheres[1];
    EXPECT_EQ(b->sampleId, 0);
    EXPECT_EQ(b->center, ofVec2f(0, 0));
    ASSERT_EQ(b->elements.size(), 2u);
    EXPECT_EQ(b->elements[0]->started, 0);
    EXPECT_FLOAT_EQ(b->elements[0]->sliderPercent, 0);
    EXPECT_FLOAT_EQ(b->elements[0]->angle, 0);
    EXPECT_FLOAT_EQ(b->elements[0]->ballDistance, 80);
    EXPECT_EQ(b->elements[1]->started, -40);
    EXPECT_FLOAT_EQ(b->elements[1]->sliderPercent, 0.75f);
}

TEST_F(SceneFileTest, IgnoresCommentsAttributesAndStrangersAndReadsEverySphere) {
    writeFile("orbiloom.dat", readFixture("mixed.dat"));
    auto scene = startScene();
    // Only the first view counts: zoom 0.5 with the origin at (500, 300).
    EXPECT_EQ(Orbiloom::tView.translation, ofVec2f(500, 300));
    EXPECT_FLOAT_EQ(Orbiloom::tView.scale, 0.5f);

    ASSERT_EQ(scene->spheres.size(), 2u);
    Sphere* a = scene->spheres[0];
    EXPECT_EQ(a->sampleId, 3);
    EXPECT_EQ(a->center, ofVec2f(100, 200));
    ASSERT_EQ(a->elements.size(), 2u);
    EXPECT_EQ(a->elements[0]->started, 10);
    expectBallToward(a->elements[0], a->center, ofVec2f(500, 200), 120);
    EXPECT_EQ(a->elements[1]->started, 20);
    expectBallToward(a->elements[1], a->center, ofVec2f(100, -300), 200);
    EXPECT_FLOAT_EQ(a->elements[1]->sliderPercent, 1);
    EXPECT_EQ(scene->spheres[1]->sampleId, 4);
    EXPECT_EQ(scene->spheres[1]->center, ofVec2f(-700, 0));
}

TEST_F(SceneFileTest, UnreadableFilesStartTheEmptySceneAndAreKeptAside) {
    std::string example = readFixture("example.dat");
    struct Case {
        const char* name;
        std::string text;
        bool keptAside;
    } cases[] = {
        {"empty", "", false},
        {"white space", " \n\t \r\n ", false},
        {"truncated", example.substr(0, 300), true},
        {"unclosed", "<tView><centerx>1</centerx>", true},
        {"mismatched", "<tView></sphere>", true},
        {"not XML", "orbiloom scene, version 2\n", true},
        {"zeros before", std::string(16, '\0') + example, true},
        {"zeros after the view",
         example.substr(0, example.find("<sphere>")) + std::string(8, '\0') +
             example.substr(example.find("<sphere>")),
         true},
        {"binary", "\x01<\xff>", true},
    };
    for (const Case& k : cases) {
        std::filesystem::remove(path("orbiloom.dat.unreadable"));
        writeFile("orbiloom.dat", k.text);
        auto scene = startScene();
        EXPECT_TRUE(scene->spheres.empty()) << k.name;
        expectStartView();
        EXPECT_EQ(std::filesystem::exists(path("orbiloom.dat.unreadable")), k.keptAside) << k.name;
        if (k.keptAside) {
            EXPECT_EQ(readFile("orbiloom.dat.unreadable"), k.text) << k.name;
        }
        // The next save writes the (empty) scene over it.
        scene->save();
        EXPECT_EQ(readFile("orbiloom.dat").rfind("<tView>", 0), 0u) << k.name;
    }
    // A second broken file does not replace the first copy.
    writeFile("orbiloom.dat", "<broken");
    startScene();
    EXPECT_EQ(readFile("orbiloom.dat.unreadable"), "\x01<\xff>");
    EXPECT_EQ(readFile("orbiloom.dat.unreadable.1"), "<broken");

    // However many copies there are already, none is overwritten.
    for (int n = 2; n <= 120; n++) writeFile("orbiloom.dat.unreadable." + std::to_string(n), "old");
    writeFile("orbiloom.dat", "<newest");
    startScene();
    for (int n = 2; n <= 120; n++) {
        EXPECT_EQ(readFile("orbiloom.dat.unreadable." + std::to_string(n)), "old") << n;
    }
    EXPECT_EQ(readFile("orbiloom.dat.unreadable.121"), "<newest");
}

TEST_F(SceneFileTest, UnusableViewsKeepTheStartView) {
    const char* views[] = {
        "",  // no tView: the values are looked for at the top level
        "<tView><centerx>600</centerx><centery>300</centery><leftx>600</leftx>"
        "<lefty>300</lefty></tView>",  // coinciding anchors
        "<tView><centerx>1e39</centerx><centery>0</centery><leftx>1</leftx>"
        "<lefty>0</lefty></tView>",  // beyond float: reads as the largest float
        "<tView><centerx>0</centerx><centery>0</centery><leftx>3e38</leftx>"
        "<lefty>0</lefty></tView>",  // the bounds would overflow
        "<tView><centerx>0</centerx><centery>0</centery><leftx>1e-9</leftx>"
        "<lefty>0</lefty></tView>",  // no usable zoom
    };
    for (const char* view : views) {
        writeFile("orbiloom.dat", std::string(view) +
                                      "\n<sphere><sampleId>0</sampleId><centerX>5</centerX>"
                                      "<centerY>6</centerY></sphere>\n");
        auto scene = startScene();
        SCOPED_TRACE(view);
        expectStartView();
        EXPECT_EQ(scene->spheres.size(), 1u);
    }
}

// Hand-edited anchors that are not level show their distance as the zoom;
// they are levelled on reading so that a later bounds correction, which sets
// both to one height, does not collapse the zoom to 0.
TEST_F(SceneFileTest, AnchorsThatAreNotLevelKeepTheirZoom) {
    writeFile("orbiloom.dat",
              "<tView><centerx>500</centerx><centery>300</centery>"
              "<leftx>500</leftx><lefty>300.5</lefty></tView>\n");
    auto scene = startScene();
    TangibleView& v = Orbiloom::tView;
    EXPECT_EQ(v.translation, ofVec2f(500, 300));
    EXPECT_FLOAT_EQ(v.scale, 0.5f);
    EXPECT_EQ(v.left, ofVec2f(500.5f, 300));
    // Far enough up that the bounds' bottom edge comes inside the window.
    scene->onPan(ofVec2f(0, -10000));
    EXPECT_FLOAT_EQ(v.targetScale, 0.5f);
}

TEST_F(SceneFileTest, OutOfRangeSpheresAndElementsAreSkippedWithALogLine) {
    writeFile("orbiloom.dat",
              "<tView><centerx>448</centerx><centery>252</centery><leftx>448.3</leftx>"
              "<lefty>252</lefty></tView>\n"
              "<sphere><centerX>1e30</centerX></sphere>\n"
              "<sphere><centerY>1e39</centerY></sphere>\n"
              "<sphere><centerX>-2e7</centerX></sphere>\n"
              "<sphere><centerX>10</centerX>"
              "<element><ballEndX>1e30</ballEndX></element>"
              "<element><ballEndY>-1e8</ballEndY></element>"
              "<element><ballEndX>400</ballEndX><sliderPercent>5</sliderPercent></element>"
              "<element><ballEndX>400</ballEndX><sliderPercent>-1</sliderPercent></element>"
              "<element><ballEndX>400</ballEndX><sliderPercent>1e39</sliderPercent></element>"
              "</sphere>\n");
    ofLogCapture(true);
    auto scene = startScene();
    ASSERT_EQ(scene->spheres.size(), 1u);
    Sphere* s = scene->spheres[0];
    EXPECT_EQ(s->center, ofVec2f(10, 0));
    ASSERT_EQ(s->elements.size(), 3u);
    // A knob beyond the track's end is one the slider itself can leave (a pointer
    // exactly as far from both ends), so 5 comes back as it was saved.
    EXPECT_FLOAT_EQ(s->elements[0]->sliderPercent, 5);
    EXPECT_FLOAT_EQ(s->elements[1]->sliderPercent, 0);
    EXPECT_FLOAT_EQ(s->elements[2]->sliderPercent, 1000);
    EXPECT_FALSE(logged("slider value 5"));
    for (const char* line : {"skipped sphere 0", "skipped sphere 1", "skipped sphere 2",
                             "skipped element 0", "skipped element 1", "slider value -1"}) {
        EXPECT_TRUE(logged(line)) << line;
    }
}

TEST_F(SceneFileTest, SavingWaitsForTheSceneToBeRead) {
    writeFile("orbiloom.dat", "precious");
    ofLogCapture(true);
    Orbiloom scene;
    scene.save();
    EXPECT_EQ(readFile("orbiloom.dat"), "precious");
    EXPECT_TRUE(logged("not saved"));
}

TEST_F(SceneFileTest, FailedSaveKeepsTheOldFileWhole) {
    writeFile("orbiloom.dat", readFixture("example.dat"));
    auto scene = startScene();
    scene->spheres.push_back(new Sphere(Orbiloom::context, ofVec2f(1, 2), 3));

    // A file size limit makes the write fail even for a privileged user.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit tiny = old;
    tiny.rlim_cur = 16;
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    ofLogCapture(true);
    scene->save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(readFile("orbiloom.dat"), readFixture("example.dat"));
    EXPECT_TRUE(logged("the previous file is kept"));
    ASSERT_EQ(scene->spheres.size(), 2u);  // the scene in memory is untouched
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(data.root())) {
        leftovers.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(leftovers.size(), 2u) << "only orbiloom.dat and sfx";

    scene->save();
    EXPECT_NE(readFile("orbiloom.dat"), readFixture("example.dat"));
}

// Entries skipped on reading would be gone for good after the next save: the
// file as it was is kept aside once, just before that save.
TEST_F(SceneFileTest, FileWithSkippedEntriesIsKeptAsItWasBeforeTheFirstSave) {
    std::string text = readFixture("example.dat") +
                       "<sphere><centerX>1e38</centerX><centerY>5</centerY></sphere>\n"
                       "<sphere><centerX>7</centerX><element><ballEndX>1e30</ballEndX>"
                       "</element></sphere>\n";
    writeFile("orbiloom.dat", text);
    ofLogCapture(true);
    auto scene = startScene();
    ASSERT_EQ(scene->spheres.size(), 2u);
    EXPECT_TRUE(logged("2 entries skipped on reading"));
    EXPECT_FALSE(std::filesystem::exists(path("orbiloom.dat.original")));

    scene->save();
    EXPECT_EQ(readFile("orbiloom.dat.original"), text);
    EXPECT_TRUE(logged("kept as " + path("orbiloom.dat.original")));
    std::string saved = readFile("orbiloom.dat");
    EXPECT_EQ(saved.find("1e+38"), std::string::npos);
    // Once: later saves, and later runs reading the saved file, keep no more copies.
    scene->save();
    scene.reset();
    startScene()->save();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data.root())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"orbiloom.dat", "orbiloom.dat.original", "sfx"}));

    // An older copy is never replaced.
    writeFile("orbiloom.dat", text);
    startScene()->save();
    EXPECT_EQ(readFile("orbiloom.dat.original.1"), text);
}

// A save killed between creating its temporary file and renaming it leaves
// that file behind; the next start removes those of processes that are gone.
TEST_F(SceneFileTest, StartRemovesTemporaryFilesOfEndedProcesses) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    const std::string alive = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    writeFile("orbiloom.dat", readFixture("example.dat"));
    for (const std::string& name :
         {"orbiloom.dat.tmp." + gone + ".0", "orbiloom.dat.tmp." + gone + ".17",
          "orbiloom.dat.tmp." + own + ".3", "orbiloom.dat.tmp." + alive + ".1",
          "orbiloom.dat.tmp." + gone, "orbiloom.dat.tmp." + gone + ".x",
          "other.dat.tmp." + gone + ".0", "orbiloom.dat.tmp.-" + gone + ".0"}) {
        writeFile(name, "");
    }
    auto scene = startScene();
    EXPECT_EQ(scene->spheres.size(), 1u);
    for (const std::string& removed :
         {"orbiloom.dat.tmp." + gone + ".0", "orbiloom.dat.tmp." + gone + ".17",
          "orbiloom.dat.tmp." + own + ".3"}) {
        EXPECT_FALSE(std::filesystem::exists(path(removed))) << removed;
    }
    for (const std::string& kept :
         {"orbiloom.dat.tmp." + alive + ".1", "orbiloom.dat.tmp." + gone,
          "orbiloom.dat.tmp." + gone + ".x", "other.dat.tmp." + gone + ".0",
          "orbiloom.dat.tmp.-" + gone + ".0"}) {
        EXPECT_TRUE(std::filesystem::exists(path(kept))) << kept;
    }
}

// A slider stored far beyond its range is held, and the sound layer holds the
// speed it gives at every impact: the warning comes once, then is counted.
TEST_F(SceneFileTest, HeldSliderWarnsOnceNotAtEveryImpact) {
    writeFile("orbiloom.dat",
              "<tView><centerx>448</centerx><centery>252</centery><leftx>448.3</leftx>"
              "<lefty>252</lefty></tView>\n"
              "<sphere><centerX>0</centerX><element><ballEndX>400</ballEndX>"
              "<sliderPercent>1e38</sliderPercent></element></sphere>\n");
    auto scene = startScene();
    ASSERT_EQ(scene->spheres.size(), 1u);
    Sphere* s = scene->spheres[0];
    ofLogCapture(true);
    std::uint64_t before = ofSoundGetImpactsStarted();
    std::vector<float> block(2 * 240);
    for (int t = 0; t <= 80000; t += 5) {
        ofTestSetElapsedTimeMillis(t);
        s->update();
        ofSoundRender(block.data(), 240);
    }
    ASSERT_GE(ofSoundGetImpactsStarted() - before, 100u);
    int speedLines = 0;
    for (const std::string& line : ofLogCaptured()) {
        if (line.find("speed") != std::string::npos) speedLines++;
    }
    EXPECT_TRUE(logged("out of range"));
    EXPECT_EQ(speedLines, 1) << "a value held is told once";
}

// A ball made after 24.8 days of running keeps its phase origin whole in the
// file and when read back.
TEST_F(SceneFileTest, PhaseOriginsBeyondTheIntRangeAreKept) {
    const long long late = 3000000000LL;
    {
        auto scene = startScene();
        Sphere* s = new Sphere(Orbiloom::context, ofVec2f(0, 0), 0);
        scene->spheres.push_back(s);
        ofTestSetElapsedTimeMillis(late);
        s->onDrag(ofVec2f(420, 0));
        s->onRelease(ofVec2f(420, 0));
        ASSERT_EQ(s->elements.size(), 1u);
        EXPECT_EQ(s->elements[0]->started, late);
        scene->save();
    }
    EXPECT_NE(readFile("orbiloom.dat").find("<started>3000000000</started>"), std::string::npos);
    auto scene = startScene();
    ASSERT_EQ(scene->spheres.size(), 1u);
    ASSERT_EQ(scene->spheres[0]->elements.size(), 1u);
    EXPECT_EQ(scene->spheres[0]->elements[0]->started, late);
}

// The tempo and the grid are one optional element after the view, written
// only while a tempo is set; a phase origin between milliseconds (a ball on
// the grid) keeps its fraction. Without a tempo the file is as it always was.
TEST_F(SceneFileTest, TheTempoElementIsWrittenReadOrAbsent) {
    {
        auto scene = startScene();
        Orbiloom::tView.center.set(448, 252);
        Orbiloom::tView.left.set(448.3f, 252);
        Sphere* s = new Sphere(Orbiloom::context, ofVec2f(-120.5f, 310), 2);
        scene->spheres.push_back(s);
        SphereElement* e = s->addElement(ofVec2f(-18.7f, 452.25f), 10.0f / 36, 53211.5);
        e->ballEnd.set(-18.7f, 452.25f);
        scene->toggleGrid();
        scene->setTempoFromOutside(120);
        scene->save();
        EXPECT_EQ(readFile("orbiloom.dat"), readFixture("tempo.dat"));
        // Under Link the balls run on the session's tempo scaled to the frames; the file
        // keeps the session's own, the one shown.
        Tempo shown = MusicClock::tempo();
        scene->setTempoFromOutside(120.03);
        scene->save(shown);
        EXPECT_EQ(readFile("orbiloom.dat"), readFixture("tempo.dat"));
        // Back to no tempo: the element goes, the grid with it.
        scene->undo();
        EXPECT_FALSE(MusicClock::tempo().isSet());
        e->started = 53211;
        scene->save();
        EXPECT_EQ(readFile("orbiloom.dat"), readFixture("example.dat"));
    }
    writeFile("orbiloom.dat", readFixture("tempo.dat"));
    auto scene = startScene();
    EXPECT_TRUE(MusicClock::tempo().isSet());
    EXPECT_EQ(MusicClock::tempo().bpm(), 120);
    EXPECT_TRUE(MusicClock::tempo().grid);
    ASSERT_EQ(scene->spheres.size(), 1u);
    ASSERT_EQ(scene->spheres[0]->elements.size(), 1u);
    EXPECT_EQ(scene->spheres[0]->elements[0]->started, 53211.5);

    writeFile("orbiloom.dat", readFixture("example.dat"));
    scene = startScene();
    EXPECT_FALSE(MusicClock::tempo().isSet());
    EXPECT_FALSE(MusicClock::tempo().grid);
}

TEST_F(SceneFileTest, ATempoThatIsNoTempoIsLoggedAndLeftOut) {
    struct Case {
        const char* bpm;
        bool set;
        double read;
        const char* logged;
    };
    const Case cases[] = {
        {"fast", false, 0, "is no tempo"},   {"0", false, 0, "is no tempo"},
        {"-120", false, 0, "is no tempo"},   {"500", true, 300, "held to 20..300"},
        {"12", true, 20, "held to 20..300"}, {"97.5", true, 97.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        writeFile("orbiloom.dat",
                  "<tView><centerx>448</centerx><centery>252</centery><leftx>448.3</leftx>"
                  "<lefty>252</lefty></tView>\n<tempo><bpm>" +
                      std::string(c.bpm) + "</bpm><grid>yes</grid></tempo>\n");
        ofLogCapture(true);
        auto scene = startScene();
        EXPECT_EQ(MusicClock::tempo().isSet(), c.set);
        if (c.set) {
            EXPECT_EQ(MusicClock::tempo().bpm(), c.read);
        }
        EXPECT_FALSE(MusicClock::tempo().grid);
        if (c.logged) {
            EXPECT_TRUE(logged(c.logged));
        }
        ofLogCapture(false);
    }
}

namespace {

// The scene as the release before the tempo read it, call for call: the
// view, then every sphere and its elements, phase origins as whole numbers.
struct OldElement {
    long long started;
    double x, y, slider;
};
struct OldSphere {
    int sampleId;
    double x, y;
    std::vector<OldElement> elements;
};

std::vector<OldSphere> readWithTheOldRules(const std::string& file, double view[4]) {
    ofxXmlSettings xml;
    EXPECT_TRUE(xml.loadFile(file));
    bool inView = xml.pushTag("tView", 0);
    view[0] = xml.getValue("centerx", 0.0);
    view[1] = xml.getValue("centery", 0.0);
    view[2] = xml.getValue("leftx", 0.0);
    view[3] = xml.getValue("lefty", 0.0);
    if (inView) xml.popTag();
    std::vector<OldSphere> spheres;
    for (int i = 0; i < xml.getNumTags("sphere"); i++) {
        xml.pushTag("sphere", i);
        OldSphere s{xml.getValue("sampleId", 0),
                    xml.getValue("centerX", 0.0),
                    xml.getValue("centerY", 0.0),
                    {}};
        for (int j = 0; j < xml.getNumTags("element"); j++) {
            xml.pushTag("element", j);
            s.elements.push_back({xml.getValue("started", 0LL), xml.getValue("ballEndX", 0.0),
                                  xml.getValue("ballEndY", 0.0),
                                  xml.getValue("sliderPercent", 0.0)});
            xml.popTag();
        }
        spheres.push_back(s);
        xml.popTag();
    }
    return spheres;
}

}  // namespace

// A scene made at 120 BPM with the grid on, read by the release before the
// tempo: it ignores the tempo element and finds every sphere and ball as
// this build does, each phase origin to the millisecond, so its balls keep
// their phases against each other.
TEST_F(SceneFileTest, TheOldReaderReadsANewFile) {
    {
        auto scene = startScene();
        scene->setTempoFromOutside(120);
        scene->toggleGrid();
        Sphere* a = new Sphere(Orbiloom::context, ofVec2f(0, 0), 1);
        Sphere* b = new Sphere(Orbiloom::context, ofVec2f(2000, -500), 3);
        scene->spheres.push_back(a);
        scene->spheres.push_back(b);
        long long t = 1000;
        for (Sphere* s : {a, b, a}) {
            for (float steps : {2.0f, 3.0f}) {
                ofVec2f end = s->center + ofVec2f(310 + 40 * steps, 7 * steps);
                ofTestSetElapsedTimeMillis(t += 777);
                s->onDrag(end);
                s->onRelease(end);
            }
        }
        scene->save();
    }
    const std::string text = readFile("orbiloom.dat");
    ASSERT_NE(text.find("<tempo>"), std::string::npos);
    ASSERT_TRUE(std::regex_search(text, std::regex("<started>-?[0-9]+\\.[0-9]+</started>")))
        << "no origin between milliseconds";

    double view[4];
    std::vector<OldSphere> old = readWithTheOldRules("orbiloom.dat", view);
    auto scene = startScene();
    ASSERT_EQ(old.size(), scene->spheres.size());
    EXPECT_EQ(ofVec2f(float(view[0]), float(view[1])), Orbiloom::tView.center);
    EXPECT_EQ(ofVec2f(float(view[2]), float(view[3])), Orbiloom::tView.left);
    std::vector<double> oldOrigins, newOrigins;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const Sphere* s = scene->spheres[i];
        EXPECT_EQ(old[i].sampleId, s->sampleId);
        EXPECT_EQ(ofVec2f(float(old[i].x), float(old[i].y)), s->center);
        ASSERT_EQ(old[i].elements.size(), s->elements.size());
        for (std::size_t j = 0; j < s->elements.size(); ++j) {
            const OldElement& o = old[i].elements[j];
            const SphereElement* e = s->elements[j];
            EXPECT_EQ(ofVec2f(float(o.x), float(o.y)), e->ballEnd);
            // Six digits in the file; this build puts them on the slider's step.
            EXPECT_NEAR(o.slider, e->sliderPercent, 1e-5);
            oldOrigins.push_back(double(o.started));
            newOrigins.push_back(e->started);
        }
    }
    ASSERT_EQ(newOrigins.size(), 6u);
    for (std::size_t k = 1; k < newOrigins.size(); ++k) {
        EXPECT_NEAR(oldOrigins[k] - oldOrigins[0], newOrigins[k] - newOrigins[0], 1) << k;
    }
}

/*
 * Checks how ofxXmlSettings writes, reads and navigates a document. Writing is compared byte for
 * byte, against a fixture for a whole scene and against literal text for small cases. Reading is
 * compared with what stream extraction gives for the same text. The push level, the per-level
 * counts and the indexes are checked across pushTag, popTag, addTag, setValue, loadFromBuffer and
 * clear. Each test builds its own document, and ofLogCapture is switched on only around calls
 * expected to log.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <locale>
#include <sstream>

#include "ofLog.h"
#include "ofxXmlSettings.h"

namespace {

// The file is read in binary mode so line endings are compared exactly; a missing file gives an
// empty string, which the scene test rejects before comparing.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/xml/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Built with the calls the scene writer makes, in its order.
void writeScene(ofxXmlSettings& xml) {
    // addTag returns the new element's index among same-named siblings, so pushTag enters exactly
    // the element just appended; each push is matched by a pop, leaving the level at 0.
    xml.pushTag("tView", xml.addTag("tView"));
    // Values are floats widened to double, so 448.3f is really 448.29998779..., and it must still
    // print as 448.3 at six significant digits.
    xml.setValue("centerx", double(448.0f));
    xml.setValue("centery", double(252.0f));
    xml.setValue("leftx", double(448.3f));
    xml.setValue("lefty", double(252.0f));
    xml.popTag();
    xml.pushTag("sphere", xml.addTag("sphere"));
    xml.setValue("sampleId", 2);
    xml.setValue("centerX", double(-120.5f));
    xml.setValue("centerY", double(310.0f));
    xml.pushTag("element", xml.addTag("element"));
    xml.setValue("started", 53211);
    xml.setValue("ballEndX", double(-18.7f));
    xml.setValue("ballEndY", double(452.25f));
    xml.setValue("sliderPercent", double(10.0f / 36.0f));
    xml.popTag();
    xml.popTag();
}

}  // namespace

TEST(XmlPrint, SceneExampleMatchesByteForByte) {
    ofxXmlSettings xml;
    writeScene(xml);
    std::string expected = readFixture("scene.dat");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(xml.toString(), expected);
    EXPECT_EQ(xml.getPushLevel(), 0);
}

TEST(XmlPrint, EmptyElementAndEmptyDocument) {
    ofxXmlSettings xml;
    // An empty document prints nothing at all, not even a newline.
    EXPECT_EQ(xml.toString(), "");
    xml.pushTag("sphere", xml.addTag("sphere"));
    xml.addTag("element");
    xml.popTag();
    xml.addTag("tail");
    // Childless elements print self-closing with a space before the slash, and nested elements are
    // indented by four spaces.
    EXPECT_EQ(xml.toString(), "<sphere>\n    <element />\n</sphere>\n<tail />\n");
}

TEST(XmlNumbers, RealsPrintLikeShortestG6AndReadBack) {
    struct Case {
        double value;
        const char* text;
    };
    // Six significant digits decide the form: 12345.67 rounds to 12345.7, while 1234567.0 needs a
    // seventh digit and so becomes 1.23457e+06.
    const Case cases[] = {
        {448.0, "448"},
        {double(448.3f), "448.3"},
        {-1234.5678, "-1234.57"},
        {12345.67, "12345.7"},
        {1234567.0, "1.23457e+06"},
        {0.00001, "1e-05"},
        {10.0 / 36.0, "0.277778"},
        {-0.5, "-0.5"},
        {0.0, "0"},
    };
    for (const Case& c : cases) {
        ofxXmlSettings xml;
        xml.setValue("v", c.value);
        EXPECT_EQ(xml.toString(), std::string("<v>") + c.text + "</v>\n") << c.value;
        // The read-back is compared as float, because the printed text is rounded: 0.277778 is not
        // 10/36 as a double.
        EXPECT_FLOAT_EQ(float(xml.getValue("v", -9.0)), std::stof(c.text)) << c.text;
    }
    ofxXmlSettings xml;
    xml.setValue("i", -42);
    EXPECT_EQ(xml.toString(), "<i>-42</i>\n");
    EXPECT_EQ(xml.getValue("i", 7), -42);
}

TEST(XmlNumbers, TextIsReadByStreamExtraction) {
    struct Case {
        const char* text;
        int asInt;
        double asReal;
    };
    // Extraction stops at the first character it cannot use, so "1e-05" reads as the int 1. Text
    // that fails outright gives 0 rather than the default 5. Overflow saturates to FLT_MAX or
    // INT_MAX.
    const Case cases[] = {
        {"1e-05", 1, 1e-05f},   {"1.23457e+06", 1, 1.23457e+06f},
        {"2.7", 2, 2.7f},       {"abc", 0, 0.0},
        {"  12abc", 12, 12.0f}, {"-3x", -3, -3.0f},
        {"nan", 0, 0.0},        {".5", 0, 0.5f},
        {"1e300", 1, FLT_MAX},  {"99999999999", 2147483647, 99999999999.0f},
    };
    for (const Case& c : cases) {
        ofxXmlSettings xml;
        ASSERT_TRUE(xml.loadFromBuffer(std::string("<v>") + c.text + "</v>")) << c.text;
        EXPECT_EQ(xml.getValue("v", 5), c.asInt) << c.text;
        // The expected reals are float constants, so getValue must read through a float before
        // widening.
        EXPECT_EQ(xml.getValue("v", 5.0), c.asReal) << c.text;
    }
}

// The parser stops at a NUL byte; a file holding one (zero-filled blocks
// after a crash) must not pass for the part before it, or the next save would
// replace the rest.
TEST(XmlParse, NulByteAnywhereIsNotWellFormed) {
    const std::string view = "<tView><centerx>1</centerx></tView>";
    const std::string nul(1, '\0');
    for (const std::string& text :
         {nul + view, view + nul + "<sphere/>", view + nul, std::string(512, '\0')}) {
        ofxXmlSettings xml;
        EXPECT_FALSE(xml.loadFromBuffer(text)) << text.size() << " bytes";
        // A rejected buffer leaves the document empty, so no partial tree survives the failed
        // load.
        EXPECT_EQ(xml.toString(), "");
    }
}

TEST(XmlNumbers, MissingOrTextlessElementGivesDefault) {
    ofxXmlSettings xml;
    // d's first child is the element e, so its trailing text 2 is not taken. f shows that a
    // comment before the text is dropped. c holds only whitespace.
    ASSERT_TRUE(xml.loadFromBuffer("<a></a><b/><c>   </c><d><e>1</e>2</d><f><!-- x -->3</f>"));
    for (const char* tag : {"a", "b", "c", "d", "missing"}) {
        EXPECT_EQ(xml.getValue(tag, 5), 5) << tag;
        EXPECT_EQ(xml.getValue(tag, 2.5), 2.5) << tag;
        EXPECT_EQ(xml.getValue(tag, std::string("dflt")), "dflt") << tag;
    }
    // Comments are dropped, so the text is the first child here.
    EXPECT_EQ(xml.getValue("f", 5), 3);
}

TEST(XmlLevels, PushTagMissStaysAndLogs) {
    ofxXmlSettings xml;
    xml.pushTag("tView", xml.addTag("tView"));
    xml.setValue("centerx", 1.5);
    ofLogCapture(true);
    EXPECT_FALSE(xml.pushTag("sphere", 0));
    // Index 1 is past the single centerx, and index -1 is below any index; both misses must leave
    // the level unchanged.
    EXPECT_FALSE(xml.pushTag("centerx", 1));
    EXPECT_FALSE(xml.pushTag("centerx", -1));
    std::vector<std::string> lines = ofLogCaptured();
    ofLogCapture(false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[error] pushTag - <sphere> tag not found");
    EXPECT_EQ(lines[1], "[error] pushTag - <centerx> tag not found");
    EXPECT_EQ(xml.getPushLevel(), 1);
    EXPECT_EQ(xml.getValue("centerx", 0.0), 1.5);
    // popTag returns the new level and stops at 0 rather than going below it.
    EXPECT_EQ(xml.popTag(), 0);
    EXPECT_EQ(xml.popTag(), 0);
    EXPECT_EQ(xml.getNumTags("tView"), 1);
}

TEST(XmlLevels, CountAndIndexAcrossOtherElements) {
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFromBuffer(
        "<sphere><sampleId>0</sampleId></sphere><note/><sphere><sampleId>1</sampleId></sphere>"
        "<tView/><sphere><sampleId>2</sampleId></sphere>"));
    // Only same-named siblings are counted, case-sensitively, so the note and tView between the
    // spheres do not shift sphere indexes.
    ASSERT_EQ(xml.getNumTags("sphere"), 3);
    EXPECT_EQ(xml.getNumTags("Sphere"), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(xml.pushTag("sphere", i));
        EXPECT_EQ(xml.getValue("sampleId", -1), i);
        xml.popTag();
    }
    // addTag counts the same way and appends at the very end.
    EXPECT_EQ(xml.addTag("sphere"), 3);
    EXPECT_EQ(xml.addTag("note"), 1);
}

TEST(XmlLevels, SetValueReplacesTextOrAppendsAtEnd) {
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFromBuffer("<a>1</a><b>x<c/></b><a>2</a>"));
    // The third argument picks among same-named elements. b's text and its child c are both
    // replaced by the value. A missing z is appended at index 0.
    EXPECT_EQ(xml.setValue("a", 9), 0);
    EXPECT_EQ(xml.setValue("a", 8, 1), 1);
    EXPECT_EQ(xml.setValue("b", 7), 0);
    EXPECT_EQ(xml.setValue("z", 6), 0);
    // There are only two a elements, so index 4 appends a third, returned as 2. Index -1 returns
    // -1 and changes nothing, as the printed text shows.
    EXPECT_EQ(xml.setValue("a", 5, 4), 2);
    EXPECT_EQ(xml.setValue("a", 4, -1), -1);
    EXPECT_EQ(xml.toString(), "<a>9</a>\n<b>7</b>\n<a>8</a>\n<z>6</z>\n<a>5</a>\n");
}

// Each level remembers where it entered and appended last; any order of
// indexes, appends and values in between must still find the right element.
TEST(XmlLevels, IndexesInAnyOrderBetweenAppendsAndValues) {
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFromBuffer("<s><n>0</n></s><x/><s><n>1</n></s><s><n>2</n></s><x/>"));
    // Returns -1 when the element is missing, and -9 when the element exists but has no n.
    auto valueAt = [&xml](int i) {
        if (!xml.pushTag("s", i)) return -1;
        int v = xml.getValue("n", -9);
        xml.popTag();
        return v;
    };
    // Going back and forth, and repeating indexes, checks that the remembered entry point never
    // skips or reuses an element.
    for (int i : {2, 0, 1, 1, 2, 0}) EXPECT_EQ(valueAt(i), i);
    EXPECT_EQ(xml.getNumTags("s"), 3);
    // Capture keeps the expected miss at index 3 out of the test output.
    ofLogCapture(true);
    EXPECT_EQ(valueAt(3), -1);
    ofLogCapture(false);
    for (int i = 3; i < 6; ++i) {
        ASSERT_EQ(xml.addTag("s"), i);
        EXPECT_EQ(xml.getNumTags("s"), i + 1);
        ASSERT_TRUE(xml.pushTag("s", i));
        EXPECT_EQ(xml.setValue("n", i), 0);
        xml.popTag();
        EXPECT_EQ(valueAt(i), i);
        EXPECT_EQ(valueAt(i - 2), i - 2);
    }
    // A value appended in place of a missing one counts as the next of its name.
    EXPECT_EQ(xml.setValue("s", 7, 9), 6);
    EXPECT_EQ(xml.getNumTags("s"), 7);
    EXPECT_EQ(xml.getValue("s", 0, 6), 7);
    EXPECT_EQ(valueAt(5), 5);
    // Inner levels keep their own counts.
    ASSERT_TRUE(xml.pushTag("s", 4));
    // Inside s[4] there are no children named s, so its count starts at 0, apart from the outer
    // level's seven.
    EXPECT_EQ(xml.addTag("s"), 0);
    EXPECT_EQ(xml.getNumTags("s"), 1);
    xml.popTag();
    EXPECT_EQ(xml.getNumTags("s"), 7);
    // A new document forgets the old one's elements.
    ASSERT_TRUE(xml.loadFromBuffer("<s><n>5</n></s>"));
    EXPECT_EQ(xml.getNumTags("s"), 1);
    EXPECT_EQ(valueAt(0), 5);
    EXPECT_EQ(valueAt(1), -1);
    xml.clear();
    EXPECT_EQ(xml.getNumTags("s"), 0);
    EXPECT_EQ(xml.addTag("s"), 0);
}

// Numbers as the writer prints them take a shorter way than stream extraction;
// every text must still read as extraction reads it.
TEST(XmlNumbers, EveryTextReadsAsStreamExtractionReadsIt) {
    // The texts cover edges of extraction: subnormal and underflowing exponents, float overflow,
    // cut-off exponents, signs, hex, inf and nan, inner whitespace, int overflow, a comma decimal
    // and lone punctuation.
    const char* texts[] = {
        "448",        "-1234.57",    "1e-05", "1.23457e+06", "0.277778", "-0",    ".5",
        "-.5",        "5.",          "1e-40", "1e-50",       "3e38",     "4e38",  "-4e38",
        "1e",         "1e+",         "2.5e-", "+3",          "--1",      "1.2.3", "0x10",
        "-inf",       "infinity",    "nan",   "12 34",       "7\n",      "",      "2147483647",
        "2147483648", "-2147483649", "00012", "1,5",         "-",        "."};
    for (const char* text : texts) {
        ofxXmlSettings xml;
        ASSERT_TRUE(xml.loadFromBuffer(std::string("<v>") + text + "</v><w/>")) << text;
        std::istringstream asFloat(text), asInt(text);
        // The classic locale fixes '.' as the decimal point whatever the global locale is.
        asFloat.imbue(std::locale::classic());
        asInt.imbue(std::locale::classic());
        float f = 0;
        int i = 0;
        asFloat >> f;
        asInt >> i;
        // An element without text gives the defaults, while extraction of an empty stream would
        // give 0.
        if (*text == '\0') f = 0.5f, i = 5;  // no text: the defaults
        EXPECT_EQ(xml.getValue("v", 0.5), double(f)) << '"' << text << '"';
        EXPECT_EQ(xml.getValue("v", 5), i) << '"' << text << '"';
    }
}

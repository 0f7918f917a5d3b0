#pragma once
// XML settings document: a sequence of top-level elements whose values are the
// text of their own element. A current level moves with pushTag/popTag. The
// printed form is indented four spaces a level, no declaration, one newline
// after each top-level element. Reals print like %g (six significant digits),
// text is read back by stream extraction (leading number, else 0); reals are
// extracted in single precision, so out-of-range text saturates, never inf.
#include <memory>
#include <string>

class ofxXmlSettings {
public:
    ofxXmlSettings();
    ~ofxXmlSettings();

    // Name relative to the data folder. True only if the file opened, was not
    // empty and parsed (a NUL byte anywhere fails); on false the document is
    // empty.
    bool loadFile(const std::string& fileName);
    // Writes to a temporary file beside the target, flushes it to disk and
    // renames it over the target, so a failed write keeps the old file whole.
    // False with one log line on failure.
    bool saveFile(const std::string& fileName);
    bool loadFromBuffer(const std::string& text);
    std::string toString() const;  // the printed form
    void clear();

    int addTag(const std::string& tag);  // index among same-named siblings
    bool pushTag(const std::string& tag, int which = 0);
    int popTag();  // the new depth
    int getPushLevel() const;
    int getNumTags(const std::string& tag) const;

    int setValue(const std::string& tag, int value, int which = 0);
    int setValue(const std::string& tag, long long value, int which = 0);
    int setValue(const std::string& tag, double value, int which = 0);
    int setValue(const std::string& tag, const std::string& value, int which = 0);
    int getValue(const std::string& tag, int defaultValue, int which = 0) const;
    long long getValue(const std::string& tag, long long defaultValue, int which = 0) const;
    double getValue(const std::string& tag, double defaultValue, int which = 0) const;
    std::string getValue(const std::string& tag, const std::string& defaultValue,
                         int which = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

#include "ofxXmlSettings.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <locale>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "ofFileUtils.h"
#include "ofLog.h"

// Scenes hold tens of thousands of same-named siblings, entered one after the
// other by index and appended one after the other. Each level remembers, per
// tag name, the element it entered last and how many there are, so that the
// next index and the next append cost a step, not a walk over the earlier
// siblings.
namespace {

struct TagCursor {
    std::string tag;
    int index = -1;       // of node among the siblings of this name; -1 = none
    pugi::xml_node node;  // the index-th element of this name
    int count = -1;       // elements of this name at the level; -1 = not counted
    pugi::xml_node last;  // the last of them, when counted
};

struct Level {
    pugi::xml_node node;
    std::vector<TagCursor> cursors;  // a handful of names per level

    TagCursor& cursor(const std::string& tag) {
        for (TagCursor& c : cursors) {
            if (c.tag == tag) return c;
        }
        cursors.emplace_back();
        cursors.back().tag = tag;
        return cursors.back();
    }
};

}  // namespace

struct ofxXmlSettings::Impl {
    pugi::xml_document doc;
    // The document, then the elements entered by pushTag, outermost first, up
    // to depth. Levels past it are kept for their storage: a scene enters
    // hundreds of thousands of elements, one after the other.
    std::vector<Level> levels;
    std::size_t depth = 0;

    Impl() { reset(); }

    Level& level() { return levels[depth]; }
    pugi::xml_node current() const { return levels[depth].node; }

    void enter(pugi::xml_node node) {
        if (++depth == levels.size()) levels.emplace_back();
        levels[depth].node = node;
        levels[depth].cursors.clear();
    }

    // The which-th element of that name at the current level, or a null node.
    pugi::xml_node find(const std::string& tag, int which) {
        if (which < 0) return {};
        TagCursor& c = level().cursor(tag);
        if (c.count >= 0 && which >= c.count) return {};
        if (c.count > 0 && which == c.count - 1) return remember(c, which, c.last);
        pugi::xml_node n;
        int at = 0;
        if (c.index >= 0 && c.index <= which) {
            n = c.node;
            at = c.index;
        } else {
            n = current().child(tag.c_str());
        }
        for (; n && at < which; ++at) n = n.next_sibling(tag.c_str());
        return n ? remember(c, which, n) : n;
    }

    static pugi::xml_node remember(TagCursor& c, int index, pugi::xml_node n) {
        c.index = index;
        c.node = n;
        return n;
    }

    int count(const std::string& tag) {
        TagCursor& c = level().cursor(tag);
        if (c.count < 0) {
            c.count = 0;
            for (pugi::xml_node n : current().children(tag.c_str())) {
                c.last = n;
                ++c.count;
            }
        }
        return c.count;
    }

    // Appends an element of that name at the current level; its index.
    int append(const std::string& tag) {
        int index = count(tag);
        TagCursor& c = level().cursor(tag);
        c.last = current().append_child(tag.c_str());
        c.count = index + 1;
        return index;
    }

    void reset() {
        doc.reset();
        levels.assign(1, Level());
        levels[0].node = doc;
        depth = 0;
    }

    // The element's text when its first child is text; null otherwise.
    const char* text(const std::string& tag, int which) {
        pugi::xml_node first = find(tag, which).first_child();
        bool isText = first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
        return isText ? first.value() : nullptr;
    }

    int write(const std::string& tag, const std::string& value, int which);
};

namespace {

bool onlyWhiteSpace(const std::string& s) {
    for (unsigned char c : s) {
        if (!std::isspace(c)) return false;
    }
    return true;
}

// Stray text between top-level elements is not well-formed, although a
// fragment parse would keep it as a text node.
bool hasTopLevelText(const pugi::xml_document& doc) {
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return true;
    }
    return false;
}

// Streams use the classic locale so that files read and print the same way
// whatever locale the process runs under. A scene holds millions of values, so
// each thread keeps one stream rather than building one a value, and the plain
// numbers that the writer prints skip the stream altogether: from_chars gives
// the same correctly rounded value as extraction for them.
// (from_chars also takes "nan" and "inf", which extraction does not.)
template <class T>
T extract(const char* text) {
    const char* end = text + std::strlen(text);
    const char* digits = text[0] == '-' ? text + 1 : text;
    T value = 0;
    if (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.') {
        std::from_chars_result plain = std::from_chars(text, end, value);
        if (plain.ec == std::errc() && plain.ptr == end) return value;
    }
    thread_local std::istringstream in = [] {
        std::istringstream s;
        s.imbue(std::locale::classic());
        return s;
    }();
    in.clear();
    in.str(text);
    value = 0;
    in >> value;
    return value;
}

// As a default output stream prints a double (%g, six significant digits),
// which to_chars is defined to match.
std::string print(double value) {
    char text[32];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, r.ptr);
}

// pugixml's printer writes in small chunks; they go straight into the text.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out(out) {}
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }

private:
    std::string& out;
};

}  // namespace

// A missing element is created only as the next one of its name, so the index
// returned always names the element that now holds the value.
int ofxXmlSettings::Impl::write(const std::string& tag, const std::string& value, int which) {
    if (which < 0) {
        ofLogWarning() << "setValue - negative index " << which << " for <" << tag << ">";
        return -1;
    }
    pugi::xml_node node = find(tag, which);
    if (!node) {
        which = append(tag);
        node = level().cursor(tag).last;
    }
    while (node.first_child()) node.remove_child(node.first_child());
    node.append_child(pugi::node_pcdata).set_value(value.c_str());
    return which;
}

ofxXmlSettings::ofxXmlSettings() : impl(new Impl) {}
ofxXmlSettings::~ofxXmlSettings() = default;

void ofxXmlSettings::clear() {
    impl->reset();
}

bool ofxXmlSettings::loadFile(const std::string& fileName) {
    clear();
    std::string text;
    if (!ofReadFile(ofToDataPath(fileName), text)) return false;
    if (loadFromBuffer(text)) return true;
    ofLogWarning() << "ofxXmlSettings: \"" << fileName << "\" is empty or not well-formed XML";
    return false;
}

bool ofxXmlSettings::loadFromBuffer(const std::string& text) {
    clear();
    // The parser would stop at a NUL byte and accept what came before it;
    // no XML holds one, and a file that does (zero-filled by a crash) must
    // fail so that it is not taken for a shorter scene.
    if (onlyWhiteSpace(text) || text.find('\0') != std::string::npos) return false;
    pugi::xml_parse_result result = impl->doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (result && !hasTopLevelText(impl->doc)) return true;
    clear();
    return false;
}

bool ofxXmlSettings::saveFile(const std::string& fileName) {
    return ofWriteFileAtomically(ofToDataPath(fileName), toString());
}

std::string ofxXmlSettings::toString() const {
    std::string text;
    StringWriter writer(text);
    impl->doc.save(writer, "    ", pugi::format_indent | pugi::format_no_declaration,
                   pugi::encoding_utf8);
    return text;
}

int ofxXmlSettings::addTag(const std::string& tag) {
    return impl->append(tag);
}

bool ofxXmlSettings::pushTag(const std::string& tag, int which) {
    pugi::xml_node node = impl->find(tag, which);
    if (!node) {
        ofLogError() << "pushTag - <" << tag << "> tag not found";
        return false;
    }
    impl->enter(node);
    return true;
}

int ofxXmlSettings::popTag() {
    if (impl->depth > 0) impl->depth--;
    return getPushLevel();
}

int ofxXmlSettings::getPushLevel() const {
    return static_cast<int>(impl->depth);
}

int ofxXmlSettings::getNumTags(const std::string& tag) const {
    return impl->count(tag);
}

int ofxXmlSettings::setValue(const std::string& tag, int value, int which) {
    return impl->write(tag, std::to_string(value), which);
}

int ofxXmlSettings::setValue(const std::string& tag, long long value, int which) {
    return impl->write(tag, std::to_string(value), which);
}

int ofxXmlSettings::setValue(const std::string& tag, double value, int which) {
    return impl->write(tag, print(value), which);
}

int ofxXmlSettings::setValue(const std::string& tag, const std::string& value, int which) {
    return impl->write(tag, value, which);
}

int ofxXmlSettings::getValue(const std::string& tag, int defaultValue, int which) const {
    const char* text = impl->text(tag, which);
    return text ? extract<int>(text) : defaultValue;
}

long long ofxXmlSettings::getValue(const std::string& tag, long long defaultValue,
                                   int which) const {
    const char* text = impl->text(tag, which);
    return text ? extract<long long>(text) : defaultValue;
}

// Reals are read as single precision, the precision they are kept in, which
// also keeps out-of-range text finite (it saturates at the largest float).
double ofxXmlSettings::getValue(const std::string& tag, double defaultValue, int which) const {
    const char* text = impl->text(tag, which);
    return text ? extract<float>(text) : defaultValue;
}

std::string ofxXmlSettings::getValue(const std::string& tag, const std::string& defaultValue,
                                     int which) const {
    const char* text = impl->text(tag, which);
    return text ? std::string(text) : defaultValue;
}

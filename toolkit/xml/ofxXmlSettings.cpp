#include "ofxXmlSettings.h"

#include <cctype>
#include <locale>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "ofFileUtils.h"
#include "ofLog.h"

struct ofxXmlSettings::Impl {
    pugi::xml_document doc;
    // Elements entered by pushTag, outermost first; empty at the top level.
    std::vector<pugi::xml_node> levels;

    pugi::xml_node current() const { return levels.empty() ? doc : levels.back(); }

    // The which-th element of that name at the current level, or a null node.
    pugi::xml_node find(const std::string& tag, int which) const {
        if (which < 0) return {};
        for (pugi::xml_node n : current().children(tag.c_str())) {
            if (which-- == 0) return n;
        }
        return {};
    }

    int count(const std::string& tag) const {
        int n = 0;
        for (pugi::xml_node c : current().children(tag.c_str())) {
            (void)c;
            ++n;
        }
        return n;
    }

    // The element's text when its first child is text; null otherwise.
    const char* text(const std::string& tag, int which) const {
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
// whatever locale the process runs under.
template <class T>
T extract(const char* text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value = 0;
    in >> value;
    return value;
}

std::string print(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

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
        which = count(tag);
        node = current().append_child(tag.c_str());
    }
    while (node.first_child()) node.remove_child(node.first_child());
    node.append_child(pugi::node_pcdata).set_value(value.c_str());
    return which;
}

ofxXmlSettings::ofxXmlSettings() : impl(new Impl) {}
ofxXmlSettings::~ofxXmlSettings() = default;

void ofxXmlSettings::clear() {
    impl->levels.clear();
    impl->doc.reset();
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
    std::ostringstream out;
    impl->doc.save(out, "    ", pugi::format_indent | pugi::format_no_declaration,
                   pugi::encoding_utf8);
    return out.str();
}

int ofxXmlSettings::addTag(const std::string& tag) {
    impl->current().append_child(tag.c_str());
    return impl->count(tag) - 1;
}

bool ofxXmlSettings::pushTag(const std::string& tag, int which) {
    pugi::xml_node node = impl->find(tag, which);
    if (!node) {
        ofLogError() << "pushTag - <" << tag << "> tag not found";
        return false;
    }
    impl->levels.push_back(node);
    return true;
}

int ofxXmlSettings::popTag() {
    if (!impl->levels.empty()) impl->levels.pop_back();
    return getPushLevel();
}

int ofxXmlSettings::getPushLevel() const {
    return static_cast<int>(impl->levels.size());
}

int ofxXmlSettings::getNumTags(const std::string& tag) const {
    return impl->count(tag);
}

int ofxXmlSettings::setValue(const std::string& tag, int value, int which) {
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

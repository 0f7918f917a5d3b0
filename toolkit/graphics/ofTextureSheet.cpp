#include "ofTextureSheet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ofGraphics.h"
#include "ofGraphicsBatch.h"
#include "ofLog.h"
#include "ofMipmap.h"
#include "ofTexture.h"

namespace {

// The fixed-function picture in shader form: vertex colour times texel.
const char* const kVertexShader = R"(#version 120
void main() {
    gl_Position = ftransform();
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";
const char* const kFragmentShader = R"(#version 120
#extension GL_EXT_texture_array : require
uniform sampler2DArray sheet;
void main() {
    gl_FragColor = gl_Color * texture2DArray(sheet, gl_TexCoord[0].xyz);
}
)";

struct Sheet {
    unsigned generation = 0;  // context the GL objects below belong to
    bool available = false;
    GLuint program = 0, array = 0;
    int maxSide = 0;
    int side = 0;         // texels of every layer's full level, 0 until a member joins
    int allocated = 0;    // layers the GL texture holds
    GLint minFilter = 0;  // set on the GL texture
    // By layer; layer 0 is white, a null entry a free layer.
    std::vector<const ofTexture*> members = {nullptr};
};
Sheet& sheet() {
    // Never destroyed: textures that live as long as the program leave it at exit.
    static Sheet* s = new Sheet;
    return *s;
}

bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

int levelsBelow(int side) {
    int levels = 0;
    while ((side >> levels) > 1) ++levels;
    return levels;
}

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint makeProgram() {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = 0;
    if (vs != 0 && fs != 0) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return program;
}

void rebuild(Sheet& s);

// Sets the sheet up for the current context: the program and an empty array.
void prepare(Sheet& s) {
    s.generation = ofGraphicsContextGeneration();
    s.available = false;
    s.program = s.array = 0;
    s.side = s.allocated = 0;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || !std::strstr(extensions, "GL_EXT_texture_array")) {
        ofLogNotice() << "graphics: no array textures here; each picture is drawn on its own";
        return;
    }
    s.program = makeProgram();
    if (s.program == 0) {
        ofLogNotice() << "graphics: the picture sheet's shader did not build; each picture is "
                         "drawn on its own";
        return;
    }
    glUseProgram(s.program);
    glUniform1i(glGetUniformLocation(s.program, "sheet"), 0);
    glUseProgram(0);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    s.maxSide = std::min(2048, int(maxSize));
    glGenTextures(1, &s.array);
    s.available = true;
    // The white layer at once, for plain shapes; members of an earlier
    // context come back with it.
    s.side = 1;
    for (const ofTexture* t : s.members) {
        if (t != nullptr) s.side = std::max(s.side, int(std::max(t->getWidth(), t->getHeight())));
    }
    rebuild(s);
}

// One level of a layer: the member's level at the top left and its last
// column and row repeated to the layer's edges, as clamping would read them.
void fillLevel(const unsigned char* texels, int w, int h, int side,
               std::vector<unsigned char>& out) {
    out.resize(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        const unsigned char* row = texels + std::size_t(std::min(y, h - 1)) * w * 4;
        unsigned char* dst = out.data() + std::size_t(y) * side * 4;
        std::memcpy(dst, row, std::size_t(std::min(w, side)) * 4);
        for (int x = w; x < side; ++x) std::memcpy(dst + std::size_t(x) * 4, row + (w - 1) * 4, 4);
    }
}

void uploadLayer(const Sheet& s, int layer) {
    const ofTexture* member = s.members[layer];
    if (layer != 0 && member == nullptr) return;
    const int levels = levelsBelow(s.side);
    std::vector<unsigned char> level;
    const unsigned char white[4] = {255, 255, 255, 255};
    // The member's own chain: each level half the one above, down to 1 x 1.
    ofMipmapLevel own{1, 1, std::vector<unsigned char>(white, white + 4)};
    if (member != nullptr) {
        own.width = int(member->getWidth());
        own.height = int(member->getHeight());
        own.texels = member->getPixels();
    }
    for (int k = 0; k <= levels; ++k) {
        const int sk = s.side >> k;
        fillLevel(own.texels.data(), own.width, own.height, sk, level);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY_EXT, k, 0, 0, layer, sk, sk, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, level.data());
        // Past its 1 x 1 level a member stays at it, as its own texture would.
        if (own.width > 1 || own.height > 1) {
            own = ofMipmapHalve(own.texels.data(), own.width, own.height, 4);
        }
    }
}

// Storage for the layers at the current side, every member sent again.
void rebuild(Sheet& s) {
    s.allocated = std::max(4, int(s.members.size()) + 2);
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, s.array);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int levels = levelsBelow(s.side);
    for (int k = 0; k <= levels; ++k) {
        glTexImage3D(GL_TEXTURE_2D_ARRAY_EXT, k, GL_RGBA, s.side >> k, s.side >> k, s.allocated, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    s.minFilter = ofBatchMinFilter();
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_MIN_FILTER, s.minFilter);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_MAX_LEVEL, levels);
    for (int layer = 0; layer < int(s.members.size()); ++layer) uploadLayer(s, layer);
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, 0);
}

int layerOf(const Sheet& s, const ofTexture& texture) {
    auto it = std::find(s.members.begin() + 1, s.members.end(), &texture);
    return it == s.members.end() ? -1 : int(it - s.members.begin());
}

}  // namespace

bool ofSheetAvailable() {
    if (!ofGraphicsContextReady()) return false;
    Sheet& s = sheet();
    if (s.generation != ofGraphicsContextGeneration()) prepare(s);
    return s.available;
}

int ofSheetPut(const ofTexture& texture) {
    if (!ofSheetAvailable()) return -1;
    Sheet& s = sheet();
    const int w = int(texture.getWidth()), h = int(texture.getHeight());
    if (texture.getInternalFormat() != GL_RGBA || !isPowerOfTwo(w) || !isPowerOfTwo(h) ||
        std::max(w, h) > s.maxSide) {
        ofSheetRemove(texture);
        return -1;
    }
    // Pending drawing samples the layers as they are now.
    ofGraphicsFlush();
    int layer = layerOf(s, texture);
    if (layer < 0) {
        auto freeLayer = std::find(s.members.begin() + 1, s.members.end(), nullptr);
        layer = int(freeLayer - s.members.begin());
        if (freeLayer == s.members.end()) s.members.push_back(nullptr);
        s.members[layer] = &texture;
    }
    const int side = std::max(s.side, std::max(w, h));
    if (side != s.side || int(s.members.size()) > s.allocated) {
        s.side = side;
        rebuild(s);
        return layer;
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, s.array);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uploadLayer(s, layer);
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, 0);
    return layer;
}

int ofSheetSide() {
    return sheet().side;
}

void ofSheetRemove(const ofTexture& texture) {
    Sheet& s = sheet();
    int layer = layerOf(s, texture);
    if (layer > 0) s.members[layer] = nullptr;
}

void ofSheetBind() {
    Sheet& s = sheet();
    glUseProgram(s.program);
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, s.array);
    if (s.minFilter != ofBatchMinFilter()) {
        s.minFilter = ofBatchMinFilter();
        glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_MIN_FILTER, s.minFilter);
    }
}

void ofSheetUnbind() {
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, 0);
    glUseProgram(0);
}

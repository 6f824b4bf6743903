/*
 * Draws a frame description into a render target with OpenGL ES 3: meshes in instanced batches,
 * particles and labels as camera-facing quads. render() turns the items into sorted entries,
 * merges neighbours that look alike, uploads the model matrices together and lets each batch read
 * its own stretch of them. GPU copies of meshes, textures and label pictures are made on first use
 * and dropped after long disuse; meshes and textures are uploaded again when their version
 * changes. GL state carries over between the steps, so each one sets what it needs and
 * drawOverlays hands the mesh program back.
 */
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/GlShader.h"

namespace engine {

// The view matrix undoes the camera's own placement. The quaternion is normalised first because
// one of another length would distort the rotation. An unrotated camera at (0, 0, -10) sees the
// world origin at z = 10, in front of it.
glm::mat4 CameraView::viewMatrix() const {
    glm::mat4 world = glm::mat4_cast(glm::normalize(rotation));
    world[3] = glm::vec4(position, 1.0f);
    return glm::inverse(world);
}

// fieldOfView is the vertical angle in degrees. The NO variant maps depth to -1..1, the range GL
// clips to.
glm::mat4 CameraView::projectionMatrix(float aspect) const {
    // Left-handed: the camera looks along +z, which the projection maps into the screen.
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

namespace {

// Vertex attribute slots shared by the programs.
constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kInstance = 3;  // kInstance..kInstance+3: model matrix

// Slots 3 to 6 take the columns of the model matrix and must stay in step with kInstance. For an x
// scale of 2 the normal's x is multiplied by 1/4 and then by 2, which leaves the wanted 1/2. The
// floor of 1e-12 keeps an axis scaled to zero from dividing by zero. vNormal is not of unit
// length; the fragment shader normalises it after interpolation.
const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProjection;
uniform vec4 uUvTransform;  // xy: tiling, zw: offset
out vec3 vNormal;
out vec2 vUv;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    mat3 m = mat3(model);
    // Normals go through the inverse transpose; for rotation times scale that is m / scale^2.
    vec3 invScale2 = vec3(1.0 / max(dot(m[0], m[0]), 1e-12), 1.0 / max(dot(m[1], m[1]), 1e-12),
                          1.0 / max(dot(m[2], m[2]), 1e-12));
    vNormal = m * (aNormal * invScale2);
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
}
)";

// uToLight points from the surface to the light, so surfaces turned away give a negative dot
// product, which is cut to 0. The emission is added after the lighting and shows in the dark too.
// With uBlend at 0 the mix gives alpha 1, with 1 it gives albedo.a.
const char* const kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uMainTex;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uBlend;  // 1 for blended queues, 0 for opaque ones (which always write alpha 1)
out vec4 fragColor;
void main() {
    vec4 tex = texture(uMainTex, vUv);
    vec4 albedo = uColor * tex;
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, uToLight), 0.0);
    // The glow follows the main texture too, so a glowing textured surface keeps its pattern.
    vec3 lit = albedo.rgb * (uAmbient + uLightColor * diffuse) + uEmission * tex.rgb;
    fragColor = vec4(lit, mix(1.0, albedo.a, uBlend));
}
)";

// Camera-facing quads: corners of a unit square spread along the camera's right and up.
#define BILLBOARD_HEADER                      \
    "#version 300 es\n"                       \
    "layout(location = 0) in vec2 aCorner;\n" \
    "uniform mat4 uViewProjection;\n"         \
    "uniform vec3 uCameraRight;\n"            \
    "uniform vec3 uCameraUp;\n"

// aCentreSize holds the centre in xyz and the full width in w: corners lie at 0.5 either way, so a
// size of 2 reaches 1 unit from the centre. The header literal is joined in front because #version
// must come first in the source.
const char* const kParticleVertex = BILLBOARD_HEADER R"(
layout(location = 3) in vec4 aCentreSize;
layout(location = 4) in vec4 aColor;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 world = aCentreSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCentreSize.w;
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The disc is full up to r = 0.6 and fades to nothing at r = 1, which is the middle of the quad's
// edges. At the quad's corners r is about 1.41, so those pixels are discarded.
const char* const kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner) * 2.0;  // 0 at the centre, 1 at the disc's rim
    float a = vColor.a * (1.0 - smoothstep(0.6, 1.0, r));
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

// uSize is the width and height in world units, and uCentre is the middle of the quad. The uv
// relies on uploadTexture having put the picture's bottom row first.
const char* const kLabelVertex = BILLBOARD_HEADER R"(
uniform vec3 uCentre;
uniform vec2 uSize;
out vec2 vUv;
void main() {
    vec3 world = uCentre + uCameraRight * (aCorner.x * uSize.x) + uCameraUp * (aCorner.y * uSize.y);
    vUv = aCorner + 0.5;  // v = 1 is the top of the text image
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The picture's colour is multiplied by the label's, so white pixels take on the label's colour
// and darker ones stay darker.
const char* const kLabelFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uText;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    vec4 t = texture(uText, vUv);
    float a = t.a * uColor.a;
    if (a <= 0.0) discard;
    fragColor = vec4(uColor.rgb * t.rgb, a);
}
)";

// Weights that are all zero count as no morph, so such an item can still share a batch. The mesh
// must not be null; render() has checked that before calling.
bool hasWeights(const DrawItem& item) {
    if (!item.blendShapeWeights || item.mesh->blendShapes.empty()) return false;
    return std::any_of(item.blendShapeWeights->begin(), item.blendShapeWeights->end(),
                       [](float w) { return w != 0.0f; });
}

// A mirrored model matrix turns the winding around; such items draw with the other front face.
bool mirrored(const glm::mat4& model) { return glm::determinant(glm::mat3(model)) < 0.0f; }

// Positions and normals interleaved in one buffer, uvs in another, the model matrix per instance.
void setUpVertexArray(GLuint vao, GLuint vertexBuffer, GLuint uvBuffer, GLuint indexBuffer) {
    // The vertex array must be bound first, because it records the pointers, the enabled slots and
    // the index buffer set below. It is left bound for the caller to release.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableVertexAttribArray(kPosition);
    // One vertex takes 24 bytes: the position starts at byte 0, the normal at byte 12.
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 6, nullptr);
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 6,
                          reinterpret_cast<const void*>(sizeof(float) * 3));
    glBindBuffer(GL_ARRAY_BUFFER, uvBuffer);
    glEnableVertexAttribArray(kUv);
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Divisor 1 moves the matrix on once per instance instead of once per vertex. The pointers of
    // these four slots are left to bindInstances, as they differ for each batch.
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(kInstance + i);
        glVertexAttribDivisor(kInstance + i, 1);
    }
}

// Fills the texture that is bound at the time, so the caller must bind it first.
void uploadTexture(const Texture& t) {
    const Image& img = t.image;
    // Pictures start with the top row while GL puts the first row at v = 0, the bottom. In a
    // picture 4 rows high, uploaded row 0 is picture row 3.
    std::vector<uint8_t> flipped(img.rgba.size());
    const size_t row = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(img.pixel(0, img.height - 1 - y), row, flipped.data() + static_cast<size_t>(y) * row);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    const bool linear = t.filter == TextureFilter::Linear;
    // The mipmaps are made from the level just uploaded, so this follows glTexImage2D. Without
    // them the mipmapped minifying filter would leave the texture incomplete; the nearest filter
    // needs none.
    if (linear) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

constexpr uint64_t kCacheLifetimeFrames = 600;  // GPU copies unused this long are dropped

// What a material sets for drawing: drawBatch's uniforms and texture, from the same fields computed
// the same way. Materials with equal looks draw the same pixels, so their items may share a batch
// (renderers that took their own copy of one material and left it as it was, say).
struct MaterialLook {
    glm::vec4 color;
    glm::vec4 uvTransform;  // scale, then the offset as drawn
    glm::vec3 emission;
    const Texture* texture;
    int queue;

    // A material that is not emissive gets zero emission here, so a leftover emissionColor neither
    // glows nor splits a batch.
    explicit MaterialLook(const Material& m)
        : color(m.color),
          emission(m.emissive() ? m.emissionColor : glm::vec3(0.0f)),
          texture(m.mainTexture.get()),
          queue(m.renderQueue) {
        // For a repeating texture 7.25 becomes 0.25 and -0.25 becomes 0.75, which also lets
        // offsets a whole tile apart compare equal. A clamped texture keeps its offset, since
        // there 7.25 and 0.25 show different pixels.
        glm::vec2 offset = m.mainTextureOffset;
        // With a repeating texture only the fraction of the offset matters; keeping it small keeps
        // precision while a scrolling offset grows without bound.
        if (!m.mainTexture || m.mainTexture->wrap == TextureWrap::Repeat) offset -= glm::floor(offset);
        uvTransform = glm::vec4(m.mainTextureScale, offset);
    }
    // Floats are compared exactly and textures by address, so nearly equal colours, or two
    // textures with the same picture, stay in separate batches.
    bool operator==(const MaterialLook& o) const {
        return color == o.color && uvTransform == o.uvTransform && emission == o.emission && texture == o.texture &&
               queue == o.queue;
    }
};

}  // namespace

// A run of items drawn by one call: same queue, mesh, material look and winding.
struct Renderer::Batch {
    // The mesh, material and item pointers are borrowed from the frame description, so a batch is
    // good only during the render() call that made it.
    const Mesh* mesh;
    const Material* material;  // the first item's; the others' look the same
    uint32_t look;             // rank of the material's look in this frame
    // Counted in matrices from the start of instanceData_, not in bytes.
    size_t firstInstance;
    size_t instanceCount;
    const DrawItem* morphed;  // set for a single blend-shaped item drawn on its own
    bool mirrored;
    int queue;
};

// GL ignores the name 0 in these calls, so a mesh without morph buffers, or one that failed
// validation before getting any, can be released as well. The reset leaves no stale names behind.
void Renderer::release(GpuMesh& m) {
    const GLuint buffers[] = {m.vertexBuffer, m.uvBuffer, m.indexBuffer, m.morphBuffer};
    glDeleteBuffers(4, buffers);
    const GLuint vaos[] = {m.vao, m.morphVao};
    glDeleteVertexArrays(2, vaos);
    m = GpuMesh{};
}

// GL ignores a uniform set at location -1, so a name the driver dropped as unused does no harm,
// but a misspelt one is silent too.
int Renderer::Program::operator[](const char* name) const {
    auto it = uniforms.find(name);
    return it == uniforms.end() ? -1 : it->second;
}

// When init fails, `r` goes out of scope and the destructor deletes what was made up to then;
// `error` holds the reason.
std::unique_ptr<Renderer> Renderer::create(std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->init(error)) return nullptr;
    return r;
}

bool Renderer::init(std::string& error) {
    struct Spec {
        Program* program;
        const char* vertex;
        const char* fragment;
    };
    for (const Spec& s :
         {Spec{&meshProgram_, kMeshVertex, kMeshFragment}, Spec{&particleProgram_, kParticleVertex, kParticleFragment},
          Spec{&labelProgram_, kLabelVertex, kLabelFragment}}) {
        // An id of 0 means the program failed to build, and linkProgram is given `error` for the
        // reason. Setup stops at the first failure.
        s.program->id = linkProgram(s.vertex, s.fragment, error);
        if (!s.program->id) return false;
        GLint count = 0;
        glGetProgramiv(s.program->id, GL_ACTIVE_UNIFORMS, &count);
        // Locations are looked up once here, so drawing asks the map and not the driver.
        for (GLint i = 0; i < count; ++i) {
            char name[128] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(s.program->id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            s.program->uniforms[name] = glGetUniformLocation(s.program->id, name);
        }
    }
    glGenBuffers(1, &instanceBuffer_);
    glGenBuffers(1, &particleBuffer_);
    glGenBuffers(1, &cornerBuffer_);
    // Lower left, lower right, upper left, upper right: a square with side 1 around the origin, in
    // the order a strip needs.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};  // a triangle strip
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glGenVertexArrays(1, &overlayVao_);
    glBindVertexArray(overlayVao_);
    glEnableVertexAttribArray(kPosition);
    // A pointer call records the buffer bound at that moment, so this one must run while
    // cornerBuffer_ is bound, before particleBuffer_ takes its place.
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    // A particle is 32 bytes: centre and size in the first 16, colour in the next 16. drawOverlays
    // writes its floats in this same order.
    for (GLuint i = 0; i < 2; ++i) {
        glEnableVertexAttribArray(kInstance + i);
        glVertexAttribPointer(kInstance + i, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 8,
                              reinterpret_cast<const void*>(sizeof(float) * 4 * i));
        glVertexAttribDivisor(kInstance + i, 1);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    // Stands in for a missing texture: multiplying by white leaves the material's colour as it is.
    // Nearest filtering lets the single level do without mipmaps.
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The comma expression fills `error` and yields false, so a GL error sets the message and
    // fails in one step.
    return glGetError() == GL_NO_ERROR || (error = "GL error while setting up the renderer", false);
}

// Deletes GL objects, so the context must still be current. Labels that have no picture carry the
// id 0, which GL ignores.
Renderer::~Renderer() {
    for (auto& [id, m] : meshes_) release(m);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [key, l] : labels_) glDeleteTextures(1, &l.id);
    const GLuint buffers[] = {instanceBuffer_, particleBuffer_, cornerBuffer_};
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &overlayVao_);
    glDeleteTextures(1, &whiteTexture_);
    for (const Program* p : {&meshProgram_, &particleProgram_, &labelProgram_})
        if (p->id) glDeleteProgram(p->id);
}

// A problem with the same text is logged once; otherwise a bad mesh would write a line in each
// frame that draws it.
void Renderer::report(const std::string& problem) {
    if (std::find(problems_.begin(), problems_.end(), problem) != problems_.end()) return;
    problems_.push_back(problem);
    Log::error("render: " + problem);
}

Renderer::GpuMesh* Renderer::meshFor(const Mesh& mesh) {
    // The id is the key, and a mesh seen for the first time gets an empty entry here. Stamping
    // lastUsed before the early returns keeps broken meshes in the cache as well.
    GpuMesh& g = meshes_[mesh.id()];
    g.lastUsed = frame_;
    if (g.vao && g.version == mesh.version()) return &g;
    // An index count of 0 tells drawBatch to skip the mesh. If it already had a vertex array, the
    // stored version prevents a new check until the mesh changes; without one it is checked on
    // each use, and report() drops the repeats.
    if (const std::string problem = mesh.validate(); !problem.empty()) {
        report(problem);
        g.version = mesh.version();
        g.indexCount = 0;
        return &g;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vertexBuffer);
        glGenBuffers(1, &g.uvBuffer);
        glGenBuffers(1, &g.indexBuffer);
    }
    std::vector<float> interleaved;
    interleaved.reserve(mesh.vertexCount() * 6);
    for (size_t i = 0; i < mesh.vertexCount(); ++i) {
        const glm::vec3 p = mesh.positions[i], n = mesh.normals[i];
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, g.uvBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.uvs.size() * sizeof(glm::vec2)), mesh.uvs.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding belongs to the bound vertex array. Without this unbinding, the
    // array left from an earlier draw would be given this mesh's indices.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    setUpVertexArray(g.vao, g.vertexBuffer, g.uvBuffer, g.indexBuffer);
    // Blend-shaped meshes also get a second array whose positions and normals are rewritten per draw.
    if (!mesh.blendShapes.empty()) {
        // The morph array shares the uv and index buffers and has just its own positions and
        // normals. That buffer stays empty until drawBatch fills it.
        if (!g.morphVao) {
            glGenVertexArrays(1, &g.morphVao);
            glGenBuffers(1, &g.morphBuffer);
        }
        setUpVertexArray(g.morphVao, g.morphBuffer, g.uvBuffer, g.indexBuffer);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.indexCount = static_cast<int32_t>(mesh.indices.size());
    g.version = mesh.version();
    return &g;
}

// A missing or empty texture gives the white pixel. An upload binds to the active unit, so callers
// select the unit first and bind the returned name themselves.
uint32_t Renderer::textureFor(const Texture* texture) {
    if (!texture || texture->image.empty()) return whiteTexture_;
    GpuTexture& g = textures_[texture->id()];
    g.lastUsed = frame_;
    if (g.id && g.version == texture->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    uploadTexture(*texture);
    g.version = texture->version();
    return g.id;
}

const Renderer::GpuLabel* Renderer::labelFor(const LabelDraw& label) {
    // The line break keeps font "A" with text "BC" apart from font "AB" with text "C". Colour and
    // height are not in the key because they are applied while drawing, so labels that differ just
    // in those share a picture.
    const std::string key = label.font + '\n' + label.text;
    auto it = labels_.find(key);
    if (it == labels_.end()) {
        Image image;
        std::string error;
        GpuLabel g;
        if (text_.render(label.text, label.font, image, error)) {
            Texture t;
            t.image = std::move(image);
            t.wrap = TextureWrap::Clamp;
            glGenTextures(1, &g.id);
            glBindTexture(GL_TEXTURE_2D, g.id);
            uploadTexture(t);
            g.width = t.width();
            g.height = t.height();
        } else if (!label.text.empty()) {
            report("label \"" + label.text + "\": " + error);
        }
        // Failures are stored too, with id 0, so a text that cannot be drawn is not tried again in
        // each frame. The caller gets null for it.
        it = labels_.emplace(key, g).first;
    }
    it->second.lastUsed = frame_;
    return it->second.id ? &it->second : nullptr;
}

// ES 3.0 has no first-instance argument for draws, so the pointers themselves are moved to the
// batch's first matrix. For firstInstance 3, column 2 starts at 3 * 64 + 2 * 16 = 224 bytes. The
// vertex array to change must already be bound.
void Renderer::bindInstances(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(kInstance + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<const void*>(firstInstance * sizeof(glm::mat4) + sizeof(glm::vec4) * i));
}

void Renderer::drawBatch(const Batch& b, const FrameDesc&) {
    // This comes before a vertex array is bound, because an upload inside meshFor ends with none
    // bound.
    GpuMesh* g = meshFor(*b.mesh);
    if (!g || g->indexCount == 0) return;
    const Material& m = *b.material;
    if (b.morphed) {
        // Morphing is done on the CPU into vectors kept between draws, so their memory is reused.
        // The result is interleaved like the static buffer, as both arrays use the same layout.
        b.mesh->applyBlendShapes(*b.morphed->blendShapeWeights, morphPositions_, morphNormals_);
        morphData_.clear();
        for (size_t i = 0; i < morphPositions_.size(); ++i) {
            const glm::vec3 p = morphPositions_[i], n = morphNormals_[i];
            morphData_.insert(morphData_.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        glBindVertexArray(g->morphVao);
        glBindBuffer(GL_ARRAY_BUFFER, g->morphBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(morphData_.size() * sizeof(float)), morphData_.data(),
                     GL_STREAM_DRAW);
    } else {
        glBindVertexArray(g->vao);
    }
    bindInstances(b.firstInstance);

    // Blended items still test depth but do not write it, so they do not hide what is drawn after
    // them. Both settings are made for each batch, which is why it does not matter how
    // drawOverlays left them.
    const bool blend = m.transparent();
    if (blend) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    // Mirroring reverses the triangles on screen; with the usual front face, culling would remove
    // the outside and show the inside.
    glFrontFace(b.mirrored ? GL_CW : GL_CCW);
    const MaterialLook look(m);
    glUniform4f(meshProgram_["uColor"], look.color.x, look.color.y, look.color.z, look.color.w);
    glUniform4f(meshProgram_["uUvTransform"], look.uvTransform.x, look.uvTransform.y, look.uvTransform.z,
                look.uvTransform.w);
    glUniform3f(meshProgram_["uEmission"], look.emission.x, look.emission.y, look.emission.z);
    glUniform1f(meshProgram_["uBlend"], blend ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureFor(look.texture));
    glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instanceCount));
    ++stats_.drawCalls;
    ++stats_.batches;
    stats_.instances += static_cast<int>(b.instanceCount);
    // 36 indices and 5 instances count as 36 / 3 * 5 = 60 triangles.
    stats_.triangles += g->indexCount / 3 * static_cast<int>(b.instanceCount);
}

void Renderer::drawOverlays(const FrameDesc& frame, const glm::mat4& viewProjection) {
    if (frame.particles.empty() && frame.labels.empty()) return;
    const CameraView& cam = frame.camera;
    const glm::vec3 right = cam.right(), up = cam.up(), forward = cam.forward();
    // Depth is measured along the view direction, not as straight distance, so points on a plane
    // parallel to the screen are equally deep.
    auto depthOf = [&](const glm::vec3& p) { return glm::dot(p - cam.position, forward); };
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(overlayVao_);

    if (!frame.particles.empty()) {
        // Indices are sorted, as the frame is const. Far particles go first so that nearer ones
        // blend over them, and equal depths keep the caller's order.
        std::vector<size_t> order(frame.particles.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return depthOf(frame.particles[a].position) > depthOf(frame.particles[b].position);
        });
        std::vector<float> data;
        data.reserve(order.size() * 8);
        for (size_t i : order) {
            const ParticleDraw& p = frame.particles[i];
            data.insert(data.end(),
                        {p.position.x, p.position.y, p.position.z, p.size, p.color.x, p.color.y, p.color.z, p.color.w});
        }
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
        glUseProgram(particleProgram_.id);
        glUniformMatrix4fv(particleProgram_["uViewProjection"], 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(particleProgram_["uCameraRight"], 1, glm::value_ptr(right));
        glUniform3fv(particleProgram_["uCameraUp"], 1, glm::value_ptr(up));
        // One call draws all particles: four corners each, one instance per particle, in the
        // sorted order of the buffer.
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(order.size()));
        ++stats_.drawCalls;
        stats_.particles += static_cast<int>(order.size());
    }

    if (!frame.labels.empty()) {
        // Labels are sorted just among themselves and come after all particles, whatever the
        // depths between the two kinds.
        std::vector<size_t> order(frame.labels.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return depthOf(frame.labels[a].position) > depthOf(frame.labels[b].position);
        });
        // The label pass draws its corners without instancing; disable the per-instance slots.
        for (GLuint i = 0; i < 2; ++i) glDisableVertexAttribArray(kInstance + i);
        glUseProgram(labelProgram_.id);
        glUniformMatrix4fv(labelProgram_["uViewProjection"], 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(labelProgram_["uCameraRight"], 1, glm::value_ptr(right));
        glUniform3fv(labelProgram_["uCameraUp"], 1, glm::value_ptr(up));
        // uText is not set in this program and so keeps the GL default for samplers, unit 0, which
        // is the unit selected here.
        glActiveTexture(GL_TEXTURE0);
        for (size_t i : order) {
            const LabelDraw& l = frame.labels[i];
            const GpuLabel* g = labelFor(l);
            if (!g || l.height <= 0.0f) continue;
            // The width follows the picture's proportions: 200 by 50 pixels at a height of 0.5
            // gives a width of 2.
            const float width = l.height * static_cast<float>(g->width) / static_cast<float>(g->height);
            glBindTexture(GL_TEXTURE_2D, g->id);
            glUniform3fv(labelProgram_["uCentre"], 1, glm::value_ptr(l.position));
            glUniform2f(labelProgram_["uSize"], width, l.height);
            glUniform4fv(labelProgram_["uColor"], 1, glm::value_ptr(l.color));
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            ++stats_.drawCalls;
            ++stats_.labels;
        }
        // The vertex array remembers the disabled slots, so without this the particles of the next
        // frame would lose their per-instance data.
        for (GLuint i = 0; i < 2; ++i) glEnableVertexAttribArray(kInstance + i);
    }
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    // drawBatch sets mesh uniforms without choosing a program, so batches that follow the overlays
    // depend on this.
    glUseProgram(meshProgram_.id);
}

void Renderer::sweepCaches() {
    // Runs on each 120th frame. The second test keeps the unsigned subtraction below from wrapping
    // around in the first 600 frames.
    if (frame_ % 120 != 0 || frame_ < kCacheLifetimeFrames) return;
    // At frame 720 the limit is 120: a copy last used in frame 119 goes, one used in frame 120
    // stays. A copy is therefore dropped between 601 and 720 frames after its last use.
    const uint64_t oldest = frame_ - kCacheLifetimeFrames;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.lastUsed < oldest) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.lastUsed < oldest) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (it->second.lastUsed < oldest) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = labels_.erase(it);
        } else {
            ++it;
        }
    }
}

FrameStats Renderer::render(const FrameDesc& frame, RenderTarget& target) {
    // Advanced before anything is drawn, since the caches stamp their entries with this number.
    ++frame_;
    stats_ = FrameStats{};
    const CameraView& cam = frame.camera;
    const glm::mat4 viewProjection = cam.projectionMatrix(target.aspect()) * cam.viewMatrix();

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glViewport(0, 0, target.width(), target.height());
    // glClear obeys the depth mask, so with writing off the old depth would stay.
    glDepthMask(GL_TRUE);
    glClearColor(cam.clearColor.x, cam.clearColor.y, cam.clearColor.z, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Colour blends over; alpha accumulates towards 1 so captured frames stay opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Order: queue, then (opaque) first appearance of material and mesh so equal items sit together,
    // or (blended) far to near. Ties keep the caller's order, so a frame always draws the same way.
    struct Entry {
        int queue;
        uint64_t group;  // opaque: material rank, then mesh rank; blended: 0
        float depth;     // blended only
        uint32_t index;
        uint32_t look;  // rank of the material's look: equal looks draw alike
        bool morph, mirror;
    };
    std::vector<Entry> entries;
    entries.reserve(frame.items.size());
    // Each material's look is worked out once a frame; the looks are few (tens), so a list will do.
    std::unordered_map<const Material*, uint32_t> materialRank;
    std::unordered_map<const Material*, uint32_t> materialLook;
    std::vector<MaterialLook> looks;
    // Each material is looked up by address first, then its look is compared with those found so
    // far. Two materials with equal looks get the same rank, which is what lets their items join.
    auto lookOf = [&](const Material* m) {
        auto found = materialLook.find(m);
        if (found != materialLook.end()) return found->second;
        const MaterialLook look(*m);
        uint32_t rank = 0;
        while (rank < looks.size() && !(looks[rank] == look)) ++rank;
        if (rank == looks.size()) looks.push_back(look);
        materialLook.emplace(m, rank);
        return rank;
    };
    std::unordered_map<const Mesh*, uint32_t> meshRank;
    for (uint32_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& it = frame.items[i];
        // This check must come first, as the lines below read through both pointers.
        if (!it.mesh || !it.material || it.mesh->indices.empty()) continue;
        Entry e{it.material->renderQueue, 0, 0.0f, i, lookOf(it.material), hasWeights(it), mirrored(it.model)};
        if (it.material->transparent()) {
            // The depth is that of the item's origin, the translation column, so a large item is
            // sorted by that point and not by its nearest part.
            e.depth = glm::dot(glm::vec3(it.model[3]) - cam.position, cam.forward());
        } else {
            // The order stays that of the materials themselves, so that the same pictures come out
            // whatever joins: only neighbours in it that look the same share a call.
            const auto mat = materialRank.emplace(it.material, static_cast<uint32_t>(materialRank.size())).first->second;
            // A new mesh gets the map's present size as its rank, so the first is 0; a known one
            // keeps its rank. In the key below, bit 0 is the mirror flag, bits 1 to 32 the mesh
            // rank and the bits from 33 up the material rank, so the material decides before the
            // mesh.
            const auto mesh = meshRank.emplace(it.mesh, static_cast<uint32_t>(meshRank.size())).first->second;
            // Mirrored items use the other winding, so they sit apart from the rest of their batch.
            e.group = (static_cast<uint64_t>(mat) << 33) | (static_cast<uint64_t>(mesh) << 1) | (e.mirror ? 1u : 0u);
        }
        entries.push_back(e);
    }
    // Opaque entries keep depth 0 and tie on the last comparison, where the stable sort leaves
    // them in the caller's order. Larger depths come first among blended ones.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.group != b.group) return a.group < b.group;
        return a.depth > b.depth;
    });

    std::vector<Batch> batches;
    instanceData_.clear();
    instanceData_.reserve(entries.size());
    for (const Entry& e : entries) {
        const DrawItem& it = frame.items[e.index];
        Batch* last = batches.empty() ? nullptr : &batches.back();
        // An entry can join just the batch before it, which keeps the matrices of a batch side by
        // side and the sorted order intact. Blended items with looks X, Y, X in depth order
        // therefore stay three batches.
        const bool joins = last && !e.morph && !last->morphed && last->queue == e.queue && last->mesh == it.mesh &&
                           last->look == e.look && last->mirrored == e.mirror;
        if (joins) {
            ++last->instanceCount;
        } else {
            // The present size of instanceData_ is the index this item's matrix is about to get,
            // so the push below must come after it.
            batches.push_back(Batch{it.mesh, it.material, e.look, instanceData_.size(), 1, e.morph ? &it : nullptr,
                                    e.mirror, e.queue});
        }
        instanceData_.push_back(it.model);
    }
    // The matrices go up together before drawing starts; the batches then just point into this
    // buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(glm::mat4)),
                 instanceData_.data(), GL_STREAM_DRAW);

    // The glUniform calls act on the program in use, so it is chosen before them. These values are
    // the same for all batches and are set once a frame.
    glUseProgram(meshProgram_.id);
    glUniformMatrix4fv(meshProgram_["uViewProjection"], 1, GL_FALSE, glm::value_ptr(viewProjection));
    // The direction is the way the light travels, so it is turned around: light falling along (0,
    // -1, 0) gives (0, 1, 0). It must not be zero, as that cannot be normalised.
    const glm::vec3 toLight = -glm::normalize(frame.light.direction);
    const glm::vec3 lightColour = frame.light.color * frame.light.intensity;
    glUniform3fv(meshProgram_["uToLight"], 1, glm::value_ptr(toLight));
    glUniform3fv(meshProgram_["uLightColor"], 1, glm::value_ptr(lightColour));
    glUniform3fv(meshProgram_["uAmbient"], 1, glm::value_ptr(frame.light.ambient));
    glUniform1i(meshProgram_["uMainTex"], 0);

    bool overlaysDrawn = false;
    for (const Batch& b : batches) {
        // Batches are in queue order, so the first one above kOverlayQueue marks the place for
        // particles and labels. If there is none, they are drawn after the loop.
        if (!overlaysDrawn && b.queue > kOverlayQueue) {
            drawOverlays(frame, viewProjection);
            overlaysDrawn = true;
        }
        drawBatch(b, frame);
    }
    if (!overlaysDrawn) drawOverlays(frame, viewProjection);

    glBindVertexArray(0);
    // Puts back the state the batches may have changed, so later GL users do not inherit a
    // reversed front face or a closed depth mask.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Runs after drawing, when this frame's copies carry its number and so are not old enough to
    // be dropped.
    sweepCaches();
    return stats_;
}

}  // namespace engine

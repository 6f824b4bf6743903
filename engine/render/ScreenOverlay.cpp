/*
 * Draws a list of screen items as blended quads through one shader program, one draw call per
 * visible item. For each item, draw picks a shader mode, fetches a texture from the text or
 * picture cache if the shape needs one, converts the pixel rectangle to clip space and issues a
 * four-vertex strip. Both caches stamp entries with the frame counter that draw advances, and the
 * sweep at the end of draw deletes stale ones. Pointers into the text cache therefore hold until
 * that sweep.
 */
#include "engine/render/ScreenOverlay.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/GlShader.h"

namespace engine {

namespace {

// Corners come from the vertex index (a four-vertex strip), so the pass needs no vertex buffer.
// uRect is the item's left, top, right and bottom edge in clip space; vUv runs 0..1 left to right and
// top to bottom.
const char* const kVertex = R"(#version 300 es
uniform vec4 uRect;
out vec2 vUv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vUv = corner;
    gl_Position = vec4(mix(uRect.xy, uRect.zw, corner), 0.0, 1.0);
}
)";

// uMode: 0 flat, 1 disc with a soft one-pixel edge, 2 text (the texture's alpha, tinted), 3 picture
// (premultiplied texels, tinted; uUv is the shown part's offset and scale, picture y up).
const char* const kFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
uniform int uMode;
uniform sampler2D uTexture;
uniform vec4 uUv;
in vec2 vUv;
out vec4 fragColor;
void main() {
    float a = uColor.a;
    vec3 rgb = uColor.rgb;
    if (uMode == 1) {
        float d = length(vUv * 2.0 - 1.0);
        float edge = max(fwidth(d), 1e-4);
        a *= 1.0 - smoothstep(1.0 - edge, 1.0, d);
    } else if (uMode == 2) {
        // The glyphs over a soft dark copy of themselves shifted down and right (uUv.xy, in uv), so that
        // light text stays readable over a light scene.
        float glyph = texture(uTexture, vUv).a;
        float shadow = texture(uTexture, vUv - uUv.xy).a * 0.45;
        float cover = glyph + shadow * (1.0 - glyph);
        rgb = uColor.rgb * glyph / max(cover, 1e-4);
        a *= cover;
    } else if (uMode == 3) {
        vec2 uv = uUv.xy + vec2(vUv.x, 1.0 - vUv.y) * uUv.zw;
        vec4 t = texture(uTexture, vec2(uv.x, 1.0 - uv.y));
        rgb *= t.rgb / max(t.a, 1e-4);
        a *= t.a;
    }
    if (a <= 0.0) discard;
    fragColor = vec4(rgb, a);
}
)";

// Age is counted in calls to draw, not in seconds, since nothing else advances frame_.
constexpr uint64_t kTextLifetimeFrames = 600;
constexpr float kTextShadow =
    0.05f;  // a text's shadow offset, of its line height  // text textures unused this long are dropped

}  // namespace

std::unique_ptr<ScreenRenderer> ScreenRenderer::create(std::string& error) {
    std::unique_ptr<ScreenRenderer> r(new ScreenRenderer());
    r->program_ = linkProgram(kVertex, kFragment, error);
    // On failure the half-built object is destroyed on return; its ids are still zero, so the
    // destructor deletes nothing.
    if (!r->program_) {
        error = "screen overlay: " + error;
        return nullptr;
    }
    r->uRect_ = glGetUniformLocation(r->program_, "uRect");
    r->uColor_ = glGetUniformLocation(r->program_, "uColor");
    r->uMode_ = glGetUniformLocation(r->program_, "uMode");
    r->uTexture_ = glGetUniformLocation(r->program_, "uTexture");
    r->uUv_ = glGetUniformLocation(r->program_, "uUv");
    glGenVertexArrays(1, &r->vao_);
    return r;
}

ScreenRenderer::~ScreenRenderer() {
    for (auto& [text, g] : texts_)
        if (g.id) glDeleteTextures(1, &g.id);
    for (auto& [asset, p] : pictures_)
        if (p.id) glDeleteTextures(1, &p.id);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

// Looks the text up by its exact string and rasterizes it on a miss. The texture does not depend
// on the drawn height, so one entry serves every size. A miss uploads to the active texture unit
// and changes its binding, which is why callers bind the returned id themselves.
const ScreenRenderer::GpuText* ScreenRenderer::textFor(const std::string& text) {
    auto it = texts_.find(text);
    if (it == texts_.end()) {
        GpuText g;
        Image image;
        std::string error;
        if (rasterizer_.render(text, kDefaultFontPattern, image, error)) {
            glGenTextures(1, &g.id);
            glBindTexture(GL_TEXTURE_2D, g.id);
            // Rows go up top row first, which matches vUv's top-down v.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         image.rgba.data());
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            g.width = image.width;
            g.height = image.height;
        } else if (!text.empty()) {
            const std::string problem = "screen text \"" + text + "\": " + error;
            problems_.push_back(problem);
            Log::error(problem);
        }
        // A failed text is stored too, with id 0, so that later calls return null without
        // rasterizing or reporting again while the entry lives.
        it = texts_.emplace(text, g).first;
    }
    it->second.lastUsed = frame_;
    return it->second.id ? &it->second : nullptr;
}

// Returns 0 for an image that is empty or whose byte count is not width * height * 4, before a
// cache entry is made, so the upload never reads past the pixels.
uint32_t ScreenRenderer::pictureFor(const std::shared_ptr<const Texture>& picture) {
    const Image& image = picture->image;
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return 0;
    GpuPicture& g = pictures_[picture->id()];
    g.lastUsed = frame_;
    // A changed version falls through and refills the same texture name instead of creating a
    // second one.
    if (g.id && g.version == picture->version()) return g.id;
    // Premultiplied texels filter without dark fringes where a picture's edge meets its clear pixels.
    std::vector<uint8_t> texels(image.rgba.size());
    for (size_t i = 0; i < texels.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100, and at alpha 255 it stays 200. The shader divides by alpha again after filtering.
        for (size_t c = 0; c < 3; ++c) texels[i + c] = static_cast<uint8_t>((image.rgba[i + c] * a + 127) / 255);
        texels[i + 3] = static_cast<uint8_t>(a);
    }
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const bool nearest = picture->filter == TextureFilter::Nearest;
    // Nearest pictures get no mipmaps, so their minifying filter must not be a mipmap one;
    // otherwise the texture would be incomplete and sample as black.
    if (!nearest) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = picture->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = picture->version();
    g.source = picture;
    return g.id;
}

// Scales the raster's width to the asked height: a 300 by 60 raster at height 20 is 100 pixels
// wide. Measuring can upload a texture, so it needs the GL context, and it also refreshes the
// entry's age.
float ScreenRenderer::textWidth(const std::string& text, float height) {
    const GpuText* g = text.empty() ? nullptr : textFor(text);
    if (!g || g->height <= 0) return 0.0f;
    return height * static_cast<float>(g->width) / static_cast<float>(g->height);
}

void ScreenRenderer::sweep() {
    // Runs on every 120th frame. The second test keeps the unsigned subtraction below from
    // wrapping around. At frame 720 the limit is 120, so entries last used in frame 119 or before
    // go.
    if (frame_ % 120 != 0 || frame_ < kTextLifetimeFrames) return;
    const uint64_t oldest = frame_ - kTextLifetimeFrames;
    std::erase_if(texts_, [oldest](auto& entry) {
        if (entry.second.lastUsed >= oldest) return false;
        if (entry.second.id) glDeleteTextures(1, &entry.second.id);
        return true;
    });
    std::erase_if(pictures_, [oldest](auto& entry) {
        // An expired source makes its entry useless however recently it was drawn.
        if (entry.second.lastUsed >= oldest && !entry.second.source.expired()) return false;
        if (entry.second.id) glDeleteTextures(1, &entry.second.id);
        return true;
    });
}

int ScreenRenderer::draw(const ScreenDrawList& list, RenderTarget& target) {
    ++frame_;
    int calls = 0;
    if (!list.items.empty() && target.width() > 0 && target.height() > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
        glViewport(0, 0, target.width(), target.height());
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        // The strip starts top left, top right, bottom left, which is clockwise on screen and
        // would count as back-facing under GL's default winding.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 +
        // 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(uTexture_, 0);
        const float w = static_cast<float>(target.width()), h = static_cast<float>(target.height());
        for (const ScreenItem& item : list.items) {
            if (item.color.w <= 0.0f) continue;
            glm::vec2 size = item.size;
            int mode = item.shape == ScreenShape::Disc ? 1 : 0;
            if (item.shape == ScreenShape::Text) {
                const GpuText* g = item.text.empty() || size.y <= 0.0f ? nullptr : textFor(item.text);
                if (!g) continue;
                // The item's own width is ignored; the raster's proportions decide it.
                size.x = size.y * static_cast<float>(g->width) / static_cast<float>(g->height);
                glBindTexture(GL_TEXTURE_2D, g->id);
                // A 40 pixel line gets a 2 pixel shadow, while lines of 20 pixels or less get the
                // minimum of 1. Dividing by the size turns pixels into the uv offset the shader
                // subtracts.
                const float shadow = std::max(1.0f, size.y * kTextShadow);  // pixels
                glUniform4f(uUv_, shadow / size.x, shadow / size.y, 1.0f, 1.0f);
                mode = 2;
            } else if (item.shape == ScreenShape::Picture) {
                const uint32_t id = item.picture ? pictureFor(item.picture) : 0;
                if (!id) continue;
                glBindTexture(GL_TEXTURE_2D, id);
                glUniform4f(uUv_, item.uvOffset.x, item.uvOffset.y, item.uvScale.x, item.uvScale.y);
                mode = 3;
            }
            if (size.x <= 0.0f || size.y <= 0.0f) continue;
            const glm::vec2 lo = item.centre - size * 0.5f, hi = item.centre + size * 0.5f;
            // Pixels run down and clip space runs up, so y is flipped. On a 200 by 100 target, a
            // 20 by 10 item centred at (50, 25) spans x 40 to 60 and y 20 to 30, giving left -0.6,
            // top 0.6, right -0.4, bottom 0.4.
            glUniform4f(uRect_, lo.x / w * 2.0f - 1.0f, 1.0f - lo.y / h * 2.0f, hi.x / w * 2.0f - 1.0f,
                        1.0f - hi.y / h * 2.0f);
            glUniform4f(uColor_, item.color.x, item.color.y, item.color.z, item.color.w);
            glUniform1i(uMode_, mode);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            ++calls;
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        // Depth writes must come back on, because glClear obeys the depth mask too.
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Runs even when nothing was drawn, so unused textures still age out while the list is empty.
    sweep();
    return calls;
}

}  // namespace engine

/*
 * Turns a string into an RGBA image in three stages: a font pattern is resolved to a file, the
 * file is opened at the rasterizer's pixel size, and the drawn surface is copied into the caller's
 * image. Opened fonts are kept by pattern until the rasterizer is destroyed, so the lookup and the
 * opening happen once per pattern. Failures come back as false with a message, starting with a
 * library that did not start.
 */
#include "engine/render/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

namespace engine {

std::string findFontFile(const std::string& pattern) {
    if (!FcInit()) return {};
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return {};
    // Both substitutions have to run before FcFontMatch: they apply the configured rules and fill
    // in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to `match`, so it is copied into `path` before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return path;
}

TextRasterizer::TextRasterizer(int pixelSize) : pixelSize_(pixelSize) { ready_ = TTF_Init() == 0; }

// Fonts are closed while SDL_ttf is still running, and TTF_Quit is called only to pair with a
// successful TTF_Init.
TextRasterizer::~TextRasterizer() {
    for (auto& [pattern, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ready_) TTF_Quit();
}

// The pattern alone is a sufficient key because the pixel size never changes after construction.
// The returned font stays owned by the cache.
TTF_Font* TextRasterizer::font(const std::string& pattern, std::string& error) {
    auto it = fonts_.find(pattern);
    if (it != fonts_.end()) {
        if (!it->second) error = "no usable font for '" + pattern + "'";
        return it->second;
    }
    TTF_Font* f = nullptr;
    const std::string file = findFontFile(pattern);
    if (file.empty()) {
        error = "fontconfig finds no font for '" + pattern + "'; install fonts-dejavu-core";
    } else {
        f = TTF_OpenFont(file.c_str(), pixelSize_);
        if (!f) error = "cannot open font " + file + ": " + TTF_GetError();
    }
    // A null is stored too, so a failed pattern is not searched for again; later calls give the
    // shorter message above.
    fonts_[pattern] = f;
    return f;
}

bool TextRasterizer::render(const std::string& text, const std::string& fontPattern, Image& out, std::string& error) {
    // Cleared first, so a failed call leaves an empty image and not the previous text.
    out = Image();
    if (!ready_) {
        error = std::string("SDL_ttf did not start: ") + TTF_GetError();
        return false;
    }
    if (text.empty()) {
        error = "empty text";
        return false;
    }
    TTF_Font* f = font(fontPattern.empty() ? kDefaultFontPattern : fontPattern, error);
    if (!f) return false;
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!drawn) {
        error = std::string("cannot draw text: ") + TTF_GetError();
        return false;
    }
    // RGBA32 means the bytes lie in memory as R, G, B, A on either endianness, which the raw copy
    // below relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!rgba) {
        error = std::string("cannot convert text image: ") + SDL_GetError();
        return false;
    }
    out = Image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may exceed width * 4, while the copy takes just
    // the pixels.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(out.pixel(0, y), static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace engine

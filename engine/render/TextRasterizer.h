#pragma once
// Turns a line of text into an image: fonts are found with fontconfig and drawn with SDL2_ttf.
#include <map>
#include <string>

#include "engine/render/Image.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

// The font the game draws its world and screen text with when nothing else is asked for.
inline constexpr const char* kDefaultFontPattern = "DejaVu Sans:bold";

// Path of the font file that fontconfig picks for `pattern` ("DejaVu Sans:bold"); empty if none.
std::string findFontFile(const std::string& pattern);

class TextRasterizer {
public:
    // `pixelSize` is the font size the text is drawn at; the image is scaled when shown.
    explicit TextRasterizer(int pixelSize = 64);
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // White text with antialiased alpha on a transparent background, tightly as tall as the font's
    // line. Fails (returns false, sets `error`) for empty text, or when no font matches `fontPattern`.
    [[nodiscard]] bool render(const std::string& text, const std::string& fontPattern, Image& out, std::string& error);

private:
    TTF_Font* font(const std::string& pattern, std::string& error);
    int pixelSize_;
    bool ready_ = false;
    std::map<std::string, TTF_Font*> fonts_;  // by pattern; null remembers a pattern that failed
};

}  // namespace engine

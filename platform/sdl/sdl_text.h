#pragma once
// Fonts for the desktop backend: the font files (a setting, else fontconfig's match for a
// rounded bold face), SDL2_ttf fonts per pixel size, metrics for our rich-text layout, and a
// cache of rendered text runs as textures.
#include "platform/scene/rich_text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace zorvex::sdl {

struct FontFiles {
    std::string regular;
    std::string bold;
};

// Where the fonts come from: ZORVEX_FONT / ZORVEX_FONT_BOLD, else what setFontFiles() set,
// else fontconfig's best match (fc-match) for Comfortaa, falling back to DejaVu Sans.
FontFiles findFontFiles();
void setFontFiles(FontFiles files);

// Opens SDL2_ttf for as long as one of these lives.
class TtfLibrary {
public:
    TtfLibrary();
    ~TtfLibrary();
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    bool ok() const { return ok_; }
    // A font at a pixel size (outline in pixels, 0 for none); nullptr when the file failed.
    TTF_Font* font(bool bold, bool italic, int pixelSize, int outline = 0);

private:
    TtfLibrary ttf_;
    FontFiles files_;
    bool ok_ = false;
    std::map<std::uint64_t, TTF_Font*> fonts_;
};

// Layout metrics measured with the real font (at 100 px, scaled linearly).
class TtfMetrics : public scene::FontMetrics {
public:
    explicit TtfMetrics(FontCache& fonts);
    float measure(std::string_view utf8, float size, bool bold, bool italic) const override;
    float ascent(float size) const override { return size * ascent_; }
    float descent(float size) const override { return size * descent_; }
    float lineHeight(float size) const override { return size * lineSkip_; }

private:
    FontCache& fonts_;
    float ascent_ = 0.9f, descent_ = 0.25f, lineSkip_ = 1.15f;
    mutable std::unordered_map<std::string, float> widths_;
};

// Text runs rendered white (tinted when drawn), kept while they are in use.
class TextTextures {
public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int ascent = 0;  // of the font, in pixels
        std::uint64_t lastUsed = 0;
    };
    TextTextures(SDL_Renderer* renderer, FontCache& fonts) : renderer_(renderer), fonts_(fonts) {}
    ~TextTextures();
    TextTextures(const TextTextures&) = delete;
    TextTextures& operator=(const TextTextures&) = delete;

    const Entry* get(const std::string& text, bool bold, bool italic, int pixelSize, int outline);
    // Frees what was not used for a while (call once per frame).
    void endFrame();
    std::size_t size() const { return entries_.size(); }

private:
    SDL_Renderer* renderer_;
    FontCache& fonts_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace zorvex::sdl

/*
 * Finds the font files, opens them at the pixel sizes asked for, measures text for layout and
 * renders runs into textures. setFontFiles() has to come before a FontCache is built, because the
 * constructor picks the files once and keeps them. Measuring and texture code both borrow fonts
 * from the FontCache, which owns them and must outlive both. Failures are cached like successes,
 * so a bad file or run is not tried again on every call.
 */
#include "platform/sdl/sdl_text.h"

#include "platform/log.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace zorvex::sdl {

namespace {

FontFiles gSetFiles;
int gTtfUsers = 0;

// fontconfig's answer for a fixed pattern (nothing from outside goes into the command).
std::string fcMatch(const char* pattern) {
    std::string cmd = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {};
    std::array<char, 512> buf{};
    std::string out;
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
    ::pclose(p);
    return out;
}

bool readable(const std::string& path) {
    if (path.empty()) return false;
    SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb");
    if (!f) return false;
    SDL_RWclose(f);
    return true;
}

}  // namespace

void setFontFiles(FontFiles files) { gSetFiles = std::move(files); }

FontFiles findFontFiles() {
    FontFiles f = gSetFiles;
    // An unreadable ZORVEX_FONT leads straight to fontconfig, not back to the file from
    // setFontFiles(), whose name it has already replaced.
    if (const char* r = std::getenv("ZORVEX_FONT"); r && *r) f.regular = r;
    if (const char* b = std::getenv("ZORVEX_FONT_BOLD"); b && *b) f.bold = b;
    if (!readable(f.regular)) {
        f.regular = fcMatch("Comfortaa:style=Bold");
        // fc-match names its nearest font even when the wanted one is not installed, so the path
        // is checked. The first letter is left out to accept either case.
        if (f.regular.find("omfortaa") == std::string::npos) f.regular = fcMatch("DejaVu Sans:style=Bold");
    }
    // Equal names also tell font() to thicken the regular face for bold.
    if (!readable(f.bold)) f.bold = f.regular;
    return f;
}

TtfLibrary::TtfLibrary() {
    if (gTtfUsers++ == 0 && TTF_Init() != 0) {
        Log::error(std::string("SDL_ttf: ") + TTF_GetError());
        return;
    }
    ok_ = true;
}

TtfLibrary::~TtfLibrary() {
    if (--gTtfUsers == 0) TTF_Quit();
}

FontCache::FontCache() : files_(findFontFiles()) {
    ok_ = ttf_.ok() && font(false, false, 100) != nullptr;
    if (!ok_) Log::error("no usable font (set ZORVEX_FONT to a .ttf file): tried '" + files_.regular + "'");
}

FontCache::~FontCache() {
    // Runs before the member ttf_ is destroyed, so the fonts are closed while SDL_ttf is still
    // open.
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

TTF_Font* FontCache::font(bool bold, bool italic, int pixelSize, int outline) {
    pixelSize = std::clamp(pixelSize, 1, 1000);
    outline = std::clamp(outline, 0, 64);
    // The size starts at bit 16, the outline at bit 2, and the styles take bits 0 and 1: bold at
    // 100 px with outline 3 gives 6553600 + 12 + 1 = 6553613. The clamp to 64 keeps the outline
    // below bit 16.
    const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 16) | (static_cast<std::uint64_t>(outline) << 2) |
                              (bold ? 1u : 0u) | (italic ? 2u : 0u);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const std::string& file = bold ? files_.bold : files_.regular;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (f) {
        int style = TTF_STYLE_NORMAL;
        if (italic) style |= TTF_STYLE_ITALIC;
        // With one face for both, bold is drawn thicker.
        if (bold && files_.bold == files_.regular) style |= TTF_STYLE_BOLD;
        TTF_SetFontStyle(f, style);
        TTF_SetFontOutline(f, outline);
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    } else {
        Log::error("SDL_ttf: cannot open '" + file + "': " + TTF_GetError());
    }
    fonts_[key] = f;
    return f;
}

TtfMetrics::TtfMetrics(FontCache& fonts) : fonts_(fonts) {
    if (TTF_Font* f = fonts_.font(false, false, 100)) {
        ascent_ = static_cast<float>(TTF_FontAscent(f)) / 100.f;
        // SDL_ttf reports the descent as a negative number; it is stored positive, like the
        // default.
        descent_ = static_cast<float>(-TTF_FontDescent(f)) / 100.f;
        lineSkip_ = static_cast<float>(TTF_FontLineSkip(f)) / 100.f;
    }
}

float TtfMetrics::measure(std::string_view utf8, float size, bool bold, bool italic) const {
    std::string key;
    key.reserve(utf8.size() + 2);
    key.push_back(bold ? 'b' : 'r');
    key.push_back(italic ? 'i' : 'n');
    key.append(utf8);
    auto it = widths_.find(key);
    if (it == widths_.end()) {
        int w = 0, h = 0;
        TTF_Font* f = fonts_.font(bold, italic, 100);
        const std::string text(utf8);
        // Without a usable font or result each byte counts as 55 px at size 100, so four bytes at
        // size 40 measure 4 * 0.55 * 40 = 88.
        if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) w = static_cast<int>(utf8.size() * 55);
        // Emptied before the insert, so the new iterator stays valid.
        if (widths_.size() > 20000) widths_.clear();
        it = widths_.emplace(std::move(key), static_cast<float>(w) / 100.f).first;
    }
    return it->second * size;
}

TextTextures::~TextTextures() {
    for (auto& [k, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

// The returned pointer survives later additions, as unordered_map does not move its elements, but
// endFrame() may free the entry.
const TextTextures::Entry* TextTextures::get(const std::string& text, bool bold, bool italic, int pixelSize, int outline) {
    if (text.empty()) return nullptr;
    std::string key = std::to_string(pixelSize) + ":" + std::to_string(outline) + (bold ? "b" : "r") + (italic ? "i" : "n") + text;
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture ? &it->second : nullptr;
    }
    Entry e;
    e.lastUsed = frame_;
    if (TTF_Font* f = fonts_.font(bold, italic, pixelSize, outline)) {
        e.ascent = TTF_FontAscent(f);
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (s) {
            e.texture = SDL_CreateTextureFromSurface(renderer_, s);
            e.width = s->w;
            e.height = s->h;
            SDL_FreeSurface(s);
            if (e.texture) {
                SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
            }
        }
    }
    auto [pos, inserted] = entries_.emplace(std::move(key), e);
    return pos->second.texture ? &pos->second : nullptr;
}

void TextTextures::endFrame() {
    ++frame_;
    // Below 1500 runs nothing is freed, however old. Above that, a run last used in frame 10 is
    // kept in frame 100 and freed in 101.
    if (entries_.size() < 1500) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > 90) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace zorvex::sdl

#pragma once
// Draws the scene graph with an SDL_Renderer: the 1080 x 1920 reference canvas scaled to fit
// the output and letterboxed, every image and text in sorting order with its opacity,
// nine-slice frames, fills, rich text with outline and shadow, inline pictures and the caret
// of the focused field. Works on a window's renderer and on a software renderer drawing into
// a surface (screenshots).
#include "platform/picture.h"
#include "platform/scene/scene_manager.h"
#include "platform/sdl/sdl_text.h"

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace zorvex::sdl {

class SceneRenderer {
public:
    // The renderer must outlive this object.
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool ok() const { return fonts_.ok(); }
    // Clears the output (bars in the letterbox colour) and draws every live scene.
    void draw(const scene::SceneManager& scenes);
    // The same picture, kept in a layer between calls: only the places where something changed
    // since the last call (an item moved, changed, came or went) are painted again, then the
    // layer is copied to the output. `full` paints everything (the window was resized or
    // exposed). Returns the share of the output painted (0 when nothing changed). Without
    // render targets it draws everything every time.
    float drawChanges(const scene::SceneManager& scenes, bool full);
    // The same with the scenes' draw list already built (a frame builds it once).
    float drawChanges(const scene::SceneManager& scenes, const std::vector<scene::DrawItem>& items, bool full);

    // A fingerprint of what draw() would show (every item's place, colour, picture, text and
    // the caret's blink): equal fingerprints mean the picture has not changed.
    static std::uint64_t signature(const scene::SceneManager& scenes);
    static std::uint64_t signature(const scene::SceneManager& scenes, const std::vector<scene::DrawItem>& items);

    // Output size in pixels and where the canvas sits in it.
    struct View {
        float scale = 0.5f;
        float offsetX = 0, offsetY = 0;
        int width = 540, height = 960;
    };
    View view() const { return view_; }
    static View fit(int width, int height);
    // Output pixel to canvas point (y up).
    scene::Vec2 toCanvas(float px, float py) const;

    scene::Color letterbox{0.03f, 0.07f, 0.16f, 1};
    // Places every copy and fill on whole pixels, rounded to the nearest. SDL's software renderer
    // cuts the fraction off instead, which puts text and frames up to a pixel up and left of
    // where OpenGL's filtering shows them.
    bool wholePixels = false;
    // Installed for layout while this renderer lives.
    const scene::FontMetrics& metrics() const { return metrics_; }
    std::size_t textureCount() const { return pictures_.size() + text_.size(); }

private:
    // An item as it was last painted into the layer.
    struct Shown {
        std::uint64_t key = 0;   // which item (node and graphic)
        std::uint64_t look = 0;  // what it showed (place, colour, picture, text)
        SDL_Rect bounds{};       // the pixels it may cover
    };
    static std::uint64_t itemKey(const scene::DrawItem& item);
    static std::uint64_t itemLook(const scene::DrawItem& item);
    SDL_Rect itemBounds(const scene::DrawItem& item) const;
    SDL_Rect canvasPixels() const;
    // Draws the items (the letterbox colour under them) within `region` (null: everywhere).
    void paint(const std::vector<scene::DrawItem>& items, const std::vector<Shown>& shown,
               const scene::SceneManager& scenes, const SDL_Rect* region);
    bool ensureLayer(int width, int height);

    struct Picture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::shared_ptr<const ::zorvex::Picture> source;  // pixels of a picture the game got at run time
    };
    const Picture* picture(const std::string& name);
    void drawImage(const scene::DrawItem& item);
    void drawText(const scene::DrawItem& item, const scene::SceneManager& scenes);
    void drawTextRuns(const scene::DrawItem& item, const scene::TextLayout& layout, float topOffset, scene::Color color,
                      scene::Vec2 shift, int outline, bool tagged);
    SDL_FRect toPixels(const scene::Rect& canvasRect) const;
    SDL_FRect onGrid(const SDL_FRect& r) const;
    void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst);
    void fill(const SDL_FRect& dst);
    void nineSlice(SDL_Texture* tex, int tw, int th, const float border[4], const SDL_FRect& dst, float borderScale);

    SDL_Renderer* renderer_;
    FontCache fonts_;
    TtfMetrics metrics_;
    TextTextures text_;
    std::map<std::string, Picture, std::less<>> pictures_;
    std::set<std::string, std::less<>> missing_;
    View view_;
    const scene::FontMetrics* previousMetrics_ = nullptr;
    SDL_Texture* layer_ = nullptr;
    int layerWidth_ = 0, layerHeight_ = 0;
    bool layerFailed_ = false;
    std::vector<Shown> shown_;
    std::uint64_t picturesRevision_ = 0;  // of the run-time pictures the layer shows
};

}  // namespace zorvex::sdl

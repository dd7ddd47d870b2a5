/*
 * Paints the scenes' draw list through an SDL renderer, fitted to the output with letterbox bars
 * around it. A plain draw repaints everything. The incremental path keeps the picture in a layer
 * texture, compares each item's hash and pixel bounds with the previous frame, repaints the
 * damaged rectangles, and copies the layer to the output. Both paths set view_ first, since the
 * mapping between canvas and pixels depends on it, and both go through paint(), which hands items
 * to image or text drawing.
 */
#include "platform/sdl/sdl_renderer.h"

#include "platform/log.h"
#include "platform/scene/art.h"
#include "platform/scene/pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace zorvex::sdl {

using scene::Color;
using scene::DrawItem;
using scene::Rect;
using scene::Vec2;

namespace {
// Rounds to the nearest step and clamps: 0.5 gives 128, 1 gives 255, and values outside 0 to 1 end
// at 0 or 255 instead of wrapping.
Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v * 255.f + 0.5f, 0.f, 255.f)); }
}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer) : renderer_(renderer), metrics_(fonts_), text_(renderer, fonts_) {
    // Remembers the metrics in force before replacing them, so that a short-lived renderer, such
    // as the one for a screenshot, can give them back to the window's renderer. If the fonts did
    // not load, the installed metrics stay.
    previousMetrics_ = scene::installedFontMetrics();
    if (fonts_.ok()) scene::setFontMetrics(&metrics_);
    scene::ArtLibrary::shared();  // picture sizes for layout
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SceneRenderer::~SceneRenderer() {
    // Restores the earlier metrics only while this object's own are installed; metrics set by
    // someone else in the meantime are left alone. Without this, layout would keep a pointer to a
    // destroyed object.
    if (scene::installedFontMetrics() == &metrics_) scene::setFontMetrics(previousMetrics_);
    if (layer_) SDL_DestroyTexture(layer_);
    for (auto& [name, p] : pictures_)
        if (p.texture) SDL_DestroyTexture(p.texture);
}

SceneRenderer::View SceneRenderer::fit(int width, int height) {
    View v;
    v.width = width;
    v.height = height;
    // The screen (the reference canvas, or wider on a wide layout) fitted to the pixels.
    const float screen = scene::screenWidth();
    // The smaller ratio makes the whole screen fit, and the spare pixels are split evenly. For a
    // screen of 1000 x 2000 units in 800 x 1000 pixels, the scale is min(0.8, 0.5) = 0.5, the
    // drawn width is 500, offsetX is 150 and offsetY is 0.
    v.scale = std::min(static_cast<float>(width) / screen, static_cast<float>(height) / scene::kReferenceHeight);
    v.offsetX = (static_cast<float>(width) - screen * v.scale) / 2;
    v.offsetY = (static_cast<float>(height) - scene::kReferenceHeight * v.scale) / 2;
    return v;
}

// Rounds the edges, not the size, so boxes that share an edge still share it afterwards. A box at
// 10.4 with width 5.3 becomes 10 to 16, and a neighbour starting at 15.7 also starts at 16.
// Rounding the width to 5 would leave a gap.
SDL_FRect SceneRenderer::onGrid(const SDL_FRect& r) const {
    if (!wholePixels) return r;
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    return SDL_FRect{x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

void SceneRenderer::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst) {
    const SDL_FRect d = onGrid(dst);
    SDL_RenderCopyF(renderer_, texture, src, &d);
}

void SceneRenderer::fill(const SDL_FRect& dst) {
    const SDL_FRect d = onGrid(dst);
    SDL_RenderFillRectF(renderer_, &d);
}

// Inverse of toPixels for a single point, using the view of the latest draw. Canvas y grows
// upwards from the bottom while pixel y grows downwards, hence the subtraction from the reference
// height.
Vec2 SceneRenderer::toCanvas(float px, float py) const {
    return {(px - view_.offsetX) / view_.scale, scene::kReferenceHeight - (py - view_.offsetY) / view_.scale};
}

// The top edge of the canvas rectangle, yMax, becomes the pixel y, because SDL places a rectangle
// by its upper left corner.
SDL_FRect SceneRenderer::toPixels(const Rect& r) const {
    return {view_.offsetX + r.x * view_.scale, view_.offsetY + (scene::kReferenceHeight - r.yMax()) * view_.scale, r.width * view_.scale,
            r.height * view_.scale};
}

// Returns the texture for a name, making it on first use, or null when there is none. Run-time
// pixels take precedence over an art recipe of the same name. Failed attempts are cached as well,
// so a missing picture is not rasterised or looked up in the library on every frame.
const SceneRenderer::Picture* SceneRenderer::picture(const std::string& name) {
    std::shared_ptr<const ::zorvex::Picture> runtime = scene::Pictures::pixels(name);
    if (auto it = pictures_.find(name); it != pictures_.end()) {
        // Compares the pixel object, not its contents: new pixels must come in a new object to be
        // noticed. The cached entry shares ownership of the old object, so its address cannot be
        // reused while the comparison relies on it. Recipe pictures have a null source on both
        // sides and match.
        if (it->second.source == runtime) return it->second.texture ? &it->second : nullptr;
        // A run-time picture was replaced or forgotten: make its texture again.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        pictures_.erase(it);
    }
    Picture p;
    if (runtime) {
        p.source = runtime;
        p.width = runtime->width;
        p.height = runtime->height;
        p.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
        if (p.texture) {
            // Rows are tightly packed, so the pitch is four bytes per pixel. On little-endian
            // machines ABGR8888 is R, G, B, A in memory, which matches the buffer.
            SDL_UpdateTexture(p.texture, nullptr, runtime->rgba.data(), p.width * 4);
            SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(p.texture, SDL_ScaleModeLinear);
        }
    } else if (const scene::ArtRecipe* recipe = scene::ArtLibrary::shared().find(name)) {
        scene::Bitmap b = scene::ArtLibrary::rasterize(*recipe);
        p.width = b.width;
        p.height = b.height;
        p.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, b.width, b.height);
        if (p.texture) {
            SDL_UpdateTexture(p.texture, nullptr, b.rgba.data(), b.width * 4);
            SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(p.texture, SDL_ScaleModeLinear);
        }
    } else if (missing_.insert(name).second) {
        Log::warning("picture '" + name + "' has no recipe in assets/art");
    }
    auto [it, ok] = pictures_.emplace(name, p);
    return it->second.texture ? &it->second : nullptr;
}

// Stretches a bordered picture over dst while its corners keep their proportions. The border order
// is left, bottom, right, top, in texels, and borderScale turns texels into pixels.
void SceneRenderer::nineSlice(SDL_Texture* tex, int tw, int th, const float border[4], const SDL_FRect& dst, float borderScale) {
    // Source borders in texels; destination borders in pixels, shrunk when the box is small.
    const float l = border[0], b = border[1], r = border[2], t = border[3];
    float dl = l * borderScale, dr = r * borderScale, dt = t * borderScale, db = b * borderScale;
    // Opposite borders shrink by one factor until they just fit. Two borders of 30 in a box 40
    // wide get k = 40 / 60, so each becomes 20 and the middle column has no width and is skipped
    // below.
    if (dl + dr > dst.w && dl + dr > 0) {
        const float k = dst.w / (dl + dr);
        dl *= k;
        dr *= k;
    }
    if (dt + db > dst.h && dt + db > 0) {
        const float k = dst.h / (dt + db);
        dt *= k;
        db *= k;
    }
    const float sx[4] = {0, l, static_cast<float>(tw) - r, static_cast<float>(tw)};
    const float sy[4] = {0, t, static_cast<float>(th) - b, static_cast<float>(th)};
    // Pieces meet on whole pixels: with fractional edges each piece is rounded on its own, and
    // neighbours overlap (a darker seam where both blend) or leave a gap.
    const auto px = [](float v) { return std::round(v); };
    const float dx[4] = {px(dst.x), px(dst.x + dl), px(dst.x + dst.w - dr), px(dst.x + dst.w)};
    const float dy[4] = {px(dst.y), px(dst.y + dt), px(dst.y + dst.h - db), px(dst.y + dst.h)};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const SDL_Rect src{static_cast<int>(sx[j]), static_cast<int>(sy[i]), static_cast<int>(sx[j + 1] - sx[j]),
                               static_cast<int>(sy[i + 1] - sy[i])};
            const SDL_FRect d{dx[j], dy[i], dx[j + 1] - dx[j], dy[i + 1] - dy[i]};
            if (src.w <= 0 || src.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            copy(tex, &src, d);
        }
    }
}

void SceneRenderer::drawImage(const DrawItem& item) {
    const scene::Image& img = *item.image;
    const Color c = img.color;
    const float alpha = c.a * item.alpha;
    // Around this alpha the byte value drops to 0, so the item would leave no trace.
    if (alpha <= 0.002f) return;
    SDL_FRect dst = toPixels(item.world);
    if (dst.w <= 0 || dst.h <= 0) return;
    const Picture* pic = img.sprite.empty() ? nullptr : picture(img.sprite);
    if (!pic && img.sprite.empty() && img.cornerRadius > 0) pic = picture("round");
    if (!pic) {
        SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), byte(alpha));
        fill(dst);
        return;
    }
    SDL_SetTextureColorMod(pic->texture, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(pic->texture, byte(alpha));
    const float unit = view_.scale * item.scale.y;  // pixels per picture pixel at scale 1
    if (img.sprite.empty()) {
        const scene::PictureInfo* info = scene::Pictures::find("round");
        // Scales the picture's border to the wanted radius: with a border of 31 texels and a
        // radius of 15.5, k is 0.5 and the corner spans 15.5 canvas units.
        const float k = img.cornerRadius / (info ? info->border[0] : 31.f);
        const float border[4] = {31, 31, 31, 31};
        nineSlice(pic->texture, pic->width, pic->height, info ? info->border : border, dst, unit * k);
        return;
    }
    const scene::PictureInfo* info = scene::Pictures::find(img.sprite);
    using T = scene::Image::Type;
    // Sliced images leave here, before the aspect and fill handling, so preserveAspect and
    // fillAmount have no effect on them. A Sliced image whose picture has no borders continues as
    // an ordinary one.
    if (img.type == T::Sliced && info && info->sliced()) {
        nineSlice(pic->texture, pic->width, pic->height, info->border, dst, unit);
        return;
    }
    // Shrinks the box to the picture's proportions and centres it. A square picture in a 200 x 100
    // box has aspect 1, which is below 2, so the width becomes 100 and x moves right by 50.
    if (img.preserveAspect && pic->height > 0) {
        const float aspect = static_cast<float>(pic->width) / static_cast<float>(pic->height);
        if (dst.w / dst.h > aspect) {
            const float w = dst.h * aspect;
            dst.x += (dst.w - w) / 2;
            dst.w = w;
        } else {
            const float h = dst.w / aspect;
            dst.y += (dst.h - h) / 2;
            dst.h = h;
        }
    }
    if (img.type != T::Filled || img.fillAmount >= 1.f) {
        copy(pic->texture, nullptr, dst);
        return;
    }
    const float f = std::clamp(img.fillAmount, 0.f, 1.f);
    if (f <= 0) return;
    using M = scene::Image::FillMethod;
    // Crops source and destination by the same fraction, so the picture is uncovered and not
    // squeezed. Texels are whole numbers: a width of 64 at 0.3 takes 19 of them, while the
    // destination keeps its fraction until onGrid.
    if (img.fillMethod == M::Horizontal || img.fillMethod == M::Vertical) {
        SDL_Rect src{0, 0, pic->width, pic->height};
        SDL_FRect d = dst;
        if (img.fillMethod == M::Horizontal) {
            src.w = static_cast<int>(std::round(pic->width * f));
            d.w = dst.w * f;
            if (img.fillOrigin == 1) {
                src.x = pic->width - src.w;
                d.x = dst.x + dst.w - d.w;
            }
        } else {
            src.h = static_cast<int>(std::round(pic->height * f));
            d.h = dst.h * f;
            if (img.fillOrigin == 0) {  // from the bottom
                src.y = pic->height - src.h;
                d.y = dst.y + dst.h - d.h;
            }
        }
        copy(pic->texture, &src, d);
        return;
    }
    // Radial: a fan from the centre, clockwise from the top, following the box's edges.
    const float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
    // Finds where a ray from the centre leaves the box. Angle 0 points straight up, and the nearer
    // of the side and top or bottom crossings wins. In a 200 x 100 box at 45 degrees the distances
    // are about 141 and 71, so the point lies 50 right and 50 up from the centre. The 1e9 stands
    // in for a crossing that a parallel ray never makes.
    auto edgePoint = [&](float angle) {
        const float sx = std::sin(angle), sy = -std::cos(angle);
        const float tx = std::fabs(sx) > 1e-6f ? (dst.w / 2) / std::fabs(sx) : 1e9f;
        const float ty = std::fabs(sy) > 1e-6f ? (dst.h / 2) / std::fabs(sy) : 1e9f;
        const float t = std::min(tx, ty);
        return SDL_FPoint{cx + sx * t, cy + sy * t};
    };
    const SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(alpha)};
    std::vector<SDL_Vertex> verts;
    const int steps = 64;
    // The swept angle is always divided into 64 triangles: half a turn uses steps of about 2.8
    // degrees.
    const float end = f * 2 * std::numbers::pi_v<float>;
    SDL_FPoint prev = edgePoint(0);
    for (int i = 1; i <= steps; ++i) {
        const float a = end * static_cast<float>(i) / steps;
        const SDL_FPoint p = edgePoint(a);
        for (SDL_FPoint q : {SDL_FPoint{cx, cy}, prev, p})
            verts.push_back(SDL_Vertex{q, col, SDL_FPoint{(q.x - dst.x) / dst.w, (q.y - dst.y) / dst.h}});
        prev = p;
    }
    // The tint and alpha are already in the vertex colours, so the texture's own modulation goes
    // back to neutral.
    SDL_SetTextureColorMod(pic->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(pic->texture, 255);
    SDL_RenderGeometry(renderer_, pic->texture, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
}

// Draws one layer of a text: shadow, outline or the letters themselves. topOffset is in canvas
// units with the item's scale already applied, and shift is in pixels. Only a tagged call honours
// colours set on single runs, so shadow and outline keep one colour throughout.
void SceneRenderer::drawTextRuns(const DrawItem& item, const scene::TextLayout& layout, float topOffset, Color color, Vec2 shift, int outline,
                                 bool tagged) {
    const float pxPerUnit = view_.scale * item.scale.y;
    const float boxLeftPx = view_.offsetX + item.world.x * view_.scale;
    const float boxTopPx = view_.offsetY + (scene::kReferenceHeight - item.world.yMax()) * view_.scale;
    for (const scene::GlyphRun& run : layout.runs) {
        const float x = boxLeftPx + run.x * view_.scale * item.scale.x + shift.x;
        const float baseline = boxTopPx + (topOffset + run.baseline * item.scale.y) * view_.scale + shift.y;
        Color c = color;
        // The run's alpha is multiplied by the text's, so coloured words fade together with the
        // rest.
        if (tagged && run.colorSet) c = {run.color.r, run.color.g, run.color.b, run.color.a * color.a};
        if (!run.sprite.empty()) {
            if (outline > 0) continue;
            const Picture* pic = picture(run.sprite);
            if (!pic) continue;
            const float h = run.size * pxPerUnit;
            const float w = run.width * view_.scale * item.scale.x;
            const SDL_FRect d{x, baseline - metrics_.ascent(run.size) * pxPerUnit * 0.92f, w, h};
            SDL_SetTextureColorMod(pic->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(pic->texture, byte(color.a));
            copy(pic->texture, nullptr, d);
            continue;
        }
        const float exact = run.size * pxPerUnit;
        const int px = std::max(1, static_cast<int>(std::lround(exact)));
        const TextTextures::Entry* e = text_.get(run.text, run.bold, run.italic, px, outline);
        if (!e) continue;
        SDL_SetTextureColorMod(e->texture, byte(c.r), byte(c.g), byte(c.b));
        SDL_SetTextureAlphaMod(e->texture, byte(c.a));
        // Fonts come in whole pixel sizes: stretch the run to the exact size the layout used,
        // so neighbouring runs keep their spacing. An outlined run is the plain one grown by the
        // outline on every side; its font's ascent already counts the outline twice.
        const float k = exact / static_cast<float>(px);
        const float ascent = static_cast<float>(e->ascent - 2 * outline) * k;
        // Only the plain part is stretched; the outline keeps its whole pixel width. An exact size
        // of 23.4 drawn with a 23 pixel font gives k of about 1.017, so an entry 104 wide with
        // outline 2 becomes 100 * k + 4, about 105.7.
        const SDL_FRect d{x - static_cast<float>(outline), baseline - ascent - static_cast<float>(outline),
                          static_cast<float>(e->width - 2 * outline) * k + static_cast<float>(2 * outline),
                          static_cast<float>(e->height - 2 * outline) * k + static_cast<float>(2 * outline)};
        copy(e->texture, nullptr, d);
    }
}

void SceneRenderer::drawText(const DrawItem& item, const scene::SceneManager& scenes) {
    const scene::Text& t = *item.text;
    const float alpha = t.color.a * item.alpha;
    const scene::TextLayout& layout = t.layout();
    const float boxH = item.node->size().y;
    // Space above the text. A box of 100 holding 40 units of text at factor 0.5 gives 30, and
    // factor 1 puts the text at the top. Text taller than its box gives a negative offset unless
    // the factor is 1.
    const float topOffset = (boxH - layout.height) * (1.f - scene::verticalFactor(t.alignment())) * item.scale.y;
    const Color base = t.color.withAlpha(alpha);
    if (alpha > 0.002f) {
        const float pxPerUnit = view_.scale * item.scale.y;
        if (t.shadow.enabled && t.shadow.color.a > 0) {
            // The y offset changes sign because canvas y points up and pixel y points down. Shadow
            // comes first, then outline, then the letters, each covering the one before.
            const Vec2 shift{t.shadow.offset.x * pxPerUnit, -t.shadow.offset.y * pxPerUnit};
            drawTextRuns(item, layout, topOffset, t.shadow.color.withAlpha(t.shadow.color.a * alpha), shift, 0, false);
        }
        if (t.outline.enabled && t.outline.color.a > 0) {
            // At least one pixel, so a thin outline does not vanish in a small window.
            const int outline = std::max(1, static_cast<int>(std::lround(t.outline.width * pxPerUnit)));
            drawTextRuns(item, layout, topOffset, t.outline.color.withAlpha(t.outline.color.a * alpha), {0, 0}, outline, false);
        }
        drawTextRuns(item, layout, topOffset, base, {0, 0}, 0, true);
    }
    // The caret of the focused field blinks after its text.
    const scene::Node* parent = item.node->parent();
    const scene::InputField* field = parent ? parent->getComponent<scene::InputField>() : nullptr;
    // The field sits on the parent node and only its child named "Text" draws the caret, so other
    // texts under the same field do not. signature() repeats the 0.55 blink test, and the two must
    // agree or the blink would not trigger a new frame.
    if (field && field->focused() && scenes.focusedField() == field && item.node->name() == "Text" &&
        std::fmod(scenes.time(), 1.0) < 0.55) {
        float endX = 0;
        for (const scene::GlyphRun& r : layout.runs) endX = std::max(endX, r.x + r.width);
        // Without any runs, the alignment decides the position: a width of 200 at factor 0.5 puts
        // the caret at 100.
        if (layout.runs.empty()) endX = (item.node->size().x) * scene::horizontalFactor(t.alignment());
        const float lineH = metrics_.lineHeight(t.fontSize());
        const float lastTop = std::max(0.f, layout.height - lineH);
        const float x = view_.offsetX + (item.world.x + endX * item.scale.x) * view_.scale + 2;
        const float y = view_.offsetY + (scene::kReferenceHeight - item.world.yMax()) * view_.scale +
                        (layout.runs.empty() ? (boxH - lineH) * (1.f - scene::verticalFactor(t.alignment())) : topOffset + lastTop) * view_.scale;
        SDL_SetRenderDrawColor(renderer_, byte(t.color.r), byte(t.color.g), byte(t.color.b), byte(alpha));
        const SDL_FRect caret{x, y, std::max(2.f, 4 * view_.scale), lineH * view_.scale * item.scale.y};
        fill(caret);
    }
}

namespace {
// Running 64-bit hash that takes one byte at a time, xor first and then multiply, so the order of
// the added values matters.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the object's raw bytes, which suits plain values; a type that owns its data elsewhere
    // needs its own overload, like the one for strings.
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    // The length goes in before the characters, so "ab" followed by "c" differs from "a" followed
    // by "bc".
    void add(const std::string& s) {
        add(s.size());
        bytes(s.data(), s.size());
    }
};
}  // namespace

// Identifies an item from one frame to the next by the addresses of its node and graphic, whatever
// it looks like. The values have meaning only within the running process.
std::uint64_t SceneRenderer::itemKey(const DrawItem& item) {
    Fnv f;
    f.add(item.node);
    f.add(item.graphic);
    return f.h;
}

// Hashes an item's appearance. drawChanges treats an item as unchanged when this value and its
// bounds are both the same. The clip rectangle counts only while clipping is on, and pictures
// enter by name, since replaced pixels are noticed through the pictures' revision.
std::uint64_t SceneRenderer::itemLook(const DrawItem& item) {
    Fnv f;
    f.add(item.node);
    f.add(item.world);
    f.add(item.alpha);
    f.add(item.clipped);
    if (item.clipped) f.add(item.clip);
    f.add(item.graphic->color);
    if (item.image) {
        f.add(item.image->sprite);
        f.add(item.image->fillAmount);
        f.add(item.image->type);
        f.add(item.image->cornerRadius);
    } else if (item.text) {
        const scene::Text& t = *item.text;
        f.add(t.text());
        f.add(t.effectiveFontSize());
        f.add(t.alignment());
        f.add(t.outline.enabled);
        f.add(t.outline.color);
        f.add(t.shadow.enabled);
        f.add(t.shadow.color);
    }
    return f.h;
}

std::uint64_t SceneRenderer::signature(const scene::SceneManager& scenes) { return signature(scenes, scenes.drawList()); }

// Sums up the whole picture in list order, so reordering items changes it too. While a field has
// focus the caret's phase is added as on or off, not as a time, so the value changes only when the
// caret appears or disappears. The output size in pixels is not part of it.
std::uint64_t SceneRenderer::signature(const scene::SceneManager& scenes, const std::vector<DrawItem>& items) {
    Fnv f;
    for (const DrawItem& item : items) f.add(itemLook(item));
    if (scenes.focusedField()) f.add(std::fmod(scenes.time(), 1.0) < 0.55);
    f.add(scene::Pictures::revision());
    return f.h;
}

SDL_Rect SceneRenderer::canvasPixels() const {
    return SDL_Rect{static_cast<int>(std::floor(view_.offsetX)), static_cast<int>(std::floor(view_.offsetY)),
                    static_cast<int>(std::ceil(scene::screenWidth() * view_.scale)),
                    static_cast<int>(std::ceil(scene::kReferenceHeight * view_.scale))};
}

// Gives the pixels an item may touch, cut to the canvas and to its own clip. Incremental drawing
// erases and repaints by these bounds: too large costs time, too small leaves old pixels behind.
SDL_Rect SceneRenderer::itemBounds(const DrawItem& item) const {
    SDL_FRect r = toPixels(item.world);
    float pad = 2;
    if (item.text) {
        // Text may reach past its box (a line that does not fit, outline, shadow, glyph overhang).
        const scene::Text& t = *item.text;
        const scene::TextLayout& layout = t.layout();
        const float pxPerUnit = view_.scale * item.scale.y;
        const float boxH = item.node->size().y;
        const float topOffset = (boxH - layout.height) * (1.f - scene::verticalFactor(t.alignment())) * item.scale.y;
        float left = 0, right = 0;
        for (const scene::GlyphRun& run : layout.runs) {
            left = std::min(left, run.x);
            right = std::max(right, run.x + run.width);
        }
        const float x0 = r.x + left * view_.scale * item.scale.x;
        const float x1 = r.x + right * view_.scale * item.scale.x;
        // Covers text taller than its box. At scale 1, a box of 40 with 60 units of centred text
        // has topOffset -10, so the bounds reach 10 pixels above and 10 below the box.
        const float y0 = r.y + std::min(0.f, topOffset * view_.scale);
        const float y1 = r.y + (topOffset + layout.height * item.scale.y) * view_.scale;
        const float nx = std::min(r.x, x0), ny = std::min(r.y, y0);
        r = SDL_FRect{nx, ny, std::max(r.x + r.w, x1) - nx, std::max(r.y + r.h, y1) - ny};
        pad += t.effectiveFontSize() * pxPerUnit * 0.3f;
        if (t.outline.enabled) pad += t.outline.width * pxPerUnit + 1;
        // The sum of both offsets is added on all sides, which covers a shadow falling in any
        // direction.
        if (t.shadow.enabled) pad += (std::fabs(t.shadow.offset.x) + std::fabs(t.shadow.offset.y)) * pxPerUnit;
    }
    // The extra 1 makes up for rounding the left edge down: from 10.9 with width 5 the right edge
    // is 15.9, but 10 + 5 reaches only 15.
    SDL_Rect b{static_cast<int>(std::floor(r.x - pad)), static_cast<int>(std::floor(r.y - pad)),
               static_cast<int>(std::ceil(r.w + 2 * pad)) + 1, static_cast<int>(std::ceil(r.h + 2 * pad)) + 1};
    const SDL_Rect canvas = canvasPixels();
    SDL_Rect in{};
    // An empty rectangle marks an item that is out of sight. drawChanges drops it from the damage,
    // and it intersects no region in paint().
    if (!SDL_IntersectRect(&b, &canvas, &in)) return SDL_Rect{0, 0, 0, 0};
    if (item.clipped) {
        const SDL_FRect c = toPixels(item.clip);
        const SDL_Rect ci{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)), static_cast<int>(std::ceil(c.w)) + 1,
                          static_cast<int>(std::ceil(c.h)) + 1};
        SDL_Rect both{};
        if (!SDL_IntersectRect(&in, &ci, &both)) return SDL_Rect{0, 0, 0, 0};
        in = both;
    }
    return in;
}

// Paints the items in list order, later ones over earlier ones, into the current render target.
// Without a region everything is painted and `shown` may be empty; with one, `shown` must match
// `items` index by index, as its bounds choose what to draw.
void SceneRenderer::paint(const std::vector<DrawItem>& items, const std::vector<Shown>& shown,
                          const scene::SceneManager& scenes, const SDL_Rect* region) {
    const SDL_Rect canvas = canvasPixels();
    SDL_Rect area{0, 0, view_.width, view_.height};
    if (region) area = *region;
    SDL_RenderSetClipRect(renderer_, &area);
    // Letterbox colour under everything (a fill, not a clear: a clear ignores the clip).
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, byte(letterbox.r), byte(letterbox.g), byte(letterbox.b), 255);
    SDL_RenderFillRect(renderer_, &area);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (region && !SDL_HasIntersection(&shown[i].bounds, region)) continue;
        SDL_Rect clip{};
        if (!SDL_IntersectRect(&canvas, &area, &clip)) continue;
        if (item.clipped) {
            const SDL_FRect c = toPixels(item.clip);
            SDL_Rect ci{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)), static_cast<int>(std::ceil(c.w)),
                        static_cast<int>(std::ceil(c.h))};
            SDL_Rect both;
            if (!SDL_IntersectRect(&clip, &ci, &both)) continue;
            clip = both;
        }
        // An item that only partly overlaps the region is still drawn whole, and this clip cuts
        // it. Otherwise its translucent pixels outside the region would be blended onto themselves
        // a second time.
        SDL_RenderSetClipRect(renderer_, &clip);
        if (item.image) drawImage(item);
        else if (item.text) drawText(item, scenes);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Paints straight to the current target without using the layer or the record of what it shows.
// Presenting is left to the caller.
void SceneRenderer::draw(const scene::SceneManager& scenes) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    view_ = fit(w, h);
    const std::vector<DrawItem> items = scenes.drawList();
    std::vector<Shown> none;
    paint(items, none, scenes, nullptr);
    text_.endFrame();
}

bool SceneRenderer::ensureLayer(int width, int height) {
    if (layer_ && layerWidth_ == width && layerHeight_ == height) return true;
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    // A failed creation is remembered, so it is neither attempted nor logged again on later
    // frames; the caller then paints everything directly.
    if (layerFailed_ || !SDL_RenderTargetSupported(renderer_)) return false;
    layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!layer_) {
        layerFailed_ = true;
        Log::warning(std::string("renderer: no layer to keep the picture in, every frame is drawn whole: ") + SDL_GetError());
        return false;
    }
    // Copying the layer to the window must replace what is there, not blend with it.
    SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
    layerWidth_ = width;
    layerHeight_ = height;
    // A new texture has no defined content. Forgetting what was shown makes drawChanges repaint it
    // completely.
    shown_.clear();
    return true;
}

namespace {

// Widened before multiplying, since a 32-bit product overflows from 46341 x 46341 on.
std::int64_t area(const SDL_Rect& r) { return static_cast<std::int64_t>(r.w) * r.h; }

// Merges rectangles that overlap or touch until none do.
void mergeRects(std::vector<SDL_Rect>& rects) {
    // Starts over after each merge, because the larger rectangle may now reach one that was
    // already passed. Each merge removes a rectangle, so the loop ends, and afterwards no pixel
    // belongs to two of them.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // Growing one side by a pixel makes touching count as overlap: 0 to 10 and 10 to
                // 20 share no pixel, but -1 to 11 meets the second.
                const SDL_Rect a{rects[i].x - 1, rects[i].y - 1, rects[i].w + 2, rects[i].h + 2};
                if (!SDL_HasIntersection(&a, &rects[j])) continue;
                SDL_Rect u;
                SDL_UnionRect(&rects[i], &rects[j], &u);
                rects[i] = u;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
    }
}

}  // namespace

float SceneRenderer::drawChanges(const scene::SceneManager& scenes, bool full) {
    return drawChanges(scenes, scenes.drawList(), full);
}

// Returns the share of the output that was repainted: 1 for a full paint, 0 when nothing changed.
// Even then the layer is copied out, because SDL does not promise to keep the back buffer after
// presenting.
float SceneRenderer::drawChanges(const scene::SceneManager& scenes, const std::vector<DrawItem>& items, bool full) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    view_ = fit(w, h);
    if (!ensureLayer(w, h)) {
        std::vector<Shown> none;
        paint(items, none, scenes, nullptr);
        text_.endFrame();
        return 1;
    }
    std::vector<Shown> now;
    now.reserve(items.size());
    for (const DrawItem& item : items) now.push_back(Shown{itemKey(item), itemLook(item), itemBounds(item)});

    // What changed since the layer was painted: the old and the new place of every item that
    // moved or changed, the place of every item that came or went. A caret blinking or items
    // that swapped their order repaint everything.
    std::vector<SDL_Rect> damage;
    if (shown_.empty() || scenes.focusedField() || picturesRevision_ != scene::Pictures::revision()) full = true;
    picturesRevision_ = scene::Pictures::revision();
    if (!full) {
        std::unordered_map<std::uint64_t, std::size_t> before;
        before.reserve(shown_.size());
        for (std::size_t i = 0; i < shown_.size(); ++i) before.emplace(shown_[i].key, i);
        std::vector<bool> kept(shown_.size(), false);
        std::size_t lastIndex = 0;
        bool first = true;
        for (const Shown& s : now) {
            auto it = before.find(s.key);
            if (it == before.end()) {
                damage.push_back(s.bounds);
                continue;
            }
            const Shown& old = shown_[it->second];
            kept[it->second] = true;
            // Surviving items must keep their relative order. If A, B, C had indexes 0, 1, 2 and
            // the list is now A, C, B, the indexes read 0, 2, 1 and the drop forces a full
            // repaint. Removing B reads 0, 2 and is fine.
            if (!first && it->second < lastIndex) full = true;
            lastIndex = it->second;
            first = false;
            // The old place must be repainted to uncover what lies beneath, and the new place to
            // show the item.
            if (old.look != s.look || !SDL_RectEquals(&old.bounds, &s.bounds)) {
                damage.push_back(old.bounds);
                damage.push_back(s.bounds);
            }
        }
        for (std::size_t i = 0; i < shown_.size(); ++i)
            if (!kept[i]) damage.push_back(shown_[i].bounds);
        std::erase_if(damage, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
        mergeRects(damage);
        std::int64_t painted = 0;
        for (const SDL_Rect& r : damage) painted += area(r);
        // Many small passes or a large area cost more than one full paint. At 540 x 960 the area
        // limit is 311040 pixels, 60 percent of 518400. The comparison stays in 64-bit integers.
        if (damage.size() > 24 || painted * 10 > static_cast<std::int64_t>(w) * h * 6) full = true;
    }

    float share = 0;
    SDL_SetRenderTarget(renderer_, layer_);
    if (full) {
        paint(items, now, scenes, nullptr);
        share = 1;
    } else {
        std::int64_t painted = 0;
        for (const SDL_Rect& r : damage) {
            paint(items, now, scenes, &r);
            painted += area(r);
        }
        share = w > 0 && h > 0 ? static_cast<float>(painted) / (static_cast<float>(w) * static_cast<float>(h)) : 0;
    }
    // The target must return to the window before the copy, or the layer would be drawn into
    // itself.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
    // The record is replaced only after painting, which still needed the new bounds, so it
    // describes what the layer now holds.
    shown_ = std::move(now);
    text_.endFrame();
    return share;
}

}  // namespace zorvex::sdl

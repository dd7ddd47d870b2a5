/*
 * Moves pictures between compressed bytes and tightly packed RGBA pixels, with SDL surfaces as the
 * working form in between. Incoming pixels are lent to a surface without a copy, while results are
 * copied out, so a returned Picture owns its memory and does not depend on the surfaces. A step
 * that fails ends in an empty optional, and the surfaces made on the way are released first. No
 * state is kept between calls.
 */
#include "platform/sdl/picture/sdl_picture_codec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <limits>

#include "platform/log.h"

namespace zorvex {
namespace {

// Wraps the picture's pixels in a surface without copying (the picture must outlive it).
SDL_Surface* viewOf(const Picture& picture) {
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width,
                                              picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
}

// Copies bytes without converting them, so the surface must already be in RGBA32.
Picture pixelsOf(SDL_Surface* rgba) {
    Picture out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4u);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4u;
    // SDL may pad rows, making the pitch larger than width * 4. Copying row by row drops that
    // padding, which one big memcpy would carry into the picture.
    for (int row = 0; row < rgba->h; ++row)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(row) * rowBytes,
                    src + static_cast<std::size_t>(row) * static_cast<std::size_t>(rgba->pitch), rowBytes);
    SDL_UnlockSurface(rgba);
    return out;
}

// Guards viewOf, which trusts the dimensions: a 10 x 10 picture must hold exactly 400 bytes, or
// SDL would read past the buffer.
bool valid(const Picture& p) {
    return p.width > 0 && p.height > 0 &&
           p.rgba.size() == static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4u;
}

}  // namespace

std::optional<Picture> SdlPictureCodec::decode(std::string_view bytes) const {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    static constexpr std::string_view kJpeg("\xFF\xD8\xFF", 3);
    const bool png = bytes.substr(0, kPng.size()) == kPng;
    const bool jpeg = bytes.substr(0, kJpeg.size()) == kJpeg;
    // Input shorter than a signature compares unequal here, so empty data stops at this test. The
    // size limit protects the cast to int below.
    if ((!png && !jpeg) || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    SDL_Surface* loaded = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!loaded) return std::nullopt;
    // Files may load as palette, grey or RGB surfaces; pixelsOf needs four bytes per pixel in R,
    // G, B, A order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    Picture out = pixelsOf(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

std::optional<std::string> SdlPictureCodec::encodePng(const Picture& picture) const {
    if (!valid(picture)) return std::nullopt;
    SDL_Surface* view = viewOf(picture);
    if (!view) return std::nullopt;
    std::string out;
    // A growing memory stream: SDL has none for writing, so collect through a custom RWops.
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(view);
        return std::nullopt;
    }
    // The write callback appends to this string, so it must stay in place until the stream is
    // closed.
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ctx) -> Sint64 { return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size()); };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    // The final 1 hands the stream to SDL_image, which closes it and so frees it through the close
    // callback.
    const int rc = IMG_SavePNG_RW(view, rw, 1);
    SDL_FreeSurface(view);
    if (rc != 0) {
        Log::warning(std::string("PNG encoding failed: ") + IMG_GetError());
        return std::nullopt;
    }
    return out;
}

std::optional<Picture> SdlPictureCodec::scaleBilinear(const Picture& picture, int width, int height) const {
    if (!valid(picture) || width <= 0 || height <= 0) return std::nullopt;
    SDL_Surface* view = viewOf(picture);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    std::optional<Picture> out;
    // Both surfaces share one 32-bit format, as the linear stretch requires. It writes pixels
    // directly, without blending alpha.
    if (view && target && SDL_SoftStretchLinear(view, nullptr, target, nullptr) == 0) out = pixelsOf(target);
    if (view) SDL_FreeSurface(view);
    if (target) SDL_FreeSurface(target);
    return out;
}

}  // namespace zorvex

#pragma once
// Pictures as plain pixels, and the codec that turns PNG and JPEG files into them (and
// pictures back into PNG files). The
// codec is a narrow interface so that code above the platform never sees the picture
// library; the desktop installs the SDL2_image one at start-up.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// width x height pixels, 4 bytes each (R, G, B, A), rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Picture&) const = default;
};

// The width and height a PNG or JPEG file declares in its header, read without decoding it;
// nullopt for anything else or a header that is cut short or names no size.
struct PictureSize {
    int width = 0;
    int height = 0;
    std::int64_t pixels() const { return static_cast<std::int64_t>(width) * height; }
};
std::optional<PictureSize> pictureFileSize(std::string_view bytes);

// The rectangle (x, y, w, h) of the picture, clipped to it.
Picture cropPicture(const Picture& picture, int x, int y, int w, int h);

class PictureCodec {
public:
    virtual ~PictureCodec() = default;
    // A PNG or JPEG file's pixels; nullopt when the bytes are no picture the codec reads.
    virtual std::optional<Picture> decode(std::string_view bytes) const = 0;
    // The picture as a PNG file; nullopt on failure.
    virtual std::optional<std::string> encodePng(const Picture& picture) const = 0;
    // The picture rescaled to width x height with bilinear filtering.
    virtual std::optional<Picture> scaleBilinear(const Picture& picture, int width, int height) const = 0;

    // The process-wide codec. Until one is installed every call fails (and logs a warning).
    static const PictureCodec& current();
    static void install(std::shared_ptr<const PictureCodec> codec);
};

}  // namespace zorvex

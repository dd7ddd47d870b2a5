/*
 * Gives access to the installed picture codec and does the work that needs no codec: reading a PNG
 * or JPEG size from the header bytes, and cropping raw pixels. The placeholder codec logs a
 * warning and returns nothing, so callers must handle an empty result. Size reading checks bounds
 * before each access and also answers with nothing when the data does not fit.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/log.h"
#include "platform/service_slot.h"

namespace zorvex {
namespace {

class NoPictureCodec final : public PictureCodec {
public:
    std::optional<Picture> decode(std::string_view) const override {
        Log::warning("no picture codec installed");
        return std::nullopt;
    }
    std::optional<std::string> encodePng(const Picture&) const override {
        Log::warning("no picture codec installed");
        return std::nullopt;
    }
    std::optional<Picture> scaleBilinear(const Picture&, int, int) const override {
        Log::warning("no picture codec installed");
        return std::nullopt;
    }
};

using Slot = ServiceSlot<const PictureCodec, NoPictureCodec>;

}  // namespace

const PictureCodec& PictureCodec::current() { return Slot::current(); }

void PictureCodec::install(std::shared_ptr<const PictureCodec> codec) { Slot::install(std::move(codec)); }

namespace {

// Each step shifts the earlier bytes up by eight bits: 0x01 0x02 gives 0x0102, or 258. The caller
// must make sure the bytes exist.
std::uint32_t bigEndian(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::optional<PictureSize> sized(std::uint32_t w, std::uint32_t h) {
    // The upper limit keeps the casts to int from turning a size negative.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
    return PictureSize{static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace

std::optional<PictureSize> pictureFileSize(std::string_view b) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    if (b.size() >= 24 && b.substr(0, 8) == kPng) {
        if (b.substr(12, 4) != "IHDR") return std::nullopt;
        return sized(bigEndian(b, 16, 4), bigEndian(b, 20, 4));
    }
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
        return std::nullopt;
    // JPEG: walk the segments up to the first start-of-frame marker, which holds the size.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            // Moves one byte only, as the next 0xFF may be the one that starts the marker.
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const std::size_t length = bigEndian(b, at + 2, 2);
        if (length < 2) return std::nullopt;
        // C4, C8 and CC lie in the frame range but are not frame headers, so their bytes hold no
        // size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Nine bytes cover marker 2, length 2, precision 1, height 2 and width 2; height comes
            // first, hence the swapped offsets below.
            if (at + 9 > b.size() || length < 7) return std::nullopt;
            return sized(bigEndian(b, at + 7, 2), bigEndian(b, at + 5, 2));
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame header
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

Picture cropPicture(const Picture& picture, int x, int y, int w, int h) {
    // The rectangle is cut to the picture, not shifted: with width 10, x -3 and w 8, x0 is 0 and
    // x1 is 5, leaving five columns.
    const int x0 = std::clamp(x, 0, std::max(picture.width, 0));
    const int y0 = std::clamp(y, 0, std::max(picture.height, 0));
    const int x1 = std::clamp(x + std::max(w, 0), x0, std::max(picture.width, 0));
    const int y1 = std::clamp(y + std::max(h, 0), y0, std::max(picture.height, 0));
    Picture out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4u);
    if (out.rgba.empty()) return out;
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4u;
    for (int row = 0; row < out.height; ++row) {
        // Source rows step by the full picture width and output rows by rowBytes, so rgba must
        // hold width * height * 4 bytes without row padding.
        const std::size_t from = (static_cast<std::size_t>(y0 + row) * static_cast<std::size_t>(picture.width) +
                                  static_cast<std::size_t>(x0)) * 4u;
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(row) * rowBytes, picture.rgba.data() + from, rowBytes);
    }
    return out;
}

}  // namespace zorvex

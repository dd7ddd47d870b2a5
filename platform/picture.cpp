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

Picture cropPicture(const Picture& picture, int x, int y, int w, int h) {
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
        const std::size_t from = (static_cast<std::size_t>(y0 + row) * static_cast<std::size_t>(picture.width) +
                                  static_cast<std::size_t>(x0)) * 4u;
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(row) * rowBytes, picture.rgba.data() + from, rowBytes);
    }
    return out;
}

}  // namespace zorvex

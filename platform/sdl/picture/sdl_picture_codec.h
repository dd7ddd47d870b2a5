#pragma once
// The picture codec on SDL2_image (PNG and JPEG load, PNG save) and SDL's bilinear stretch. Needs no
// window or video subsystem.
#include "platform/picture.h"

namespace zorvex {

class SdlPictureCodec final : public PictureCodec {
public:
    std::optional<Picture> decode(std::string_view bytes) const override;
    std::optional<std::string> encodePng(const Picture& picture) const override;
    std::optional<Picture> scaleBilinear(const Picture& picture, int width, int height) const override;
};

}  // namespace zorvex

/*
 * Resolves the sprite name through Pictures and turns the width and height found into the node's
 * size.
 */
#include "platform/scene/components/image.h"
#include "platform/scene/pictures.h"

namespace zorvex::scene {

void Image::setNativeSize() {
    if (const PictureInfo* p = Pictures::find(sprite)) node().setSize({static_cast<float>(p->width), static_cast<float>(p->height)});
}

}  // namespace zorvex::scene

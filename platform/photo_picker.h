#pragma once
// The device's photo album, as the game sees it: the player picks a picture and the game gets
// the path of its file, as an event on the main thread (never inside the call), or is told
// that nothing was picked.
#include <memory>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace zorvex {

class PhotoPicker {
public:
    virtual ~PhotoPicker() = default;
    // Opens the album under the title. Answer: pickedEvent or cancelledEvent.
    virtual void pick(std::string_view title) = 0;

    Event<const std::string&> pickedEvent;  // the chosen picture's file
    Event<> cancelledEvent;                 // closed without a choice, or no album

    static PhotoPicker& current();
    static std::shared_ptr<PhotoPicker> install(std::shared_ptr<PhotoPicker> picker);
};

// No album on this device: every pick is cancelled at once.
class NoPhotoPicker : public PhotoPicker {
public:
    void pick(std::string_view) override { cancelledEvent.raise(); }
};

}  // namespace zorvex

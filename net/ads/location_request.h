#pragma once
// The location-permission component: checkPerm() asks for the fine-location permission the way
// the permission flows do (ask when never asked or when the system wants a reason; otherwise
// say it is refused for good) and tells its own scene object the outcome through `message`:
// "locationPrompt2" (granted), "enableLocation" (refused after a request), "noLocation"
// (refused for good). When the game returns to the foreground with a request outstanding, it
// checks again. No screen of this release listens to the messages.
#include <string>

#include "platform/event.h"
#include "platform/scene/behaviour.h"

namespace zorvex {

class LocationRequest : public scene::Behaviour {
public:
    static constexpr std::string_view kTypeName = "locationRequest";

    void onEnable() override;
    void onDisable() override;

    void checkPerm();

    bool requested = false;
    scene::Signal<const std::string&> message;

private:
    void send(const std::string& name) { message.raise(name); }
    EventToken resumed_;
};

}  // namespace zorvex

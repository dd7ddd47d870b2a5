#pragma once
// One result row of the user search: a portrait (picture, name, today's points) on a background
// whose opacity alternates with the row's place in the list.
#include "app/widgets/portrait_control.h"

namespace zorvex::home {

class SearchUserRowControl : public PortraitControl {
public:
    static void registerType();

    scene::Image* frameImage = nullptr;
    scene::Color frameColor;

    // The user without animation; with autoState the background is opaque for odd indices and
    // transparent for even ones.
    void Set(const UserInfo& user, int index, bool autoState = true);

    void awake() override;

private:
    void bindFrame();
};

}  // namespace zorvex::home

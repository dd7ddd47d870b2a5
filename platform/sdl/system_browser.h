#pragma once
// The desktop's in-app browser: the page opens in the system's web browser (SDL_OpenURL), and
// the game shows a bar with a "Done" button over its screens until the player comes back. "Done"
// (or close()) removes the bar and raises closedEvent. The system browser cannot talk back to
// the game, so messageEvent is never raised here: a page's answer reaches the game through the
// server (the user record) instead.
#include <functional>
#include <string>

#include "platform/in_app_browser.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::sdl {

class SystemBrowser final : public InAppBrowser {
public:
    // Opens an address outside the game; false when it could not. The default is SDL_OpenURL.
    using Opener = std::function<bool(const std::string& url)>;

    SystemBrowser(Engine& engine, scene::SceneManager& scenes, Opener opener = {});
    ~SystemBrowser() override;

    void open(const std::string& url) override;
    void close() override;
    void clearCache() override {}  // the system browser's own cache is not the game's to clear
    bool isOpen() const override { return bar_ != nullptr; }

    // The bar while it is shown (tests tap its "Bar/Done").
    scene::Node* bar() const { return bar_; }

private:
    void removeBar();

    scene::SceneManager& scenes_;
    Opener opener_;
    scene::Node* bar_ = nullptr;
    EventToken done_;
};

}  // namespace zorvex::sdl

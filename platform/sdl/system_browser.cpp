/*
 * Opens pages outside the app and keeps a bar with a Done button in the scene meanwhile. A set
 * bar_ marks a page as open: open() sets it, and close() or the destructor clears it through
 * removeBar(). closedEvent is raised through later() after Done or a failed first open, but not by
 * the destructor.
 */
#include "platform/sdl/system_browser.h"

#include <SDL2/SDL.h>

#include "platform/log.h"
#include "platform/scene/components.h"
#include "platform/scene/layout_file.h"

namespace zorvex::sdl {

SystemBrowser::SystemBrowser(Engine& engine, scene::SceneManager& scenes, Opener opener)
    : InAppBrowser(engine), scenes_(scenes), opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
}

SystemBrowser::~SystemBrowser() { removeBar(); }

void SystemBrowser::open(const std::string& url) {
    if (!opener_(url)) {
        Log::error("browser: could not open " + maskUserKey(url) + ": " + SDL_GetError());
        // Nothing is shown: the screen that waits for the page goes on.
        if (!bar_) later([this] { closedEvent.raise(); });
        return;
    }
    Log::log("browser: opened " + maskUserKey(url) + " in the system browser");
    if (bar_) return;
    scene::Node& holder = scenes_.dontDestroyOnLoadScene().createRoot("InAppBrowser");
    scene::Node* bar = scene::Resources::instantiate("Prefabs/BrowserBar", &holder);
    // Set even if the prefab fails to load, so close() still works and raises closedEvent.
    bar_ = &holder;
    if (!bar) {
        Log::error("browser: the Done bar could not be loaded");
        return;
    }
    if (auto* button = bar->find("Bar/Done").getComponent<scene::Button>()) {
        done_ = button->onClick.subscribe([this] { close(); });
    }
}

void SystemBrowser::close() {
    if (!bar_) return;
    removeBar();
    later([this] { closedEvent.raise(); });
}

void SystemBrowser::removeBar() {
    done_.reset();
    if (!bar_) return;
    scene::Node* bar = bar_;
    // Cleared at once, so a page opened before the deferred removal gets its own bar. The deferred
    // call holds the node and the scene manager, not this object, which may be gone by then.
    bar_ = nullptr;
    // Removed between phases: the Done button's own click may be running.
    engine().defer([&scenes = scenes_, bar] { scenes.dontDestroyOnLoadScene().removeRoot(bar); });
}

}  // namespace zorvex::sdl

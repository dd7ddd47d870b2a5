/*
 * Takes one share at a time and settles it as completed with a target or as cancelled. share()
 * stores the content and callback, then either builds the chooser, whose buttons call pick() and
 * cancel(), or queues the scripted answer. Each path ends in finish(), which records the share,
 * closes the chooser and queues the callback. pending_ marks a share as open and is tested before
 * finish() is called, so a tap that arrives after the end does nothing.
 */
#include "platform/sim/share/sandbox_share_sheet.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log.h"
#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::sim {
namespace {

constexpr float kPanelWidth = 900, kRowHeight = 150;

// Pinned to the parent's top centre, so y is negative and counts down from the top edge. The
// chooser's three labels stack that way: the title covers -24 to -94, the text -100 to -210 and
// the address -214 to -304, above the targets at -320.
scene::Text& label(scene::Node* parent, const std::string& name, const std::string& text, float size, float y,
                   float height, scene::Color color) {
    scene::Node* n = parent->addChild(name);
    n->transform().anchorMin = n->transform().anchorMax = {0.5f, 1};
    n->transform().pivot = {0.5f, 1};
    n->transform().anchoredPosition = {0, y};
    n->transform().sizeDelta = {kPanelWidth - 80, height};
    auto& t = n->addComponent<scene::Text>();
    t.setFontSize(size);
    t.setAlignment(scene::Alignment::MiddleCenter);
    t.setRichText(false);  // the shared text is shown as it is
    t.color = color;
    t.setText(text);
    return t;
}

scene::Node* button(scene::Node* parent, const std::string& name, const std::string& text, float y, scene::Color fill) {
    scene::Node* b = parent->addChild(name);
    b->transform().anchorMin = b->transform().anchorMax = {0.5f, 1};
    b->transform().pivot = {0.5f, 1};
    b->transform().anchoredPosition = {0, y};
    // 24 units less than a row, so buttons placed one kRowHeight apart keep a gap: 126 high in a
    // row of 150.
    b->transform().sizeDelta = {kPanelWidth - 120, kRowHeight - 24};
    auto& image = b->addComponent<scene::Image>();
    image.color = fill;
    image.cornerRadius = 30;
    b->addComponent<scene::Button>();
    scene::Node* l = b->addChild("Label");
    l->transform().anchorMin = {0, 0};
    l->transform().anchorMax = {1, 1};
    l->transform().sizeDelta = {0, 0};
    auto& t = l->addComponent<scene::Text>();
    t.setFontSize(52);
    t.setBold(true);
    t.setAlignment(scene::Alignment::MiddleCenter);
    t.color = scene::Color::white();
    t.setText(text);
    // The label fills the button, so it must not take the tap meant for the Button on its parent.
    t.raycastTarget = false;
    return b;
}

}  // namespace

SandboxShareSheet::SandboxShareSheet(Engine& engine, bool chooser) : engine_(engine), chooser_(chooser), queue_(engine) {}

SandboxShareSheet::~SandboxShareSheet() {
    // The tap handlers capture this, so the subscriptions are dropped before the object goes.
    taps_.clear();
    if (scene::Node* root = root_.get()) root->destroy();
}

void SandboxShareSheet::share(ShareContent content, Done done) {
    // Must run before pending_ is overwritten: the earlier share is recorded as cancelled and its
    // own callback still gets an answer.
    if (pending_) finish(ShareResult::Cancelled, {});
    pending_ = std::move(content);
    done_ = std::move(done);
    // Without a current scene manager, even a sheet made with the chooser falls through to the
    // scripted answer.
    if (chooser_ && scene::SceneManager::current()) {
        openChooser();
        return;
    }
    // An empty optional means cancel. Scripted choices are used up one per share, and only on this
    // path.
    std::optional<std::string> choice = std::string(kTargets[0]);
    if (!script_.empty()) {
        choice = std::move(script_.front());
        script_.pop_front();
    }
    // Answered from the next frame on, as the device's sheet would; a newer share replaces it.
    const ShareContent* asked = &*pending_;
    queue_.later([this, choice = std::move(choice), text = asked->text, url = asked->url] {
        // pick(), cancel() or a newer share() may have ended this one before the answer runs, so
        // it is dropped when nothing is pending or the text or address differs.
        if (!pending_ || pending_->text != text || pending_->url != url) return;
        if (choice) finish(ShareResult::Completed, *choice);
        else finish(ShareResult::Cancelled, {});
    });
}

void SandboxShareSheet::openChooser() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes) throw std::logic_error("the share sheet's chooser needs a scene manager");
    if (scene::Node* old = root_.get()) old->destroy();
    taps_.clear();
    scene::Node& root = scenes->activeScene().createRoot(kRoot);
    scenes->dontDestroyOnLoad(root);
    root.addComponent<scene::Canvas>().sortingOrder = 29000;  // above every dialog, below an ad
    root.transform().anchorMin = {0, 0};
    root.transform().anchorMax = {1, 1};
    auto& dim = root.addComponent<scene::Image>();
    dim.color = scene::Color::rgba8(0, 0, 0, 150);
    taps_ += root.addComponent<scene::Button>().onClick.subscribe([this] { cancel(); });

    const std::size_t n = std::size(kTargets);
    // 330 for the header, a row for each target plus Cancel, and 30 below: three targets give 330
    // + 600 + 30 = 960.
    const float height = 330 + kRowHeight * static_cast<float>(n + 1) + 30;
    scene::Node* panel = root.addChild("Panel");
    panel->transform().anchorMin = panel->transform().anchorMax = {0.5f, 0};
    panel->transform().pivot = {0.5f, 0};
    panel->transform().anchoredPosition = {0, 40};
    panel->transform().sizeDelta = {kPanelWidth, height};
    auto& back = panel->addComponent<scene::Image>();
    back.color = scene::Color::rgba8(244, 246, 250, 255);
    back.cornerRadius = 40;
    panel->addComponent<scene::Button>();  // taps on the panel do not reach the backdrop
    label(panel, "Title", "Share with", 54, -24, 70, scene::Color::rgba8(20, 30, 50, 255)).setBold(true);
    label(panel, "Text", pending_->text, 38, -100, 110, scene::Color::rgba8(40, 50, 70, 255));
    label(panel, "Url", pending_->url, 32, -214, 90, scene::Color::rgba8(30, 100, 200, 255));
    scene::Node* targets = panel->addChild("Targets");
    targets->transform().anchorMin = {0, 1};
    targets->transform().anchorMax = {1, 1};
    targets->transform().pivot = {0.5f, 1};
    targets->transform().anchoredPosition = {0, -320};
    targets->transform().sizeDelta = {0, kRowHeight * static_cast<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const std::string target = kTargets[i];
        scene::Node* b = button(targets, target, target, -kRowHeight * static_cast<float>(i), scene::Color::rgba8(28, 111, 194, 255));
        taps_ += b->getComponent<scene::Button>()->onClick.subscribe([this, target] { pick(target); });
    }
    scene::Node* c = button(panel, "Cancel", "Cancel", -320 - kRowHeight * static_cast<float>(n),
                            scene::Color::rgba8(120, 128, 140, 255));
    taps_ += c->getComponent<scene::Button>()->onClick.subscribe([this] { cancel(); });
    root_ = root.handle();
}

void SandboxShareSheet::pick(const std::string& target) {
    if (!pending_) return;
    if (std::find(std::begin(kTargets), std::end(kTargets), target) == std::end(kTargets)) return;
    finish(ShareResult::Completed, target);
}

void SandboxShareSheet::cancel() {
    if (pending_) finish(ShareResult::Cancelled, {});
}

// Needs a pending share, since it dereferences pending_; the callers check first.
void SandboxShareSheet::finish(ShareResult result, const std::string& target) {
    shared.push_back({std::move(*pending_), result, target});
    // Moving the content out leaves the optional engaged, so it is reset to mark the share as
    // ended.
    pending_.reset();
    Done done = std::move(done_);
    // A moved-from std::function has an unspecified value, so done_ is cleared explicitly.
    done_ = nullptr;
    if (scene::Node* root = root_.get()) {
        root->setActive(false);
        root->destroy();  // at the end of the frame: the tap that closed it is still running
        root_ = {};
    }
    Log::log(std::string("share sheet: ") + ShareResultName(result) + (target.empty() ? "" : " to " + target));
    if (!done) return;
    // The caller hears of it from the next frame on, never inside the tap or the share() call.
    queue_.later([done = std::move(done), result, target] { done(result, target); });
}

}  // namespace zorvex::sim

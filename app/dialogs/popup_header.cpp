/*
 * Switches a dialog header between icons: a child named after the header type if there is one,
 * otherwise a picture resolved by name and put into a shared image node. SetIcon drives it: the
 * icon table is built on first use, the old icon is hidden, the new one shown, and the canvas
 * sorting order is raised by one until a short routine or onDisable takes it back. The undo
 * counter at the end is separate and advances a static count that its instances share.
 */
#include "app/dialogs/popup_header.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/popup_window.h"
#include "platform/scene/pictures.h"

namespace zorvex {

// trans doubles as the done flag, so awake and buildIcons may both call this in either order.
void PopupHeader::bind() {
    if (trans) return;
    trans = &node();
    canvas = node().getComponent<scene::Canvas>();
}

void PopupHeader::buildIcons() {
    if (iconsBuilt_) return;
    bind();
    iconsBuilt_ = true;
    // A type without a child gets no entry in icons; SetIcon takes a missing entry as the sign to
    // load a picture instead.
    for (int i = 0; i < kPopupHeaderTypeCount; ++i) {
        const std::string_view name = popupHeaderTypeName(static_cast<PopupHeaderType>(i));
        if (scene::Node* child = node().findOptional(name)) icons.emplace(std::string(name), child);
    }
    scene::Node* holder = node().findOptional("IconFromResources");
    if (!holder) {
        holder = node().addChild("IconFromResources");
        scene::RectTransform& t = holder->transform();
        t.anchorMin = t.anchorMax = {0.5f, 1.f};
        t.anchoredPosition = {0, 0};
        t.localScale = {1, 1};
    }
    image = holder->getComponent<scene::Image>();
    if (!image) {
        image = &holder->addComponent<scene::Image>();
        image->raycastTarget = false;
    }
}

void PopupHeader::SetActive(bool value) { node().setActive(value); }

float PopupHeader::height() const { return attached() ? node().size().y : 0.f; }

float PopupHeader::reach() const {
    if (!attached()) return 0;
    // Starting at 0 means an icon that ends above the header's top edge counts as no reach. A
    // child 100 tall with pivot 0.5, scale 1 and y -20 reaches 50 + 20 = 70; a header scale of 0.5
    // makes that 35.
    float lowest = 0;
    for (const auto& child : node().children()) {
        if (!child->activeSelf()) continue;
        const scene::RectTransform& t = child->transform();
        // Children hang from the header's top edge: how far below it their bottom edge is.
        const float below = child->size().y * t.pivot.y * t.localScale.y - t.anchoredPosition.y;
        lowest = std::max(lowest, below);
    }
    return lowest * node().transform().localScale.y;
}

void PopupHeader::SetIcon(PopupHeaderType type, float height) {
    buildIcons();
    for (auto& [name, child] : icons) child->setActive(false);
    image->node().setActive(false);
    const std::string_view name = popupHeaderTypeName(type);
    auto it = name.empty() ? icons.end() : icons.find(name);
    if (it != icons.end()) {
        it->second->setActive(true);
    } else {
        const std::string_view icon = popupHeaderIconName(type);
        // Both early returns come after the old icons are hidden but before the header's active
        // state, height and sorting order are touched.
        if (icon.empty()) return;
        const std::string picture = PopupWindow::ResolvePicture({}, icon);
        if (picture.empty()) return;
        image->sprite = picture;
        image->color = scene::Color::white();
        image->setNativeSize();
        image->node().setActive(true);
    }
    node().setActive(true);
    node().setHeight(height);
    // Raised for a moment, so the renderer sorts the header above the window again.
    if (canvas) {
        // Calling again within the delay only restarts the timer; without raised_ the order would
        // go up twice and come down once.
        if (!raised_) {
            canvas->sortingOrder += 1;
            raised_ = true;
        }
        if (lowerOrder_) routines().stop(lowerOrder_);
        // The header is passed as a parameter because a coroutine keeps its parameters, while
        // captures would die with this temporary lambda.
        lowerOrder_ = startRoutine([](PopupHeader* self) -> Routine {
            co_await seconds(0.01);
            self->lower();
        }(this));
    }
}

void PopupHeader::lower() {
    if (raised_ && canvas) canvas->sortingOrder -= 1;
    raised_ = false;
    lowerOrder_ = 0;
}

// A header disabled before the delay ends gives the extra step back here; with raised_ cleared, a
// later lower() leaves the order alone.
void PopupHeader::onDisable() { lower(); }

void PopupHeader::SetImage(const std::string& picture) {
    buildIcons();
    // Works only on a "Portrait" child, preferring its "Image" child and falling back to the
    // portrait node itself.
    auto it = icons.find("Portrait");
    if (it == icons.end()) return;
    scene::Node* holder = it->second->findOptional("Image");
    if (!holder) holder = it->second;
    if (auto* img = holder->getComponent<scene::Image>()) {
        // Without a picture the stand-in avatar shows, not the last player's portrait.
        img->sprite = picture.empty() ? std::string("no-winner-avatar") : picture;
        img->color = scene::Color::white();
    }
}

float PopupUndoAnimation::count = 0;

void PopupUndoAnimation::awake() { label = node().getComponent<scene::Text>(); }

std::string PopupUndoAnimation::format(float value) {
    // Rounds down and stays within two digits: 7.9 gives "07", 120 gives "99", -3 gives "00".
    const int whole = std::clamp(static_cast<int>(std::floor(value)), 0, 99);
    std::string s = std::to_string(whole);
    return whole < 10 ? "0" + s : s;
}

void PopupUndoAnimation::update() {
    // A frame of 0.02 s adds 3.
    count = std::min(99.f, count + 150.f * static_cast<float>(deltaTime()));
    if (label) label->setText(format(count));
}

}  // namespace zorvex

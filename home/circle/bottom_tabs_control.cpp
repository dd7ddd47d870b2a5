/*
 * Switches the menu's contents from a row of tab buttons and keeps the highlight and icons lined
 * up with that row. configure stores the layout's paths, awake turns them into nodes and
 * subscribes the buttons, and onEnable applies the selection. Clicks and the once-a-second refresh
 * both go through SelectTab, which switches contents when the index differs from selectedTab.
 * Positions are measured from the buttons as laid out, so they are taken again on enabling and on
 * the timer.
 */
#include "home/circle/bottom_tabs_control.h"

#include <algorithm>

#include "app/sound/sound_manager.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {
namespace {

void show(scene::Node* n, bool visible) {
    if (n) n->setActive(visible);
}

}  // namespace

void BottomTabsControl::registerType() { scene::ComponentRegistry::addController<BottomTabsControl>("BottomTabsControl"); }

void BottomTabsControl::configure(const json& values) {
    scene::LayoutValues v(values, scene::LayoutContext::current());
    v.string("homeContent", paths_[0]);
    v.string("homeTitle", paths_[1]);
    v.string("leaderboardContent", paths_[2]);
    v.string("contactContent", paths_[3]);
    v.string("accountContent", paths_[4]);
    v.finish({"type", "enabled"});
}

void BottomTabsControl::awake() {
    scene::Node* row = bindChild(kButtons);
    for (std::size_t i = 0; i < row->childCount(); ++i) buttons.push_back(row->child(i));
    selector = bindChild(kSelector);
    scene::Node* holders = bindChild(kContents);
    for (std::size_t i = 0; i < holders->childCount(); ++i) contents.push_back(holders->child(i));
    scene::Node* canvas = &node();
    while (canvas->parent()) canvas = canvas->parent();
    // The order must match paths_ as configure fills it. An empty path leaves its pointer null,
    // which show skips.
    scene::Node** targets[] = {&homeContent, &homeTitle, &leaderboardContent, &contactContent, &accountContent};
    for (int i = 0; i < 5; ++i)
        if (!paths_[i].empty()) *targets[i] = canvas->findOptional(paths_[i]);
    const auto* layout = row->getComponent<scene::HorizontalLayoutGroup>();
    const float pad = layout->padding.left + layout->padding.right;
    // The width of a tab if all shared the reference width evenly. placeHolders divides by it, so
    // it skips the stretch when an empty row gives 0.
    baseTabWidth = buttons.empty() ? 0 : (scene::kReferenceWidth - pad) / static_cast<float>(buttons.size());
    for (scene::Node* b : buttons) {
        if (auto* button = b->getComponent<scene::Button>()) events_ += button->onClick.subscribe([this, b] { OnClick(*b); });
    }
    show(homeContent, true);
    show(leaderboardContent, true);
    show(contactContent, true);
}

void BottomTabsControl::onEnable() {
    timer = 0;
    // The first time selectedTab is -1, which SelectTab turns into tab 0 and applies in full.
    SelectTab(selectedTab);
    placeHolders();
}

void BottomTabsControl::update() {
    timer += static_cast<float>(deltaTime());
    if (timer < 1) return;
    timer = 0;
    SelectTab(selectedTab);
    placeHolders();
}

float BottomTabsControl::centreOf(const scene::Node& button) const {
    // On screen the bar may be scaled; positions are in its own units.
    const float width = node().size().x;
    // Undoes the on-screen scale: a 1000-unit bar drawn 500 wide has scale 0.5, so a button centre
    // 100 to the right on screen is 200 in the bar's units. A zero width or scale falls back to 1
    // to avoid dividing by zero.
    const float scale = width > 0 ? node().worldRect().width / width : 1;
    return (button.worldRect().center().x - node().worldRect().center().x) / (scale > 0 ? scale : 1);
}

void BottomTabsControl::placeHolders() {
    for (std::size_t i = 0; i < contents.size() && i < buttons.size(); ++i) {
        scene::RectTransform& t = contents[i]->transform();
        t.anchoredPosition = {centreOf(*buttons[i]), t.anchoredPosition.y};
    }
    scaleIcons();
    if (!buttons.empty() && baseTabWidth > 0) {
        // The highlight stretches with the last button's real width: 300 against a base of 250
        // gives 1.2.
        const float s = buttons.back()->size().x / baseTabWidth;
        selector->transform().localScale = {s, selector->transform().localScale.y};
    }
}

void BottomTabsControl::scaleIcons() {
    for (std::size_t i = 0; i < contents.size(); ++i) {
        scene::Node* icon = contents[i]->findOptional("Icon");
        if (!icon) continue;
        const float s = static_cast<int>(i) == selectedTab ? kIconScale : kOtherIconScale;
        icon->transform().localScale = {s, s};
    }
}

void BottomTabsControl::OnClick(scene::Node& button) {
    const int index = static_cast<int>(button.siblingIndex());
    if (index != selectedTab) SoundManager::PlayClick();
    SelectTab(index);
}

// Out-of-range indexes are clamped: with four buttons, -1 becomes 0 and 9 becomes 3. The highlight
// moves before the check for an unchanged tab, which lets the timer re-centre it without switching
// contents.
void BottomTabsControl::SelectTab(int index) {
    index = std::max(index, 0);
    if (buttons.empty()) return;
    index = std::min(index, static_cast<int>(buttons.size()) - 1);
    scene::RectTransform& t = selector->transform();
    t.anchoredPosition = {centreOf(*buttons[static_cast<std::size_t>(index)]), t.anchoredPosition.y};
    if (index == selectedTab) {
        scaleIcons();
        return;
    }
    selectedTab = index;
    scaleIcons();
    switch (index) {
        case 0: show(homeContent, true); show(homeTitle, true); show(leaderboardContent, false); show(contactContent, false); show(accountContent, false); break;
        case 1: show(homeContent, true); show(homeTitle, false); show(leaderboardContent, true); show(contactContent, false); show(accountContent, false); break;
        case 2: show(homeContent, false); show(leaderboardContent, false); show(contactContent, true); show(accountContent, false); break;
        default: show(homeContent, false); show(leaderboardContent, false); show(contactContent, false); show(accountContent, true); break;
    }
}

}  // namespace zorvex::home

/*
 * Fills the levels of the player's circle from the session's connections and runs the fade that
 * shows one of them. Refresh writes the same level order into the accordion groups and the tabs,
 * so one index serves for both. Tapping a tab does not select it directly: it calls ShowCircle,
 * which stores the index, and update calls CircleTabs::SelectTab once the view has partly faded,
 * then fades it back in. ShowCircle and IsVisible work through instance, which awake sets and
 * onDestroy clears. Rings are added separately with AddCircle and AddToCircle and are removed on
 * closing.
 */
#include "home/circle/circle_screen_control.h"

#include <algorithm>

#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"
#include "app/widgets/portrait_control.h"
#include "game/session/game.h"
#include "home/circle/accordion_control.h"
#include "home/circle/bottom_tabs_control.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {
namespace {

// A missing child or component gives null, which paint and SetTotals skip, so a tab may leave
// parts out.
template <class T>
T* part(scene::Node& tab, std::string_view path) {
    scene::Node* n = tab.findOptional(path);
    return n ? n->getComponent<T>() : nullptr;
}

template <class T>
void paint(T* graphic, const scene::Color& c) {
    if (graphic) graphic->color = c;
}

scene::Color colorOf(const scene::Graphic* g) { return g ? g->color : scene::Color::white(); }

// Id 12 with image "a.png" gives "12-a.png"; an empty image gives no request.
std::optional<std::string> portraitRequest(std::int32_t id, const std::string& image) {
    if (image.empty()) return std::nullopt;
    return std::to_string(id) + "-" + image;
}

}  // namespace

std::vector<CircleLevel> CircleLevels(const ConnectionsPayload& connections) {
    // Three levels come back even when the lists are empty, and their order fixes the tab and
    // group indexes: 0 friends, 1 followed, 2 followers.
    std::vector<CircleLevel> levels(3);
    levels[0] = {"Level 1", "Your Friends", {}};
    for (const LeaderboardEntryPayload& f : connections.friendsData())
        levels[0].people.push_back({portraitRequest(f.user->id, f.user->profile_image), f.user->username, static_cast<float>(f.score)});
    levels[1] = {"Level 2", "Players You Follow", {}};
    for (const UserChallengePayload& u : connections.following)
        levels[1].people.push_back({portraitRequest(u.id, u.profile_image), u.username, static_cast<float>(u.todayScore)});
    levels[2] = {"Level 3", "Your Followers", {}};
    for (const UserChallengePayload& u : connections.followers)
        levels[2].people.push_back({portraitRequest(u.id, u.profile_image), u.username, static_cast<float>(u.todayScore)});
    return levels;
}

// ---- CircleTabs ----

void CircleTabs::configure(const json& values) {
    scene::LayoutValues v(values, scene::LayoutContext::current());
    v.color("digitColor", digitColor);
    v.color("titleColor", titleColor);
    v.color("frameColor", frameColor);
    v.finish({"type", "enabled"});
}

void CircleTabs::bind() {
    // Taken once. Another pass would add the tabs twice and, after a selection, could read the
    // selected colours as the resting ones. SetTotals binds too, because the screen's awake
    // reaches it through Refresh, possibly before this control wakes.
    if (!tabs.empty()) return;
    for (std::size_t i = 0; i < node().childCount(); ++i) {
        scene::Node& obj = *node().child(i);
        CircleTabInfo t;
        t.obj = &obj;
        t.image = obj.getComponent<scene::Image>();
        t.valueText = part<scene::Text>(obj, "Tab/Value");
        t.labelText = part<scene::Text>(obj, "Tab/Title");
        t.usersIcon = part<scene::Image>(obj, "Tab/Users/Icon");
        t.usersText = part<scene::Text>(obj, "Tab/Users/Label");
        t.amountText = part<scene::Text>(obj, "Tab/Amount/Label");
        t.frameImage = part<scene::Image>(obj, "Tab/Users");
        t.baseImage = part<scene::Image>(obj, "Tab/Amount");
        tabs.push_back(t);
    }
    if (tabs.empty()) return;
    // The other tabs keep the colours the layout gave the first one.
    const CircleTabInfo& first = tabs.front();
    valueColor = colorOf(first.valueText);
    labelColor = colorOf(first.labelText);
    usersColor = colorOf(first.usersText);
    iconColor = colorOf(first.usersIcon);
    amountColor = colorOf(first.amountText);
    usersFrameColor = colorOf(first.frameImage);
    baseColor = colorOf(first.baseImage);
}

void CircleTabs::awake() {
    bind();
    for (CircleTabInfo& t : tabs) {
        if (auto* b = t.obj->getComponent<scene::Button>()) {
            scene::Node* obj = t.obj;
            events_ += b->onClick.subscribe([this, obj] { SelectTab(*obj); });
        }
    }
}

void CircleTabs::SelectTab(scene::Node& obj) {
    SoundManager::PlayClick();
    bind();
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].obj == &obj) CircleScreenControl::ShowCircle(static_cast<int>(i));
}

void CircleTabs::ViewAll() {
    SoundManager::PlayClick();
    AccordionControl::CollapseAll();
    // No tab has index -1, so SelectTab(int) returns early when the fade gets there: no group is
    // opened and the tab colours stay as they are.
    CircleScreenControl::ShowCircle(-1);
}

void CircleTabs::SelectTab(int index) {
    bind();
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    selected = index;
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        CircleTabInfo& t = tabs[static_cast<std::size_t>(i)];
        const bool on = i == index;
        paint(t.valueText, on ? digitColor : valueColor);
        paint(t.labelText, on ? titleColor : labelColor);
        paint(t.usersIcon, on ? scene::Color::white() : iconColor);
        paint(t.usersText, on ? scene::Color::white() : usersColor);
        paint(t.amountText, on ? scene::Color::white() : amountColor);
        paint(t.frameImage, on ? frameColor : usersFrameColor);
        paint(t.baseImage, on ? frameColor : baseColor);
        if (t.image) t.image->color = t.image->color.withAlpha(on ? 1.f : 0.f);
    }
    AccordionControl::Show(index);
}

void CircleTabs::SetTotals(int index, std::size_t people, double amount) {
    bind();
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    CircleTabInfo& t = tabs[static_cast<std::size_t>(index)];
    if (t.usersText) t.usersText->setText(std::to_string(people));
    if (t.amountText) t.amountText->setText(FormatDollars(amount));
}

// ---- CircleScreenControl ----

void RegisterCircleControllers() {
    // registerType adds this name along with the others, so once it is found a second call does
    // nothing.
    if (!scene::ComponentRegistry::has("CircleScreenControl")) CircleScreenControl::registerType();
}

void CircleScreenControl::registerType() {
    scene::ComponentRegistry::addController<AccordionRowControl>("AccordionRowControl");
    scene::ComponentRegistry::addController<AccordionGroupControl>("AccordionGroupControl");
    scene::ComponentRegistry::addController<AccordionControl>("AccordionControl");
    scene::ComponentRegistry::addController<CircleRingControl>("CircleRingControl");
    scene::ComponentRegistry::addController<CircleTabs>("CircleTabs");
    scene::ComponentRegistry::addController<CircleScreenControl>("CircleScreenControl");
    BottomTabsControl::registerType();
}

void CircleScreenControl::awake() {
    instance = this;
    circles = bindChild(kCircles);
    canvasGroup = circles->getComponent<scene::CanvasGroup>();
    profilePrefab = bindChild(kProfile);
    profilePrefab->setActive(false);
    circleTrans = bindChild(kCircle);
    ringsContainer = bindChild(kRings);
    ringPrefab = bindChild(kRing);
    ringPrefab->setActive(false);
    // ringPrefab stays usable after this because ringTemplate_ owns the detached node.
    ringTemplate_ = ringPrefab->detach();  // kept as the template only
    tabs = bindChild(kTabs)->getComponent<CircleTabs>();
    accordion = bindChild(kAccordion)->getComponent<AccordionControl>();
    // Must come before Refresh, whose static accordion calls work through the instance that bind
    // sets.
    accordion->bind();
    events_ += bindChild(kBack)->getComponent<scene::Button>()->onClick.subscribe([this] { BackButton(); });
    Refresh();
    node().setActive(false);
}

void CircleScreenControl::onDestroy() {
    clearRings();
    // Another screen may have taken over the instance by now; it must not be cleared then.
    if (instance == this) instance = nullptr;
}

void CircleScreenControl::Refresh() {
    // Cleared first, or the levels would be added again after the old ones. Without a user or
    // connections the levels are still made, with 0 people and a sum of 0.
    AccordionControl::Clear();
    const auto& user = Game::payload().user;
    const std::vector<CircleLevel> levels = CircleLevels(user && user->connections ? *user->connections : ConnectionsPayload{});
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int g = AccordionControl::AddList(levels[i].title, levels[i].name);
        double sum = 0;
        for (const CircleLevel::Person& p : levels[i].people) {
            AccordionControl::AddToList(g, p.image, p.name, p.value);
            sum += p.value;
        }
        tabs->SetTotals(static_cast<int>(i), levels[i].people.size(), sum);
    }
}

bool CircleScreenControl::IsVisible() { return instance && instance->node().activeInHierarchy(); }

void CircleScreenControl::ShowCircle(int index) {
    if (!instance) return;
    // The record is read again on opening from hidden; changing tabs on an open screen keeps the
    // groups as they are.
    if (!instance->node().activeSelf()) {
        instance->node().setActive(true);
        instance->Refresh();
    }
    // The fade starts from wherever lerp stands: from 1 it first runs down, while from 0 update
    // picks the tab and turns to fading in within one frame.
    instance->lerpTarget = 0;
    instance->opening_ = 1;
    instance->openingIndex_ = index;
}

void CircleScreenControl::BackButton() {
    SoundManager::PlayClick();
    clearRings();
    // Drops a tab change still waiting. lerp keeps its value, and ShowCircle sets its target anew.
    opening_ = 0;
    node().setActive(false);
}

void CircleScreenControl::lateUpdate() {
    if (!backPressed_) return;
    backPressed_ = false;
    BackButton();
}

void CircleScreenControl::clearRings() {
    for (CircleRingControl* r : rings) r->node().destroy();
    rings.clear();
}

// A circle is a pair of rings, and pairs alternate between even and odd. The distance uses the
// count after push_back: the first pair gets 560 and 860, the second 1160 and 1460. Returns the
// pair's index, 0 for the first.
int CircleScreenControl::AddCircle() {
    const bool odd = (rings.size() / 2) % 2 == 1;
    for (int k = 0; k < 2; ++k) {
        scene::Node& made = scene::instantiate(*ringPrefab, ringsContainer);
        made.setName("Ring" + std::to_string(rings.size()));
        made.transform().anchoredPosition = {0, 0};
        made.transform().localScale = {1, 1};
        made.setActive(true);
        auto* ring = made.getComponent<CircleRingControl>();
        rings.push_back(ring);
        ring->SetOffset(odd, 300.f * static_cast<float>(rings.size()) + 260.f);
    }
    return static_cast<int>(rings.size()) / 2 - 1;
}

void CircleScreenControl::AddToCircle(int index, const std::optional<std::string>& image, const std::string& name, float value) {
    if (index < 0 || static_cast<std::size_t>(index) >= rings.size() / 2) return;
    // People go on the second ring of the pair: index 1 uses rings[3].
    CircleRingControl* ring = rings[static_cast<std::size_t>(2 * index + 1)];
    scene::Node& person = scene::instantiate(*profilePrefab, &ring->node());
    if (auto* p = person.getComponent<PortraitControl>()) p->Set(std::nullopt, image, name, value, std::string("${0}"), false, 1, 1.04f);
    person.setActive(true);
    // Scale grows with the value up to a cap: 0 gives 0.7, 30 gives 0.8, and 90 or more gives 1.
    ring->Add(person, std::min(value / 300.f + 0.7f, 1.f));
}

void CircleScreenControl::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (scenes && scenes->keyDownThisFrame(scene::Key::Back) && !PopupWindow::IsVisible()) {
        // Closed after every update of this frame, so the menu does not take the same key as a
        // back press on its home page.
        backPressed_ = true;
        return;
    }
    if (opening_ == 1 && lerp <= 0.5f) {
        tabs->SelectTab(openingIndex_);
        opening_ = 2;
    }
    // The exact comparison works because the fade-out below snaps lerp to 0 once it is under 0.2.
    if (opening_ == 2 && lerp == 0) {
        lerpTarget = 1;
        opening_ = 0;
    }
    if (lerp == lerpTarget) return;
    const float dt = static_cast<float>(deltaTime());
    float scale = 1;
    if (lerpTarget == 0) {
        lerp += (0 - lerp) * std::clamp(5 * dt, 0.f, 1.f);
        if (lerp < 0.2f) lerp = 0;
        // Alpha reaches 0 at lerp 0.6 (2.5 * 0.6 - 1.5), ahead of the 0.5 at which the tab
        // changes.
        canvasGroup->alpha = 2.5f * std::clamp(lerp, 0.f, 1.f) - 1.5f;
        scale = std::clamp(lerp, 0.f, 1.f);
    } else {
        lerp += (1 - lerp) * std::clamp(3 * dt, 0.f, 1.f);
        // Easing closes just a part of the gap each frame; the snap ends it, so the check above
        // can stop the work.
        if (lerp > 0.9995f) lerp = 1;
        canvasGroup->alpha = std::clamp(lerp, 0.f, 1.f);
        // Fading in zooms down from double size: lerp 0.25 gives 1.75, and 1 gives 1.
        scale = 2 - std::clamp(lerp, 0.f, 1.f);
    }
    ringsContainer->transform().localScale = {scale, scale};
    circleTrans->transform().localScale = {scale, scale};
}

}  // namespace zorvex::home

/*
 * Builds a page carousel that wraps around and drives it frame by frame. start() sets a copy at
 * each end of the pages; easing onto a copy and then jumping to its original makes the wrap.
 * onEnable(), update() and SkipOnboarding() do nothing until start() has set started_. update()
 * moves between being held, easing to a page and settling after a release, sharing index, center
 * and timer. Panels must be hidden before start(), because it makes the markers and the layout
 * once from the pages it finds.
 */
#include "app/onboard/onboard.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/popup_window.h"
#include "app/onboard/modal.h"
#include "app/onboard/modal_manager.h"
#include "app/onboard/phone_login_modal.h"
#include "app/settings_screen/help_control.h"
#include "app/sound/sound_manager.h"
#include "app/utils/kelvo_utils.h"
#include "game/session/game.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

namespace {
constexpr double kFirstAdvance = 5.0;   // seconds after the carousel is enabled
constexpr double kNextAdvance = 4.0;    // seconds between automatic pages
// This and the drag threshold are in scroll units, where the whole content spans 0 to 1. With 12
// pages one page is 1/11, about 0.091, so a drag of 0.0075 is about a twelfth of a page.
constexpr float kSettle = 0.0005f;      // close enough to the page: snap
constexpr float kDragThreshold = 0.0075f;  // a drag this far turns the page

void stretch(scene::Node& n) {
    scene::RectTransform& t = n.transform();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 1};
    t.sizeDelta = {0, 0};
    t.anchoredPosition = {0, 0};
    t.localScale = {1, 1};
}
}  // namespace

void Onboard::registerType() { scene::ComponentRegistry::addController<Onboard>("Onboard"); }

Routine ShowOnboard(OnboardFade& fade, float alpha) {
    if (!fade.container) co_return;
    if (!fade.group) {
        Onboard* made = Onboard::Create(*fade.container);
        if (!made) co_return;
        fade.group = made->node().getComponent<scene::CanvasGroup>();
        if (!fade.group) fade.group = &made->node().addComponent<scene::CanvasGroup>();
    }
    scene::CanvasGroup* group = fade.group;
    group->alpha = std::max(alpha, fade.initAlpha);
    fade.container->setActive(true);
    fade.initAlpha = 1;
    while (true) {
        // Alpha grows by the frame's seconds, so a fade from 0 takes about one second and one from
        // 0.4 about 0.6 s. At full opacity the loop ends without waiting a frame.
        group->alpha = std::min(1.f, group->alpha + static_cast<float>(scene::Behaviour::deltaTime()));
        if (group->alpha >= 1.f) break;
        co_await nextFrame();
    }
    if (fade.loadingIndicator) fade.loadingIndicator->setActive(false);
}

void RegisterOnboardControllers() {
    // The carousel's own name stands for the whole set, so a second call registers nothing twice.
    if (scene::ComponentRegistry::has("Onboard")) return;
    Onboard::registerType();
    ModalManager::registerType();
    Modal::registerType();
    PhoneLoginModal::registerType();
}

Onboard* Onboard::Create(scene::Node& container, const char* prefab) {
    scene::Node* made = scene::Resources::instantiate(prefab, &container);
    if (!made) {
        Log::error(std::string("onboarding: no carousel \"") + prefab + "\"");
        return nullptr;
    }
    made->setSiblingIndex(0);
    stretch(*made);
    return made->getComponentInChildren<Onboard>(true);
}

void Onboard::configure(const json& values) {
    scene::LayoutValues v(values, scene::LayoutContext::current());
    auto names = [&](std::string_view key, std::vector<std::string>& out) {
        json list;
        if (!v.array(key, list)) return;
        for (std::size_t i = 0; i < list.length(); ++i) {
            const json item = list.value(i);
            if (item.type() != jsonType::_string) v.fail(key, "a page name must be a text");
            out.push_back(item.string_value());
        }
    };
    // Only names are stored here; awake() turns them into page nodes, so the values must be
    // configured before it runs.
    names("leaderboardPanels", leaderboardNames_);
    names("challengePanels", challengeNames_);
    v.finish({"type", "enabled"});
}

void Onboard::awake() {
    instance = this;
    scrollView = bindChild(kScroll)->getComponent<scene::ScrollRect>();
    content_ = bindChild(kContent);
    dot = bindChild(kDot);
    smallDot = bindChild(kSmallDot);
    // The canvas the carousel belongs to: the help canvas it was made in, or its own node.
    canvas = &node();
    // The nearest canvas wins, beginning with this node; OnBackButton() hides whatever is found
    // here.
    for (scene::Node* n = &node(); n; n = n->parent())
        if (n->getComponent<scene::Canvas>()) {
            canvas = n;
            break;
        }
    for (const std::string& name : leaderboardNames_) leaderboardPanels.push_back(&content_->find(name));
    for (const std::string& name : challengeNames_) challengePanels.push_back(&content_->find(name));
    if (scene::Node* skip = bindChild(kSkip))
        events_ += skip->getComponent<scene::Button>()->onClick.subscribe([] {
            SoundManager::PlayClick();
            SkipOnboarding();
        });
    if (scene::Node* back = bindChild(kBack))
        events_ += back->getComponent<scene::Button>()->onClick.subscribe([this] { OnBackButton(); });
    if (scene::Node* rules = bindChild(kRules))
        events_ += rules->getComponent<scene::Button>()->onClick.subscribe([this] { OpenHelp(); });
}

void Onboard::onDestroy() {
    if (instance == this) instance = nullptr;
}

scene::Behaviour* Onboard::findSplash() const {
    for (const scene::Node* n = node().parent(); n; n = n->parent())
        if (auto* s = dynamic_cast<scene::Behaviour*>(n->getComponentByName("Splash"))) return s;
    return nullptr;
}

int Onboard::pageCount() const { return static_cast<int>(content_->childCount()); }

float Onboard::position() const { return scrollView->horizontalNormalizedPosition(); }

void Onboard::setPosition(float p) { scrollView->setHorizontalNormalizedPosition(p); }

void Onboard::start() {
    const std::size_t n = content_->childCount();
    if (n < 2) throw scene::SceneError(content_->path() + ": a carousel needs at least two pages");
    // One marker per page: the big dot and the small template are two of them.
    scene::Node* dots = smallDot->parent();
    // n was read before the copies are added, so they get no marker. With 5 pages this makes
    // SmallDot2 to SmallDot4.
    for (std::size_t i = 2; i < n; ++i) scene::instantiate(*smallDot, dots).setName("SmallDot" + std::to_string(i));
    // The wrap: a copy of the last page in front, a copy of the first behind.
    scene::Node* first = content_->child(0);
    // Both originals are taken before the front copy shifts the indexes. Pages P1 to P5 become
    // P5Copy, P1 to P5, P1Copy, so the real ones hold indexes 1 to 5 of 0 to 6.
    scene::Node* last = content_->child(n - 1);
    scene::Node& frontCopy = scene::instantiate(*last, content_);
    frontCopy.setName(last->name() + "Copy");
    frontCopy.setSiblingIndex(0);
    scene::instantiate(*first, content_).setName(first->name() + "Copy");
    splash = findSplash();
    // On the start screen the carousel offers its skip; as a help it closes and links the rules.
    if (scene::Node* skip = bindChild(kSkip)) skip->setActive(splash != nullptr);
    if (scene::Node* back = bindChild(kBack)) back->setActive(splash == nullptr);
    if (scene::Node* rules = bindChild(kRules)) rules->setActive(splash == nullptr);
    layoutPages();
    started_ = true;
    enable();
}

void Onboard::layoutPages() {
    // Every page as wide as the view, side by side.
    const scene::Node* viewport = scrollView->viewport();
    float width = viewport ? viewport->size().x : 0.f;
    // A viewport without a width yet would give pages of no width, all at the same spot.
    if (width <= 0) width = 1080.f;
    const std::size_t count = content_->childCount();
    scene::RectTransform& ct = content_->transform();
    ct.anchorMin = {0, 0};
    ct.anchorMax = {0, 1};
    ct.pivot = {0, 0.5f};
    // The copies count as well: 7 children at 1080 make the content 7560 wide.
    ct.sizeDelta = {width * static_cast<float>(count), 0};
    ct.anchoredPosition = {0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        scene::RectTransform& t = content_->child(i)->transform();
        t.anchorMin = {0, 0};
        t.anchorMax = {0, 1};
        t.pivot = {0, 0.5f};
        t.sizeDelta = {width, 0};
        t.anchoredPosition = {width * static_cast<float>(i), 0};
    }
}

void Onboard::onEnable() {
    // An enable before start() is passed over, as the copies and layout do not exist yet; start()
    // calls enable() itself.
    if (started_) enable();
}

void Onboard::enable() {
    timer = time() + kFirstAdvance;
    index = std::clamp(initialIndex, 0, pageCount() - 1);
    center = false;
    // Position 0 is the first child and 1 the last, hence the division by one less than the count.
    // Index 1 of 7 pages gives 1/6, the first real page.
    setPosition(static_cast<float>(index) / static_cast<float>(pageCount() - 1));
    moveMarker();
}

void Onboard::moveMarker() {
    const int pages = pageCount();
    // The front copy shifts real pages by one: with 7 pages, indexes 1 to 5 put the marker at 0 to
    // 4. Index 6, the copy of the first page, puts it back at 0.
    const int at = index == pages - 1 ? 0 : std::max(0, index - 1);
    dot->setSiblingIndex(static_cast<std::size_t>(at));
}

void Onboard::update() {
    if (!started_) return;
    const int pages = pageCount();
    if (pages < 2) return;
    const float a = 1.f / static_cast<float>(pages - 1);
    scene::SceneManager* scenes = scene::SceneManager::current();

    // splash is cleared once the skip target is reached, so findSplash() is asked again to tell
    // the start screen from the help. A visible popup keeps the key from closing the canvas.
    if (scenes && !splash && !findSplash() && !PopupWindow::IsVisible() && scenes->keyDownThisFrame(scene::Key::Back)) {
        OnBackButton();
        return;
    }
    const bool held = scrollView->dragging() || (scenes && scenes->pointerHeld());
    if (held) {
        // The player has the carousel: a copy page gives way to the page it copies.
        if (center && (index == 0 || index == pages - 1)) {
            index = index == 0 ? pages - 2 : 1;
            setPosition(a * static_cast<float>(index));
        }
        center = false;
        // Set again on every held frame, so the next automatic page comes 4 s after the release.
        timer = time() + kNextAdvance;
        return;
    }
    if (time() > timer) {
        index = index + 1 >= pages ? 0 : index + 1;
        timer = time() + kNextAdvance;
        center = true;
        moveMarker();
    }
    if (center) {
        const float target = a * static_cast<float>(index);
        const float p = position();
        // The step is a share of the remaining distance, about 1/12 at 60 frames a second. The
        // upper limit makes a frame longer than 0.2 s land on the target instead of passing it.
        const float k = std::clamp(5.f * static_cast<float>(deltaTime()), 0.f, 1.f);
        const float next = p + (target - p) * k;
        if (std::fabs(target - next) < kSettle) {
            // The jump from a copy to its original is not seen, as both show the same page.
            if (index == 0) index = pages - 2;
            else if (index == pages - 1) index = 1;
            setPosition(a * static_cast<float>(index));
            center = false;
        } else {
            setPosition(next);
        }
    } else {
        // Let go: settle on the page the drag points to.
        center = true;
        const float p = position();
        const float target = a * static_cast<float>(index);
        // One release turns at most one page, however long the drag. With 7 pages and index 2 the
        // target is 0.333: letting go at 0.35 moves on to index 3, at 0.337 it stays.
        if (p < target - kDragThreshold) index -= 1;
        else if (p > target + kDragThreshold) index += 1;
        // While splash is set the lower limit is 1, which keeps the carousel from settling on the
        // front copy.
        index = std::clamp(index, splash ? 1 : 0, pages - 1);
        moveMarker();
    }
    if (index >= kSkipTarget && splash) splash = nullptr;
}

void Onboard::SkipOnboarding() {
    Onboard* self = instance;
    if (!self || !self->started_) return;
    self->timer = time() + kFirstAdvance;
    // The limit keeps the index inside a shorter carousel. With 12 children, copies included,
    // index 10 is the last real page.
    self->index = std::min(kSkipTarget, self->pageCount() - 1);
    self->center = false;
    self->setPosition(static_cast<float>(self->index) / static_cast<float>(self->pageCount() - 1));
    self->moveMarker();
    if (self->splash && self->index >= kSkipTarget) self->splash = nullptr;
}

void Onboard::hidePanels(std::vector<scene::Node*>& pages) {
    // Out of the content at once (the page count is right from now on), freed at the end of
    // the frame.
    for (scene::Node* page : pages) {
        page->setActive(false);
        page->setParent(&node());
        page->destroy();
    }
    // The nodes are about to be freed, so the pointers must go; a second call then finds nothing
    // to hide.
    pages.clear();
}

void Onboard::HideLeaderboardPanels() { hidePanels(leaderboardPanels); }

void Onboard::HideChallengePanels() { hidePanels(challengePanels); }

void Onboard::OpenHelp() {
    SoundManager::PlayClick();
    // The lambda captures nothing because its closure ends with this statement while the routine
    // is still waiting; a captured value would be gone after the delay.
    startRoutine([]() -> Routine {
        co_await seconds(0.1);
        KelvoUtils::OpenWeb(Game::settings().WebPage(HelpControl::kGameRules));
    }());
}

void Onboard::OnBackButton() {
    SoundManager::PlayClick();
    // The canvas is deactivated, not destroyed; enabling the carousel again takes it back to
    // initialIndex.
    canvas->setActive(false);
}

}  // namespace zorvex

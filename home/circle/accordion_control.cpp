/*
 * Builds and lays out a list of collapsible groups, each with rows of a player and an amount. The
 * static calls act on the live accordion: AddList() copies the group template and returns an
 * index, which AddToList() and Show() take. Each group copies its own row template and keeps its
 * totals current. Opening one group reports to the accordion, which closes the others. Positions
 * are recomputed every frame, rows in the group's lateUpdate() and groups in the accordion's
 * update(), so adding or toggling needs no layout call.
 */
#include "home/circle/accordion_control.h"

#include "app/widgets/portrait_control.h"
#include "net/records/number_format.h"
#include "platform/log.h"

namespace zorvex::home {

void AccordionRowControl::bind() {
    if (portrait_) return;
    portrait_ = node().getComponent<PortraitControl>();
    if (!portrait_) throw scene::SceneError("accordion: a row without a PortraitControl");
    // Called directly so the portrait is set up before the first Set(), which may come before its
    // own awake().
    portrait_->awake();
    if (scene::Node* r = bindChild(kRank)) rank_ = r->getComponent<scene::Text>();
}

void AccordionRowControl::Set(int index, const std::optional<std::string>& image, const std::string& name, float v) {
    bind();
    value = v;
    portrait_->Set(std::nullopt, image, name, v, std::string("N2"), false, 1, 1.04f);
    if (rank_) rank_->setText(std::to_string(index));
    // Only odd rows show their background, so rows 1, 3 and 5 are banded.
    if (auto* background = node().getComponent<scene::Image>()) background->setEnabled((index % 2) == 1);
    if (portrait_->pointsObj) {
        // Measured after the portrait has been set, since the scale depends on the length of the
        // points text now shown.
        const float s = PointsScale(portrait_->PointsText().size());
        portrait_->pointsObj->transform().localScale = {s, s};
    }
}

void AccordionGroupControl::bind() {
    if (toggle) return;
    toggle = bindChild(kToggle)->getComponent<scene::Toggle>();
    title = bindChild(kTitle)->getComponent<scene::Text>();
    name = bindChild(kName)->getComponent<scene::Text>();
    count = bindChild(kCount)->getComponent<scene::Text>();
    amount = bindChild(kAmount)->getComponent<scene::Text>();
    content = bindChild(kContent);
    layoutElement = content->getComponent<scene::LayoutElement>();
    listContent = bindChild(kList);
    if (listContent->childCount() == 0) throw scene::SceneError("accordion: a group has no row template");
    // The first child is the template: it stays hidden, and Add() copies it and activates the
    // copy.
    userPrefab = listContent->child(0);
    userPrefab->setActive(false);
}

void AccordionGroupControl::awake() {
    bind();
    showTotals();
    // The body follows the toggle's starting state here; after that the subscription below keeps
    // them together.
    content->setActive(toggle->isOn());
    events_ += toggle->onValueChanged.subscribe([this](bool open) {
        content->setActive(open);
        if (AccordionControl::instance) AccordionControl::instance->OnGroupToggled(*this, open);
    });
}

void AccordionGroupControl::Add(const std::optional<std::string>& image, const std::string& who, float value) {
    bind();
    scene::Node& row = scene::instantiate(*userPrefab, listContent);
    row.setName("Row" + std::to_string(list.size() + 1));
    row.transform().localScale = {1, 1};
    row.setActive(true);
    auto* control = row.getComponent<AccordionRowControl>();
    if (!control) {
        row.destroy();
        Log::error("accordion: the row template has no AccordionRowControl");
        return;
    }
    // The row is not in the list yet, hence the + 1: with two rows present, the new one is "Row3"
    // with rank 3.
    control->Set(static_cast<int>(list.size()) + 1, image, who, value);
    list.push_back(control);
    showTotals();
}

// Sums again from the rows on each call, so the totals cannot drift from the list. Three rows show
// "+3".
void AccordionGroupControl::showTotals() {
    double sum = 0;
    for (const AccordionRowControl* r : list) sum += r->value;
    count->setText("+" + std::to_string(list.size()));
    // An empty group shows "$0", a filled one two decimals.
    amount->setText(list.empty() ? std::string("$0") : FormatDollars(sum));
}

void AccordionGroupControl::SetOpen(bool open) {
    bind();
    toggle->setIsOn(open);
}

// Must add up the same heights as lateUpdate(), because the accordion uses it to reserve room for
// the open body.
float AccordionGroupControl::ListHeight() const {
    float h = 0;
    for (const AccordionRowControl* r : list) h += r->node().transform().sizeDelta.y;
    return h;
}

// Rows of 40, 40 and 50 land at 0, -40 and -80, and the body becomes 130 tall.
void AccordionGroupControl::lateUpdate() {
    // The rows stack from the top of the body; the body is as tall as they are.
    float y = 0;
    for (AccordionRowControl* r : list) {
        scene::RectTransform& t = r->node().transform();
        t.anchoredPosition = {t.anchoredPosition.x, -y};
        y += t.sizeDelta.y;
    }
    layoutElement->preferredHeight = y;
    content->transform().sizeDelta = {content->transform().sizeDelta.x, y};
    listContent->transform().sizeDelta = {listContent->transform().sizeDelta.x, y};
}

void AccordionControl::bind() {
    instance = this;
    if (groupPrefab) return;
    rectTrans = &node();
    if (node().childCount() == 0) throw scene::SceneError("accordion: no group template");
    groupPrefab = node().child(0);
    groupPrefab->setActive(false);
    minHeight = groupPrefab->transform().sizeDelta.y;
    // A positive minimum height on the template's layout element takes precedence over its drawn
    // height.
    if (auto* e = groupPrefab->getComponent<scene::LayoutElement>(); e && e->minHeight > 0) minHeight = e->minHeight;
}

void AccordionControl::awake() {
    instance = this;
    bind();
}

void AccordionControl::onDestroy() {
    if (instance == this) instance = nullptr;
}

// Returns the group's position in the list, or -1 when there is no accordion or the template is
// unusable. Clear() makes earlier indices invalid.
int AccordionControl::AddList(const std::string& title, const std::string& name) {
    if (!instance) return -1;
    instance->bind();
    scene::Node& made = scene::instantiate(*instance->groupPrefab, &instance->node());
    made.setName("Group" + std::to_string(instance->list.size()));
    made.setActive(true);
    auto* group = made.getComponent<AccordionGroupControl>();
    if (!group) {
        made.destroy();
        Log::error("accordion: the group template has no AccordionGroupControl");
        return -1;
    }
    // The title and name pointers are null until the group has bound itself.
    group->bind();
    group->title->setText(title);
    group->name->setText(name);
    instance->list.push_back(group);
    return static_cast<int>(instance->list.size()) - 1;
}

void AccordionControl::AddToList(int index, const std::optional<std::string>& image, const std::string& name, float value) {
    if (!instance || index < 0 || index >= static_cast<int>(instance->list.size())) return;
    instance->list[static_cast<std::size_t>(index)]->Add(image, name, value);
}

void AccordionControl::Show(int index) {
    if (!instance || index < 0 || index >= static_cast<int>(instance->list.size())) return;
    instance->list[static_cast<std::size_t>(index)]->SetOpen(true);
    // Counts only closed headers above the group, which fits because just one group stays open:
    // index 3 with headers of 80 scrolls to 240.
    instance->scrollTarget_ = instance->minHeight * static_cast<float>(index);
    scene::RectTransform& t = instance->node().transform();
    t.anchoredPosition = {t.anchoredPosition.x, instance->scrollTarget_};
    // Again while the layout settles, so the opened group stays in view.
    instance->settleAt_[0] = time() + 0.25;
    instance->settleAt_[1] = time() + 0.5;
}

void AccordionControl::CollapseAll() {
    if (!instance) return;
    for (AccordionGroupControl* g : instance->list) g->SetOpen(false);
}

void AccordionControl::Clear() {
    if (!instance) return;
    for (AccordionGroupControl* g : instance->list) g->node().destroy();
    instance->list.clear();
}

void AccordionControl::OnGroupToggled(AccordionGroupControl& group, bool open) {
    // Closing a group can report back here with `open` false; returning at once ends that chain.
    if (!open) return;
    for (AccordionGroupControl* g : list)
        if (g != &group && g->IsOpen()) g->SetOpen(false);
}

void AccordionControl::update() {
    for (double& at : settleAt_) {
        // A negative time means nothing is pending. Each due time puts the scroll back on its
        // target once and is then switched off.
        if (at >= 0 && time() >= at) {
            at = -1;
            scene::RectTransform& t = node().transform();
            t.anchoredPosition = {t.anchoredPosition.x, scrollTarget_};
        }
    }
    // The groups stack from the top: a header, and the body of an open one.
    float y = 0;
    float total = 0;
    for (AccordionGroupControl* g : list) {
        scene::RectTransform& t = g->node().transform();
        t.anchoredPosition = {t.anchoredPosition.x, -y};
        // With a header of 80, a closed group takes 80 and an open one with 130 of rows takes 210,
        // so the next group starts 210 lower.
        const float h = minHeight + (g->IsOpen() ? g->ListHeight() : 0);
        t.sizeDelta = {t.sizeDelta.x, h};
        y += h;
        total = y;
    }
    scene::RectTransform& self = node().transform();
    // The accordion grows to the sum of its groups, and to 0 when it has none.
    self.sizeDelta = {self.sizeDelta.x, total};
}

}  // namespace zorvex::home

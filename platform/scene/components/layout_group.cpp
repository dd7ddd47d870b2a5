/*
 * Lays out a subtree from the top down, while sizes are measured from the bottom up.
 * rebuildLayout() arranges a node's children, lets its fitter resize it, arranges again for the
 * new size and then descends. Measuring runs through preferredSize(), groupPreferred() and
 * childSize(), which call one another through nested groups. Axis 0 is width and 1 is height; a
 * group's main axis is the one its children run along, the cross axis the other. Positions are in
 * the parent's local space, where y grows upward.
 */
#include "platform/scene/components/layout_group.h"
#include "platform/scene/components/content_size_fitter.h"
#include "platform/scene/components/horizontal_layout_group.h"
#include "platform/scene/components/layout_element.h"
#include "platform/scene/components/text.h"
#include "platform/scene/components/vertical_layout_group.h"

#include <algorithm>

namespace zorvex::scene {

namespace {

// Children that fail this take no space and add no gap, both when measuring and when placing.
bool inLayout(const Node& n) {
    if (!n.activeSelf()) return false;
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled() && e->ignoreLayout) return false;
    return true;
}

// The first enabled group wins. The cast goes through the concrete class because LayoutGroup is a
// separate base from the component, and only the full type lets the compiler adjust the pointer.
const LayoutGroup* groupOf(const Node& n) {
    for (const auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (c->kind() == ComponentKind::VerticalLayoutGroup) return static_cast<const VerticalLayoutGroup*>(c.get());
        if (c->kind() == ComponentKind::HorizontalLayoutGroup) return static_cast<const HorizontalLayoutGroup*>(c.get());
    }
    return nullptr;
}

float paddingOn(const LayoutGroup& g, int axis) { return axis == 0 ? g.padding.left + g.padding.right : g.padding.top + g.padding.bottom; }

bool controls(const LayoutGroup& g, int axis) { return axis == 0 ? g.childControlWidth : g.childControlHeight; }
bool expands(const LayoutGroup& g, int axis) { return axis == 0 ? g.childForceExpandWidth : g.childForceExpandHeight; }

// A child's size as the group sees it on an axis.
float childSize(const LayoutGroup& g, const Node& c, int axis) {
    return controls(g, axis) ? preferredSize(c, axis) : (axis == 0 ? c.size().x : c.size().y);
}

// Sizes add up along the main axis, and the biggest child counts across it. A vertical group with
// heights 30 and 50, spacing 10 and padding 5 above and below asks for 10 + 80 + 10 = 100.
float groupPreferred(const Node& n, const LayoutGroup& g, int axis) {
    const int main = g.isVertical() ? 1 : 0;
    float total = 0, biggest = 0;
    int count = 0;
    for (const auto& ch : n.children()) {
        if (!inLayout(*ch)) continue;
        const float s = childSize(g, *ch, axis);
        total += s;
        biggest = std::max(biggest, s);
        ++count;
    }
    // The max keeps an empty group from subtracting a gap; it asks for its padding alone.
    if (axis == main) return paddingOn(g, axis) + total + g.spacing * static_cast<float>(std::max(0, count - 1));
    return paddingOn(g, axis) + biggest;
}

// Overwrites the child's anchors. With both on one point, sizeDelta is the size itself. For a
// parent with x = -100 and yMax = 50, a 40 by 20 child at left -90, top 40 with a centred pivot
// has its pivot at (-70, 30), so anchoredPosition is (30, -20).
void place(Node& c, const Rect& parent, float left, float top, float w, float h) {
    RectTransform& t = c.transform();
    t.anchorMin = t.anchorMax = {0, 1};
    t.sizeDelta = {w, h};
    // Anchor point is the parent's top-left corner.
    const Vec2 pivotPos{left + w * t.pivot.x, top - h + h * t.pivot.y};
    t.anchoredPosition = {pivotPos.x - parent.x, pivotPos.y - parent.yMax()};
}

void arrange(Node& n, const LayoutGroup& g) {
    const Rect r = n.localRect();
    const bool vertical = g.isVertical();
    const int main = vertical ? 1 : 0, cross = 1 - main;
    const float innerW = r.width - g.padding.left - g.padding.right;
    const float innerH = r.height - g.padding.top - g.padding.bottom;
    const float innerMain = vertical ? innerH : innerW;
    const float innerCross = vertical ? innerW : innerH;

    std::vector<Node*> kids;
    for (const auto& ch : n.children())
        if (inLayout(*ch)) kids.push_back(ch.get());
    if (g.reverseArrangement) std::reverse(kids.begin(), kids.end());
    // Must come before kids.size() - 1 below, which is unsigned and would wrap for an empty list.
    if (kids.empty()) return;

    std::vector<float> mainSizes, crossSizes, flex;
    float total = 0, flexTotal = 0;
    for (Node* k : kids) {
        float m = childSize(g, *k, main);
        // The child's share of spare space. Forced expansion gives at least 1, and a child whose
        // main size the group doesn't control gets 0.
        float f = controls(g, main) ? std::max(flexibleSize(*k, main), expands(g, main) ? 1.f : 0.f) : 0.f;
        float cs;
        if (controls(g, cross)) {
            const float pref = preferredSize(*k, cross);
            const bool fill = expands(g, cross) || flexibleSize(*k, cross) > 0;
            // The minimum wins over the available space: preferred 80, minimum 60 and 50 available
            // give 60, which overflows.
            cs = fill ? innerCross : std::max(minSize(*k, cross), std::min(pref, innerCross));
        } else {
            cs = cross == 0 ? k->size().x : k->size().y;
        }
        mainSizes.push_back(m);
        crossSizes.push_back(cs);
        flex.push_back(f);
        total += m;
        flexTotal += f;
    }
    total += g.spacing * static_cast<float>(kids.size() - 1);
    float surplus = innerMain - total;
    float extraGap = 0;
    if (surplus > 0 && flexTotal > 0) {
        // Spare space is split by weight: a surplus of 100 with weights 1 and 3 adds 25 and 75.
        for (std::size_t i = 0; i < kids.size(); ++i) mainSizes[i] += surplus * flex[i] / flexTotal;
        surplus = 0;
    } else if (surplus > 0 && expands(g, main) && !controls(g, main)) {
        // Children keep their size here, so the surplus widens their slots instead: 90 over three
        // children makes each slot 30 longer, and the alignment places the child within it.
        extraGap = surplus / static_cast<float>(kids.size());
        surplus = 0;
    }
    // Where the run starts along the main axis, from the leading edge (left or top).
    const float mainFactor = vertical ? 1.f - verticalFactor(g.childAlignment) : horizontalFactor(g.childAlignment);
    const float crossFactor = vertical ? horizontalFactor(g.childAlignment) : 1.f - verticalFactor(g.childAlignment);
    // When the children don't fit, the surplus is negative and the run starts at the leading edge,
    // spilling past the far one.
    float pos = std::max(0.f, surplus) * mainFactor;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const float slot = mainSizes[i] + extraGap;
        const float inSlot = (slot - mainSizes[i]) * mainFactor;
        const float crossPos = (innerCross - crossSizes[i]) * crossFactor;
        if (vertical) {
            const float left = r.x + g.padding.left + crossPos;
            // The run goes down from the top edge, so distances are subtracted.
            const float top = r.yMax() - g.padding.top - pos - inSlot;
            place(*kids[i], r, left, top, crossSizes[i], mainSizes[i]);
        } else {
            const float left = r.x + g.padding.left + pos + inSlot;
            const float top = r.yMax() - g.padding.top - crossPos;
            place(*kids[i], r, left, top, mainSizes[i], crossSizes[i]);
        }
        pos += slot + g.spacing;
    }
}

// Tells a fitter that the parent's group already sets this size, so that the two don't overwrite
// each other.
bool parentControlsSize(const Node& n, int axis) {
    if (!n.parent() || !inLayout(n)) return false;
    const LayoutGroup* g = groupOf(*n.parent());
    return g && controls(*g, axis);
}

}  // namespace

// The first source that answers decides: an enabled LayoutElement, then the node's own group, then
// its text, then its present size.
float preferredSize(const Node& n, int axis) {
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
        // Negative means not set, so an explicit 0 is a real answer.
        if (v >= 0) return v;
    }
    if (const LayoutGroup* g = groupOf(n)) return groupPreferred(n, *g, axis);
    if (auto* t = n.getComponent<Text>(); t && t->enabled()) return axis == 0 ? t->preferredWidth() : t->preferredHeight();
    return axis == 0 ? n.size().x : n.size().y;
}

float minSize(const Node& n, int axis) {
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->minWidth : e->minHeight;
        if (v >= 0) return v;
    }
    return 0;
}

float flexibleSize(const Node& n, int axis) {
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        if (v >= 0) return v;
    }
    return 0;
}

// An inactive node ends the walk, and its subtree keeps its old layout.
void rebuildLayout(Node& n) {
    if (!n.activeSelf()) return;
    const LayoutGroup* g = groupOf(n);
    if (g) arrange(n, *g);
    if (auto* f = n.getComponent<ContentSizeFitter>(); f && f->enabled()) {
        // Width is set before height is asked for, so a height that depends on width sees the new
        // one.
        for (int axis = 0; axis < 2; ++axis) {
            const auto fit = axis == 0 ? f->horizontalFit : f->verticalFit;
            if (fit == ContentSizeFitter::Fit::Unconstrained || parentControlsSize(n, axis)) continue;
            const float s = fit == ContentSizeFitter::Fit::MinSize ? minSize(n, axis) : preferredSize(n, axis);
            if (axis == 0) n.setWidth(s);
            else n.setHeight(s);
        }
        // The fitter may have changed the space inside, which makes the first placement stale.
        if (g) arrange(n, *g);
    }
    // Children come last because their own layout depends on the sizes just given to them.
    for (std::size_t i = 0; i < n.childCount(); ++i) rebuildLayout(*n.child(i));
}

}  // namespace zorvex::scene

/*
 * Measures and places the children of row and column groups. The measuring functions call each
 * other down the hierarchy, as a group's size is built from its children's sizes and those may be
 * groups in turn. Arrange then divides the group's own rect among the children and writes the
 * outcome into their anchors, sizeDelta and anchoredPosition. The group's rect must be computed
 * before that, and the children's rects follow when the layout pass visits them next.
 */
#include "platform/ui/layout.h"

#include <algorithm>

#include "platform/ui/internal.h"

namespace ui {

namespace {

// A disabled group counts as no group, both for measuring and for placing.
HorizontalOrVerticalLayoutGroup* GroupOf(RectTransform* rt) {
    auto* g = rt->GetComponent<HorizontalOrVerticalLayoutGroup>();
    return g && g->enabled() ? g : nullptr;
}

LayoutElement* ElementOf(RectTransform* rt) {
    auto* e = rt->GetComponent<LayoutElement>();
    return e && e->enabled() ? e : nullptr;
}

// Measuring and placing share this list, so a child skipped here takes up neither room nor
// spacing.
std::vector<RectTransform*> LayoutChildren(RectTransform* rt) {
    std::vector<RectTransform*> out;
    for (eng::Transform* ch : rt->transform()->children()) {
        eng::GameObject* go = ch->gameObject();
        if (!go->activeSelf() || go->isDestroying()) continue;
        RectTransform* c = RectOf(go);
        if (!c) continue;
        if (auto* e = ElementOf(c); e && e->ignoreLayout) continue;
        out.push_back(c);
    }
    return out;
}

// Size the rect has on an axis without any layout: sizeDelta when the anchors meet, else the
// last computed size.
float CurrentSize(RectTransform* rt, int axis) {
    // With stretched anchors sizeDelta is only a difference from the anchor span, so the computed
    // rect is read instead, once there is one.
    float span = axis == 0 ? rt->anchorMax.x - rt->anchorMin.x : rt->anchorMax.y - rt->anchorMin.y;
    if (span == 0.f || !rt->laidOut()) return axis == 0 ? rt->sizeDelta.x : rt->sizeDelta.y;
    return axis == 0 ? rt->rect().width : rt->rect().height;
}

float Pad(const RectOffset& p, int axis) { return axis == 0 ? float(p.left + p.right) : float(p.top + p.bottom); }

// Size of a child as a group sees it: its preferred size when the group controls that axis,
// else its current size.
float ChildSize(HorizontalOrVerticalLayoutGroup* g, RectTransform* c, int axis, bool preferred) {
    bool control = axis == 0 ? g->childControlWidth : g->childControlHeight;
    if (!control) return CurrentSize(c, axis);
    return preferred ? layout::PreferredSize(c, axis) : layout::MinSize(c, axis);
}

// Along the group's direction sizes add up with gaps between them; across it the largest child
// decides. Children of 40, 50 and 30 with spacing 10 and padding 5 + 5 give 120 + 20 + 10 = 150
// along, or 50 + 10 = 60 across.
float GroupSize(HorizontalOrVerticalLayoutGroup* g, RectTransform* rt, int axis, bool preferred) {
    auto kids = LayoutChildren(rt);
    int main = g->vertical() ? 1 : 0;
    float total = 0;
    if (axis == main) {
        for (auto* c : kids) total += ChildSize(g, c, axis, preferred);
        if (kids.size() > 1) total += g->spacing * float(kids.size() - 1);
    } else {
        for (auto* c : kids) total = std::max(total, ChildSize(g, c, axis, preferred));
    }
    return total + Pad(g->padding, axis);
}

// Alignment fractions: x 0 left .. 1 right; y 0 top .. 1 bottom (distance from the top).
float AlignX(TextAnchor a) { return float(int(a) % 3) * 0.5f; }
// Relies on TextAnchor listing three anchors per row: MiddleRight is 5, so x is (5 % 3) * 0.5 = 1
// and y is (5 / 3) * 0.5 = 0.5.
float AlignY(TextAnchor a) { return float(int(a) / 3) * 0.5f; }

}  // namespace

namespace layout {

float PreferredSize(RectTransform* rt, int axis) {
    if (auto* e = ElementOf(rt)) {
        float p = axis == 0 ? e->preferredWidth : e->preferredHeight;
        float m = axis == 0 ? e->minWidth : e->minHeight;
        // 0 is a real setting here; a negative value falls through to the group, the Text or the
        // authored size.
        if (p >= 0) return std::max(p, m);
    }
    if (auto* g = GroupOf(rt)) return GroupSize(g, rt, axis, true);
    if (auto* t = rt->GetComponent<Text>(); t && t->enabled()) return axis == 0 ? t->preferredWidth() : t->preferredHeight();
    // Nothing says: the size it was authored with (not what a group made of it since).
    float own = rt->authoredSet_ ? (axis == 0 ? rt->authoredSize_.x : rt->authoredSize_.y) : CurrentSize(rt, axis);
    return std::max(own, MinSize(rt, axis));
}

// A Text without a LayoutElement or group reports 0, so a group controlling its size may shrink it
// to nothing.
float MinSize(RectTransform* rt, int axis) {
    if (auto* e = ElementOf(rt)) {
        float m = axis == 0 ? e->minWidth : e->minHeight;
        if (m >= 0) return m;
    }
    if (auto* g = GroupOf(rt)) return GroupSize(g, rt, axis, false);
    return 0.f;
}

float FlexibleSize(RectTransform* rt, int axis) {
    if (auto* e = ElementOf(rt)) {
        float f = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        if (f > 0) return f;
    }
    return 0.f;
}

}  // namespace layout

void LayoutPass::Arrange(RectTransform* rt) {
    auto* g = GroupOf(rt);
    if (!g) return;
    auto kids = LayoutChildren(rt);
    if (kids.empty()) return;
    if (g->reverseArrangement) std::reverse(kids.begin(), kids.end());
    const Rect r = rt->rect();
    const int main = g->vertical() ? 1 : 0, cross = 1 - main;
    const float inner[2] = {r.width - Pad(g->padding, 0), r.height - Pad(g->padding, 1)};
    const bool control[2] = {g->childControlWidth, g->childControlHeight};
    const bool expand[2] = {g->childForceExpandWidth, g->childForceExpandHeight};
    const float align[2] = {AlignX(g->childAlignment), AlignY(g->childAlignment)};

    size_t n = kids.size();
    // Recorded once, before the first write to sizeDelta below. Otherwise PreferredSize would take
    // a size this group had assigned for the child's own, and each pass would build on the last.
    for (RectTransform* c : kids)
        if (!c->authoredSet_) {
            c->authoredSize_ = {CurrentSize(c, 0), CurrentSize(c, 1)};
            c->authoredSet_ = true;
        }
    std::vector<float> mainSize(n), slot(n), crossSize(n);
    float total = g->spacing * float(n - 1);
    float flexTotal = 0;
    std::vector<float> flex(n);
    for (size_t i = 0; i < n; ++i) {
        mainSize[i] = control[main] ? layout::PreferredSize(kids[i], main) : CurrentSize(kids[i], main);
        total += mainSize[i];
        flex[i] = layout::FlexibleSize(kids[i], main);
        // Forced expansion gives each child a weight of at least 1, while larger flexible sizes
        // keep their bigger share.
        if (expand[main]) flex[i] = std::max(flex[i], 1.f);
        flexTotal += flex[i];
    }
    float extra = inner[main] - total;
    float blockOffset = 0;
    for (size_t i = 0; i < n; ++i) slot[i] = mainSize[i];
    if (extra > 0) {
        if (control[main] && flexTotal > 0) {
            // Room 300 with children of 50 and 100 and spacing 10 leaves 140 extra; weights 1 and
            // 3 add 35 and 105, giving 85 and 205.
            for (size_t i = 0; i < n; ++i) slot[i] = mainSize[i] += extra * flex[i] / flexTotal;
        } else if (expand[main] && !control[main]) {
            // Sizes are the children's own: spread the slots instead.
            for (size_t i = 0; i < n; ++i) slot[i] += extra / float(n);
        } else {
            // Nobody takes the extra room, so the whole block shifts: by nothing at the start,
            // half of it for centred, all of it at the end.
            blockOffset = extra * align[main];
        }
    } else if (extra < 0 && control[main]) {
        // Not enough room: shrink towards the minimum sizes.
        std::vector<float> mins(n);
        float room = 0;
        for (size_t i = 0; i < n; ++i) { mins[i] = layout::MinSize(kids[i], main); room += std::max(0.f, mainSize[i] - mins[i]); }
        if (room > 0) {
            // Every child gives up the same fraction of what it has above its minimum. Sizes 100
            // and 60 with minimums of 40 have 80 to give; when 40 is missing, k is 0.5 and they
            // become 70 and 50. The cap at 1 keeps them from going below their minimums, even if
            // the block still overflows.
            float k = std::min(1.f, -extra / room);
            for (size_t i = 0; i < n; ++i) slot[i] = mainSize[i] = mainSize[i] - std::max(0.f, mainSize[i] - mins[i]) * k;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        RectTransform* c = kids[i];
        float cs;
        if (control[cross]) {
            float pref = layout::PreferredSize(c, cross);
            cs = (expand[cross] || layout::FlexibleSize(c, cross) > 0) ? inner[cross] : std::min(pref, inner[cross]);
        } else {
            cs = CurrentSize(c, cross);
        }
        crossSize[i] = cs;
    }
    // Place each child: offsets from the parent's top-left corner, x right and y down.
    float cursor = (main == 0 ? float(g->padding.left) : float(g->padding.top)) + blockOffset;
    for (size_t i = 0; i < n; ++i) {
        RectTransform* c = kids[i];
        float w = main == 0 ? mainSize[i] : crossSize[i];
        float h = main == 0 ? crossSize[i] : mainSize[i];
        // Non-zero only where slots were widened without resizing the children; the child is then
        // aligned inside its own slot.
        float inSlot = (slot[i] - mainSize[i]) * align[main];
        float crossOff = (inner[cross] - crossSize[i]) * align[cross];
        float x, y;
        if (main == 0) { x = cursor + inSlot; y = float(g->padding.top) + crossOff; }
        else { y = cursor + inSlot; x = float(g->padding.left) + crossOff; }
        c->anchorMin = c->anchorMax = {0, 1};
        c->sizeDelta = {w, h};  // uncontrolled axes keep their current size
        // anchoredPosition locates the pivot and y points up, hence the sign. A 100 x 40 child at
        // x 10, y 5 with a centred pivot gets (60, -25).
        c->anchoredPosition = {x + c->pivot.x * w, -(y + (1.f - c->pivot.y) * h)};
        cursor += slot[i] + g->spacing;
    }
}

}  // namespace ui

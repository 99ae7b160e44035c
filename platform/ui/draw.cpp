// Walks the canvases in drawing order: the list both the hit test and the draw list use.
#include <algorithm>
#include <cmath>

#include "platform/engine/world.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/internal.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace ui {

namespace {

// What a widget hands down to its children. Walk takes it by value, so a change made for one
// subtree does not reach its siblings. `clip` counts only while `clipped` is true.
struct WalkState {
    Rect clip;
    bool clipped;
    float alpha;
    bool blocks;
    int order;
};

bool ClipsChildren(eng::GameObject* go) {
    if (auto* m = go->GetComponent<RectMask2D>(); m && m->enabled()) return true;
    return false;
}

// Depth-first, parents before children, so a later item lies over an earlier one. An inactive,
// dying or not laid out object drops its whole subtree, not just itself.
void Walk(eng::Transform* t, WalkState st, std::vector<GraphicItem>& out) {
    eng::GameObject* go = t->gameObject();
    if (!go->activeSelf() || go->isDestroying()) return;
    RectTransform* rt = RectOf(go);
    if (!rt || !rt->laidOut()) return;
    if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
        // Group alphas multiply down the tree: 0.5 inside 0.5 gives 0.25, unless the inner group
        // ignores its parents and keeps 0.5.
        st.alpha = g->ignoreParentGroups ? g->alpha : st.alpha * g->alpha;
        st.blocks = g->ignoreParentGroups ? g->blocksRaycasts : (st.blocks && g->blocksRaycasts);
    }
    for (auto& c : go->components()) {
        auto* gr = dynamic_cast<Graphic*>(c.get());
        if (gr && gr->enabled()) out.push_back({gr, rt, st.clip, st.clipped, st.alpha, st.blocks, st.order});
    }
    // The mask takes effect after the object's own graphics were added, so it does not cut them.
    // Nested masks narrow to their common area.
    if (ClipsChildren(go)) {
        Rect r = rt->ScreenRect();
        st.clip = st.clipped ? Rect::Intersect(st.clip, r) : r;
        st.clipped = true;
    }
    for (eng::Transform* ch : t->children()) Walk(ch, st, out);
}

}  // namespace

void CollectGraphics(std::vector<GraphicItem>& out) {
    out.clear();
    for (Canvas* c : SortedRootCanvases()) {
        WalkState st{{}, false, 1.f, true, c->sortingOrder};
        Walk(c->transform(), st, out);
    }
}

void EventSystem::BuildDrawList(render::DrawList& out) {
    out.Clear();
    UpdateLayout();
    std::vector<GraphicItem> items;
    CollectGraphics(items);
    MeshBuilder mb;
    const float screenH = float(Screen::height());
    auto emit = [&](const GraphicItem& it, Vec2 offset, const Affine2& m) {
        render::ClipRect clip;
        if (it.clipped) {
            clip.x = it.clip.x;
            // UI y grows upwards and draw list y downwards, so the top edge becomes the origin: on
            // a 1080 high screen, y 100 with height 200 gives 780.
            clip.y = screenH - it.clip.yMax();
            clip.w = it.clip.width;
            clip.h = it.clip.height;
            if (clip.w <= 0 || clip.h <= 0) return;
        }
        uint32_t base = uint32_t(out.vertices.size());
        for (auto& v : mb.verts) {
            // The offset is added in local units before the transform, so a shadow scales and
            // turns with its widget.
            Vec2 p = m.Apply(v.pos + offset);
            out.vertices.push_back({p.x, screenH - p.y, v.u, v.v, PackColor(v.color)});
        }
        for (auto& b : mb.batches) {
            if (b.indexCount == 0) continue;
            uint32_t first = uint32_t(out.indices.size());
            for (uint32_t i = 0; i < b.indexCount; ++i) out.indices.push_back(base + mb.indices[b.firstIndex + i]);
            // A batch can join the last command alone, which keeps the drawing order. Texture and
            // clip must match and the indices must follow on directly.
            bool merge = !out.cmds.empty() && out.cmds.back().texture == b.texture &&
                         out.cmds.back().indexOffset + out.cmds.back().indexCount == first &&
                         out.cmds.back().clip.x == clip.x && out.cmds.back().clip.y == clip.y &&
                         out.cmds.back().clip.w == clip.w && out.cmds.back().clip.h == clip.h;
            if (merge) out.cmds.back().indexCount += b.indexCount;
            else out.cmds.push_back({b.texture, first, b.indexCount, clip});
        }
    };
    // The focus frame goes over the focused widget and its content, under whatever is drawn later.
    const Selectable* focus = FocusFrameTarget();
    // items.size() stands for a focused widget with no graphic in its subtree: neither call of
    // drawFocus matches it, and no frame is drawn.
    size_t focusAfter = items.size();
    const GraphicItem* focusClip = nullptr;
    if (focus) {
        const eng::Transform* ft = focus->transform();
        for (size_t i = 0; i < items.size(); ++i) {
            const eng::Transform* t = items[i].rt->transform();
            if (t != ft && !t->IsChildOf(ft)) continue;
            focusAfter = i;
            // The widget's own clip is preferred, since a child's may be narrowed by a mask inside
            // the widget.
            if (t == ft || !focusClip) focusClip = &items[i];
        }
    }
    auto drawFocus = [&] {
        RectTransform* rt = RectOf(focus->gameObject());
        const Affine2& m = rt->localToScreen();
        // The square root of the determinant is the scale: 6 units at scale 1 give 6 pixels, scale
        // 0.4 gives 2, raised to 3, and scale 2 gives 12, cut to 10.
        float thickness = std::clamp(std::round(6.f * std::sqrt(std::fabs(m.a * m.d - m.b * m.c))), 3.f, 10.f);
        render::ClipRect clip;
        if (focusClip && focusClip->clipped) {
            clip = {focusClip->clip.x, screenH - focusClip->clip.yMax(), focusClip->clip.width, focusClip->clip.height};
        }
        AppendFocusFrame(out, rt->ScreenRect(), thickness, screenH, &clip);
    };
    for (size_t index = 0; index < items.size(); ++index) {
        const GraphicItem& it = items[index];
        // Checked before the alpha test below, so that a transparent next item cannot swallow the
        // frame.
        if (index == focusAfter + 1) drawFocus();
        const Affine2& m = it.rt->localToScreen();
        Color base = it.graphic->color;
        Color tint = it.graphic->tint;
        Color c{base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a * it.alpha};
        if (c.a <= 0.f) continue;
        float det = std::fabs(m.a * m.d - m.b * m.c);
        mb.Clear();
        mb.pixelsPerUnit = std::sqrt(det);
        // Shadows and outlines first, in their colour, beneath the graphic.
        for (auto* sh : it.graphic->gameObject()->GetComponents<Shadow>()) {
            if (!sh->enabled()) continue;
            Color ec = sh->effectColor;
            // c.a already holds the tint and group alpha, so the shadow fades with its graphic.
            if (sh->useGraphicAlpha) ec.a *= c.a;
            mb.Clear();
            mb.color = ec;
            it.graphic->Populate(mb, it.rt->rect());
            Vec2 d = sh->effectDistance;
            if (dynamic_cast<Outline*>(sh)) {
                const Vec2 offs[4] = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}};
                for (Vec2 o : offs) emit(it, o, m);
            } else {
                emit(it, d, m);
            }
        }
        mb.Clear();
        mb.color = c;
        it.graphic->Populate(mb, it.rt->rect());
        emit(it, {}, m);
    }
    if (focus && focusAfter + 1 == items.size()) drawFocus();
    glyphs::Commit();
}

void EventSystem::Render() {
    if (eng::World::Exists() && eng::World::Get().headless) return;
    BuildDrawList(render::FrameDrawList());
}

}  // namespace ui

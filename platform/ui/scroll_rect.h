#pragma once
// A scroll view: a content rect moved inside a viewport by dragging, the wheel or scrollbars.
//
// normalizedPosition is (0, 0) with the content's bottom-left at the viewport's bottom-left and
// (1, 1) with its top-right at the viewport's top-right (so vertical 1 = scrolled to the top).
// An axis along which the content is not larger than the viewport reads 0 and does not move.
// Clamped movement keeps the content covering the viewport; Elastic lets a drag pull past the
// edge and springs back (unscaled time); Unrestricted never clamps. The viewport (this object's
// rect when unset) clips the content when `clipContent`.
#include <boost/describe.hpp>

#include "platform/engine/event.h"
#include "platform/ui/events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace ui {

enum class MovementType { Unrestricted, Elastic, Clamped };
BOOST_DESCRIBE_ENUM(MovementType, Unrestricted, Elastic, Clamped)

class ScrollRect : public eng::Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    eng::Ref<RectTransform> content;
    eng::Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;        // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity kept per second
    float scrollSensitivity = 20.f;  // canvas units per wheel step
    bool clipContent = true;
    eng::Ref<Scrollbar> horizontalScrollbar;
    eng::Ref<Scrollbar> verticalScrollbar;
    eng::Event<Vec2> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;

    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 n);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v);
    void SetVerticalNormalizedPosition(float v);
    Vec2 velocity() const { return velocity_; }  // canvas units per second
    void StopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }
    // Moves the content by a delta in canvas units, honouring the movement type (a drag step).
    void ScrollBy(Vec2 delta);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;  // inertia, spring, scrollbar sync

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

    // Scrollbar handlers (added to the scrollbars' onValueChanged).
    void OnHorizontalScrollbar(float v);
    void OnVerticalScrollbar(float v);

    BOOST_DESCRIBE_CLASS(ScrollRect, (), (content, viewport, horizontal, vertical, movementType, elasticity, inertia,
                                          decelerationRate, scrollSensitivity, clipContent, horizontalScrollbar,
                                          verticalScrollbar, onValueChangedCalls), (), ())

private:
    RectTransform* View() const;
    // Content bounds relative to the viewport rect, in viewport-local units.
    Rect ContentBounds() const;
    Vec2 Overshoot(Vec2 contentOffset) const;
    void UpdateScrollbars();
    void Notify();
    bool dragging_ = false;
    Vec2 velocity_{};
    Vec2 dragStartContent_{};
    Vec2 dragStartLocal_{};
    Vec2 lastPos_{};
    Vec2 lastNotified_{-1, -1};
    bool syncing_ = false;
    eng::Ref<Scrollbar> hookedH_, hookedV_;
};

}  // namespace ui

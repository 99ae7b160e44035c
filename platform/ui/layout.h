#pragma once
// Automatic layout: rows and columns of children, and rects that size to their content.
//
// A layout group places its active children (those with a RectTransform and without
// LayoutElement::ignoreLayout) in sibling order, overriding their anchors (top-left),
// anchoredPosition and, when it controls the child size, sizeDelta. Each child's preferred size
// comes from its LayoutElement, else from a layout group on it (its children plus padding and
// spacing), else from a Text on it, else its current size. Extra space goes to children with
// flexible size (LayoutElement), or to all of them with childForceExpand; childAlignment places
// the block when children do not fill the group.
#include <boost/describe.hpp>

#include "platform/engine/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ui {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;  // canvas units
};
BOOST_DESCRIBE_STRUCT(RectOffset, (), (left, right, top, bottom))

// Overrides what a layout group reads from a child; negative values mean "not set".
class LayoutElement : public eng::Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    BOOST_DESCRIBE_CLASS(LayoutElement, (), (ignoreLayout, minWidth, minHeight, preferredWidth, preferredHeight,
                                             flexibleWidth, flexibleHeight), (), ())
};

class HorizontalOrVerticalLayoutGroup : public eng::Component {
public:
    RectOffset padding;
    float spacing = 0.f;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;
    virtual bool vertical() const = 0;
    BOOST_DESCRIBE_CLASS(HorizontalOrVerticalLayoutGroup, (), (padding, spacing, childAlignment, childControlWidth,
                                                               childControlHeight, childForceExpandWidth,
                                                               childForceExpandHeight, reverseArrangement), (), ())
};

// Children top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    bool vertical() const override { return true; }
    BOOST_DESCRIBE_CLASS(VerticalLayoutGroup, (HorizontalOrVerticalLayoutGroup), (), (), ())
};

// Children left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    bool vertical() const override { return false; }
    BOOST_DESCRIBE_CLASS(HorizontalLayoutGroup, (HorizontalOrVerticalLayoutGroup), (), (), ())
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };
BOOST_DESCRIBE_ENUM(FitMode, Unconstrained, MinSize, PreferredSize)

// Sizes its own rect (sizeDelta) to the preferred size of its content (a layout group or a Text
// on the same object), e.g. the content of a scroll view that grows with its list.
class ContentSizeFitter : public eng::Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    BOOST_DESCRIBE_CLASS(ContentSizeFitter, (), (horizontalFit, verticalFit), (), ())
};

namespace layout {
// Preferred, minimum and flexible size of a layout child along an axis (0 = x, 1 = y).
float PreferredSize(RectTransform* rt, int axis);
float MinSize(RectTransform* rt, int axis);
float FlexibleSize(RectTransform* rt, int axis);
}  // namespace layout

}  // namespace ui

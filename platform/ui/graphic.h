#pragma once
// Drawn widgets: Image, Text, and the Shadow/Outline effects.
//
// A Graphic draws into its object's RectTransform rect, in sibling order (later siblings and
// children over earlier ones). Its final colour is `color` x the tint of a Selectable that uses
// it as target graphic x the CanvasGroup alphas above it. `raycastTarget` makes it catch
// pointers (a fully transparent Image still catches them: use one as an invisible touch area).
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text_layout.h"

namespace ui {

class MeshBuilder;

class Graphic : public eng::Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* rectTransform() const { return RectOf(gameObject()); }
    // Colour transitions of selectables write this; it multiplies `color` when drawing.
    Color tint = Color::White();
    // Adds the geometry in local space (relative to the pivot).
    virtual void Populate(MeshBuilder& mb, const Rect& rect) const = 0;
    // Whether a screen point hits it (inside the rect; Image refines nothing further).
    virtual bool Raycast(Vec2 screenPos) const;

    BOOST_DESCRIBE_CLASS(Graphic, (), (color, raycastTarget), (), ())
};

enum class ImageType { Simple, Sliced, Filled };
BOOST_DESCRIBE_ENUM(ImageType, Simple, Sliced, Filled)
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
BOOST_DESCRIBE_ENUM(FillMethod, Horizontal, Vertical, Radial90, Radial180, Radial360)

// Fill origins: Horizontal 0 = left, 1 = right; Vertical 0 = bottom, 1 = top; Radial90 corner
// 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; Radial180 edge 0 bottom, 1 left,
// 2 top, 3 right; Radial360 start 0 bottom, 1 right, 2 top, 3 left.
class Image : public Graphic {
public:
    Sprite* sprite = nullptr;          // nullptr draws a plain rectangle
    Sprite* overrideSprite = nullptr;  // shown instead of `sprite` while set
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.f;            // 0..1, Filled only
    bool fillClockwise = true;
    bool fillCenter = true;            // Sliced: draw the middle
    bool preserveAspect = false;       // Simple and Filled: fit the sprite's aspect in the rect

    Sprite* activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    // Sets the rect's size to the active sprite's native size (sizeDelta when the anchors meet).
    void SetNativeSize();
    void Populate(MeshBuilder& mb, const Rect& rect) const override;
    // The part of the rect actually drawn for Simple/Filled with preserveAspect (local space).
    Rect DrawnRect(const Rect& rect) const;

    BOOST_DESCRIBE_CLASS(Image, (Graphic), (sprite, overrideSprite, type, fillMethod, fillOrigin, fillAmount,
                                            fillClockwise, fillCenter, preserveAspect, SetNativeSize), (), ())
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };
BOOST_DESCRIBE_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                    LowerLeft, LowerCenter, LowerRight)
enum class HorizontalWrapMode { Wrap, Overflow };
BOOST_DESCRIBE_ENUM(HorizontalWrapMode, Wrap, Overflow)
enum class VerticalWrapMode { Truncate, Overflow };
BOOST_DESCRIBE_ENUM(VerticalWrapMode, Truncate, Overflow)

// A label. Lines wrap to the rect width (Wrap) or run on (Overflow); lines below the rect are
// dropped (Truncate) or drawn (Overflow). With best fit, the size shrinks from
// resizeTextMaxSize down to resizeTextMinSize until the text fits.
// raycastTarget defaults to false here, so labels never block touches meant for what is below.
class Text : public Graphic {
public:
    Text() { color = Color(0.196f, 0.196f, 0.196f, 1.f); raycastTarget = false; }
    std::string text;
    FontStyle fontStyle = FontStyle::Normal;
    int fontSize = 14;                 // canvas units
    float lineSpacing = 1.f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    // Size used for the current rect (the best-fit result when on).
    int EffectiveFontSize() const;
    float preferredWidth() const;      // one line per hard break, no wrapping
    float preferredHeight() const;     // wrapped to the current rect width when Wrap
    void Populate(MeshBuilder& mb, const Rect& rect) const override;

    BOOST_DESCRIBE_CLASS(Text, (Graphic), (text, fontStyle, fontSize, lineSpacing, alignment, horizontalOverflow,
                                           verticalOverflow, resizeTextForBestFit, resizeTextMinSize,
                                           resizeTextMaxSize), (), ())
};

// Draws the graphic of the same object once more, offset and recoloured, beneath it.
class Shadow : public eng::Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1.f, -1.f};   // canvas units
    bool useGraphicAlpha = true;
    BOOST_DESCRIBE_CLASS(Shadow, (), (effectColor, effectDistance, useGraphicAlpha), (), ())
};
// As Shadow, at the four diagonal offsets.
class Outline : public Shadow {
public:
    BOOST_DESCRIBE_CLASS(Outline, (Shadow), (), (), ())
};

}  // namespace ui

#pragma once
// Interactive widgets: Button, Toggle, Slider, Scrollbar, Dropdown, and their base Selectable.
//
// Events are eng::Event members (see events.h) plus scene-authored PersistentCall lists that run
// after them. Value setters (SetValue, SetIsOn) clamp, store and raise onValueChanged when the
// value changed; ...WithoutNotify variants only store. Writing the public value fields directly
// (as scene files do) raises nothing; the visuals follow at the next layout pass.
// A selectable is interactable when `interactable` is set, it is active and enabled, and every
// CanvasGroup above it is interactable. Pressing a widget selects it (keyboard/gamepad focus).
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/ui/events.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ui {

enum class Transition { None, ColorTint, SpriteSwap };
BOOST_DESCRIBE_ENUM(Transition, None, ColorTint, SpriteSwap)

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f;  // seconds of unscaled time
};
BOOST_DESCRIBE_STRUCT(ColorBlock, (), (normalColor, highlightedColor, pressedColor, selectedColor, disabledColor,
                                       colorMultiplier, fadeDuration))

struct SpriteState {
    Sprite* highlightedSprite = nullptr;
    Sprite* pressedSprite = nullptr;
    Sprite* selectedSprite = nullptr;
    Sprite* disabledSprite = nullptr;
};
BOOST_DESCRIBE_STRUCT(SpriteState, (), (highlightedSprite, pressedSprite, selectedSprite, disabledSprite))

enum class NavigationMode { None, Horizontal, Vertical, Automatic, Explicit };
BOOST_DESCRIBE_ENUM(NavigationMode, None, Horizontal, Vertical, Automatic, Explicit)

class Selectable;
struct Navigation {
    NavigationMode mode = NavigationMode::Automatic;
    eng::Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;  // Explicit
};
BOOST_DESCRIBE_STRUCT(Navigation, (), (mode, selectOnUp, selectOnDown, selectOnLeft, selectOnRight))

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public eng::Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    eng::Ref<Graphic> targetGraphic;  // defaults to the Graphic on the same object
    Navigation navigation;

    bool IsInteractable() const;
    bool IsPressed() const { return pressCount_ > 0; }
    bool IsHighlighted() const { return hovered_ > 0; }
    SelectionState currentState() const;
    void Select();  // keyboard/gamepad focus
    // Neighbours for navigation (nullptr when none).
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    Selectable* FindSelectable(Vec2 dir) const;  // Automatic search along a screen direction
    // Every live selectable (active ones first registered first).
    static const std::vector<eng::Ref<Selectable>>& All();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;  // colour fade

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnMove(MoveDirection dir) override;

    BOOST_DESCRIBE_CLASS(Selectable, (), (interactable, transition, colors, spriteState, targetGraphic, navigation), (), ())

protected:
    // Applies the state's colour or sprite; `instant` skips the fade.
    void ApplyState(bool instant);
    // Ends presses that are still held (the object was disabled, interactable cleared).
    virtual void CancelPresses();
    int pressCount_ = 0;   // pointers holding this widget down
    int hovered_ = 0;
    bool selected_ = false;
    Color tintFrom_ = Color::White(), tintTo_ = Color::White();
    float tintT_ = 1.f;
    Sprite* baseSprite_ = nullptr;
    bool spriteSaved_ = false;
    std::vector<int> pressIds_;  // pointer ids holding this widget
};

// A push button. onPress on pointer down, onRelease when that pointer lifts (wherever it is,
// or when the button is disabled mid-press, so a held control never sticks), onClick when it
// lifts over the button without having dragged, and on submit (keyboard/gamepad).
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    eng::Event<> onClick;
    eng::Event<> onPress;
    eng::Event<> onRelease;
    std::vector<PersistentCall> onClickCalls, onPressCalls, onReleaseCalls;

    // Programmatic click (raises onClick when interactable and active); returns whether it did.
    bool Click();
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;

    BOOST_DESCRIBE_CLASS(Button, (Selectable), (onClickCalls, onPressCalls, onReleaseCalls, Click), (), ())

protected:
    void CancelPresses() override;
    int clickId_ = -100000;  // pointer whose release may click (its press was not cancelled)
};

class ToggleGroup;

// An on/off switch. `graphic` (the check mark) is shown while on.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    bool isOn = true;
    eng::Ref<Graphic> graphic;
    eng::Ref<ToggleGroup> group;
    eng::Event<bool> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;

    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;
    void Awake() override;
    void LateUpdate() override;  // keeps `graphic` in step with isOn

    BOOST_DESCRIBE_CLASS(Toggle, (Selectable), (isOn, graphic, group, onValueChangedCalls), (), ())
};

// At most one toggle of the group is on; with allowSwitchOff false one always stays on.
class ToggleGroup : public eng::Component {
public:
    bool allowSwitchOff = false;
    BOOST_DESCRIBE_CLASS(ToggleGroup, (), (allowSwitchOff), (), ())
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
BOOST_DESCRIBE_ENUM(SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

// A value between minValue and maxValue, set by dragging over the slider (the handle's parent
// rect, else the fill's parent rect, else the slider's own rect maps to the range). fillRect is
// stretched from the start to the value; handleRect is placed at the value.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    eng::Ref<RectTransform> fillRect;
    eng::Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    float value = 0.f;
    eng::Event<float> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    // Value for a screen point over the slider (no change made).
    float ValueAtScreenPoint(Vec2 px) const;
    void UpdateVisuals();  // places fill and handle (the layout pass calls it)

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnMove(MoveDirection dir) override;

    BOOST_DESCRIBE_CLASS(Slider, (Selectable), (fillRect, handleRect, direction, minValue, maxValue, wholeNumbers, value,
                                                onValueChangedCalls), (), ())

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    RectTransform* DragArea() const;
    Vec2 handleOffset_{};  // press point relative to the handle centre, local units
};

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
BOOST_DESCRIBE_ENUM(ScrollbarDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

// A scroll position 0..1 with a handle whose length is `size` of the track.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    eng::Ref<RectTransform> handleRect;
    ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
    float value = 0.f;     // 0..1
    float size = 0.2f;     // 0..1
    int numberOfSteps = 0; // 0 = continuous, else values snap to that many steps
    eng::Event<float> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnMove(MoveDirection dir) override;

    BOOST_DESCRIBE_CLASS(Scrollbar, (Selectable), (handleRect, direction, value, size, numberOfSteps, onValueChangedCalls), (), ())

private:
    void Set(float v, bool notify);
    void DragTo(Vec2 px);
    Vec2 grabOffset_{};
};

struct OptionData {
    std::string text;
    Sprite* image = nullptr;
};
BOOST_DESCRIBE_STRUCT(OptionData, (), (text, image))

// A choice among options. Clicking opens a list of the options under the dropdown (built at run
// time on the dropdown's canvas, on top of everything); picking one sets `value` and closes it;
// a press outside the list or cancel closes it unchanged.
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
public:
    eng::Ref<Text> captionText;
    eng::Ref<Image> captionImage;
    std::vector<OptionData> options;
    int value = 0;
    int itemFontSize = 24;     // list entries
    float itemHeight = 48.f;   // canvas units
    eng::Event<int> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;

    void SetValue(int v);            // clamped to the options; raises when changed
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void Show();
    void Hide();
    bool IsExpanded() const { return bool(list_); }

    void Start() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;
    void OnCancel() override;

    BOOST_DESCRIBE_CLASS(Dropdown, (Selectable), (captionText, captionImage, options, value, itemFontSize, itemHeight,
                                                  onValueChangedCalls, Show, Hide), (), ())

    void OnItemChosen(int index);  // the list's items call this

private:
    eng::Ref<eng::GameObject> list_;
    eng::Ref<eng::GameObject> blocker_;
};

}  // namespace ui

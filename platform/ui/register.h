#pragma once
// Registers the toolkit's components (RectTransform, Canvas, CanvasGroup, RectMask2D, Image,
// Text, Shadow, Outline, Button, Toggle, ToggleGroup, Slider, Scrollbar, Dropdown, ScrollRect,
// LayoutElement, VerticalLayoutGroup, HorizontalLayoutGroup, ContentSizeFitter, DragArea,
// Joystick) and installs the ui::Sprite loader. Safe to call more than once.
namespace ui {
void RegisterUiTypes();
}

#!/usr/bin/env python3
"""Writes the options screen prefab (content/prefabs/OptionsScreen.json): one panel with the
Controls, Look, Display and Accessibility pages. Canvas units of the 1920x1080 reference; the
panel (1500x940) fits 800x600 on both the HUD's and the menu's canvas."""
import json
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "content", "prefabs")

GOLD = [1, 0.85, 0.3, 1]
WHITE = [1, 1, 1, 1]
PANEL = [0.09, 0.11, 0.14, 1]
WIDGET = [0.2, 0.24, 0.3, 1]
BLUE = [0.2, 0.45, 0.85, 1]
GREY = [0.35, 0.38, 0.42, 1]

# The remappable actions, in the order of the bindings (the menu-only ones are left out).
ACTIONS = ["fire", "aim", "reload", "jump", "crouch", "prone", "sprint", "grenade", "nextWeapon",
           "previousWeapon", "cameraMode", "inventory", "pause", "quick1", "quick2", "quick3", "quick4"]
P = "Panel/Pages/"


def title(action):
    out = ""
    for c in action:
        if c.isupper():
            out += " " + c.lower()
        elif c.isdigit() and out and not out[-1].isdigit():
            out += " " + c
        else:
            out += c
    return out[0].upper() + out[1:]


def rt(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax or amin),
                                                 "anchoredPosition": list(pos), "sizeDelta": list(size),
                                                 "pivot": list(pivot)}}


def stretch():
    return rt((0, 0), (0, 0), (0, 0), (1, 1))


def obj(name, comps, children=None, active=True):
    o = {"name": name, "components": comps}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def text(name, s, pos, size, font=34, color=WHITE, align="MiddleCenter", bold=False):
    f = {"text": s, "fontSize": font, "color": color, "alignment": align}
    if bold:
        f["fontStyle"] = "Bold"
    return obj(name, [rt(pos, size), {"type": "Text", "fields": f}])


def panel_image(color, raycast=True):
    return {"type": "Image", "fields": {"color": color, "sprite": "rounded_panel", "type": "Sliced",
                                        "raycastTarget": raycast}}


def label(s, font, fit=False):
    f = {"text": s, "fontSize": font, "fontStyle": "Bold", "alignment": "MiddleCenter", "color": WHITE}
    if fit:  # long input names and the "Press a button..." prompt shrink to the button
        f.update({"resizeTextForBestFit": True, "resizeTextMinSize": 14, "resizeTextMaxSize": font,
                  "horizontalOverflow": "Wrap"})
    return obj("Label", [rt((0, 0), (-12, 0), (0, 0), (1, 1)), {"type": "Text", "fields": f}])


def button(name, caption, pos, size, calls=None, color=BLUE, font=32, extra=None):
    comps = [rt(pos, size), panel_image(color), {"type": "Button", "fields": {"onClickCalls": calls or []}}]
    comps += extra or []
    return obj(name, comps, [label(caption, font, fit=bool(extra))])


def call(method):
    return [{"target": "", "component": "OptionsScreen", "method": method}]


# ---- one labelled setting per line ----
LABEL_X, WIDGET_X, VALUE_X = -380, 170, 520


def setting(name, caption, y, widget):
    return obj(name, [rt((0, y), (1400, 70))], [
        text("Name", caption, (LABEL_X, 0), (560, 70), 34, align="MiddleLeft"),
        widget])


def slider(name, caption, y, lo, hi, value, whole=False):
    path = P + "%s/%s/Slider" % (PAGE[0], name)
    s = obj("Slider", [rt((WIDGET_X, 0), (480, 40)), panel_image([1, 1, 1, 0.2]),
                       {"type": "Slider", "fields": {"minValue": lo, "maxValue": hi, "value": value,
                                                     "wholeNumbers": whole,
                                                     "fillRect": path + "/Fill", "handleRect": path + "/Handle"}}], [
        obj("Fill", [stretch(), panel_image([0.3, 0.62, 1, 1], False)]),
        obj("Handle", [rt((0, 0), (30, 50)), panel_image(WHITE, False)])])
    row = setting(name, caption, y, s)
    row["children"].append(text("Value", "", (VALUE_X, 0), (170, 70), 34, GOLD, align="MiddleLeft", bold=True))
    return row


def toggle(name, caption, y):
    path = P + "%s/%s/Toggle" % (PAGE[0], name)
    t = obj("Toggle", [rt((WIDGET_X - 210, 0), (60, 60)), panel_image(WIDGET),
                       {"type": "Toggle", "fields": {"isOn": False, "graphic": path + "/Check"}}], [
        obj("Check", [rt((0, 0), (44, 44)), {"type": "Image", "fields": {"color": GOLD, "sprite": "checkmark",
                                                                          "raycastTarget": False}}])])
    return setting(name, caption, y, t)


def dropdown(name, caption, y, options, value=0):
    path = P + "%s/%s/Dropdown" % (PAGE[0], name)
    d = obj("Dropdown", [rt((WIDGET_X, 0), (480, 64)), panel_image(WIDGET),
                         {"type": "Dropdown", "fields": {"captionText": path + "/Caption",
                                                         "options": [{"text": o} for o in options],
                                                         "value": value, "itemFontSize": 30, "itemHeight": 56}}], [
        text("Caption", options[value], (0, 0), (440, 60), 32),
        text("Arrow", "v", (210, 0), (40, 60), 28, GOLD, bold=True)])
    return setting(name, caption, y, d)


PAGE = ["Look"]
ROWS = [215, 130, 45, -40, -125, -210]  # the settings' lines, under the tabs


def page(name, children, active=False):
    PAGE[0] = name
    return obj(name, [stretch()], children(), active)


def look_page():
    return [slider("LookSensitivity", "Mouse look sensitivity", ROWS[0], 0.1, 20, 4),
            slider("AimSensitivity", "Mouse aim sensitivity", ROWS[1], 0.1, 20, 2),
            slider("StickLookSensitivity", "Stick look sensitivity", ROWS[2], 0.1, 20, 4),
            slider("StickAimSensitivity", "Stick aim sensitivity", ROWS[3], 0.1, 20, 2),
            toggle("InvertY", "Invert Y", ROWS[4]),
            dropdown("TiltSource", "Sky-dive tilt", ROWS[5], ["Mouse", "Gamepad"])]


def display_page():
    return [dropdown("Graphics", "Graphics preset", ROWS[0], ["Low", "Medium", "High"], 1),
            toggle("Vsync", "Vsync", ROWS[1]),
            dropdown("FpsCap", "Frame-rate cap", ROWS[2], ["None", "30", "60", "120", "144"]),
            slider("PainFlash", "Pain flash", ROWS[3], 0, 100, 100, whole=True),
            toggle("ShowFps", "Show FPS (F3)", ROWS[4])]


def accessibility_page():
    return [slider("UiScale", "UI scale", ROWS[0], 0.75, 2, 1),
            dropdown("Palette", "Colour palette", ROWS[1], ["Standard", "Deuteranopia", "Protanopia", "Tritanopia"])]


ROW_H = 60


def controls_page():
    kids = []
    half = (len(ACTIONS) + 1) // 2
    for col, x in ((0, -365), (1, 365)):
        kids.append(text("HeadingAction%d" % col, "Action", (x - 215, 250), (270, 50), 28, GOLD, "MiddleLeft", True))
        kids.append(text("HeadingKeyboard%d" % col, "Keys / mouse", (x + 40, 250), (220, 50), 28, GOLD, bold=True))
        kids.append(text("HeadingGamepad%d" % col, "Gamepad", (x + 265, 250), (210, 50), 28, GOLD, bold=True))
    rows = []
    for i, a in enumerate(ACTIONS):
        col, r = divmod(i, half)
        x = -365 if col == 0 else 365
        y = 195 - r * ROW_H
        rows.append(obj(a, [rt((x, y), (720, ROW_H - 6))], [
            text("Name", title(a), (-215, 0), (270, ROW_H - 6), 29, align="MiddleLeft"),
            button("Keyboard", "-", (40, 0), (220, ROW_H - 10), color=WIDGET, font=26,
                   extra=[{"type": "RebindButton", "fields": {"action": a, "gamepad": False}}]),
            button("Gamepad", "-", (265, 0), (210, ROW_H - 10), color=WIDGET, font=24,
                   extra=[{"type": "RebindButton", "fields": {"action": a, "gamepad": True}}])]))
    kids.append(obj("Rows", [stretch()], rows))
    kids.append(button("Reset", "Reset to defaults", (-540, -405), (340, 80), call("ResetToDefaults"), color=GREY,
                       font=30))
    return kids


def screen():
    tabs = []
    names = ["Controls", "Look", "Display", "Accessibility"]
    for i, n in enumerate(names):
        tabs.append(button(n, n.upper(), (-480 + 320 * i, 325), (300, 76), call("Show" + n), color=WIDGET, font=30))
    pages = [page("Controls", controls_page, True), page("Look", look_page), page("Display", display_page),
             page("Accessibility", accessibility_page)]
    fields = {
        "pages": [P + n for n in names],
        "tabs": ["Panel/Tabs/" + n for n in names],
        "lookSensitivity": P + "Look/LookSensitivity/Slider", "aimSensitivity": P + "Look/AimSensitivity/Slider",
        "stickLookSensitivity": P + "Look/StickLookSensitivity/Slider",
        "stickAimSensitivity": P + "Look/StickAimSensitivity/Slider",
        "invertY": P + "Look/InvertY/Toggle", "tiltSource": P + "Look/TiltSource/Dropdown",
        "graphics": P + "Display/Graphics/Dropdown", "vsync": P + "Display/Vsync/Toggle",
        "fpsCap": P + "Display/FpsCap/Dropdown", "painFlash": P + "Display/PainFlash/Slider",
        "showFps": P + "Display/ShowFps/Toggle",
        "uiScale": P + "Accessibility/UiScale/Slider", "palette": P + "Accessibility/Palette/Dropdown",
        "rows": P + "Controls/Rows", "statusText": "Panel/Status", "panel": "Panel"}
    return obj("OptionsScreen", [stretch(), {"type": "Image", "fields": {"color": [0, 0, 0, 0.7], "sprite": "white",
                                                                        "raycastTarget": True}},
                                 {"type": "OptionsScreen", "fields": fields},
                                 # Keys and the pad stay on this screen while it is up; B / Escape
                                 # is its Back button.
                                 {"type": "FocusScope", "fields": {"firstSelected": "Panel/Tabs/Controls",
                                                                   "cancelButton": "Panel/Back"}}], [
        obj("Panel", [rt((0, 0), (1500, 940)), panel_image(PANEL)], [
            text("Title", "OPTIONS", (0, 415), (800, 84), 60, GOLD, bold=True),
            obj("Tabs", [stretch()], tabs),
            obj("Pages", [stretch()], pages),
            text("Status", "", (0, -330), (1400, 50), 30, GOLD),
            button("Back", "Back", (600, -405), (240, 80), call("Close"), color=BLUE, font=34)])])


if __name__ == "__main__":
    with open(os.path.join(OUT, "OptionsScreen.json"), "w") as f:
        json.dump(screen(), f, indent=1)
        f.write("\n")

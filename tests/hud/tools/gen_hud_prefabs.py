#!/usr/bin/env python3
"""Writes the HUD, panel and loading prefabs (content/prefabs/*.json)."""
import json, os, sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "content/prefabs"

def rt(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), amax=None, stretch=False):
    if stretch:
        return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                     "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}}
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(amax or anchor),
                                                 "anchoredPosition": list(pos), "sizeDelta": list(size),
                                                 "pivot": list(pivot)}}

def image(sprite=None, color=(1, 1, 1, 1), raycast=True, **kw):
    f = {"color": list(color), "raycastTarget": raycast}
    if sprite: f["sprite"] = sprite
    f.update(kw)
    return {"type": "Image", "fields": f}

def text(t, size=32, color=(1, 1, 1, 1), align="MiddleCenter", bold=False, **kw):
    f = {"text": t, "fontSize": size, "color": list(color), "alignment": align}
    if bold: f["fontStyle"] = "Bold"
    f.update(kw)
    return {"type": "Text", "fields": f}

def obj(name, comps, children=None, active=True):
    o = {"name": name, "components": comps}
    if not active: o["active"] = False
    if children: o["children"] = children
    return o

def label(t, size=28, color=(1, 1, 1, 1)):
    return obj("Label", [rt(stretch=True), text(t, size, color, bold=True, horizontalOverflow="Overflow"),
                         {"type": "Outline", "fields": {"effectColor": [0, 0, 0, 0.6], "effectDistance": [1.5, -1.5]}}])

def hud_button(name, control, anchor, pos, size, caption, color=(0.15, 0.15, 0.15, 0.55), sprite="circle",
               active=True, calls=None):
    comps = [rt(anchor, pos, size), image(sprite, color), {"type": "Button", "fields": {}}]
    if control:
        comps.append({"type": "HudButton", "fields": {"control": control}})
    if calls:
        comps[2]["fields"]["onClickCalls"] = calls
    return obj(name, comps, [label(caption, int(min(size) * 0.18) + 8)], active)

def call(target, comp, method):
    return {"target": target, "component": comp, "method": method}

def bar(name, anchor, pos, size, fill_color, caption_size=24, active=True, max_to_min=True, extra=None):
    """A value display: background, fill, text; the UIElement sits on the root."""
    comps = [rt(anchor, pos, size, pivot=(0, 0.5) if anchor[0] == 0 else (0.5, 0.5)),
             image("rounded_panel", (0, 0, 0, 0.5), False, type="Sliced"),
             {"type": "UIElement", "fields": {"uiText": name + "/Text", "uiImage": name + "/Fill",
                                              "isMaxToMinFiller": max_to_min}}]
    kids = [obj("Fill", [rt(stretch=True), image("white", fill_color, False, type="Filled",
                                                 fillMethod="Horizontal", fillOrigin=0, fillAmount=1.0)]),
            obj("Text", [rt(stretch=True), text("00/00", caption_size, bold=True),
                         {"type": "Outline", "fields": {"effectColor": [0, 0, 0, 0.85], "effectDistance": [2, -2]}}])]
    if extra: kids = extra + kids
    return obj(name, comps, kids, active)

def write(name, o):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(o, f, indent=1)
        f.write("\n")

# ---------------------------------------------------------------------------------------------
# Panels. Each is a full-screen dim layer (it swallows touches) with its content as first child.

def panel_button(name, pos, caption, calls=None, color=(0.2, 0.45, 0.85, 1)):
    comps = [rt((0.5, 0.5), pos, (300, 110)), image("rounded_panel", color, True, type="Sliced"),
             {"type": "Button", "fields": {"onClickCalls": calls} if calls else {}}]
    return obj(name, comps, [label(caption, 40)])

def dim():
    return [rt(stretch=True), image("white", (0, 0, 0, 0.6), True)]

completed = obj("GameCompleted", dim() + [
    {"type": "GameCompleted", "fields": {"popUp": "Content", "homeButton": "Content/Home",
                                         "replayButton": "Content/Replay"}}], [
    obj("Content", [rt((0.5, 0.5), (0, 1200), (900, 600)), image("rounded_panel", (0.1, 0.16, 0.12, 0.95), True, type="Sliced")], [
        obj("Title", [rt((0.5, 1), (0, -110), (800, 120)), text("Level Completed", 72, (1, 0.85, 0.2, 1), bold=True)]),
        obj("Message", [rt((0.5, 0.5), (0, 30), (800, 100)), text("All enemies down. Well fought, soldier!", 36)]),
        panel_button("Home", (-200, -180), "Home"),
        panel_button("Replay", (200, -180), "Replay"),
    ])], active=False)

failed = obj("GameFailed", dim() + [
    {"type": "GameFailed", "fields": {"homeButton": "Content/Home", "replayButton": "Content/Replay"}}], [
    obj("Content", [rt((0.5, 0.5), (0, -1200), (900, 600)), image("rounded_panel", (0.2, 0.08, 0.08, 0.95), True, type="Sliced")], [
        obj("Title", [rt((0.5, 1), (0, -110), (800, 120)), text("Mission Failed", 72, (1, 0.3, 0.25, 1), bold=True)]),
        obj("Message", [rt((0.5, 0.5), (0, 30), (800, 100)), text("You fell in the line of duty.", 36)]),
        panel_button("Home", (-200, -180), "Home"),
        panel_button("Replay", (200, -180), "Replay"),
    ])], active=False)

paused = obj("Paused", dim() + [
    {"type": "Paused", "fields": {"resumeButton": "Content/Resume", "homeButton": "Content/Home",
                                  "replayButton": "Content/Replay", "menuManager": "MainMenuManager",
                                  "sensitivitySlider": "Content/Sensitivity", "soundImage": "Content/Sound"}}], [
    obj("Content", [rt((0.5, 0.5), (0, 1200), (900, 760)), image("rounded_panel", (0.12, 0.12, 0.16, 0.95), True, type="Sliced")], [
        obj("Title", [rt((0.5, 1), (0, -90), (800, 110)), text("Paused", 72, bold=True)]),
        panel_button("Resume", (0, 150), "Resume", color=(0.2, 0.65, 0.3, 1)),
        obj("SensitivityLabel", [rt((0.5, 0.5), (-250, 10), (260, 60)), text("Look", 34)]),
        obj("Sensitivity", [rt((0.5, 0.5), (90, 10), (420, 50)), image("rounded_panel", (1, 1, 1, 0.25), True, type="Sliced"),
                            {"type": "Slider", "fields": {"fillRect": "Content/Sensitivity/Fill", "minValue": 0.1, "maxValue": 10,
                                                          "value": 1,
                                                          "onValueChangedCalls": [call("", "Paused", "OnSensitivityValueChanged")]}}],
            [obj("Fill", [rt((0, 0), (0, 0), (0, 0), amax=(1, 1)), image("white", (0.3, 0.6, 1, 1), False)])]),
        obj("Sound", [rt((0.5, 0.5), (-250, -110), (90, 90)), image("sound_on", (1, 1, 1, 1), True),
                      {"type": "Button", "fields": {"onClickCalls": [call("", "Paused", "OnSoundButtonClick")]}}]),
        obj("SoundLabel", [rt((0.5, 0.5), (40, -110), (360, 60)), text("Sound", 34)]),
        panel_button("Home", (-200, -260), "Home"),
        panel_button("Replay", (200, -260), "Replay"),
    ])], active=False)

write("PanelGameCompleted", completed)
write("PanelGameFailed", failed)
write("PanelPaused", paused)

# ---------------------------------------------------------------------------------------------
# Dialogs and fader (the popup service of the scene).

def dialog_box(name, size, title_size):
    return obj(name, [rt((0.5, 0.5), (0, 0), size), image("rounded_panel", (0.08, 0.1, 0.14, 0.95), True, type="Sliced"),
                      {"type": "DialogBox", "fields": {"headingText": "Heading", "instructionText": "Instruction",
                                                       "displayImage": "Picture", "positiveButton": "Positive",
                                                       "negativeButton": "Negative"}}], [
        obj("Heading", [rt((0.5, 1), (0, -70), (size[0] - 80, 100)), text("", title_size, (1, 0.85, 0.3, 1), bold=True)]),
        obj("Picture", [rt((0.5, 0.5), (0, 60), (160, 160)), image(None, (1, 1, 1, 1), False)]),
        obj("Instruction", [rt((0.5, 0.5), (0, -10), (size[0] - 100, size[1] * 0.4)), text("", 30, horizontalOverflow="Wrap")]),
        obj("Positive", [rt((0.5, 0), (-190, 90), (320, 100)), image("rounded_panel", (0.2, 0.6, 0.3, 1), True, type="Sliced"),
                         {"type": "Button", "fields": {}}], [label("Yes", 34)]),
        obj("Negative", [rt((0.5, 0), (190, 90), (320, 100)), image("rounded_panel", (0.7, 0.2, 0.2, 1), True, type="Sliced"),
                         {"type": "Button", "fields": {}}], [label("No", 34)]),
    ], active=False)

dialogs = obj("Dialog", [rt(stretch=True),
                         {"type": "Dialog", "fields": {"smallPopUp": "Dialog/Small", "largePopUp": "Dialog/Large"}}], [
    dialog_box("Small", (900, 420), 44),
    obj("LargeDim", [rt(stretch=True), image("white", (0, 0, 0, 0.0), False)]),
    dialog_box("Large", (1500, 860), 64),
])

fader = obj("ScreenFader", [rt(stretch=True), image("white", (0, 0, 0, 0), False),
                            {"type": "ScreenFader", "fields": {}}], active=True)

# ---------------------------------------------------------------------------------------------
# The gameplay HUD: landscape phone layout on a 1920x1080 reference, thumbs on both sides.

BL, BR, TL, TR, TC, BC, C = (0, 0), (1, 0), (0, 1), (1, 1), (0.5, 1), (0.5, 0), (0.5, 0.5)
grey = (0.12, 0.12, 0.12, 0.5)
red = (0.75, 0.12, 0.1, 0.7)

children = [
    # Behind everything: the aim area over the whole screen (drags turn the view).
    obj("AimArea", [rt(stretch=True), image(None, (1, 1, 1, 0), True), {"type": "UI_Aim", "fields": {}}]),
    obj("Crosshair", [rt(C, (0, 0), (72, 72)), image("crosshair", (1, 1, 1, 0.85), False)]),
    obj("HitMarker", [rt(C, (0, 0), (56, 56)), image("crosshair", (1, 0.2, 0.2, 0.7), False)]),
    # Left thumb: the stick and sprint.
    obj("Joystick", [rt(BL, (270, 270), (320, 320)), image("joystick_base", (1, 1, 1, 0.55), True),
                     {"type": "Joystick", "fields": {"handle": "Joystick/Knob", "handleRange": 1.0, "deadZone": 0.1}}],
        [obj("Knob", [rt(C, (0, 0), (140, 140)), image("joystick_knob", (1, 1, 1, 0.8), False)])]),
    hud_button("Sprint", "Sprint", BL, (560, 130), (130, 130), "RUN", grey),
    obj("SprintIcon", [rt(BL, (560, 240), (70, 70)), image("arrow", (0.4, 1, 0.4, 1), False)], active=False),
    # Right thumb: fire and the stance and weapon actions around it.
    hud_button("Fire", "Fire", BR, (-270, 290), (240, 240), "FIRE", red),
    hud_button("Zoom", "Zoom", BR, (-520, 430), (140, 140), "AIM", grey),
    hud_button("Reload", "Reload", BR, (-530, 210), (130, 130), "R", grey),
    hud_button("Jump", "Jump", BR, (-100, 540), (130, 130), "JUMP", grey),
    hud_button("Grenade", "Grenade", BR, (-290, 560), (120, 120), "GRN", grey),
    hud_button("Crouch", "Cover", BR, (-90, 110), (120, 120), "DUCK", grey),
    hud_button("Prone", "Prone", BR, (-90, 280), (110, 110), "PRONE", grey),
    # Top right: weapons, camera, inventory, pause.
    hud_button("PrevWeapon", "PrevWeapon", TR, (-590, -90), (90, 90), "<", grey),
    obj("WeaponIcon", [rt(TR, (-430, -90), (200, 100)), image("rifle", (1, 1, 1, 0.9), False, preserveAspect=True)]),
    # The rounds and grenades by the weapon icon (the HUD follows the weapon in hand).
    obj("Ammo", [rt(TR, (-430, -162), (240, 48)), text("", 38, bold=True), {"type": "Outline", "fields": {"effectColor": [0, 0, 0, 0.85], "effectDistance": [2, -2]}}]),
    obj("Grenades", [rt(TR, (-430, -212), (160, 44))],
        [obj("Icon", [rt((0, 0.5), (24, 0), (40, 40)), image("grenade", (1, 1, 1, 0.95), False, preserveAspect=True)]),
         obj("Text", [rt((0, 0.5), (100, 0), (110, 44)), text("x 0", 32, align="MiddleLeft", bold=True), {"type": "Outline", "fields": {"effectColor": [0, 0, 0, 0.85], "effectDistance": [2, -2]}}])]),
    hud_button("NextWeapon", "NextWeapon", TR, (-270, -90), (90, 90), ">", grey),
    hud_button("Pause", "Pause", TR, (-90, -90), (110, 110), "II", grey),
    hud_button("CameraMode", "GameType", TR, (-90, -230), (100, 100), "CAM", grey),
    hud_button("Inventory", "Inventory", TR, (-220, -230), (100, 100), "BAG", grey),
    # Top left: vitals, shield, mini map.
    bar("Health", TL, (40, -60), (440, 44), (0.2, 0.85, 0.3, 1), 26),
    bar("Hunger", TL, (40, -115), (440, 30), (0.95, 0.6, 0.15, 1), 20),
    bar("Thirst", TL, (40, -155), (440, 30), (0.2, 0.6, 1, 1), 20),
    bar("Shield", TL, (40, -200), (440, 30), (0.6, 0.6, 1, 1), 20, active=False),
    obj("MiniMap", [rt(TL, (200, -400), (300, 300)), image("circle", (0.05, 0.09, 0.06, 0.7), False),
                    {"type": "MiniMap", "fields": {"range": 45, "rotateWithTarget": True, "clampToEdge": True, "background": "MiniMap/View"}},
                    {"type": "MiniMapLink", "fields": {}}],
        [obj("View", [rt((0.5, 0.5), (0, 0), (300, 300)), image(None, (1, 1, 1, 0.85), False)]),
         obj("Rim", [rt(stretch=True), image("circle", (1, 1, 1, 0.08), False)])]),
    # Top centre: kill counter and timer.
    bar("KillCount", TC, (0, -60), (300, 64), (0.85, 0.2, 0.15, 1), 38, active=False),
    obj("Timer", [rt(TC, (0, -140), (320, 70)), image("rounded_panel", (0, 0, 0, 0.5), False, type="Sliced")],
        [obj("Text", [rt(stretch=True), text("00 : 00", 40, bold=True)])], active=False),
    # Centre bottom: level objects' action button, the defuse button and the progress dialog.
    hud_button("GenericButton", None, BC, (0, 330), (170, 170), "", (1, 1, 1, 0.9), "bomb", active=False),
    hud_button("DefuseButton", "Defuse", BC, (0, 330), (170, 170), "HOLD", (1, 1, 1, 0.9), "defuse_kit", active=False),
    obj("Progress", [rt(C, (0, -230), (640, 130)), image("rounded_panel", (0, 0, 0, 0.7), False, type="Sliced")], [
        obj("Icon", [rt((0, 0.5), (70, 0), (90, 90)), image(None, (1, 1, 1, 1), False)]),
        obj("Bar", [rt((0.5, 0.5), (50, -30), (480, 26)), image("white", (1, 1, 1, 0.2), False)],
            [obj("Fill", [rt(stretch=True), image("white", (1, 0.8, 0.2, 1), False, type="Filled",
                                                  fillMethod="Horizontal", fillAmount=0)])]),
        obj("Message", [rt((0.5, 0.5), (50, 20), (480, 50)), text("Progress..", 30)]),
    ], active=False),
    # Cover-path side buttons (levels with a cover path).
    hud_button("LeftCover", "LeftCover", (0, 0.5), (200, 0), (130, 130), "<<", grey, active=False),
    hud_button("RightCover", "RightCover", (1, 0.5), (-200, 0), (130, 130), ">>", grey, active=False),
    # The start briefing: slides down from above the screen.
    obj("StartMessage", [rt(C, (0, 800), (1200, 640)), image("rounded_panel", (0.08, 0.12, 0.1, 0.95), True, type="Sliced"),
                         {"type": "StartMessage", "fields": {"description": "StartMessage/Description"}}], [
        obj("Title", [rt((0.5, 1), (0, -70), (1100, 100)), text("Mission Briefing", 60, (1, 0.85, 0.3, 1), bold=True)]),
        obj("Description", [rt((0.5, 0.5), (0, 30), (1080, 300)), text("", 34, align="UpperCenter")]),
        obj("Start", [rt((0.5, 0), (0, 100), (360, 120)), image("rounded_panel", (0.2, 0.6, 0.3, 1), True, type="Sliced"),
                      {"type": "Button", "fields": {"onClickCalls": [call("StartMessage", "StartMessage", "StartMission")]}}],
            [label("START", 44)]),
    ], active=False),
    {"prefab": "PanelGameCompleted", "name": "GameCompleted"},
    {"prefab": "PanelGameFailed", "name": "GameFailed"},
    {"prefab": "PanelPaused", "name": "Paused"},
    # The dialogs and the screen fader are scene objects of their own (prefabs "Dialog" and
    # "ScreenFader"), drawn over this canvas.
]

hud = obj("HUD", [
    {"type": "RectTransform", "fields": {}},
    {"type": "Canvas", "fields": {"sortingOrder": 10, "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}},
    {"type": "RFPSUIController", "fields": {
        "iconImage": "WeaponIcon", "ammoText": "Ammo", "grenadeText": "Grenades/Text", "sprintIcon": "SprintIcon", "_pause": "Paused", "_gameFailed": "GameFailed",
        "_gameCompleted": "GameCompleted", "leftCoverButton": "LeftCover", "rightCoverButton": "RightCover",
        "startMessage": "StartMessage", "hideOnThirstAlert": ["Joystick", "Sprint", "Fire", "Jump"],
        "progressDialog": "Progress", "progressImage": "Progress/Bar/Fill", "progressIcon": "Progress/Icon",
        "progressMsg": "Progress/Message", "defuseButton": "DefuseButton", "TimerObject": "Timer",
        "timerText": "Timer/Text", "genericButton": "GenericButton", "killCount": "KillCount"}},
], children)
write("HUD", hud)

# ---------------------------------------------------------------------------------------------
# Loading screens.

def loading_screen(name, title, start_scene, active):
    return obj(name, [{"type": "RectTransform", "fields": {}},
                      {"type": "Canvas", "fields": {"sortingOrder": 50, "referenceResolution": [1920, 1080]}}], [
        obj("Background", [rt(stretch=True), image("white", (0.06, 0.08, 0.07, 1), True)]),
        obj("Title", [rt(C, (0, 160), (1400, 160)), text(title, 96, (1, 0.85, 0.3, 1), bold=True)]),
        obj("Bar", [rt(C, (0, -120), (1200, 50)), image("rounded_panel", (1, 1, 1, 0.2), False, type="Sliced")],
            [obj("Fill", [rt(stretch=True), image("white", (0.3, 0.8, 0.35, 1), False, type="Filled",
                                                  fillMethod="Horizontal", fillAmount=0)])]),
        obj("Percentage", [rt(C, (0, -210), (600, 80)), text("0 %", 44)]),
        obj("Loader", [{"type": "Loading", "fields": {"LoadingPercentage": "Percentage", "LoadingFiller": "Bar/Fill",
                                                       "isStartScene": start_scene}}]),
    ], active)

write("LoadingStart", loading_screen("LoadingStart", "CORVENTA", True, True))
write("LoadingScreen", loading_screen("LoadingScreen", "Loading...", False, False))

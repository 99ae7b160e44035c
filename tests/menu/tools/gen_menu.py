#!/usr/bin/env python3
"""Writes the main menu scene and its prefabs (content/scenes/MainMenu.json, content/prefabs/
PolicyPopup.json, StoreCard.json, StatCard.json, AchievementCard.json). Layout in canvas units of
the 1920x1080 reference; every screen fits 800x600 (the canvas scales to the smaller side)."""
import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
GOLD = [1, 0.85, 0.3, 1]
WHITE = [1, 1, 1, 1]
GREEN = [0.2, 0.6, 0.3, 1]
DARK = [0.12, 0.16, 0.13, 1]
PANEL = [0.16, 0.21, 0.18, 1]
GREY = [0.35, 0.38, 0.36, 1]


def rt(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5)):
    amax = amax or amin
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax),
                                                  "anchoredPosition": list(pos), "sizeDelta": list(size),
                                                  "pivot": list(pivot)}}


def full():
    return rt((0, 0), (0, 0), (0, 0), (1, 1))


def obj(name, comps, children=None, active=True, **extra):
    o = {"name": name, "components": comps}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    o.update(extra)
    return o


def text(name, s, pos, size, font=40, color=WHITE, align="MiddleCenter", bold=False, amin=(0.5, 0.5), active=True):
    f = {"text": s, "fontSize": font, "alignment": align, "color": color}
    if bold:
        f["fontStyle"] = "Bold"
    return obj(name, [rt(pos, size, amin), {"type": "Text", "fields": f}], active=active)


def image(name, pos, size, color, sprite="rounded_panel", children=None, amin=(0.5, 0.5), active=True, extra=None):
    # Size (0, 0) from the corner: stretched over the whole parent.
    amax = (1, 1) if tuple(size) == (0, 0) and tuple(amin) == (0, 0) else None
    f = {"color": color, "sprite": sprite}
    if sprite == "rounded_panel":
        f["type"] = "Sliced"
    if extra:
        f.update(extra)
    return obj(name, [rt(pos, size, amin, amax), {"type": "Image", "fields": f}], children, active=active)


def button(name, label, pos, size, calls, color=GREEN, font=40, amin=(0.5, 0.5), active=True, children=None):
    cs = [{"target": t, "component": c, "method": m} for (t, c, m) in calls]
    kids = [obj("Label", [full(), {"type": "Text", "fields": {"text": label, "fontSize": font, "fontStyle": "Bold",
                                                               "alignment": "MiddleCenter", "color": WHITE}}])]
    kids += children or []
    return obj(name, [rt(pos, size, amin), {"type": "Image", "fields": {"color": color, "sprite": "rounded_panel",
                                                                          "type": "Sliced", "raycastTarget": True}},
                      {"type": "Button", "fields": {"onClickCalls": cs}}], kids, active=active)


MENU = ("MainMenu", "MainMenuController")


def nav(label, method, pos, size=(300, 90), color=PANEL):
    # Kept at the screen's edges so narrower screens (4:3) still show them whole.
    amin = (0, 0.5) if pos[0] < 0 else (1, 0.5)
    x = 190 if pos[0] < 0 else -190
    return button(label.title().replace(" ", ""), label, (x, pos[1]), size, [MENU + (method,)], color=color, font=34,
                  amin=amin)


def back(method="OnExitButtonClicked"):
    return button("Back", "BACK", (160, -200), (240, 90), [MENU + (method,)], color=GREY, font=36, amin=(0, 1))


def focus(first=None, cancel=None):
    # Keyboard and gamepad focus stays here while it is shown: `first` takes it on opening,
    # `cancel` (B / Escape) is clicked to go back.
    f = {}
    if first:
        f["firstSelected"] = first
    if cancel:
        f["cancelButton"] = cancel
    return {"type": "FocusScope", "fields": f}


def screen(name, children, comps=None, first=None, cancel=None):
    scope = [focus(f"{S}{name}/{first}" if first else None, f"{S}{name}/{cancel}" if cancel else None)]
    return obj(name, [full()] + (comps or []) + scope, children, active=False)


def heading(s):
    return text("Heading", s, (0, 340), (1000, 110), 76, GOLD, bold=True)


# ---- prefabs ----

def policy_popup():
    return obj("PolicyPopup", [full(), {"type": "PopupDialog", "fields": {
        "headingText": "Box/Heading", "instructionText": "Box/Instruction", "positiveText": "Box/Yes/Label",
        "negativeText": "Box/No/Label", "bottomText": "Box/Bottom", "image": "Box/Picture",
        "positiveButton": "Box/Yes", "negativeButton": "Box/No"}}, focus("Box/Yes")], [
        image("Dim", (0, 0), (0, 0), [0, 0, 0, 0.6], "white", amin=(0, 0), extra={"raycastTarget": True}),
        image("Box", (0, 0), (1000, 560), DARK, "white", children=[
            text("Heading", "", (0, 190), (900, 90), 56, GOLD, bold=True),
            image("Picture", (0, 60), (120, 120), WHITE, "checkmark", active=False),
            text("Instruction", "", (0, 10), (900, 120), 44),
            text("Bottom", "", (0, -110), (900, 60), 30, active=False),
            button("Yes", "Yes", (-200, -190), (320, 110), []),
            button("No", "No", (200, -190), (320, 110), [], color=GREY)])])


def store_card():
    return obj("StoreCard", [rt((0, 0), (1100, 560)), {"type": "Image", "fields": {
        "color": PANEL, "sprite": "rounded_panel", "type": "Sliced"}},
        {"type": "StoreItem", "fields": {
            "weaponNameText": "Name", "shortDetailsText": "Details", "damageBar": "Damage/Fill",
            "ammoPerClipBar": "Ammo/Fill", "amountTitleText": "Pack/Title", "amounText": "Pack/Stock",
            "itemIconImage": "Model/Icon", "addItemButton": "Pack/Add", "addItemPriceText": "Pack/Add/Price",
            "addAmountText": "Pack/Add/Size", "cashPrice": "Buy/Price", "selectedText": "Owned",
            "buyViaCash": "Buy", "itemModel": "Model"}}], [
        text("Name", "", (0, 220), (1000, 80), 56, GOLD, bold=True),
        text("Details", "", (170, 120), (700, 90), 30, align="MiddleLeft"),
        obj("Model", [rt((-330, 0), (300, 300))], [
            image("Plate", (0, 0), (300, 300), [0.22, 0.28, 0.24, 1], "circle"),
            image("Icon", (0, 0), (220, 220), WHITE, "white", extra={"preserveAspect": True})]),
        image("Damage", (240, 30), (400, 30), [1, 1, 1, 0.2], children=[
            text("Label", "Damage", (-300, 0), (240, 50), 30, align="MiddleLeft"),
            image("Fill", (0, 0), (0, 0), [0.85, 0.3, 0.25, 1], "white", amin=(0, 0),
                  extra={"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0})]),
        image("Ammo", (240, -30), (400, 30), [1, 1, 1, 0.2], children=[
            text("Label", "Ammo", (-300, 0), (240, 50), 30, align="MiddleLeft"),
            image("Fill", (0, 0), (0, 0), [0.3, 0.7, 0.85, 1], "white", amin=(0, 0),
                  extra={"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0})]),
        obj("Pack", [rt((170, -180), (700, 120))], [
            text("Title", "", (-250, 20), (200, 50), 28),
            text("Stock", "", (-250, -25), (200, 50), 40, GOLD, bold=True),
            button("Add", "", (120, 0), (420, 110), [], children=[
                text("Price", "", (-110, 0), (160, 60), 40, bold=True),
                image("Coin", (-10, 0), (44, 44), GOLD, "cash"),
                text("Size", "", (120, 0), (140, 60), 34)])]),
        button("Buy", "", (170, -180), (420, 110), [], children=[
            text("Price", "", (-40, 0), (200, 60), 44, bold=True),
            image("Coin", (90, 0), (50, 50), GOLD, "cash")]),
        text("Owned", "OWNED", (170, -180), (420, 110), 50, [0.5, 0.9, 0.5, 1], bold=True, active=False)])


def stat_card():
    return obj("StatCard", [rt((0, 0), (1300, 110)), {"type": "LayoutElement", "fields": {"preferredHeight": 110}},
                            {"type": "Image", "fields": {"color": PANEL, "sprite": "rounded_panel", "type": "Sliced"}},
                            {"type": "ItemStats", "fields": {"title": "Title", "description": "Description",
                                                             "count": "Count", "filler": "Bar/Fill"}}], [
        text("Title", "", (-380, 22), (500, 50), 36, GOLD, "MiddleLeft", True),
        text("Description", "", (-380, -26), (500, 44), 26, align="MiddleLeft"),
        text("Count", "", (400, 22), (420, 50), 34, align="MiddleRight"),
        image("Bar", (400, -28), (420, 22), [1, 1, 1, 0.2], children=[
            image("Fill", (0, 0), (0, 0), [0.3, 0.8, 0.35, 1], "white", amin=(0, 0),
                  extra={"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0})])])


def achievement_card():
    return obj("AchievementCard", [rt((0, 0), (1300, 120)),
                                   {"type": "LayoutElement", "fields": {"preferredHeight": 120}},
                                   {"type": "Image", "fields": {"color": PANEL, "sprite": "rounded_panel",
                                                                "type": "Sliced"}},
                                   {"type": "AchievementItem", "fields": {
                                       "title": "Title", "description": "Description", "count": "Progress/Count",
                                       "reward": "Reward/Value", "filler": "Progress/Bar/Fill",
                                       "rewardButton": "Collect", "collectedObject": "Collected",
                                       "progressObject": "Progress"}}], [
        text("Title", "", (-350, 24), (560, 50), 36, GOLD, "MiddleLeft", True),
        text("Description", "", (-350, -26), (560, 44), 26, align="MiddleLeft"),
        obj("Reward", [rt((60, 0), (200, 80))], [
            image("Coin", (-50, 0), (50, 50), GOLD, "cash"),
            text("Value", "", (30, 0), (120, 60), 36, bold=True)]),
        obj("Progress", [rt((440, 0), (380, 100))], [
            text("Count", "", (0, 20), (380, 50), 32),
            image("Bar", (0, -25), (360, 22), [1, 1, 1, 0.2], children=[
                image("Fill", (0, 0), (0, 0), [0.3, 0.8, 0.35, 1], "white", amin=(0, 0),
                      extra={"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0})])]),
        button("Collect", "COLLECT", (440, 0), (320, 90), [], font=36, active=False),
        text("Collected", "COLLECTED", (440, 0), (380, 90), 36, [0.5, 0.9, 0.5, 1], bold=True, active=False)])


# ---- the scene ----

S = "Menu/Screens/"
# One level button per campaign level.
with open(os.path.join(ROOT, "content/assets/Campaign.json")) as f:
    LEVELS = len(json.load(f)["fields"]["levels"])
# The zombie story's menu panel, kept as the zombie story wrote it.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "zombie_menu.json")) as f:
    ZOMBIE_MENU = json.load(f)
ZOMBIE_MENU["components"].append(
    {"type": "FocusScope", "fields": {"firstSelected": "ZombieMenu/Panel/Story", "cancelButton": "ZombieMenu/Panel/Back"}})

INDEX = ["Exit", "Main", "Inventory", "Settings", "Store", "FreeSpin", "Mission", None, None, "Stats", "Achievements"]
TOPBAR = {"Exit": False, "Main": True, "Inventory": True, "Settings": True, "Store": True, "FreeSpin": True,
          "Mission": True, "Stats": True, "Achievements": True}
BUTTONS = {"Main": "Menu/Screens/Main/Home", "Store": "Menu/Screens/Main/Store", "FreeSpin": "Menu/Screens/Main/FreeSpin",
           "Settings": "Menu/Screens/Main/Settings", "Stats": "Menu/Screens/Main/Statistics",
           "Achievements": "Menu/Screens/Main/Achievements"}

GROUPS = ["Weapon", "Kits", "Equipment", "Survival", "MeleeWeapon", "Explosives"]
TAB_LABELS = ["WEAPONS", "KITS", "GEAR", "SURVIVAL", "MELEE", "EXPLOSIVE"]
SEGMENTS = [("100 cash", 1, 30, 0), ("Time bomb", 2, 10, 60), ("Grenade", 3, 15, 120), ("Energy drink", 4, 15, 180),
            ("Armor shield", 5, 15, 240), ("Health kit", 6, 15, 300)]


def main_screen():
    levels = []
    # One row while it fits a 4:3 screen, else rows of six.
    per_row = LEVELS if LEVELS <= 8 else 6
    for n in range(1, LEVELS + 1):
        row, col = divmod(n - 1, per_row)
        in_row = min(per_row, LEVELS - row * per_row)
        x = -75 * (in_row - 1) + col * 150
        y = -230 - row * 140 if LEVELS > 8 else -250
        levels.append(obj(f"Level{n}", [rt((x, y), (130, 130)),
                                        {"type": "Image", "fields": {"color": PANEL, "sprite": "rounded_panel",
                                                                     "type": "Sliced", "raycastTarget": True}},
                                        {"type": "Button", "fields": {}},
                                        {"type": "LevelBtnController", "fields": {
                                            "levelNumber": n, "selectedCircle": f"{S}Main/Levels/Level{n}/Selected",
                                            "lockImage": f"{S}Main/Levels/Level{n}/Lock",
                                            "completed": f"{S}Main/Levels/Level{n}/Done"}}], [
            image("Selected", (0, 0), (150, 150), [1, 0.85, 0.3, 0.9], "button_frame", active=False),
            text("Number", str(n), (0, 6), (120, 90), 60, bold=True),
            image("Done", (40, -40), (44, 44), [0.5, 0.9, 0.5, 1], "checkmark", active=False),
            text("Lock", "LOCKED", (0, -44), (130, 36), 22, [0.8, 0.8, 0.8, 1], active=False)]))
    return screen("Main", [
        text("Title", "CORVENTA", (0, 250), (1400, 180), 130, GOLD, bold=True),
        text("Subtitle", "Hold the line. Be the last one standing.", (0, 150), (1400, 70), 40),
        button("Play", "PLAY", (0, -20), (460, 150), [MENU + ("OnPlayButtonClick",)], font=72),
        button("Zombies", "ZOMBIES", (-410, -20), (300, 110), [("ZombieMenu", "MainManu", "Open")],
               color=[0.55, 0.18, 0.14, 1], font=40),
        button("MoreGames", "MORE GAMES", (410, -20), (300, 110), [MENU + ("OnMoreGameButtonClick",)],
               color=[0.2, 0.42, 0.62, 1], font=36),
        # The rotating entry of our other games; it fills as their icons arrive.
        obj("MoreGamesEntry", [rt((270, 120), (480, 170), (0, 0)),
                               {"type": "MoreGames_MainMenu", "fields": {
                                   "itemPrefab": "MoreGamesEntryItem", "itemsParent": f"{S}Main/MoreGamesEntry",
                                   "swipeTime": 10}}]),
        text("LevelsLabel", "SELECT LEVEL", (0, -150), (600, 50), 34, GOLD),
        obj("Levels", [rt((0, 0), (0, 0), (0.5, 0.5))], levels),
        obj("Home", [rt((0, 0), (10, 10)), {"type": "Image", "fields": {"color": [0, 0, 0, 0]}}]),
        nav("STORE", "OnStoreButtonClick", (-780, 150)),
        nav("FREE SPIN", "OnFreeSpinButtonClick", (-780, 40)),
        nav("SETTINGS", "OnSettingsButtonClick", (-780, -70)),
        nav("STATISTICS", "OnStatsButtonClick", (780, 150)),
        nav("ACHIEVEMENTS", "OnAchievementsButtonClick", (780, 40)),
        nav("EXIT", "OnExitButtonClicked", (780, -70), color=GREY),
        button("Privacy", "PRIVACY", (-190, 90), (300, 80), [("Menu/Screens/Main/Privacy", "PolicyUI",
                                                                "PrivacyPolicyBtn")], color=GREY, font=30,
               amin=(1, 0)),
    ], comps=[{"type": "PolicyPopUp", "fields": {"popUpPrefab": "PolicyPopup", "popUpParent": "Menu"}}],
        first="Play", cancel="Exit")


def privacy_fix(scr):
    # The privacy button carries the account it opens.
    for c in scr["children"]:
        if c["name"] == "Privacy":
            c["components"].append({"type": "PolicyUI", "fields": {"accountName": "Corventa"}})
    return scr


def inventory_screen():
    return screen("Inventory", [
        heading("INVENTORY"),
        image("WeaponsBox", (-330, -10), (600, 560), PANEL, children=[
            text("Caption", "WEAPONS", (0, 230), (560, 60), 40, GOLD, bold=True),
            text("List", "", (0, -30), (540, 440), 34, align="UpperCenter")]),
        image("ItemsBox", (330, -10), (600, 560), PANEL, children=[
            text("Caption", "ITEMS", (0, 230), (560, 60), 40, GOLD, bold=True),
            text("List", "", (0, -30), (540, 440), 34, align="UpperCenter")]),
        button("Next", "NEXT", (0, -380), (400, 110), [MENU + ("OnPlayButtonClick",)], font=52),
        back(),
    ], comps=[{"type": "LoadoutSummary", "fields": {"weaponsText": f"{S}Inventory/WeaponsBox/List",
                                                    "itemsText": f"{S}Inventory/ItemsBox/List"}}],
        first="Next", cancel="Back")


def mission_screen():
    return screen("Mission", [
        heading("MISSION"),
        text("Selected", "", (0, 250), (800, 70), 44),
        button("Mission1", "MISSION 1", (-260, 60), (420, 200), [(f"{S}Mission", "MissionSelection", "SelectFirst")],
               color=PANEL, font=44, children=[text("Lock", "LOCKED", (0, -70), (380, 40), 26, active=False)]),
        button("Mission2", "MISSION 2", (260, 60), (420, 200), [(f"{S}Mission", "MissionSelection", "SelectSecond")],
               color=PANEL, font=44, children=[text("Lock", "LOCKED", (0, -70), (380, 40), 26, active=False)]),
        button("Play", "PLAY", (0, -250), (460, 150), [MENU + ("OnPlayButtonClick",)], font=72),
        back(),
    ], comps=[{"type": "MissionSelection", "fields": {
        "missions": [{"name": "Mission 1", "_object": f"{S}Mission/Mission1", "lockImage": f"{S}Mission/Mission1/Lock"},
                     {"name": "Mission 2", "_object": f"{S}Mission/Mission2", "lockImage": f"{S}Mission/Mission2/Lock"}],
        "selectedText": f"{S}Mission/Selected"}}], first="Play", cancel="Back")


OPTIONS = f"{S}Settings/Options/Panel/Pages/"


def settings_screen():
    # The options screen the pause panel opens too; its Back (and Escape) returns to the menu.
    return screen("Settings", [
        {"prefab": "OptionsScreen", "name": "Options", "overrides": {
            ":RectTransform.anchoredPosition": [0, -60],
            ":Image.color": [0, 0, 0, 0],
            ":OptionsScreen.hideOnClose": False,
            ":OptionsScreen.onCloseCalls": [{"target": "MainMenu", "component": "MainMenuController",
                                             "method": "OnBackToMainMenu"}]}},
        # In the free middle of the options panel's bottom row (the panel sits 60 lower).
        button("Sound", "", (-60, -465), (90, 80), [MENU + ("soundsBtnOnClick",)], color=PANEL,
               children=[image("Icon", (0, 0), (64, 64), WHITE, "sound_off")]),
        text("SoundLabel", "Sound", (60, -465), (140, 60), 34, align="MiddleLeft"),
    ])


def store_screen():
    tabs, tabButtons, markers = [], [], []
    for i, (g, label) in enumerate(zip(GROUPS, TAB_LABELS)):
        x = -587 + i * 235
        tabButtons.append(button(f"Tab{i}", label, (x, 230), (225, 90), [(f"{S}Store", "InventoryStore", f"OpenTab{i}")],
                                 color=PANEL, font=26,
                                 children=[image("Marker", (0, -52), (205, 10), GOLD, "white", active=False)]))
        markers.append(f"{S}Store/Tabs/Tab{i}/Marker")
        tabs.append(obj(g, [full(), {"type": "ItemGroupHandler", "fields": {
            "navigateNextButton": f"{S}Store/Groups/{g}/Next", "navigatePreviousButton": f"{S}Store/Groups/{g}/Previous",
            "buttonsParent": f"{S}Store/Groups/{g}/View/Strip", "weaponStore": f"{S}Store", "ivGroup": g,
            "weaponPrefab": "StoreCard", "itemGap": 700}}], [
            obj("View", [rt((0, -100), (1200, 600)), {"type": "RectMask2D", "fields": {}}],
                [obj("Strip", [rt((0, 0), (1200, 600))])]),
            button("Previous", "<", (-640, -100), (120, 160), [], color=PANEL, font=80),
            button("Next", ">", (640, -100), (120, 160), [], color=PANEL, font=80)], active=False))
    return screen("Store", [
        heading("STORE"),
        obj("Tabs", [rt((0, 0), (0, 0))], tabButtons),
        obj("Stage", [rt((0, 0), (0, 0))]),
        obj("Groups", [full()], tabs),
        back(),
        obj("NoCash", [full(), {"type": "NoCashPanel", "fields": {
            "backBtn": f"{S}Store/NoCash/Box/Back", "watchVideoBtn": f"{S}Store/NoCash/Box/Video",
            "details": f"{S}Store/NoCash/Box/Details"}},
            focus(f"{S}Store/NoCash/Box/Video", f"{S}Store/NoCash/Box/Back")], [
            image("Dim", (0, 0), (0, 0), [0, 0, 0, 0.6], "white", amin=(0, 0), extra={"raycastTarget": True}),
            image("Box", (0, 0), (900, 500), DARK, "white", children=[
                text("Heading", "NOT ENOUGH CASH", (0, 160), (800, 90), 56, GOLD, bold=True),
                text("Details", "", (0, 40), (800, 80), 40),
                button("Video", "WATCH", (0, -80), (340, 100), []),
                button("Back", "BACK", (0, -180), (340, 90), [], color=GREY)])], active=False),
    ], comps=[{"type": "InventoryStore", "fields": {
        "noCashPanel": f"{S}Store/NoCash", "itemGroupHandlers": [f"{S}Store/Groups/{g}" for g in GROUPS],
        "itemModels": f"{S}Store/Stage", "listOfGroupButtons": markers}}], cancel="Back")


def spin_screen():
    seg = []
    for name, sid, p, a in SEGMENTS:
        seg.append(obj(f"Seg{sid}", [rt((0, 0), (0, 0))], [text("Label", name, (0, 200), (260, 60), 30, bold=True)],
                       rotation=[0, 0, a]))
    return screen("FreeSpin", [
        heading("DAILY SPIN"),
        obj("Wheel", [rt((-250, -40), (620, 620)), {"type": "Image", "fields": {"color": [0.25, 0.45, 0.3, 1],
                                                                                "sprite": "circle"}},
                      {"type": "PrizeWheel", "fields": {"segments": [{"name": n, "id": i, "probability": p, "angle": a}
                                                                     for (n, i, p, a) in SEGMENTS],
                                                        "spinSeconds": 4, "fullTurns": 5}}],
            seg + [image("Hub", (0, 0), (120, 120), GOLD, "circle")]),
        obj("Pointer", [rt((-250, 300), (70, 70)), {"type": "Image", "fields": {"color": [0.9, 0.25, 0.2, 1],
                                                                                "sprite": "arrow"}}], rotation=[0, 0, -90]),
        text("Info", "One free spin a day. Spins you own are used first.", (380, 200), (560, 120), 34),
        button("Play", "SPIN", (380, 20), (420, 130), [(f"{S}FreeSpin", "DailySpinUIController", "Play")], font=60),
        button("Buy", "BUY SPIN  200", (380, -150), (420, 110), [(f"{S}FreeSpin", "DailySpinUIController", "BuySpin")],
               color=PANEL, font=40),
        back(),
        obj("Reward", [full(), focus(f"{S}FreeSpin/Reward/Box/OK", f"{S}FreeSpin/Reward/Box/OK")], [
            image("Dim", (0, 0), (0, 0), [0, 0, 0, 0.6], "white", amin=(0, 0), extra={"raycastTarget": True}),
            image("Box", (0, 0), (900, 420), DARK, "white", children=[
                text("Heading", "YOU WON", (0, 120), (800, 90), 60, GOLD, bold=True),
                text("Text", "", (0, 10), (820, 80), 40),
                button("OK", "OK", (0, -120), (300, 100), [(f"{S}FreeSpin", "DailySpinUIController", "rewardOK")])])],
            active=False),
    ], comps=[{"type": "DailySpinUIController", "fields": {
        "refBonus": f"{S}FreeSpin/Wheel", "playBtn": f"{S}FreeSpin/Play", "buyspinBtn": f"{S}FreeSpin/Buy",
        "rewardPanel": f"{S}FreeSpin/Reward", "rewardText": f"{S}FreeSpin/Reward/Box/Text"}}], first="Play",
        cancel="Back")


def list_screen(name, title, comp, prefab):
    return screen(name, [
        heading(title),
        obj("View", [rt((0, -70), (1320, 660)), {"type": "RectMask2D", "fields": {}},
                     {"type": "Image", "fields": {"color": [0, 0, 0, 0.01], "sprite": "white", "raycastTarget": True}},
                     {"type": "ScrollRect", "fields": {"content": f"{S}{name}/View/List", "viewport": f"{S}{name}/View",
                                                       "horizontal": False, "vertical": True}}], [
            obj("List", [rt((0, 0), (1320, 0), (0.5, 1), (0.5, 1), (0.5, 1)),
                         {"type": "VerticalLayoutGroup", "fields": {"spacing": 14, "childControlHeight": False,
                                                                    "childForceExpandHeight": False}},
                         {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}}])]),
        button("Back", "BACK", (160, -200), (240, 90), [(f"{S}{name}", comp, "OnBackButtonClick")], color=GREY,
               font=36, amin=(0, 1)),
    ], comps=[{"type": comp, "fields": {"itemPrefab": prefab, "uiGroup": f"{S}{name}/View/List"}}], cancel="Back")


def exit_screen():
    return screen("Exit", [
        image("Dim", (0, 0), (0, 0), [0, 0, 0, 0.7], "white", amin=(0, 0), extra={"raycastTarget": True}),
        image("Box", (0, 0), (900, 420), DARK, "white", children=[
            text("Question", "Leave the game?", (0, 90), (800, 100), 60, GOLD, bold=True),
            button("Yes", "YES", (-200, -90), (320, 110), [MENU + ("OnGameQuit",)], color=GREY),
            button("No", "NO", (200, -90), (320, 110), [MENU + ("OnBackToMainMenu",)])])], first="Box/No", cancel="Box/No")


def top_bar():
    return obj("TopBar", [rt((0, 0), (0, 120), (0, 1), (1, 1), (0.5, 1)),
                          {"type": "Image", "fields": {"color": [0.05, 0.07, 0.06, 0.85], "sprite": "white"}}], [
        obj("Cash", [rt((-560, -60), (360, 90), (0.5, 1))], [
            image("Icon", (-130, 0), (70, 70), GOLD, "cash"),
            text("Value", "0", (40, 0), (260, 80), 52, align="MiddleLeft", bold=True)]),
        obj("Score", [rt((300, -60), (460, 90), (0.5, 1))], [
            text("Caption", "XP", (-160, 0), (120, 80), 44, GOLD, bold=True),
            text("Value", "0", (40, 0), (300, 80), 52, align="MiddleLeft", bold=True)])])


def scene():
    screens = [exit_screen(), privacy_fix(main_screen()), inventory_screen(), settings_screen(), store_screen(),
               spin_screen(), mission_screen(),
               list_screen("Stats", "STATISTICS", "GameStats", "StatCard"),
               list_screen("Achievements", "ACHIEVEMENTS", "GameAchievements", "AchievementCard")]
    entries = []
    for i, name in enumerate(INDEX):
        e = {"name": name or ["loading", "moregame"][i - 7]}
        if i == 7:
            e["_Object"] = "LoadingScreen"
            e["hasTopBar"] = False
        elif i == 8:
            e["_Object"] = "MoreGamesScreen"
            e["hasTopBar"] = False
        elif name:
            e["_Object"] = S + name
            e["hasTopBar"] = TOPBAR[name]
            if name in BUTTONS and name != "Main":
                e["buttonImage"] = BUTTONS[name]
        entries.append(e)
    controller = {"type": "MainMenuController", "fields": {
        "screens": entries, "topBar": "Menu/TopBar", "totalDollarsText": "Menu/TopBar/Cash/Value",
        "totalScoreText": "Menu/TopBar/Score/Value", "currencyParent": "Menu/TopBar/Cash",
        "welcomeMsgObj": "Menu/Welcome", "currencyToAdObj": "Menu/FlyingCash", "soundsImg": f"{S}Settings/Sound/Icon",
        "sensitivitySlider": OPTIONS + "Look/LookSensitivity/Slider", "MessageText": "Menu/Message",
        "levelBtns": [f"{S}Main/Levels/Level{n}" for n in range(1, LEVELS + 1)],
        "mainMenuManager": "MainMenuManager", "graphicsSettingsDropDown": OPTIONS + "Display/Graphics/Dropdown",
        "normalColor": PANEL, "selectedColor": [0.75, 0.6, 0.2, 1]}}
    return {"comment": "The main menu (build number 1). Written by tests/menu/tools/gen_menu.py.",
            "settings": {},
            "objects": [
                {"name": "Camera", "components": [{"type": "Camera", "fields": {
                    "clearFlags": "SolidColor", "backgroundColor": [0.08, 0.1, 0.09, 1]}}]},
                {"name": "MainMenu", "components": [controller, {"type": "DailySpinManager", "fields": {}}]},
                obj("Menu", [{"type": "RectTransform", "fields": {}},
                             {"type": "Canvas", "fields": {"sortingOrder": 0, "referenceResolution": [1920, 1080]}}], [
                    image("Background", (0, 0), (0, 0), [0.1, 0.14, 0.11, 1], "white", amin=(0, 0)),
                    obj("Screens", [full()], screens),
                    top_bar(),
                    obj("Welcome", [full(), focus("Menu/Welcome/Box/Take")], [
                        image("Dim", (0, 0), (0, 0), [0, 0, 0, 0.6], "white", amin=(0, 0), extra={"raycastTarget": True}),
                        image("Box", (0, 0), (900, 460), DARK, "white", children=[
                            text("Heading", "WELCOME, SOLDIER", (0, 140), (800, 90), 60, GOLD, bold=True),
                            text("Text", "Here is 250 cash to start with.", (0, 30), (800, 80), 42),
                            button("Take", "TAKE", (0, -120), (340, 110), [MENU + ("takeStartCashOnClick",)])])],
                        active=False),
                    obj("FlyingCash", [rt((0, 0), (300, 100))], [text("Amount", "", (0, 0), (300, 100), 70, GOLD,
                                                                         bold=True)], active=False),
                    text("Message", "", (0, -480), (1400, 70), 38, active=False),
                ]),
                {"prefab": "LoadingScreen", "name": "LoadingScreen"},
                # The menu's sound player holds the menu's own sounds only: every clip it lists is
                # synthesised as the scene loads, before the first frame.
                {"prefab": "PlayerSoundController", "name": "SoundController", "overrides": {
                    ":RfpsSoundController.audios": [
                        {"name": "Main menu music", "type": "MainMenu", "clip": "music_menu"},
                        {"name": "Click", "type": "Click", "clip": "ui_click"}]}},
                {"prefab": "MoreGameData", "name": "MoreGameData"},
                {"prefab": "MoreGamesScreen", "name": "MoreGamesScreen", "active": False, "overrides": {
                    "Back:Button.onClickCalls": [{"target": "MainMenu", "component": "MainMenuController",
                                                  "method": "OnBackToMainMenu"}]}},
                {"name": "ItemChange", "components": [{"type": "ItemChange"}]},
                ZOMBIE_MENU]}


def write(path, data):
    with open(os.path.join(ROOT, path), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("content/scenes/MainMenu.json", scene())
    write("content/prefabs/PolicyPopup.json", policy_popup())
    write("content/prefabs/StoreCard.json", store_card())
    write("content/prefabs/StatCard.json", stat_card())
    write("content/prefabs/AchievementCard.json", achievement_card())

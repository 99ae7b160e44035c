#!/usr/bin/env python3
"""Writes the level pieces (content/prefabs/Level*.json) and the Start, MainMenu and Gameplay
scenes. Run from the repository root: python3 tests/hud/tools/gen_level.py"""
import json, math, os

PREFABS, SCENES = "content/prefabs", "content/scenes"

def write(path, o):
    with open(path, "w") as f:
        json.dump(o, f, indent=1)
        f.write("\n")

def mesh(name, color=None):
    f = {"mesh": name}
    if color: f["material"] = {"color": list(color)}
    return {"type": "MeshRenderer", "fields": f}

def box(size, center):
    return {"type": "BoxCollider", "fields": {"size": list(size), "center": list(center)}}

# ---- level pieces: a renderer and the collider that matches it ----
pieces = {
    "LevelBuilding": {"name": "Building", "components": [mesh("building"), box([8, 6.3, 8], [0, 3.15, 0])]},
    "LevelWall": {"name": "Wall", "components": [mesh("wall"), box([4.1, 3, 0.4], [0, 1.5, 0])]},
    "LevelBarrier": {"name": "Barrier", "components": [mesh("barrier"), box([2, 0.8, 0.6], [0, 0.4, 0])]},
    "LevelCrate": {"name": "Crate", "position": [0, 0.5, 0], "components": [mesh("crate"), box([1, 1, 1], [0, 0, 0])]},
    "LevelTower": {"name": "Tower", "components": [mesh("tower"), box([3, 0.2, 3], [0, 5.1, 0]),
                                                    ]},
    "LevelTree": {"name": "Tree", "components": [mesh("tree"),
                                                 {"type": "CapsuleCollider", "fields": {"radius": 0.25, "height": 2.4, "center": [0, 1.2, 0]}}]},
    "LevelRock": {"name": "Rock", "components": [mesh("rock"), box([2, 1.2, 1.6], [0, 0.35, 0])]},
    "LevelGround": {"name": "Ground", "position": [0, -0.5, 0], "scale": [160, 1, 160],
                    "components": [{"type": "BoxCollider", "fields": {}}, mesh("box", [0.42, 0.5, 0.32, 1])]},
    # A point enemies take cover at (layer 9, found by their cover search).
    "LevelCoverPoint": {"name": "CoverPoint", "layer": 9, "position": [0, 0.5, 0],
                        "components": [{"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.3}},
                                       {"type": "CoverPoint", "fields": {}}]},
}
# The tower's legs.
for x in (-1.2, 1.2):
    for z in (-1.2, 1.2):
        pieces["LevelTower"].setdefault("children", []).append(
            {"name": "Leg", "position": [x, 2.5, z], "components": [box([0.25, 5, 0.25], [0, 0, 0])]})
for name, o in pieces.items():
    write(os.path.join(PREFABS, name + ".json"), o)

def place(prefab, name, pos, yaw=0, scale=None):
    o = {"prefab": prefab, "name": name, "position": list(pos), "rotation": [0, yaw, 0]}
    if scale: o["scale"] = list(scale)
    return o

# ---- Start: the loading screen that hands over to the menu ----
write(os.path.join(SCENES, "Start.json"), {
    "comment": "The start scene (build number 0): a loading screen that loads the main menu one second in.",
    "settings": {},
    "objects": [
        {"name": "Camera", "components": [{"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [0.05, 0.06, 0.05, 1]}}]},
        {"prefab": "LoadingStart", "name": "Loading"},
    ]})

# ---- MainMenu: only the way into play for now ----
def rt(anchor, pos, size):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                                 "anchoredPosition": list(pos), "sizeDelta": list(size)}}
write(os.path.join(SCENES, "MainMenu.json"), {
    "comment": "The main menu (build number 1): Play opens the loading screen, which loads Gameplay.",
    "settings": {},
    "objects": [
        {"name": "Camera", "components": [{"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [0.08, 0.1, 0.09, 1]}}]},
        {"name": "MainMenu", "components": [{"type": "MainMenuController", "fields": {"loadingScreen": "LoadingScreen", "menuScreen": "Menu"}}]},
        {"name": "Menu", "components": [{"type": "RectTransform", "fields": {}},
                                        {"type": "Canvas", "fields": {"sortingOrder": 0, "referenceResolution": [1920, 1080]}}],
         "children": [
             {"name": "Background", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                                                   {"type": "Image", "fields": {"color": [0.1, 0.14, 0.11, 1]}}]},
             {"name": "Title", "components": [rt([0.5, 0.5], [0, 250], [1400, 200]),
                                              {"type": "Text", "fields": {"text": "CORVENTA", "fontSize": 140, "fontStyle": "Bold",
                                                                          "alignment": "MiddleCenter", "color": [1, 0.85, 0.3, 1]}}]},
             {"name": "Subtitle", "components": [rt([0.5, 0.5], [0, 120], [1400, 80]),
                                                 {"type": "Text", "fields": {"text": "Hold the line. Be the last one standing.", "fontSize": 44,
                                                                             "alignment": "MiddleCenter", "color": [0.9, 0.9, 0.9, 1]}}]},
             {"name": "Play", "components": [rt([0.5, 0.5], [0, -120], [460, 160]),
                                             {"type": "Image", "fields": {"sprite": "rounded_panel", "type": "Sliced", "color": [0.2, 0.6, 0.3, 1]}},
                                             {"type": "Button", "fields": {"onClickCalls": [{"target": "MainMenu", "component": "MainMenuController", "method": "OnLoadingButtonClick"}]}}],
              "children": [{"name": "Label", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                                                            {"type": "Text", "fields": {"text": "PLAY", "fontSize": 72, "fontStyle": "Bold",
                                                                                        "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}}]}]},
         ]},
        {"prefab": "LoadingScreen", "name": "LoadingScreen"},
    ]})

# ---- Gameplay: the first wave level ----
objects = [
    {"name": "Hub", "components": [{"type": "GameController", "fields": {
        "FPSMAIN": "FPSMAIN", "inputControl": "FPSMAIN/Player", "mainCamera": "FPSMAIN/CameraRoot",
        "gameType": "TPS", "pathType": "Free", "gameData": "GameData", "menuManager": "MainMenuManager",
        "maxLevelEnemies": 9}}]},
    {"prefab": "PlayerSoundController", "name": "SoundController"},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "fields": {}}]},
    {"prefab": "LevelGround", "name": "Ground"},
]

# The compound: buildings on the outside, walls and barriers for cover inside.
buildings = [(-30, 28, 180), (-18, 34, 180), (16, 34, 180), (30, 26, 200), (36, -4, 270), (30, -28, 300),
             (-4, -36, 0), (-30, -26, 45), (-38, 2, 90)]
for i, (x, z, yaw) in enumerate(buildings):
    objects.append(place("LevelBuilding", "Building %d" % (i + 1), (x, 0, z), yaw))
objects.append(place("LevelTower", "Tower", (2, 0, 40), 0))
walls = [(-12, 25, 0), (8, 25, 10), (25, 12, 80), (24, -14, 100), (-24, -14, 70), (-25, 12, 100), (0, -24, 0)]
for i, (x, z, yaw) in enumerate(walls):
    objects.append(place("LevelWall", "Wall %d" % (i + 1), (x, 0, z), yaw))
barriers = [(-6, 10, 0), (7, 11, 20), (12, 2, 90), (-12, 3, 90), (5, -11, 0), (-6, -12, 10), (14, -8, 60), (-14, -7, 120)]
cover = []
for i, (x, z, yaw) in enumerate(barriers):
    objects.append(place("LevelBarrier", "Barrier %d" % (i + 1), (x, 0, z), yaw))
    # Cover on the far side of each barrier (seen from the middle).
    d = math.hypot(x, z)
    cover.append((x + x / d * 1.0, z + z / d * 1.0))
crates = [(10, 16), (11, 17.2), (-12, 17.5), (18, -16), (-17, -18), (1.5, 19)]
for i, (x, z) in enumerate(crates):
    objects.append(place("LevelCrate", "Crate %d" % (i + 1), (x, 0.5, z), 15 * i))
    d = math.hypot(x, z)
    cover.append((x + x / d * 1.2, z + z / d * 1.2))
trees = [(-45, 40), (45, 42), (50, -40), (-48, -44), (0, 55), (-55, 10), (55, 15), (20, -52), (-22, 52)]
for i, (x, z) in enumerate(trees):
    objects.append(place("LevelTree", "Tree %d" % (i + 1), (x, 0, z), 30 * i))
rocks = [(20, 22), (-21, 21), (21, 0), (-20, -2), (2, 28)]
for i, (x, z) in enumerate(rocks):
    objects.append(place("LevelRock", "Rock %d" % (i + 1), (x, 0, z), 40 * i))
for i, (x, z) in enumerate(cover):
    objects.append(place("LevelCoverPoint", "Cover %d" % (i + 1), (round(x, 2), 0.5, round(z, 2))))

# The player in the middle of the compound, facing north.
objects.append({"prefab": "Player", "name": "FPSMAIN", "position": [0, 0.05, 0],
                "overrides": {"Player:FPSPlayer.healthUiObj": "HUD/Health", "Player:FPSPlayer.hungerUiObj": "HUD/Hunger",
                              "Player:FPSPlayer.thirstUiObj": "HUD/Thirst", "Player:FPSPlayer.uiShield": "HUD/Shield",
                              "Player:InputControl.uiController": "HUD",
                              # Armed for a wave fight: the rifle in hand, spare pistol rounds.
                              "CameraRoot/MainCamera/Weapons:WeaponSet.currentWeapon": 5,
                              "CameraRoot/MainCamera/Weapons/AK47:Weapon.haveWeapon": True,
                              "CameraRoot/MainCamera/Weapons/AK47:Weapon.ammo": 210,
                              "CameraRoot/MainCamera/Weapons/M1911:Weapon.ammo": 64,
                              # Between waves the player gets back on their feet.
                              "Player:FPSPlayer.regenerateHealth": True,
                              "Player:FPSPlayer.maxRegenHealth": 100}})
objects.append({"prefab": "Pool", "name": "Pool"})

# Spawn markers: a ring within reach of the middle, each facing it. Each spawns once; twelve
# markers leave room for any kill target the briefing draws (5 to 9).
markers = []
n = 12
for i in range(n):
    a = 2 * math.pi * (i + 0.5) / n
    r = 17 + 4 * (i % 3)
    x, z = round(r * math.sin(a), 2), round(r * math.cos(a), 2)
    yaw = round((math.degrees(math.atan2(-x, -z))) % 360, 1)
    markers.append({"name": "Marker %d" % (i + 1), "position": [x, 0, z], "rotation": [0, yaw, 0],
                    "components": [{"type": "ShadowObject", "fields": {}}]})
objects.append({"name": "Waves", "components": [{"type": "WavesHandler", "fields": {
    "waveEnemy": {"maxEnemy": 12, "maximumInWave": 2, "spawnPlayerDistance": 30}}}], "children": markers})

# The mini map's top-down camera (drawn into a texture the HUD's map shows).
write(os.path.join(PREFABS, "MiniMapCamera.json"),
      {"name": "MiniMapCamera", "position": [0, 100, 0], "rotation": [90, 0, 0],
       "components": [{"type": "Camera", "fields": {"orthographic": True, "orthographicSize": 45,
                                                     "targetTexture": True, "targetWidth": 256, "targetHeight": 256,
                                                     "clearFlags": "SolidColor", "backgroundColor": [0.1, 0.14, 0.1, 1],
                                                     "farClipPlane": 300, "depth": -10}}]})
objects.append({"prefab": "MiniMapCamera", "name": "MiniMapCamera"})
objects.append({"prefab": "HUD", "name": "HUD", "overrides": {"MiniMap:MiniMap.viewCamera": "MiniMapCamera"}})
objects.append({"prefab": "Dialog", "name": "Dialog"})
objects.append({"prefab": "ScreenFader", "name": "ScreenFader"})

write(os.path.join(SCENES, "Gameplay.json"), {
    "comment": "The first wave level (build number 2): a compound of buildings, walls and barriers; twelve spawn "
               "markers around the middle, two enemies alive at once; the briefing draws the kill target.",
    "settings": {"navigation": {"agentRadius": 0.4, "agentHeight": 1.8, "agentMaxClimb": 0.9, "layerMask": 1}},
    "objects": objects})

#!/usr/bin/env python3
"""Writes the campaign (content/assets/Campaign.json) and the level layouts
(content/prefabs/Layout*.json, Mission*.json) from the town geometry of the Gameplay scene.
Run from the repository root: python3 tests/missions/tools/gen_campaign.py"""
import json, math, os, copy

PREFABS, ASSETS, SCENES = "content/prefabs", "content/assets", "content/scenes"

def write(path, o):
    with open(path, "w") as f:
        json.dump(o, f, indent=1)
        f.write("\n")

def read(path):
    with open(path) as f:
        return json.load(f)

SHARED = {"Hub", "SoundController", "Sun", "FPSMAIN", "Pool", "MiniMapCamera", "HUD", "Dialog", "ScreenFader", "Level"}

# ---- split the Gameplay scene: what every level shares stays, the town becomes a layout ----
scene = read(os.path.join(SCENES, "Gameplay.json"))
geometry_path = os.path.join(PREFABS, "LayoutTownGeometry.json")
if os.path.exists(geometry_path):
    town = read(geometry_path)["children"]
    waves = read(os.path.join(PREFABS, "LayoutTownWaves.json"))["children"][1]
else:
    town = [o for o in scene["objects"] if o.get("name") not in SHARED and o.get("name") != "Waves"]
    waves = next(o for o in scene["objects"] if o.get("name") == "Waves")
    kept = []
    for o in scene["objects"]:
        if o.get("name") in SHARED:
            kept.append(o)
        if o.get("name") == "Pool":
            kept.append({"name": "Level", "components": [{"type": "LevelLoader", "fields": {}}]})
    scene["objects"] = kept
    write(os.path.join(SCENES, "Gameplay.json"), scene)

write(geometry_path, {"comment": "The town: ground, buildings, walls, cover. Shared by the town levels.",
                      "name": "TownGeometry", "children": town})
write(os.path.join(PREFABS, "LayoutTownWaves.json"),
      {"comment": "The town with its twelve spawn markers: the wave levels.",
       "name": "TownWaves", "children": [{"prefab": "LayoutTownGeometry", "name": "Geometry"}, waves]})

# ---- mission pieces ----
def mesh(name, color=None, shadows=True):
    f = {"mesh": name}
    if color: f["material"] = {"color": list(color)}
    if not shadows: f["castShadows"] = False
    return {"type": "MeshRenderer", "fields": f}

def trigger(size):
    return {"type": "BoxCollider", "fields": {"isTrigger": True, "size": list(size), "center": [0, size[1] / 2, 0]}}

def marker(kind):
    return {"type": "MiniMapMarker", "fields": {"type": kind}}

write(os.path.join(PREFABS, "MissionPlantingPoint.json"), {
    "comment": "A bomb planting point: a glowing pad; standing on it with a bomb offers the plant button.",
    "name": "PlantingPoint", "layer": 2,
    "components": [trigger([3, 2, 3]), {"type": "BombPlantingPoint", "fields": {}}, marker("BombPlantingPoint")],
    "children": [
        {"name": "Pad", "scale": [2.4, 0.05, 2.4], "position": [0, 0.03, 0], "components": [mesh("cylinder", [1, 0.45, 0.1, 1], False)]},
        {"name": "Beacon", "scale": [0.25, 1.2, 0.25], "position": [0, 1.2, 0], "components": [mesh("cylinder", [1, 0.6, 0.1, 1], False)]},
    ]})

def bomb(name, comment, enemy, defusable=True):
    contact = [trigger([3, 2, 3]), marker("BombDefuse")] if defusable else []
    return {
        "comment": comment, "name": name, "layer": 2,
        "components": contact + [
                       {"type": "AudioSource", "fields": {"spatialBlend": 1, "volume": 0.8}},
                       {"type": "PlantedBombBehaviour", "fields": {
                           "blastEffect": "BombExplosion", "blastIndicator": "Indicator", "showDigit": "Digits",
                           "reminderText": "Reminder", "audioSource": "", "beepSound": "beep", "fastBeepSound": "fast_beep",
                           "hitRadius": 6, "IsEnemyBomb": enemy}}],
        "children": [
            {"name": "Body", "position": [0, 0.25, 0], "scale": [1.6, 1.6, 1.6], "components": [mesh("bomb")]},
            {"name": "Indicator", "position": [0, 0.75, 0], "scale": [0.18, 0.18, 0.18], "active": False,
             "components": [mesh("sphere", [1, 0.1, 0.05, 1], False)]},
            {"name": "Digits", "position": [0, 1.1, 0], "components": [{"type": "TextMesh3D", "fields": {"text": "", "size": 0.3, "color": [1, 0.2, 0.1, 1]}}]},
            {"name": "Reminder", "position": [0, 1.5, 0], "active": False,
             "components": [{"type": "TextMesh3D", "fields": {"text": "", "size": 0.35}}]},
        ]}

write(os.path.join(PREFABS, "MissionBomb.json"), bomb("MissionBomb", "A bomb to defuse: armed when its mission starts.", False))
write(os.path.join(PREFABS, "EnemyBomb.json"), bomb("EnemyBomb", "An enemy bomb: arms itself whenever it is shown.", True))
write(os.path.join(PREFABS, "PlantedBomb.json"), bomb("PlantedBomb", "The bomb the player plants: it is the player's own, so it offers no defusing.", False, False))
write(os.path.join(PREFABS, "BombExplosion.json"), {
    "comment": "A bomb's blast: a big burst and one of the explosion sounds; gone after its lifetime.",
    "name": "BombExplosion",
    "components": [{"type": "ParticleBurst", "fields": {"playOnEnable": True, "emissionRate": 160, "lifetime": 1.4, "speed": 11,
                                                        "spreadAngle": 180, "gravity": 0.3, "drag": 1.2, "startSize": 1.2, "endSize": 0.2,
                                                        "startColor": [1, 0.7, 0.2, 1], "endColor": [0.2, 0.18, 0.18, 0]}},
                   {"type": "BombDestroyer", "fields": {"Sounds": ["explosion"], "LifeTimeObject": 2}}]})

def ui_rect(anchor, pos, size, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos),
                                                "sizeDelta": list(size), "pivot": list(pivot)}}

def fill_rect():
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}}

def text(t, size, color=(1, 1, 1, 1), bold=False):
    f = {"text": t, "fontSize": size, "color": list(color), "alignment": "MiddleCenter"}
    if bold: f["fontStyle"] = "Bold"
    return {"type": "Text", "fields": f}

write(os.path.join(PREFABS, "MissionBombPlanting.json"), {
    "comment": "The planting scene of a level: the kneeling planter, its screen with the plant button, progress and fade.",
    "name": "BombPlanting",
    "components": [{"type": "BombPlantingController", "fields": {
        "ui": "Screen", "eventsReceiver": "Planter", "animatedModel": "Planter", "blastBombPrefab": "PlantedBomb",
        "bombInstantiatePoint": "Planter/DropPoint"}}],
    "children": [
        {"name": "Planter", "active": False, "components": [
            {"type": "Animator", "fields": {"controller": "bomb_planter"}},
            {"type": "HumanoidFigure", "fields": {"colors": {"skin": [0.86, 0.67, 0.52, 1], "shirt": [0.2, 0.3, 0.22, 1],
                                                             "pants": [0.2, 0.22, 0.18, 1], "boots": [0.1, 0.1, 0.08, 1], "helmet": [0.2, 0.28, 0.2, 1]}}},
            {"type": "AudioSource", "fields": {"spatialBlend": 0}},
            {"type": "AnimationEventsReceiver", "fields": {"buttonPressSound": "bomb_key", "audioSource": "Planter", "showDigit": "Planter/Digits"}}],
         "children": [
             {"name": "DropPoint", "position": [0, 0.05, 0.7]},
             {"name": "Bomb", "position": [0, 0.2, 0.55], "scale": [1.4, 1.4, 1.4], "components": [mesh("bomb")]},
             {"name": "Digits", "position": [0, 0.75, 0.55], "components": [{"type": "TextMesh3D", "fields": {"text": "", "size": 0.22, "color": [1, 0.2, 0.1, 1]}}]}]},
        {"name": "Screen", "active": False, "components": [
            {"type": "RectTransform", "fields": {}},
            {"type": "Canvas", "fields": {"sortingOrder": 12, "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}},
            {"type": "BombPlantingUI", "fields": {"plantButton": "Screen/Plant", "progressBar": "Screen/Progress",
                                                   "filler": "Screen/Progress/Fill", "percentage": "Screen/Progress/Percent",
                                                   "fadeImage": "Screen/Fade", "fadeSpeed": 0.5, "fadeDelay": 0.3}}],
         "children": [
             {"name": "Title", "components": [ui_rect((0.5, 1), (0, -90), (900, 80)), text("Hold PLANT to arm the bomb", 44, bold=True)]},
             {"name": "Plant", "active": False, "components": [
                 ui_rect((1, 0), (-220, 220), (240, 240)),
                 {"type": "Image", "fields": {"color": [0.85, 0.3, 0.15, 0.9], "raycastTarget": True, "sprite": "circle"}},
                 {"type": "Button", "fields": {
                     "onPressCalls": [{"target": "Screen", "component": "BombPlantingUI", "method": "PlantPressed"}],
                     "onReleaseCalls": [{"target": "Screen", "component": "BombPlantingUI", "method": "PlantReleased"}]}}],
              "children": [{"name": "Label", "components": [fill_rect(), text("PLANT", 44, bold=True)]}]},
             {"name": "Progress", "active": False, "components": [
                 ui_rect((0.5, 0), (0, 170), (720, 46)),
                 {"type": "Image", "fields": {"color": [0, 0, 0, 0.6], "raycastTarget": False, "sprite": "rounded_panel", "type": "Sliced"}}],
              "children": [
                  {"name": "Fill", "components": [fill_rect(), {"type": "Image", "fields": {"color": [1, 0.55, 0.1, 1], "raycastTarget": False,
                                                                                              "sprite": "white", "type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0}}]},
                  {"name": "Percent", "components": [fill_rect(), text("00 %", 34, bold=True)]}]},
             {"name": "Fade", "active": False, "components": [
                 {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}},
                 {"type": "Image", "fields": {"color": [0, 0, 0, 0], "raycastTarget": False, "sprite": "white"}}]}]}]})

SOLDIER_GUARD = {":Enemy.isGangster": True, ":Enemy.currentBehavior": "StationaryAttack", ":Enemy.currentHealth": 60}

write(os.path.join(PREFABS, "MissionHostage.json"), {
    "comment": "A hostage: kneels bound until freed, then runs to the safe point. Staying by it fills its recovery.",
    "name": "Hostage", "layer": 2,
    "components": [
        {"type": "Animator", "fields": {"controller": "hostage"}},
        {"type": "HumanoidFigure", "fields": {"colors": {"skin": [0.8, 0.62, 0.5, 1], "shirt": [0.85, 0.85, 0.8, 1],
                                                         "pants": [0.3, 0.3, 0.45, 1], "boots": [0.2, 0.15, 0.1, 1], "helmet": [0.3, 0.2, 0.1, 1]}}},
        {"type": "NavMeshAgent", "fields": {"speed": 3, "radius": 0.35, "height": 1.8, "stoppingDistance": 0.5, "angularSpeed": 360, "acceleration": 8}},
        trigger([3, 2, 3]), marker("Hostages"),
        {"type": "HostageRescue", "fields": {"particleObj": "Marker", "hasTarget": True}}],
    "children": [{"name": "Marker", "position": [0, 2.3, 0], "scale": [0.3, 0.3, 0.3], "components": [mesh("cone", [1, 0.85, 0.1, 1], False)]}]})

# ---- the mission panel on the HUD ----
hud_path = os.path.join(PREFABS, "HUD.json")
hud = read(hud_path)
panel = {"name": "MissionPanel", "active": False, "components": [
    ui_rect((0.5, 1), (0, -255), (700, 130)),
    {"type": "Image", "fields": {"color": [0, 0, 0, 0.55], "raycastTarget": False, "sprite": "rounded_panel", "type": "Sliced"}},
    {"type": "MissionUIDetail", "fields": {"timerText": "MissionPanel/Time", "counterText": "MissionPanel/Counter",
                                           "distanceText": "MissionPanel/Distance", "titleText": "MissionPanel/Title",
                                           "iconImage": "MissionPanel/Icon"}}],
    "children": [
        {"name": "Icon", "components": [ui_rect((0, 0.5), (70, 0), (96, 96)), {"type": "Image", "fields": {"color": [1, 1, 1, 1], "raycastTarget": False}}]},
        {"name": "Title", "components": [ui_rect((0, 1), (330, -32), (360, 48)), text("Mission", 34, (1, 0.85, 0.3, 1), True)]},
        {"name": "Counter", "active": False, "components": [ui_rect((0, 0), (230, 36), (160, 48)), text("0 / 0", 34, bold=True)]},
        {"name": "Distance", "components": [ui_rect((0, 0), (420, 36), (200, 48)), text("00  m", 34)]},
        {"name": "Time", "components": [ui_rect((1, 0.5), (-110, 0), (200, 60)), text("00 : 00", 40, (1, 1, 1, 1), True)]}]}
hud["children"] = [c for c in hud["children"] if c.get("name") != "MissionPanel"]
hud["children"].insert(next(i for i, c in enumerate(hud["children"]) if c.get("name") == "Timer") + 1, panel)
write(hud_path, hud)

# ---- the four mission levels ----
def waves_object(markers, max_enemy, in_wave):
    w = copy.deepcopy(waves)
    w["children"] = [m for i, m in enumerate(w["children"]) if i in markers]
    w["components"][0]["fields"]["waveEnemy"] = {"maxEnemy": max_enemy, "maximumInWave": in_wave, "spawnPlayerDistance": 10}
    return w

def handler(fields):
    base = {"nextMissionTime": 6, "minMissionDist": 20}
    base.update(fields)
    return {"name": "Missions", "components": [{"type": "MissionHandler", "fields": base}]}

def layout(name, comment, children):
    write(os.path.join(PREFABS, name + ".json"), {"comment": comment, "name": name.replace("Layout", ""),
                                                  "children": [{"prefab": "LayoutTownGeometry", "name": "Geometry"}] + children})

plant = handler({"PlantingMission": [{"missionTime": 150, "maxValue": 2, "isIncremented": True,
                                      "bombPlantingSpot": ["Missions/Point A", "Missions/Point B"]}],
                 "sniperMissions": [{"missionTime": 120, "sniperObjects": ["Missions/Roof Sniper"]}]})
plant["children"] = [
    {"prefab": "EnemySniper", "name": "Roof Sniper", "position": [-18, 6.3, 34], "rotation": [0, 180, 0], "active": False},
    {"prefab": "MissionPlantingPoint", "name": "Point A", "position": [-30, 0, 19], "active": False},
    {"prefab": "MissionPlantingPoint", "name": "Point B", "position": [30, 0, -18], "active": False},
    {"prefab": "MissionBombPlanting", "name": "BombPlanting"}]
layout("LayoutBombPlant", "The town with two planting points: plant both bombs in time.",
       [waves_object([0, 3, 6, 9], 4, 1), plant])

defuse = handler({"DefusingMission": [{"missionTime": 120, "maxValue": 2, "isIncremented": True,
                                       "bombDefuseSpot": ["Missions/Bomb A", "Missions/Bomb B"]}],
                  "PlantingMission": [{"missionTime": 90, "bombPlantingSpot": ["Missions/Point C"]}]})
defuse["children"] = [
    {"prefab": "MissionPlantingPoint", "name": "Point C", "position": [0, 0, -17], "active": False},
    {"prefab": "MissionBombPlanting", "name": "BombPlanting"},
    {"prefab": "MissionBomb", "name": "Bomb A", "position": [25, 0, 20], "active": False},
    {"prefab": "EnemyBomb", "name": "Bomb B", "position": [-26, 0, -20], "active": False}]
layout("LayoutBombDefuse", "The town with two bombs set by the enemy: defuse both before they go off.",
       [waves_object([1, 4, 7, 10], 4, 1), defuse])

sniper = handler({"sniperMissions": [{"missionTime": 180, "maxValue": 3, "isIncremented": True,
                                      "sniperObjects": ["Missions/Sniper 1", "Missions/Sniper 2", "Missions/Sniper 3"]}],
                  "DefusingMission": [{"missionTime": 120, "bombDefuseSpot": ["Missions/Bomb C"]}]})
sniper["children"] = [
    {"prefab": "MissionBomb", "name": "Bomb C", "position": [-18, 0, 8], "active": False},
    {"prefab": "LevelTower", "name": "Tower West", "position": [-40, 0, -30]},
    {"prefab": "EnemySniper", "name": "Sniper 1", "position": [2, 5.2, 40], "rotation": [0, 180, 0], "active": False},
    {"prefab": "EnemySniper", "name": "Sniper 2", "position": [-40, 5.2, -30], "rotation": [0, 45, 0], "active": False},
    {"prefab": "EnemySniper", "name": "Sniper 3", "position": [36, 0, 10], "rotation": [0, -90, 0], "active": False}]
layout("LayoutSnipers", "The town watched by three snipers on towers and roofs: take them all down.",
       [waves_object([2, 5, 8, 11], 4, 1), sniper])

rescue = handler({"rescueMission": [{"missionTime": 180, "maxValue": 3, "isIncremented": True,
                                     "hostageRescues": ["Missions/Hostages North", "Missions/Hostages South"]}],
                  "sniperMissions": [{"missionTime": 120, "sniperObjects": ["Missions/Tower Sniper"]}]})
# Each group is a hostage with its guards: they appear together when the mission is taken.
rescue["children"] = [
    {"name": "Safe Point", "position": [0, 0, -4]},
    {"prefab": "EnemySniper", "name": "Tower Sniper", "position": [2, 5.2, 40], "rotation": [0, 180, 0], "active": False},
    {"name": "Hostages North", "position": [-22, 0, 30], "active": False, "children": [
        {"prefab": "MissionHostage", "name": "Hostage", "overrides": {":HostageRescue.targetPoint": "Missions/Safe Point"}},
        {"prefab": "EnemyPistol", "name": "Guard 1", "position": [2.5, 0, -2], "overrides": SOLDIER_GUARD},
        {"prefab": "EnemyPistol", "name": "Guard 2", "position": [-2.5, 0, -3], "overrides": SOLDIER_GUARD}]},
    {"name": "Hostages South", "position": [24, 0, -22], "active": False, "children": [
        {"prefab": "MissionHostage", "name": "Hostage", "overrides": {":HostageRescue.targetPoint": "Missions/Safe Point"}},
        {"prefab": "EnemyPistol", "name": "Guard 3", "position": [-2, 0, 2.5], "overrides": SOLDIER_GUARD}]}]
layout("LayoutHostages", "The town with two hostages held by gangsters: kill the guards, free the hostages.",
       [waves_object([0, 4, 8], 3, 1), rescue])

# ---- the campaign ----
def waves_level(name, tmin, tmax, max_enemy, in_wave, reach, story):
    return {"name": name, "kind": "Waves", "layout": "LayoutTownWaves", "killTargetMin": tmin, "killTargetMax": tmax,
            "briefing": story,
            "overrides": {"Waves:WavesHandler.waveEnemy": {"maxEnemy": max_enemy, "maximumInWave": in_wave, "spawnPlayerDistance": reach}}}

def mission_level(name, layout_name, story, bombs=0, kits=0):
    return {"name": name, "kind": "Missions", "layout": layout_name, "killTargetMin": 0, "killTargetMax": 0,
            "startBombs": bombs, "startDefuseKits": kits, "briefing": story}

campaign = {"type": "Campaign", "fields": {"levels": [
    waves_level("Town Square", 5, 9, 12, 2, 30, ""),
    waves_level("Market Street", 8, 10, 12, 2, 20,
                "They came back with friends. Hold the market street and gun down every soldier who shows."),
    waves_level("Old Quarter", 9, 11, 12, 3, 16,
                "Three at a time now, from every alley of the old quarter. Keep moving and keep shooting."),
    waves_level("Last Stand", 11, 12, 12, 3, 20,
                "Their last push: the whole company is coming. Survive it and the town is ours."),
    mission_level("Demolition", "LayoutBombPlant",
                  "Plant a bomb at both enemy supply points marked on your map before the time runs out, and silence the sniper on the roof.", bombs=1),
    mission_level("Ticking Town", "LayoutBombDefuse",
                  "The enemy has set two bombs in town. Take the defuse kit, find them and defuse them in time, then blow their depot.", bombs=1, kits=1),
    mission_level("Overwatch", "LayoutSnipers",
                  "Three snipers hold the roofs and the towers. Take every one of them down, and defuse the bomb they guard.", kits=1),
    mission_level("Safe Return", "LayoutHostages",
                  "Gangsters hold two townspeople. Kill their guards and free the hostages; a sniper watches from the tower."),
]}}
write(os.path.join(ASSETS, "Campaign.json"), campaign)
print("campaign written")

#!/usr/bin/env python3
"""Writes the cover-path layouts (content/prefabs/LayoutCover*.json) and puts their levels into
the campaign (content/assets/Campaign.json, replaced in place when already there, else appended).
Run from the repository root: python3 tests/player/tools/gen_cover_levels.py"""
import json, os

PREFABS, ASSETS = "content/prefabs", "content/assets"

def write(path, o):
    with open(path, "w") as f:
        json.dump(o, f, indent=1)
        f.write("\n")

def box(name, pos, size, color, layer=None):
    o = {"name": name, "position": [pos[0], pos[1] + size[1] / 2, pos[2]], "scale": list(size),
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": list(color)}}},
                        {"type": "BoxCollider", "fields": {}}]}
    if layer is not None: o["layer"] = layer
    return o

SANDBAG, CONCRETE, STEEL = (0.62, 0.55, 0.4, 1), (0.55, 0.55, 0.55, 1), (0.32, 0.38, 0.45, 1)

def trigger_volume(name, pos, size, components, enabled=True):
    return {"name": name, "layer": 2, "position": list(pos),
            "components": [{"type": "BoxCollider", "enabled": enabled,
                            "fields": {"isTrigger": True, "size": list(size), "center": [0, size[1] / 2, 0]}}] + components}

def point(i, x, z, kind, left=True, right=True, jump=False, slide=False):
    """A cover point facing +z with its cover 1.1 m ahead; kind: block (1.2 m, peek over), wall
    (3 m, sides only) or low (0.75 m barrier, vaulted)."""
    height = {"block": 1.2, "wall": 3.0, "low": 0.75}[kind]
    width = {"block": 2.6, "wall": 3.2, "low": 2.4}[kind]
    color = {"block": SANDBAG, "wall": CONCRETE, "low": STEEL}[kind]
    path = f"Path/Point {i}"
    cover = {"isAvailable": True, "isJump": jump}
    fields = {"prorityIndex": i + 1, "isSlideOffset": slide,
              "mainCover": dict(cover),
              "leftCover": dict(cover, isAvailable=left, myTransform=path + "/Left"),
              "rightCover": dict(cover, isAvailable=right, myTransform=path + "/Right")}
    side = width / 2 + 0.75
    pt = {"name": f"Point {i}", "position": [x, 0, z], "components": [{"type": "PlayerCoverPoint", "fields": fields}],
          "children": [{"name": "Left", "position": [-side, 0, 0]}, {"name": "Right", "position": [side, 0, 0]}]}
    return pt, box(f"Cover {i}", (x, 0, z + 1.1), (width, height, 0.6), color)

def soldier(name, x, z, weapon="AK47", behaviour="StationaryAttack", health=60):
    return {"prefab": "EnemySoldier", "name": name, "position": [x, 0, z], "rotation": [0, 180, 0],
            "overrides": {":Enemy.startWeapon": weapon, ":Enemy.currentBehavior": behaviour,
                          ":Enemy.currentState": "IDLE", ":Enemy.useGrenadeInCover": False,
                          ":Enemy.currentHealth": health}}

def layout(name, comment, points, enemies, props, triggers):
    pts, covers = zip(*[point(*p[:4], **p[4]) for p in points])
    return {"comment": comment, "name": name, "children": [
        {"prefab": "LevelGround", "name": "Ground"},
        {"name": "Path", "children": list(pts)},
        {"name": "Covers", "children": list(covers) + props},
        {"name": "Enemies", "children": enemies},
        {"name": "Triggers", "children": triggers}]}

def siren(pos):
    return trigger_volume("Siren", pos, (4, 2, 2), [{"type": "TriggerSound", "fields": {"m_Sound": "siren"}}])

def radio(pos):
    return trigger_volume("Radio", pos, (9, 2, 2), [{"type": "TriggerAnimSound", "fields": {"m_Sound": "warning", "animationState": ""}}],)

def climb_edge(approach, edge, path):
    return [trigger_volume("Climb Approach", approach, (4, 2, 1.5),
                           [{"type": "EdgeClimbTriggerActivate", "fields": {"triggerToActivate": path}}]),
            trigger_volume("Climb Edge", edge, (3, 1.5, 1.2), [{"type": "TriggerSound", "fields": {"m_Sound": "land"}}],
                           enabled=False)]

# Level 9: the docks, five points straight up the quay; the third is a low barrier to vault.
docks = layout("CoverDocks", "The docks: five cover points up the quay, soldiers between the containers.",
    [(0, 0, 8, "block", {"slide": True}),
     (1, -4, 20, "block", {}),
     (2, 3, 32, "low", {"jump": True}),
     (3, -2, 44, "wall", {"left": False}),
     (4, 2, 56, "block", {})],
    [soldier("Dock Guard 1", -3, 19), soldier("Dock Guard 2", 4, 21, "Pistol", "CoverAttack"),
     soldier("Quay Rifleman", 2, 31), soldier("Crane Guard", -5, 43, "MP5"),
     soldier("Container Guard", 4, 45, "Pistol", "CoverAttack"), soldier("Yard Guard", 0, 56),
     soldier("Office Guard", 5, 68), soldier("Gate Guard", -3, 69, "Pistol", "CoverAttack")],
    [box("Container 1", (-12, 0, 26), (3, 2.6, 8), (0.6, 0.2, 0.15, 1)),
     box("Container 2", (12, 0, 38), (3, 2.6, 8), (0.15, 0.35, 0.6, 1)),
     box("Container 3", (-12, 0, 52), (3, 2.6, 8), (0.2, 0.5, 0.25, 1))],
    [siren((0, 0, 14))] + [radio((0.5, 0, 38))] + climb_edge((3, 0, 29), (3, 0, 33.3), "Triggers/Climb Edge"))

# Level 10: the ridge, six points zig-zagging up a valley; walls with one side only, a vault.
ridge = layout("CoverRidge", "The ridge: six cover points zig-zagging up the valley past a checkpoint.",
    [(0, 2, 8, "block", {}),
     (1, -5, 19, "wall", {"left": False}),
     (2, 1, 30, "low", {"jump": True, "slide": True}),
     (3, 6, 41, "block", {}),
     (4, 0, 52, "wall", {"right": False}),
     (5, -4, 63, "block", {})],
    [soldier("Ridge Lookout", 3, 19, "Pistol", "CoverAttack"), soldier("Ridge Rifleman", -6, 20),
     soldier("Checkpoint Guard", 2, 30, "MP5"), soldier("Checkpoint Gunner", 7, 41),
     soldier("Valley Guard", -2, 42, "Pistol", "CoverAttack"), soldier("Bunker Guard", 1, 53),
     soldier("Bunker Gunner", -5, 63, "MP5"), soldier("Summit Guard", 3, 75),
     soldier("Summit Lookout", -6, 76, "Pistol", "CoverAttack")],
    [box("Rock Wall West", (-16, 0, 36), (2, 3.5, 40), (0.45, 0.42, 0.38, 1)),
     box("Rock Wall East", (16, 0, 40), (2, 3.5, 40), (0.45, 0.42, 0.38, 1)),
     box("Checkpoint Hut", (11, 0, 28), (4, 2.8, 4), CONCRETE)],
    [siren((-1, 0, 25))] + [radio((3, 0, 46.5))] + climb_edge((1, 0, 27), (1, 0, 31.3), "Triggers/Climb Edge"))

write(os.path.join(PREFABS, "LayoutCoverDocks.json"), docks)
write(os.path.join(PREFABS, "LayoutCoverRidge.json"), ridge)

levels = [
    {"name": "Dockside Run", "kind": "CoverPath", "layout": "LayoutCoverDocks", "killTargetMin": 0, "killTargetMax": 0,
     "briefing": "No walking the docks in the open. Run from cover to cover up the quay, peek out and drop every "
                 "soldier between you and the gate. Reach the last cover with the docks clear.", "overrides": {}},
    {"name": "Ridge Climb", "kind": "CoverPath", "layout": "LayoutCoverRidge", "killTargetMin": 0, "killTargetMax": 0,
     "briefing": "The valley is watched from both sides. Work your way up the ridge one cover at a time, vault the "
                 "checkpoint barrier and clear the summit.", "overrides": {}},
]
campaign_path = os.path.join(ASSETS, "Campaign.json")
with open(campaign_path) as f:
    campaign = json.load(f)
existing = campaign["fields"]["levels"]
for lv in levels:
    at = next((i for i, o in enumerate(existing) if o.get("layout") == lv["layout"]), None)
    if at is None: existing.append(lv)
    else: existing[at] = lv
write(campaign_path, campaign)

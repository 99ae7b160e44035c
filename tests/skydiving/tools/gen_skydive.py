#!/usr/bin/env python3
"""Writes the sky-dive layouts (content/prefabs/LayoutSkyDive*.json): the lobby with passengers,
the plane with its flight line, the diver with canopy and six camera anchors, the sky-diving HUD,
the landing terrain with the town and the on-foot fight (waves, scripted shooters, commandos).
Run from the repository root: python3 tests/skydiving/tools/gen_skydive.py"""
import copy
import json
import math
import os

ROOT = os.path.join(os.path.dirname(__file__), '..', '..', '..')
PREFABS = os.path.join(ROOT, 'content', 'prefabs')


def load(name):
    with open(os.path.join(PREFABS, name + '.json')) as f:
        return json.load(f)


SOLDIER = load('EnemySoldier')
HIPS = next(c for c in SOLDIER['children'] if c['name'] == 'Hips')
TOWN = load('LayoutTownGeometry')
TOWN_WAVES = load('LayoutTownWaves')


def rect(amin, amax, pos, size, pivot=(0.5, 0.5)):
    return {'type': 'RectTransform', 'fields': {'anchorMin': list(amin), 'anchorMax': list(amax),
                                               'anchoredPosition': list(pos), 'sizeDelta': list(size),
                                               'pivot': list(pivot)}}


def image(color, sprite=None, raycast=True):
    f = {'color': list(color), 'raycastTarget': raycast}
    if sprite:
        f['sprite'] = sprite
    return {'type': 'Image', 'fields': f}


def text(s, size=40, color=(1, 1, 1, 1)):
    return {'name': 'Text', 'components': [rect((0, 0), (1, 1), (0, 0), (0, 0)),
                                          {'type': 'Text', 'fields': {'text': s, 'fontSize': size, 'color': list(color),
                                                                      'alignment': 'MiddleCenter', 'fontStyle': 'Bold',
                                                                      'horizontalOverflow': 'Overflow'}}]}


def button(name, label, amin, pos, size, color, method, active=False):
    return {'name': name, 'active': active,
            'components': [rect(amin, amin, pos, size), image(color, 'rounded_panel'),
                           {'type': 'Button', 'fields': {'onClickCalls': [
                               {'target': 'SkyDiverHUD', 'component': 'SkyDiverUI', 'method': method}]}}],
            'children': [text(label, 44)]}


def figure(name, pos, controller, colors, extra, active=True, rot=0):
    comps = [{'type': 'Animator', 'fields': {'controller': controller}},
             {'type': 'HumanoidFigure', 'fields': {'colors': colors}}] + extra
    return {'name': name, 'position': list(pos), 'rotation': [0, rot, 0], 'active': active,
            'components': comps, 'children': [copy.deepcopy(HIPS)]}


PASSENGER_COLORS = [
    {'skin': [0.86, 0.67, 0.52, 1], 'shirt': [0.2, 0.3, 0.5, 1], 'pants': [0.2, 0.2, 0.22, 1],
     'boots': [0.1, 0.1, 0.1, 1], 'helmet': [0.2, 0.3, 0.5, 1]},
    {'skin': [0.6, 0.45, 0.33, 1], 'shirt': [0.5, 0.2, 0.2, 1], 'pants': [0.25, 0.22, 0.2, 1],
     'boots': [0.1, 0.1, 0.1, 1], 'helmet': [0.5, 0.2, 0.2, 1]},
    {'skin': [0.9, 0.75, 0.6, 1], 'shirt': [0.25, 0.45, 0.25, 1], 'pants': [0.3, 0.3, 0.3, 1],
     'boots': [0.1, 0.1, 0.1, 1], 'helmet': [0.25, 0.45, 0.25, 1]},
]
ENEMY_COLORS = SOLDIER['components'][1]['fields']['colors']


def hud(start_time_label):
    axes_note = 'TILT: MOVE THE MOUSE OR A STICK'
    return {
        'name': 'SkyDiverHUD', 'active': False,
        'components': [{'type': 'RectTransform', 'fields': {}},
                       {'type': 'Canvas', 'fields': {'sortingOrder': 12, 'referenceResolution': [1920, 1080],
                                                     'matchWidthOrHeight': 0.5}},
                       {'type': 'SkyDiverUI', 'fields': {
                           'inputType': 'Joystick',
                           'uiElements': {'updownSlider': 'SkyDiverHUD/Descent', 'jumpButton': 'SkyDiverHUD/Jump',
                                          'parachuteButton': 'SkyDiverHUD/Parachute',
                                          'perfectLanding': 'SkyDiverHUD/PerfectLanding',
                                          'ControlsButton': 'SkyDiverHUD/Controls',
                                          'inputControls': ['SkyDiverHUD/Joystick', 'SkyDiverHUD/Tilt',
                                                            'SkyDiverHUD/Touch'],
                                          'gravitySlider': 'SkyDiverHUD/Descent'},
                           'TimerObject': 'SkyDiverHUD/Timer', 'countDownAnimation': 'SkyDiverHUD/CountDown',
                           'timerText': 'SkyDiverHUD/Timer/Text'}}],
        'children': [
            {'name': 'Timer', 'active': False,
             'components': [rect((0.5, 1), (0.5, 1), (0, -120), (360, 90)), image((0, 0, 0, 0.55), 'rounded_panel', False)],
             'children': [text(start_time_label, 52)]},
            {'name': 'CountDown', 'active': False,
             'components': [rect((0.5, 0.5), (0.5, 0.5), (0, 160), (900, 120))],
             'children': [text('BOARDING - GET READY TO JUMP', 60, (1, 0.85, 0.2, 1))]},
            button('Jump', 'JUMP', (1, 0), (-260, 260), (300, 150), (0.85, 0.45, 0.1, 0.85), 'OnJumpButtonClick'),
            button('Parachute', 'OPEN CANOPY', (1, 0), (-300, 260), (380, 150), (0.15, 0.55, 0.25, 0.85),
                   'OnParachuteButtonClick'),
            {'name': 'Controls', 'active': False,
             'components': [rect((0, 1), (0, 1), (330, -120), (600, 110))],
             'children': [button('Stick', 'STICK', (0, 0.5), (100, 0), (180, 90), (0.2, 0.2, 0.25, 0.8),
                                 'ChooseJoystick', True),
                          button('Tilt', 'TILT', (0, 0.5), (300, 0), (180, 90), (0.2, 0.2, 0.25, 0.8),
                                 'ChooseTilt', True),
                          button('Touch', 'TOUCH', (0, 0.5), (500, 0), (180, 90), (0.2, 0.2, 0.25, 0.8),
                                 'ChooseTouch', True)]},
            {'name': 'Joystick', 'active': False,
             'components': [rect((0, 0), (0, 0), (270, 270), (320, 320)), image((1, 1, 1, 0.55), 'joystick_base'),
                            {'type': 'Joystick', 'fields': {'handle': 'SkyDiverHUD/Joystick/Knob', 'deadZone': 0.05}}],
             'children': [{'name': 'Knob', 'components': [rect((0.5, 0.5), (0.5, 0.5), (0, 0), (140, 140)),
                                                          image((1, 1, 1, 0.8), 'joystick_knob', False)]}]},
            {'name': 'Tilt', 'active': False,
             'components': [rect((0, 0), (0, 0), (330, 120), (600, 80)), {'type': 'TiltSteering', 'fields': {}}],
             'children': [text(axes_note, 34)]},
            {'name': 'Touch', 'active': False,
             'components': [rect((0, 0), (0.5, 1), (0, 0), (0, 0), (0, 0)), image((1, 1, 1, 0.06)),
                            {'type': 'DragArea', 'fields': {}}, {'type': 'TouchSteering', 'fields': {}}],
             'children': [text('SLIDE TO STEER', 34, (1, 1, 1, 0.6))]},
            {'name': 'Descent', 'active': False,
             'components': [rect((1, 0.5), (1, 0.5), (-120, 60), (70, 520)), image((0, 0, 0, 0.45), 'rounded_panel'),
                            {'type': 'Slider', 'fields': {'fillRect': 'SkyDiverHUD/Descent/Fill',
                                                          'handleRect': 'SkyDiverHUD/Descent/Handle',
                                                          'direction': 'BottomToTop', 'minValue': 0, 'maxValue': 15,
                                                          'value': 9}}],
             'children': [{'name': 'Fill', 'components': [rect((0, 0), (1, 1), (0, 0), (-20, -20)),
                                                          image((0.3, 0.7, 1, 0.8), None, False)]},
                          {'name': 'Handle', 'components': [rect((0.5, 0), (0.5, 0), (0, 0), (100, 60)),
                                                            image((1, 1, 1, 0.95), 'rounded_panel', False)]},
                          {'name': 'Label', 'components': [rect((0.5, 1), (0.5, 1), (0, 40), (200, 60))],
                           'children': [text('DESCENT', 30)]}]},
            {'name': 'PerfectLanding', 'active': False,
             'components': [rect((0.5, 0.5), (0.5, 0.5), (0, 200), (700, 100))],
             'children': [text('PERFECT LANDING', 60, (0.4, 1, 0.4, 1))]},
        ]}


def box(name, pos, scale, color, collider=True, active=True):
    comps = [{'type': 'MeshRenderer', 'fields': {'mesh': 'box', 'material': {'color': list(color)}}}]
    if collider:
        comps.insert(0, {'type': 'BoxCollider', 'fields': {}})
    return {'name': name, 'position': list(pos), 'scale': list(scale), 'active': active, 'components': comps}


def layout(name, comment, lobby, start, target, lobby_time, shooters, commandos, ground_size):
    town = copy.deepcopy(TOWN['children'])
    for c in town:
        if c.get('name') == 'Ground':
            c['scale'] = [ground_size, 1, ground_size]
    # The fields beyond the walkable ground: seen from the plane, not walked (no collider, so the
    # navigation bake does not grow with them; a diver who lands out there falls to the floor).
    town.append(box('Far Fields', (0, -0.3, 0), (1400, 0.2, 1400), (0.45, 0.52, 0.34, 1), False))
    lx, lz = lobby
    passengers = []
    for i in range(6):
        a = i * math.tau / 6
        p = figure('Passenger %d' % (i + 1), (lx + 4 * math.cos(a), 0, lz + 4 * math.sin(a)), 'passenger',
                   PASSENGER_COLORS[i % 3],
                   [{'type': 'NavMeshAgent', 'fields': {'speed': 4, 'radius': 0.4, 'height': 1.8}}],
                   active=False, rot=-math.degrees(a))
        passengers.append(p)
    lobby_obj = {'name': 'Lobby', 'components': [{'type': 'PlayerLobby', 'fields': {
        'destination': 'Lobby/Boarding', 'gameStartTime': lobby_time, 'controlsDelay': 2,
        'players': [{'name': p['name'], 'player': 'Lobby/' + p['name']} for p in passengers]}}],
        'children': passengers + [
            {'name': 'Boarding', 'position': [lx + 14, 0, lz - 6],
             'components': [{'type': 'GroundTarget', 'fields': {}}]},
            box('Hangar Floor', (lx + 4, 0.02, lz - 2), (24, 0.04, 18), (0.55, 0.55, 0.5, 1), False),
            box('Lobby Plane', (lx + 18, 1.6, lz - 8), (3, 3, 16), (0.55, 0.58, 0.6, 1), True),
            box('Lobby Wing', (lx + 18, 2, lz - 8), (18, 0.4, 3), (0.5, 0.53, 0.55, 1), False)]}
    sx, sy, sz = start
    yaw = math.degrees(math.atan2(target[0] - sx, target[2] - sz))
    camera_anchors = [
        ('Anchor Start', (0, 3, -12)), ('Anchor Heli', (6, 4, -10)), ('Anchor Shake', (0, 0, 0)),
        ('Anchor FreeFall', (0, 5, -9)), ('Anchor Parachute', (0, 3, -11)), ('Anchor Focus', (0, 2.5, -8))]
    anchors = []
    for n, p in camera_anchors:
        a = {'name': n, 'position': list(p), 'components': []}
        if n == 'Anchor Focus':
            a['position'] = [0, 0, 0]
            a['children'] = [{'name': 'Focus Point', 'position': list(p), 'rotation': [12, 0, 0]}]
        anchors.append(a)
    # Anchor 2 shakes and carries the focus anchor (index 5).
    anchor_paths = ['Plane/Diver/Anchor Start', 'Plane/Diver/Anchor Heli', 'Plane/Diver/Anchor Focus',
                    'Plane/Diver/Anchor FreeFall', 'Plane/Diver/Anchor Parachute',
                    'Plane/Diver/Anchor Focus/Focus Point']
    for a in anchors:
        if a['name'] in ('Anchor FreeFall', 'Anchor Parachute'):
            a['rotation'] = [18, 0, 0]
    diver = figure('Diver', (0, -1.2, -2), 'sky_diver',
                   {'skin': [0.86, 0.67, 0.52, 1], 'shirt': [0.15, 0.2, 0.15, 1], 'pants': [0.2, 0.22, 0.18, 1],
                    'boots': [0.1, 0.1, 0.1, 1], 'helmet': [0.1, 0.1, 0.1, 1]},
                   [{'type': 'CapsuleCollider', 'fields': {'radius': 0.35, 'height': 1.8, 'center': [0, 0.9, 0]}},
                    {'type': 'Rigidbody', 'fields': {'mass': 80, 'isKinematic': True, 'drag': 1.2}},
                    {'type': 'SkyDiver', 'fields': {
                        'verticalSpeed': 9, 'verticalSpeedMax': 15, 'freeFallDrag': 1.2, 'parachuteDrag': 3,
                        'cameraFollowTransform': anchor_paths, 'parachuteTransform': 'Plane/Diver/Canopy',
                        'hitLayer': 1, 'uiController': 'SkyDiverHUD',
                        'ActiveOrDeactiveObjs': ['Waves', 'Shooters'],
                        'floorHeight': -20, 'diveTimeLimit': 240}}])
    diver['children'] += anchors + [
        {'name': 'Canopy', 'position': [0, 3.6, 0], 'scale': [5, 0.5, 3], 'active': False,
         'components': [{'type': 'MeshRenderer', 'fields': {'mesh': 'sphere',
                                                            'material': {'color': [0.95, 0.35, 0.1, 1]}}}]}]
    plane = {'name': 'Plane', 'position': list(start), 'rotation': [0, yaw, 0],
             'components': [{'type': 'AirplaneController', 'fields': {
                 'speed': 14, 'startPoint': 'Flight/Start', 'targetPoint': 'Flight/Target',
                 'cameraPoint': 'Plane/Camera Point', 'lineRenderer': 'Flight/Line',
                 'wings': [{'name': 'propeller', 'wingTransform': 'Plane/Propeller', 'rotation': [0, 0, 720]}]}}],
             'children': [
                 box('Fuselage', (0, 0, 0), (3, 3, 16), (0.5, 0.53, 0.56, 1), False),
                 box('Wing', (0, 0.4, 1), (22, 0.4, 3.2), (0.46, 0.5, 0.52, 1), False),
                 box('Tail', (0, 1.8, -7), (0.4, 3, 2), (0.46, 0.5, 0.52, 1), False),
                 box('Propeller', (0, 0, 8.2), (4, 0.3, 0.2), (0.1, 0.1, 0.1, 1), False),
                 {'name': 'Camera Point', 'position': [8, 5, -22]},
                 diver]}
    flight = {'name': 'Flight', 'children': [
        {'name': 'Start', 'position': list(start), 'rotation': [0, yaw, 0]},
        {'name': 'Target', 'position': list(target)},
        {'name': 'Line', 'active': False, 'children': [
            {'name': 'From', 'position': [0, 0.2, 0]}, {'name': 'To', 'position': [0, 0.2, 0]}]}]}
    camera = {'name': 'DiveCamera', 'children': [
        {'name': 'Camera', 'position': [lx - 6, 3, lz - 12], 'rotation': [8, 30, 0],
         'components': [{'type': 'Camera', 'fields': {'depth': 1, 'farClipPlane': 1500}},
                        {'type': 'SkyFollowCamera', 'fields': {'target': 'DiveCamera/Lobby View'}}]},
        {'name': 'Lobby View', 'position': [lx - 8, 3.5, lz - 14], 'rotation': [10, 25, 0]}]}
    # The town's own spawn markers: clear of its buildings.
    markers = copy.deepcopy(next(c for c in TOWN_WAVES['children'] if c['name'] == 'Waves')['children'])
    waves = {'name': 'Waves', 'components': [{'type': 'WavesHandler', 'fields': {
        'waveEnemy': {'maxEnemy': 12, 'maximumInWave': 2, 'spawnPlayerDistance': 25}}}], 'children': markers}
    shooters = []
    for i, (post, start_at) in enumerate(shooters_def(shooters)):
        shooters.append(shooter('Soldier %d' % (i + 1), start_at, 'Soldier', 'Shooters/Post %d' % (i + 1)))
        shooters.append({'name': 'Post %d' % (i + 1), 'position': list(post)})
    for i, at in enumerate(commandos):
        shooters.append(shooter('Commando %d' % (i + 1), at, 'Commando', None))
    shooter_group = {'name': 'Shooters', 'children': shooters}
    landing = {'name': 'Landing Zone', 'position': [0, 0, 0], 'components': [
        {'type': 'GroundTarget', 'fields': {'target': 'Landing Zone'}}],
        'children': [box('Marker', (0, 0.03, 0), (8, 0.06, 8), (0.9, 0.75, 0.15, 1), False)]}
    return {'comment': comment, 'name': name,
            'children': [{'name': 'Geometry', 'children': town}, lobby_obj, flight, plane, camera,
                         hud('00 : %02d' % lobby_time), waves, shooter_group, landing]}


def shooters_def(posts):
    return [(p, (p[0] + 6, 0, p[2] + 6)) for p in posts]


def shooter(name, at, kind, post):
    fields = {'enemyType': kind, 'state': 'IDLE', 'spawnPoint': 'Shooters/%s/Muzzle' % name, 'fireRate': 1.6,
              'bulletRange': 30, 'damage': 1, 'ammoSize': 3, 'clipSize': 3, 'reloadTime': 1.5, 'hitMask': 1,
              'hitLayerMask': -5, 'fallingSpeed': 6, 'life': {'health': 60}}
    if post:
        fields['post'] = post
    # A commando's agent waits for the ground.
    agent = {'type': 'NavMeshAgent', 'fields': {'speed': 3, 'radius': 0.4, 'height': 1.8}}
    if kind == 'Commando':
        agent['enabled'] = False
    f = figure(name, at, 'scripted_soldier', ENEMY_COLORS,
               [{'type': 'CapsuleCollider', 'fields': {'radius': 0.4, 'height': 1.8, 'center': [0, 0.9, 0]}},
                agent,
                {'type': 'AudioSource', 'fields': {'playOnAwake': False, 'spatialBlend': 1, 'maxDistance': 40}},
                {'type': 'AIController', 'fields': fields},
                {'type': 'MiniMapMarker', 'fields': {'type': 'Enemy'}}])
    f['children'].append({'name': 'Muzzle', 'position': [0.25, 1.4, 0.5], 'children': [
        {'name': 'Tracer', 'active': False, 'position': [0, 0, 2], 'scale': [0.03, 0.03, 4],
         'components': [{'type': 'MeshRenderer', 'fields': {'mesh': 'box',
                                                            'material': {'color': [1, 0.9, 0.5, 1]}}}]}]})
    return f


LEVELS = [
    ('LayoutSkyDive', 'Sky dive over the town: the lobby in the south-west corner, the plane flies over the '
     'middle; the fight on foot against the waves, two soldiers at their posts and two commandos.',
     (-70, -70), (-70, 120, -70), (45, 120, 45), 20,
     [(-12, 0, 14), (14, 0, -12)], [(8, 40, 8), (-8, 50, -4)], 240),
    ('LayoutSkyDiveNight', 'A second drop from the north-east: a shorter lobby, a longer flight line, three '
     'soldiers at posts and three commandos dropping in.',
     (70, 70), (75, 130, 60), (-50, 130, -45), 14,
     [(10, 0, 16), (-16, 0, 4), (4, 0, -18)], [(6, 45, -6), (-6, 55, 6), (0, 60, 10)], 240),
]

for name, comment, lobby, start, target, t, posts, commandos, size in LEVELS:
    data = layout(name.replace('Layout', ''), comment, lobby, start, target, t, posts, commandos, size)
    with open(os.path.join(PREFABS, name + '.json'), 'w') as f:
        json.dump(data, f, indent=1)
        f.write('\n')
print('wrote', ', '.join(n for n, *_ in LEVELS))

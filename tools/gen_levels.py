#!/usr/bin/env python3
"""Writes the fifteen level scenes (scenes/Level1.json ... scenes/Level15.json) and the
results scene (scenes/Game Over.json).

A level is a stunt course floating over the sea: track sections running along +z, joined by
ramp jumps over water, narrow bridges and obstacle runs, with scoring objects on the racing
line, pass-through gates, and the end point at the far end. Everything below the track is a
crash zone. Difficulty rises with the level number: more and longer sections, wider gaps,
narrower bridges, less spare time and a higher share of the points needed.

    python3 tools/gen_levels.py            # writes the scenes
    python3 tools/gen_levels.py --check    # exits 1 if the files are not up to date

Widgets use the 1280 x 720 reference canvas of tools/gen_menu_scene.py.
"""
import math
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import bike_models  # noqa: E402  the six bikes every level carries
import look  # noqa: E402  the settings' music (and materials)
import scene_json  # noqa: E402
from scene_json import (BLUE, DARK_TEXT, DIM, GREEN, GREY, NAVY_PANEL, ORANGE, RED, SOFT_WHITE,  # noqa: E402,F401
                        WHITE, YELLOW, button, call, centred, fill, image, label, obj, rect, render, text,
                        write_outputs, loading_screen)

LEVELS = 15
BIKES = 6
TRACK_WIDTH = 14.0
MANAGER = "GameManager"

ROAD = [0.28, 0.29, 0.32, 1.0]
SAND = [0.82, 0.7, 0.48, 1.0]
WATER = [0.1, 0.35, 0.6, 1.0]
SEA_LEVEL = -3.2  # the sea's surface; the cameras stay above it
WOOD = [0.55, 0.38, 0.2, 1.0]

# Levels whose bridge is laid wider than the rule, where a slalom ends right at its entry.
BRIDGE_WIDTH = {10: 5.0}

# Points of each scoring object, as GetPoints gives them.
POINTS = {"football": 10, "bottle": 10, "plus": 10, "bottlePref": 20, "plan": 20, "coca": 20, "box": 20,
          "block": 10, "egg": 20}


# ---- widgets ----------------------------------------------------------------------------------

def panel(name, title, lines, buttons, active=False, box_w=640, box_h=360):
    body = [label("Title", title, rect((0, 0), (1, 0), (20, 22), (-20, 82)), 44, YELLOW, bold=True)]
    for i, line in enumerate(lines):
        y = 104 + i * 42
        body.append(label("Line%d" % (i + 1), line, rect((0, 0), (1, 0), (30, y), (-30, y + 38)), 28, SOFT_WHITE))
    box = obj("Box", [centred(0.5, 0.5, box_w, box_h), image(NAVY_PANEL, radius=22)],
              [obj("Stripe", [rect((0, 0), (1, 0), (0, 0), (0, 8)), image(ORANGE, raycast=False)])] + body + buttons)
    return obj(name, [fill(), image(DIM)], [box], active=active)


def row_buttons(specs, y=-100, w=200):
    out = []
    for i, (name, caption, on_click, color) in enumerate(specs):
        ax = (i + 1) / (len(specs) + 1)
        out.append(button(name, caption, rect((ax, 1), (ax, 1), (-w / 2, y), (w / 2, y + 72)), on_click, color, 30))
    return out


def spaced_buttons(specs, y=-100, w=210, gap=30):
    """Buttons in a row along the bottom of a box, centred, `gap` units apart."""
    whole = len(specs) * w + (len(specs) - 1) * gap
    out = []
    for i, (name, caption, on_click, color) in enumerate(specs):
        x = -whole / 2 + i * (w + gap)
        out.append(button(name, caption, rect((0.5, 1), (0.5, 1), (x, y), (x + w, y + 72)), on_click, color, 30))
    return out


def clock(seconds):
    return "%d:%02d" % (seconds // 60, seconds % 60)


# ---- 3D parts ---------------------------------------------------------------------------------

def r3(v):
    return [round(x, 3) for x in v]


def solid(name, primitive, size, pos, color, collider="box", tag=None, rot=None, body=None, emissive=0.0,
          trigger=False, children=()):
    comps = [{"type": "MeshFilter", "primitive": primitive, "size": r3(size)},
             dict({"type": "MeshRenderer", "color": color}, **({"emissive": emissive} if emissive else {}))]
    if collider == "box":
        comps.append(dict({"type": "BoxCollider", "size": r3(size)}, **({"isTrigger": True} if trigger else {})))
    elif collider == "sphere":
        comps.append(dict({"type": "SphereCollider", "radius": round(size[0] / 2, 3)},
                          **({"isTrigger": True} if trigger else {})))
    elif collider == "mesh":
        comps.append({"type": "MeshCollider"})
    if body is not None:
        comps.append(dict({"type": "Rigidbody"}, **body))
    o = obj(name, comps, children, position=r3(pos))
    if tag:
        o["tag"] = tag
    if rot:
        o["rotation"] = r3(rot)
    return o


def zone(name, size, pos, tag=None, components=()):
    """An invisible trigger volume."""
    o = obj(name, [{"type": "BoxCollider", "isTrigger": True, "size": r3(size)}] + list(components), position=r3(pos))
    if tag:
        o["tag"] = tag
    return o


def scorer(kind, name, pos):
    """One scoring object of its kind, resting on the track at `pos` (its foot)."""
    x, y, z = pos
    if kind == "football":
        return solid(name, "sphere", [0.7] * 3, [x, y + 0.35, z], WHITE, "sphere", "football",
                     body={"mass": 0.45, "isKinematic": True})
    if kind == "bottle":
        return solid(name, "cylinder", [0.3, 0.8, 0.3], [x, y + 0.4, z], [0.2, 0.7, 0.3, 1], "box", "bottle",
                     body={"mass": 0.3})
    if kind == "bottlePref":
        return solid(name, "cylinder", [0.4, 1.1, 0.4], [x, y + 0.55, z], [0.1, 0.45, 0.9, 1], "box", "bottlePref",
                     body={"mass": 0.4})
    if kind == "coca":
        return solid(name, "cylinder", [0.35, 0.6, 0.35], [x, y + 0.3, z], [0.85, 0.1, 0.1, 1], "box", "coca",
                     body={"mass": 0.2})
    if kind == "box":
        return solid(name, "box", [1.0] * 3, [x, y + 0.5, z], WOOD, "box", "box", body={"mass": 1.2})
    if kind == "plan":
        # A plank on edge: tall enough for the bike's frame to meet it, not only its wheels.
        return solid(name, "box", [2.2, 0.55, 0.3], [x, y + 0.275, z], [0.75, 0.6, 0.35, 1], "box", "plan",
                     body={"mass": 0.8})
    if kind == "block":
        return solid(name, "box", [0.8, 0.8, 0.8], [x, y + 0.4, z], [0.6, 0.6, 0.65, 1], "box", "block",
                     body={"mass": 1.0})
    if kind == "egg":
        return solid(name, "sphere", [0.45, 0.6, 0.45], [x, y + 0.3, z], [0.98, 0.95, 0.85, 1], "sphere", "egg",
                     body={"mass": 0.15})
    if kind == "plus":
        # A pickup is passed through: a trigger without a body, glowing.
        return solid(name, "sphere", [0.9] * 3, [x, y + 1.0, z], [0.2, 1.0, 0.4, 1], "sphere", "plus",
                     emissive=0.8, trigger=True)
    raise ValueError(kind)


def gate_arch():
    """A gate's look: an arch over the road, posts at the kerbs and a striped beam, in the
    colours of the road's own furniture. It marks the way (the guide arrow points through it)
    and scores nothing, so it must not look like something to hit or collect."""
    half = TRACK_WIDTH / 2 - 0.25
    posts = [solid("Post%s" % side, "box", [0.4, 5.6, 0.4], [sign * half, -0.2, 0], GREY, None)
             for side, sign in (("Left", -1), ("Right", 1))]
    stripes = [solid("Stripe%d" % k, "box", [TRACK_WIDTH / 7 - 0.05, 0.5, 0.42],
                     [-TRACK_WIDTH / 2 + (k + 0.5) * TRACK_WIDTH / 7, 2.45, 0], WHITE if k % 2 else RED, None)
               for k in range(7)]
    return posts + stripes


# ---- the course -------------------------------------------------------------------------------

class Course:
    """Lays the course out section by section along +z and keeps what it placed."""

    def __init__(self, n):
        self.n = n
        self.rng = random.Random(1000 + n)
        self.z = 0.0
        self.track = []
        self.scoring = []
        self.gates = []
        self.crash = []
        self.scenery = []
        self.path = []  # points of the racing line, for the intro flight and the rider

    def road(self, length, width=TRACK_WIDTH, color=ROAD):
        i = len(self.track)
        # Tagged "Concrete": crates resting on a road are not dented by it.
        self.track.append(solid("Road%d" % i, "box", [width, 1.0, length], [0, -0.5, self.z + length / 2], color,
                                tag="Concrete"))
        # Kerbs keep a rider on the road without walls in the way of the view.
        for side in (-1, 1):
            self.track.append(solid("Kerb%d%s" % (i, "L" if side < 0 else "R"), "box", [0.5, 0.5, length],
                                    [side * (width / 2 - 0.25), 0.25, self.z + length / 2],
                                    RED if i % 2 else WHITE))
        self.path.append([0, 0, self.z])
        start = self.z
        self.z += length
        return start

    def place(self, kinds, start, length, spread=3.0):
        for k, kind in enumerate(kinds):
            z = start + (k + 1) * length / (len(kinds) + 1)
            x = self.rng.uniform(-spread, spread)
            name = "%s%d" % (kind[0].upper() + kind[1:], len(self.scoring) + 1)
            self.scoring.append((kind, look.prop(scorer(kind, name, [x, 0, z]), kind)))

    def gate(self):
        i = len(self.gates) + 1
        g = zone("Gate%d" % i, [TRACK_WIDTH, 6, 1], [0, 3, self.z], components=[{"type": "NextPosition"}])
        g["children"] = gate_arch()
        self.gates.append(g)

    def jump(self, gap, height):
        ramp_len = 6.0 + height
        # The wedge is centred on its position: stand it on the road with its lip at the gap.
        self.track.append(solid("Ramp%d" % len(self.track), "wedge", [8.0, height, ramp_len],
                                [0, height / 2, self.z - ramp_len / 2], YELLOW, "mesh"))
        self.water(gap)
        self.path.append([0, height + 1.0, self.z + gap / 2])
        self.z += gap

    def bridge(self, length, width):
        self.water(length)
        self.track.append(solid("Bridge%d" % len(self.track), "box", [width, 0.4, length],
                                [0, -0.2, self.z + length / 2], WOOD, tag="Concrete"))
        self.path.append([0, 0, self.z + length / 2])
        self.z += length

    def water(self, length):
        i = len(self.crash) + 1
        self.crash.append(look.with_splash(
            zone("Water%d" % i, [TRACK_WIDTH + 30, 3, length], [0, -4.5, self.z + length / 2], "GameOver")))

    def slalom(self, start, length, count):
        for k in range(count):
            z = start + (k + 0.5) * length / count
            x = (3.5 if k % 2 else -3.5) + self.rng.uniform(-0.5, 0.5)
            self.track.append(look.prop(
                solid("Cone%d" % len(self.track), "cylinder", [1.2, 1.6, 1.2], [x, 0.8, z], ORANGE), "cone"))


def build_course(n):
    c = Course(n)
    c.road(24)  # the start
    sections = 3 + n // 2
    kinds_pool = ["football", "bottle", "box", "egg", "plus", "coca", "block", "plan", "bottlePref"]
    for s in range(sections):
        c.gate()
        length = 36 + 2 * n
        start = c.road(length)
        per = 3 + n // 4
        kinds = [kinds_pool[(s * per + k + n) % len(kinds_pool)] for k in range(per)]
        c.place(kinds, start, length)
        feature = (s + n) % 3
        if n >= 6 and s % 2 == 1:
            c.slalom(start, length, 3 + n // 5)
        if feature == 0 or s == sections - 1:
            c.jump(gap=3.0 + 0.5 * n, height=1.0 + 0.08 * n)
        elif feature == 1:
            c.bridge(length=12 + n, width=BRIDGE_WIDTH.get(n, max(3.0, 6.0 - 0.2 * n)))
        else:
            c.road(10, color=SAND)
    # A long run-out after the last jump: a rider landing fast can stop, turn and collect
    # what it still needs before the gate.
    finish = c.road(50)
    c.place(["plus", "football"], finish, 24)
    end_z = c.z - 8
    c.path.append([0, 0, end_z])
    # Below everything: the sea. Falling off an edge ends there.
    c.crash.append(look.with_splash(zone("OutOfBounds", [400, 4, c.z + 400], [0, -12, c.z / 2], "GameOver")))
    for k in range(int(c.z // 30)):
        side = -1 if k % 2 else 1
        x = side * c.rng.uniform(20, 45)
        z = k * 30 + c.rng.uniform(0, 20)
        c.scenery.append(look.island("Island%d" % k, [x, 0, z], seed=1000 * n + k))
    return c, end_z


def roadside(course):
    """Crates and barrels along the start and the finish straights: scenery that dents."""
    dent = {"type": "MeshDamage", "maxMoveDelta": 0.25, "demolutionRange": 0.6}
    out = []
    finish = course.z - 22
    for k, (x, z) in enumerate([(-5.6, 8), (5.6, 14), (-5.6, finish), (5.6, finish + 4)]):
        if k % 2 == 0:
            o = solid("Crate%d" % (k + 1), "box", [1.2, 1.2, 1.2], [x, 0.6, z], WOOD, "mesh", body={"mass": 6})
        else:
            o = solid("Barrel%d" % (k + 1), "cylinder", [0.9, 1.3, 0.9], [x, 0.65, z], [0.2, 0.4, 0.75, 1], "mesh",
                      body={"mass": 5})
        o["components"].append(dict(dent))
        out.append(look.prop(o, "barrel" if k % 2 else "crate"))
    return out


def harbour(course):
    """A harbour island off the course where two trucks drive their rounds: each waypoint is
    marked by a signal, which sends a truck on to the next one, and a truck slows down when
    the one ahead fills its rays."""
    cx, cz = 75.0, course.z * 0.5
    corners = [[-14, 0.3, -14], [14, 0.3, -14], [14, 0.3, 14], [-14, 0.3, 14]]
    points = [obj("Point%d" % k, [], position=r3(c)) for k, c in enumerate(corners)]
    signals = [zone("Signal%d" % k, [3, 3, 3], [c[0], 1.5, c[2]], "signal") for k, c in enumerate(corners)]
    trucks = []
    for t in range(2):
        # Each starts halfway along a side, facing its first waypoint.
        start, yaw = ([-4, 1.2, -14], 90) if t == 0 else ([4, 1.2, 14], 270)
        # The truck's own object carries its body and collider, so that the signals it
        # crosses report to its driver.
        truck = solid("Truck%d" % (t + 1), "box", [2.2, 1.8, 4.5], start, [0.9, 0.9, 0.92, 1], "box",
                      tag="Truck", body={"isKinematic": True, "mass": 800}, rot=[0, yaw, 0],
                      children=[solid("Cab", "box", [2.2, 1.4, 1.4], [0, 0.7, 2.9], [0.85, 0.25, 0.2, 1], None)])
        truck["components"].append({
            "type": "WayPointsCSharp", "speedLimit": 8.0, "targetPoints": "@Scenery/Harbour/Loop",
            "waypoints": ["@Scenery/Harbour/Loop/Point%d" % ((2 * t + k) % 4) for k in range(1, 5)]})
        trucks.append(truck)
    ground = solid("Quay", "box", [40, 1, 40], [0, -0.5, 0], [0.45, 0.45, 0.5, 1])
    return obj("Harbour", [], [ground, obj("Loop", [], points), obj("Signals", [], signals)] + trucks +
               look.harbour_props(), position=r3([cx, 0, cz]))


def tuning(n, course):
    points = sum(POINTS[k] for k, _ in course.scoring)
    # The share of the points on offer that the target asks for grows with the level; a good
    # rider misses some objects at every jump and bridge, so it stays near half.
    share = 0.3 + 0.01 * n
    target = int(points * share / 10) * 10
    if n > 1:
        # Two levels with the same number of sections carry the same points: keep each
        # target above the one before all the same.
        target = max(target, tuning(n - 1, build_course(n - 1)[0])[0] + 10)
    # A good rider averages about 14 m/s over the course between objects, but loses time
    # lining up for jumps and going round obstacles; the spare share shrinks with the level.
    need = course.z / 14.0
    spare = 3.6 - 0.05 * n
    total = int(math.ceil(need * spare / 5.0) * 5) + 15
    return target, float(total), points


# ---- a level scene ------------------------------------------------------------------------------

def bike(n):
    b = bike_models.bike_object(n, name="Bike%d" % n, position=[0, 0.1, 6], active=False)
    b["components"] += [
        {"type": "GetPoints", "foot": "@Canvas/Foot", "tri": "@Canvas/Tri", "prefab": "PlusSpark"},
        {"type": "LookAtCheckPoint", "lerpSpeed": 100.0},
    ]
    arrow, finish = b["children"][0], b["children"][1]
    assert arrow["name"] == "Arrow" and finish["name"] == "FinishView", "bike children moved"
    arrow["components"] = [{"type": "GuideArrow", "pointer": "@./Pointer"}]
    arrow["children"] = [guide_pointer()]
    # The fuel tank dents where the bike hits something with it: a small collider of its own
    # hears the contact (roads are "Concrete" and never dent it).
    for part in b["children"]:
        if part["name"] == "Tank":
            size = part["components"][0]["size"]
            part["components"] += [{"type": "BoxCollider", "size": size},
                                   {"type": "MeshDamage", "maxMoveDelta": 0.08, "demolutionRange": 0.25}]
    # The finish view spins about the bike with its camera looking back at the rider, kept out
    # of kerbs, walls and the sea.
    finish["children"] = [obj("FinishCamera", [{"type": "Camera", "fieldOfView": 50},
                                               {"type": "CameraClearance", "floor": SEA_LEVEL}],
                              position=[0, 2.2, 6], rotation=[14, 180, 0])]
    return b


def guide_pointer():
    """The guide arrow's pointer: a glowing chevron on a short shaft, tip along +z, seen from
    above and behind by the chase camera."""
    color = [1.0, 0.55, 0.05, 1]
    bars = [solid("Bar%s" % side, "box", [0.3, 0.18, 1.45], [sign * 0.46, 0, 0.28], color, None,
                  rot=[0, -sign * 40, 0], emissive=0.9) for side, sign in (("Left", -1), ("Right", 1))]
    shaft = solid("Shaft", "box", [0.32, 0.18, 1.2], [0, 0, -0.55], color, None, emissive=0.9)
    return obj("Pointer", [], bars + [shaft])


def hud(n, target, total):
    m = MANAGER
    fm = "FreeModeGameManager"
    # Shown to a player who touches the screen, see-through while keys or a gamepad ride.
    controls = obj("Controls", [fill(), {"type": "CanvasGroup"}, {"type": "TouchControls"}], [
        obj(name, [centred(ax, 0.84, 150, 150), image([1, 1, 1, 0.22], radius=75), {"type": "EventTrigger"},
                   {"type": "TouchDriveButton", "axis": axis, "value": value}],
            [label("Label", caption, fill(), 56, WHITE, bold=True)])
        for name, ax, axis, value, caption in [("Left", 0.08, "steer", -1.0, "<"), ("Right", 0.21, "steer", 1.0, ">"),
                                               ("Brake", 0.79, "throttle", -1.0, "B"),
                                               ("Throttle", 0.92, "throttle", 1.0, "GO")]
    ], active=False)
    # What scores, in the player's words, before the numbers.
    objective_lines = ["Smash boxes, bottles, balls and eggs:", "score at least %d points," % target,
                       "then ride through the finish gate", "within %s." % clock(int(total))]
    widgets = [
        obj("Hud", [rect((0, 0), (1, 0), (0, 0), (0, 84)), image([0.03, 0.04, 0.09, 0.7], raycast=False)], [
            label("LevelName", "LEVEL %d" % n, rect((0, 0), (0, 1), (24, 0), (260, 0)), 34, YELLOW, bold=True, align=0),
            label("Time", " %d Sec" % int(total), rect((0.5, 0), (0.5, 1), (-120, 0), (120, 0)), 44, WHITE, bold=True),
            label("Score", "0", rect((1, 0), (1, 1), (-330, 0), (-190, 0)), 44, YELLOW, bold=True, align=2),
            label("Target", "/%d" % target, rect((1, 0), (1, 1), (-186, 0), (-100, 0)), 32, SOFT_WHITE, align=0),
            button("Pause", "II", rect((1, 0), (1, 0), (-88, 12), (-24, 72)), [call(m, fm, "pauseFunction")], GREY, 30),
        ]),
        # A thin bar of the course under the top bar: how far the bike has come.
        obj("Progress", [rect((0, 0), (1, 0), (0, 84), (0, 92)),
                         {"type": "ProgressBar", "minValue": 0, "maxValue": 1, "fillColor": ORANGE,
                          "backColor": [0.03, 0.04, 0.09, 0.55], "cornerRadius": 0}]),
        label("Speed", "0 km/h", rect((0.5, 1), (0.5, 1), (-110, -70), (110, -20)), 36, WHITE, bold=True, shadow=True),
        obj("TargetCue", [centred(0.5, 0.22, 820, 76), image([0.03, 0.04, 0.09, 0.8], radius=20, raycast=False)],
            [label("Label", "Target reached: now to the finish", fill(), 40, GREEN, bold=True)], active=False),
        obj("Popups", [{"type": "ScorePopups", "labels": ["@Canvas/Popups/Popup%d" % k for k in range(4)]}],
            [label("Popup%d" % k, "+10", centred(0.5, 0.5, 160, 60), 44, YELLOW, bold=True, active=False, shadow=True)
             for k in range(4)]),
        obj("RideHud", [{"type": "RideHud", "speed": "@Canvas/Speed", "progress": "@Canvas/Progress",
                         "cue": "@Canvas/TargetCue"}]),
        # The manager's camera counter clicks; the follow camera changes its view.
        button("CameraButton", "CAM", rect((1, 0), (1, 0), (-88, 100), (-24, 160)),
               [call(m, fm, "switchCameraFunction"), call("Main Camera", "BikeFollowCamera", "NextView")], BLUE, 24),
        controls,
        label("Foot", "NICE!", centred(0.5, 0.32, 600, 90), 72, YELLOW, bold=True, active=False, shadow=True),
        label("Tri", "SMASH!", centred(0.5, 0.32, 600, 90), 72, ORANGE, bold=True, active=False, shadow=True),
        button("Skip", "SKIP INTRO", rect((1, 1), (1, 1), (-284, -104), (-24, -24)), [call(m, fm, "SkipIntro")], ORANGE,
               32, DARK_TEXT, active=False),
        panel("Objective", "LEVEL %d" % n, objective_lines,
              row_buttons([("OK", "GO!", [call(m, fm, "objectiveok")], GREEN)]), active=True, box_h=410),
        # Three buttons side by side with room between them: the box fits a 4:3 screen's
        # 960 units of width, the buttons their captions.
        panel("Pause", "PAUSED", ["Take a breath."],
              spaced_buttons([("Resume", "RESUME", [call(m, fm, "resumeFunction")], GREEN),
                              ("Restart", "RESTART", [call(m, fm, "restart")], ORANGE),
                              ("Menu", "MENU", [call(m, fm, "Menu")], GREY)])
              + [button("Sound", "SOUND", rect((0.5, 0), (0.5, 0), (-110, 160), (110, 222)),
                        [call(scene_json.SOUND_SETTINGS, "SoundSettings", "Open")], BLUE, 30)], box_w=760),
        scene_json.sound_settings_panel(),
        loading_screen(),
    ]
    return obj("Canvas", [fill()], widgets)


def level_scene(n):
    course, end_z = build_course(n)
    target, total, _ = tuning(n, course)
    particles = [solid("Burst%d" % k, "sphere", [1.6] * 3, [0, 0, 0], [1.0, 0.75 - 0.1 * k, 0.1, 0.8], None,
                       emissive=1.0) for k in range(5)]
    for p in particles:
        p["active"] = False
    ball_zones = []
    for kind, o in course.scoring:
        if kind == "football":
            x, y, z = o["position"]
            ball_zones.append(zone("BallZone%d" % (len(ball_zones) + 1), [3, 3, 3], [x, 1.5, z],
                                   components=[{"type": "items"}]))
    end = zone("EndPoint", [TRACK_WIDTH, 5, 3], [0, 2.5, end_z], "EndPoint")
    end["children"] = [
        solid("PostLeft", "cylinder", [0.6, 6, 0.6], [-TRACK_WIDTH / 2, 0.5, 0], ORANGE, None, emissive=0.5),
        solid("PostRight", "cylinder", [0.6, 6, 0.6], [TRACK_WIDTH / 2, 0.5, 0], ORANGE, None, emissive=0.5),
        solid("Banner", "box", [TRACK_WIDTH, 1.2, 0.3], [0, 3.2, 0], YELLOW, None, emissive=0.5),
    ]
    cameras = [obj("Main Camera", [{"type": "Camera", "fieldOfView": 60},
                                   {"type": "BikeFollowCamera", "targetComponent": "FreeModeGameManager",
                                    "targetField": "Loader", "floor": SEA_LEVEL}],
                   tag="MainCamera", position=[0, 3, 0])]
    flight = [[18, 14, -10], [-16, 10, course.z * 0.35], [16, 12, course.z * 0.7], [0, 16, course.z + 12]]
    cameras.append(obj("IntroCamera", [{"type": "Camera", "fieldOfView": 55},
                                       {"type": "CameraFlight", "points": [r3(p) for p in flight],
                                        "focus": r3([0, 0, course.z * 0.5]), "speed": 10 + course.z / 30}],
                       active=False, position=r3(flight[0])))
    manager = obj(MANAGER, [{"type": "AudioSource"}, {
        "type": "FreeModeGameManager",
        "CarsList": ["@Bikes/Bike%d" % b for b in range(1, BIKES + 1)],
        "maincamera": "@Main Camera", "animcamera": "@IntroCamera",
        "objectivedialoge": "@Canvas/Objective", "skip": "@Canvas/Skip", "controls": "@Canvas/Controls",
        "pauseMenu": "@Canvas/Pause", "Loading": "@Canvas/Loading", "loadingbar": "@Canvas/Loading/Bar",
        "mytime": total, "totalTime": total,
        "timeRemaning": "@Canvas/Hud/Time", "scoreshow": "@Canvas/Hud/Score", "totalpoints": "@Canvas/Hud/Target",
        "scoress": target, "FinalPoint": "@EndPoint",
        "Particles": ["@Effects/Burst%d" % k for k in range(5)],
        "sound": "score", "click": "click",
    }])
    objects = [
        obj("AdsManager", [{"type": "AdsPluginScript"}]),
        manager,
        obj("Sun", [{"type": "Light", "intensity": 1.1}], rotation=[50, 30, 0]),
    ] + cameras + [
        solid("Sea", "plane", [600, 1, 600 + course.z], [0, SEA_LEVEL, course.z / 2], WATER, None),
        obj("Track", [], course.track),
        obj("Scoring", [], [o for _, o in course.scoring] + ball_zones),
        obj("Gates", [], course.gates),
        obj("CrashZones", [], course.crash),
        obj("Scenery", [], course.scenery + roadside(course) + ([harbour(course)] if n % 5 == 0 else [])),
        end,
        obj("Effects", [], particles),
        obj("StoredCountdown", [{"type": "Timer"}]),
        obj("Bikes", [], [bike(b) for b in range(1, BIKES + 1)]),
        hud(n, target, total),
        scene_json.sound_settings_holder("Canvas/SoundPanel"),
        scene_json.music(look.song_for(look.setting_of_level(n))),
    ]
    spark = solid("PlusSpark", "sphere", [0.5] * 3, [0, 0, 0], [0.5, 1.0, 0.6, 1], None, emissive=1.0)
    return {"templates": {"PlusSpark": spark}, "objects": objects}


# ---- the results scene --------------------------------------------------------------------------

def game_over_scene():
    s = "ResultsScreen"
    fg = "FinalGameOver"

    def outcome_panel(name, title, color):
        return obj(name, [centred(0.5, 0.17, 900, 110)], [
            label("Title", title, fill(), 86, color, bold=True, shadow=True)], active=False)

    rate = panel("RateDialog", "ENJOYING RAMPRIDER?", ["Rate us on the store:", "it helps a lot!"],
                 row_buttons([("RateNow", "RATE NOW", [call(s, fg, "rateusnow")], GREEN),
                              ("Later", "LATER", [call(s, fg, "rateuslater")], GREY)], w=190))
    # Why the attempt ended, in a line of its own under the outcome's title, and its score in
    # a row of the card (results/outcome_reason.h).
    reason = label("Reason", "", centred(0.5, 0.3, 1100, 56), 38, SOFT_WHITE, bold=True, shadow=True)
    card = obj("Card", [centred(0.5, 0.56, 620, 290), image(NAVY_PANEL, radius=22)], [
        obj("ScoreRow", [rect((0, 0), (1, 0), (0, 30), (0, 90))], [
            label("ScoreCaption", "SCORE", rect((0, 0), (0.5, 1), (30, 0), (0, 0)), 32, SOFT_WHITE, bold=True, align=0),
            label("Score", "0 / 0", rect((0.5, 0), (1, 1), (0, 0), (-30, 0)), 40, WHITE, bold=True, align=2)]),
        label("TimeCaption", "TIME LEFT", rect((0, 0), (0.5, 0), (30, 115), (0, 175)), 32, SOFT_WHITE, bold=True, align=0),
        label("Time", " 0 Sec", rect((0.5, 0), (1, 0), (0, 115), (-30, 175)), 40, WHITE, bold=True, align=2),
        label("EarningCaption", "EARNED", rect((0, 0), (0.5, 0), (30, 200), (0, 260)), 32, SOFT_WHITE, bold=True, align=0),
        label("Earning", " $ 0", rect((0.5, 0), (1, 0), (0, 200), (-30, 260)), 40, YELLOW, bold=True, align=2),
    ])
    buttons = [
        button("Menu", "MENU", centred(0.3, 0.85, 240, 84), [call(s, fg, "mainMenu")], GREY, 34),
        button("Restart", "RESTART", centred(0.5, 0.85, 240, 84), [call(s, fg, "Restart")], ORANGE, 34),
        button("Next", "NEXT", centred(0.7, 0.85, 240, 84), [call(s, fg, "Next")], GREEN, 34),
    ]
    canvas = obj("Canvas", [fill(), image([0.04, 0.06, 0.12, 1.0])], [
        outcome_panel("Crash", "CRASHED!", RED),
        outcome_panel("TimeUp", "TIME UP!", ORANGE),
        outcome_panel("LevelComplete", "LEVEL COMPLETE!", GREEN),
        reason, card] + buttons + [rate, loading_screen()])
    screen = obj(s, [{"type": "AudioSource"}, {
        "type": fg,
        "crash": "@Canvas/Crash", "timeUp": "@Canvas/TimeUp", "levelComplete": "@Canvas/LevelComplete",
        "dialog": "@Canvas/RateDialog", "nextbtn": "@Canvas/Next",
        "timeTxt": "@Canvas/Card/Time", "earningTxt": "@Canvas/Card/Earning",
        "loading": "@Canvas/Loading", "loadingbar": "@Canvas/Loading/Bar",
        "levelCompleteClip": "levelComplete", "CrashClip": "crash",
    }, {"type": "OutcomeReason", "reason": "@Canvas/Reason", "score": "@Canvas/Card/ScoreRow/Score",
        "scoreRow": "@Canvas/Card/ScoreRow"}])
    return {"objects": [
        obj("AdsManager", [{"type": "AdsPluginScript"}]),
        obj("Main Camera", [{"type": "Camera", "clearFlags": "color", "backgroundColor": [0.04, 0.06, 0.12, 1.0]}],
            tag="MainCamera"),
        canvas, screen, scene_json.music(look.MENU_SONG)]}


def outputs():
    out = {os.path.join(ROOT, "scenes", "Level%d.json" % n): render(level_scene(n)) for n in range(1, LEVELS + 1)}
    out[os.path.join(ROOT, "scenes", "Game Over.json")] = render(game_over_scene())
    return out


def main(argv):
    return write_outputs(outputs(), argv, ROOT)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

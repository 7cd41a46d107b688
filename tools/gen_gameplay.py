#!/usr/bin/env python3
"""Writes scenes/Game Play.json: every level of the checkpoint variant in one scene.

Each level is a group "Levels/Level<n>", hidden until the manager shows the chosen one:
    child 0 "Track"      ground, ramps and walls
    child 1 "Intro"      the start gate, removed by the skip-intro button
    child 2 "Obstacles"  crates and barrels that score and dent (MeshDamage)
    "StartPoint", "CheckPoint<k>" markers, and last "EndPoint", whose trigger raises the
    level's completion (LevelFinishTrigger -> HudCameraScript.LevelComplete).
Spawn point n ("SpawnPoints/Spawn<n>") has the level's start spot as its first child. There is
a group for each level of the catalogue (data/catalogue.json), and its bikes are copies of
the shared bike templates (bike_models.py), each with its onboard camera "Onboard" added.

    python3 tools/gen_gameplay.py            # writes the scene
    python3 tools/gen_gameplay.py --check    # exits 1 if the file is not up to date
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import bike_models  # noqa: E402
from bike_models import BIKES  # noqa: E402
import catalogue  # noqa: E402
import scene_json  # noqa: E402
from scene_json import render, write_outputs  # noqa: E402
from gen_menu_scene import (CLICK, DIM, GREEN, NAVY_PANEL, ORANGE, RED, SOFT_WHITE, WHITE, YELLOW,  # noqa: E402
                            button, call, centred, dialog, dialog_buttons, fill, image, label, obj, rect)

LEVELS = len(catalogue.LEVELS)
SPACING = 60.0  # level n's group stands at x = (n - 1) * SPACING
MANAGER = "HudCamera"
SCENE = "Game Play"


def registered(cls):
    return scene_json.registered(cls, ROOT, ("engine", "backends", "bike", "sdks", "play"))


# ---- level content ----------------------------------------------------------------------------

def mesh(name, primitive, size, position, color, rotation=None, collider=None, tag=None, extra=()):
    comps = [{"type": "MeshFilter", "primitive": primitive, "size": list(size)},
             {"type": "MeshRenderer", "color": list(color)}]
    if collider == "box":
        comps.append({"type": "BoxCollider", "size": list(size)})
    elif collider == "mesh":
        comps.append({"type": "MeshCollider"})
    comps += list(extra)
    o = {"name": name, "position": list(position), "components": comps}
    if rotation:
        o["rotation"] = list(rotation)
    if tag:
        o["tag"] = tag
    return o


def level_length(n):
    return 120.0 + 10.0 * n


def level_time(n):
    return 60.0 + 6.0 * n


def level_score(n):
    return 20 + 10 * n


def track(n):
    length = level_length(n)
    parts = [mesh("Ground", "box", (24, 1, length + 40), (0, -0.5, length / 2), (0.33, 0.52, 0.3, 1),
                  collider="box", tag="Concrete"),
             mesh("WallLeft", "box", (1, 1.2, length + 40), (-12.5, 0.6, length / 2), (0.55, 0.55, 0.6, 1),
                  collider="box", tag="Concrete"),
             mesh("WallRight", "box", (1, 1.2, length + 40), (12.5, 0.6, length / 2), (0.55, 0.55, 0.6, 1),
                  collider="box", tag="Concrete")]
    # More and steeper jumps the further on the level.
    ramps = 2 + n // 3
    for k in range(ramps):
        z = 30.0 + k * (length - 50.0) / max(ramps, 1)
        x = (-5.0, 0.0, 5.0)[(n + k) % 3]
        height = 0.8 + 0.12 * n + 0.2 * (k % 2)
        parts.append(mesh("Ramp%d" % (k + 1), "wedge", (5, height, 7), (x, 0, z), (0.75, 0.55, 0.3, 1),
                          collider="mesh", tag="Concrete"))
    return obj("Track", children=parts)


def intro(n):
    gate = (0.95, 0.85, 0.2, 1)
    return obj("Intro", children=[
        mesh("PostLeft", "box", (0.6, 5, 0.6), (-7, 2.5, 8), gate),
        mesh("PostRight", "box", (0.6, 5, 0.6), (7, 2.5, 8), gate),
        mesh("Banner", "box", (14.6, 1.2, 0.3), (0, 5.4, 8), ORANGE),
    ])


def crate(name, position):
    # Scores on contact (GetPoints, tag "box") and dents where it is hit.
    return mesh(name, "box", (1.2, 1.2, 1.2), position, (0.72, 0.5, 0.26, 1), collider="mesh", tag="box",
                extra=[{"type": "Rigidbody", "mass": 20},
                       {"type": "MeshDamage", "maxMoveDelta": 0.25, "demolutionRange": 0.6}])


def barrel(name, position):
    return mesh(name, "cylinder", (0.9, 1.3, 0.9), position, (0.2, 0.45, 0.8, 1), collider="mesh", tag="block",
                extra=[{"type": "Rigidbody", "mass": 30},
                       {"type": "MeshDamage", "maxMoveDelta": 0.2, "demolutionRange": 0.5}])


def obstacles(n):
    length = level_length(n)
    out = []
    count = 3 + n // 2
    for k in range(count):
        z = 18.0 + k * (length - 30.0) / count
        x = (-3.0, 3.0, -7.0, 7.0)[k % 4]
        if k % 3 == 2:
            out.append(barrel("Barrel%d" % (k + 1), (x, 0.65, z)))
        else:
            out.append(crate("Crate%d" % (k + 1), (x, 0.6, z)))
    return obj("Obstacles", children=out)


def level_group(n):
    length = level_length(n)
    children = [track(n), intro(n), obstacles(n), obj("StartPoint", position=[0, 0, 4])]
    for k in range(1, 4):
        children.append(obj("CheckPoint%d" % k, position=[0, 0, round(length * k / 4, 2)]))
    finish = {"type": "LevelFinishTrigger", "onLevelComplete": [call(MANAGER, "HudCameraScript", "LevelComplete")]}
    children.append(obj("EndPoint", [{"type": "BoxCollider", "isTrigger": True, "size": [22, 4, 3], "center": [0, 2, 0]},
                                     finish],
                        [mesh("Line", "box", (22, 0.05, 3), (0, 0.03, 0), (0.95, 0.95, 0.95, 1)),
                         mesh("ArchLeft", "box", (0.6, 5, 0.6), (-10.5, 2.5, 0), RED),
                         mesh("ArchRight", "box", (0.6, 5, 0.6), (10.5, 2.5, 0), RED),
                         mesh("ArchTop", "box", (21.6, 1, 0.6), (-0, 5.2, 0), RED)],
                        tag="EndPoint", position=[0, 0, length]))
    return obj("Level%d" % n, children=children, active=False, position=[(n - 1) * SPACING, 0, 0])


def level_record(n):
    base = "@Levels/Level%d/" % n
    return {"levelno": str(n), "startPoint": base + "StartPoint",
            "checkPoints": [base + "CheckPoint%d" % k for k in range(1, 4)],
            "EndPoint": base + "EndPoint", "levelTime": level_time(n), "levelscore": level_score(n)}


def spawn_points():
    return obj("SpawnPoints", children=[
        obj("Spawn%d" % n, position=[(n - 1) * SPACING, 0, 0], children=[obj("Spot", position=[0, 0.05, 4])])
        for n in range(1, LEVELS + 1)])


def bikes(with_score):
    out = []
    for n in range(1, len(BIKES) + 1):
        # The onboard view ("Onboard"), which the third camera view shows.
        add = {".": {"children": [{"name": "Onboard", "tag": "MainCamera", "active": False,
                                   "position": [0, 1.82, 0.2], "rotation": [6, 0, 0],
                                   "components": [{"type": "Camera", "fieldOfView": 70, "near": 0.05, "far": 600}]}]}}
        if with_score:
            add["."]["components"] = [{"type": "GetPoints"}]
        out.append(bike_models.bike_copy(n, position=[-20, 0, -20 - 4 * n], active=False, add=add))
    return obj("Vehicles", children=out)


# ---- the heads-up display ----------------------------------------------------------------------

def hud_button(name, caption, layout, calls, color=ORANGE, size=28):
    return button(name, caption, layout, calls, color, size)


def touch(name, caption, layout, axis, value):
    return obj(name, [layout, image([0, 0, 0, 0.35], radius=40), {"type": "EventTrigger"},
                      {"type": "TouchDriveButton", "axis": axis, "value": value}],
               [label("Label", caption, fill(), 40, SOFT_WHITE, bold=True)])


def canvas():
    m = MANAGER
    hud = "Canvas/"
    top = [
        obj("TopBar", [rect((0, 0), (1, 0), (0, 0), (0, 70)), image([0.03, 0.04, 0.09, 0.7], raycast=False)]),
        label("Target", "0/", rect((0, 0), (0, 0), (20, 12), (150, 62)), 40, YELLOW, bold=True, align=2),
        label("Score", "0", rect((0, 0), (0, 0), (156, 12), (300, 62)), 40, WHITE, bold=True, align=0),
        label("Time", "", rect((0.5, 0), (0.5, 0), (-140, 10), (140, 64)), 44, WHITE, bold=True),
        hud_button("Pause", "II", rect((1, 0), (1, 0), (-84, 8), (-16, 62)), [call(m, "HudCameraScript", "PauseButton")]),
        hud_button("Camera", "CAM", rect((1, 0), (1, 0), (-184, 8), (-96, 62)),
                   [call(m, "HudCameraScript", "switchCameraFunction")], color=[0.16, 0.45, 0.92, 1]),
        hud_button("Reset", "RESET", rect((1, 0), (1, 0), (-314, 8), (-196, 62)), [call(m, "HudCameraScript", "ResetCar1")],
                   color=GREEN),
        hud_button("Skip", "SKIP", rect((1, 0), (1, 0), (-430, 8), (-326, 62)),
                   [call(m, "HudCameraScript", "skipLevelButtonClick"), call(hud + "SkipDialog", "PanelSwitch", "Show")],
                   color=[0.45, 0.45, 0.5, 1]),
        hud_button("SkipIntro", "SKIP INTRO", rect((0.5, 1), (0.5, 1), (-130, -170), (130, -110)),
                   [call(m, "HudCameraScript", "skipintro")], color=[0.16, 0.45, 0.92, 1]),
    ]
    controls = obj("DriveControls", [fill()], [
        touch("Left", "<", rect((0, 1), (0, 1), (30, -170), (170, -30)), "steer", -1),
        touch("Right", ">", rect((0, 1), (0, 1), (190, -170), (330, -30)), "steer", 1),
        touch("Brake", "BRAKE", rect((1, 1), (1, 1), (-330, -170), (-190, -30)), "throttle", -1),
        touch("Gas", "GAS", rect((1, 1), (1, 1), (-170, -170), (-30, -30)), "throttle", 1),
    ])

    pause = obj("PauseMenu", [fill(), image(DIM), {"type": "PanelSwitch"}], [
        obj("Box", [centred(0.5, 0.5, 520, 460), image(NAVY_PANEL, radius=22)], [
            label("Title", "PAUSED", rect((0, 0), (1, 0), (20, 22), (-20, 82)), 46, YELLOW, bold=True),
            hud_button("Resume", "RESUME", rect((0.5, 0), (0.5, 0), (-170, 110), (170, 176)),
                       [call(m, "HudCameraScript", "resumeFunction")], color=GREEN, size=32),
            hud_button("Restart", "RESTART", rect((0.5, 0), (0.5, 0), (-170, 196), (170, 262)),
                       [call(m, "HudCameraScript", "restart")], size=32),
            hud_button("Menu", "MAIN MENU", rect((0.5, 0), (0.5, 0), (-170, 282), (170, 348)),
                       [call(m, "HudCameraScript", "Menu")], color=[0.16, 0.45, 0.92, 1], size=32),
            label("ControlsLabel", "Touch controls", rect((0.5, 0), (0.5, 0), (-170, 376), (60, 430)), 28, SOFT_WHITE,
                  align=0),
            obj("Controls", [rect((0.5, 0), (0.5, 0), (80, 380), (170, 426)),
                             {"type": "Toggle", "onValueChanged": [call(m, "HudCameraScript", "SettingTootgle")]}]),
        ]),
    ], active=False)

    skip = dialog("SkipDialog", "SKIP LEVEL?", ["Move on to the results without", "finishing this level?"],
                  dialog_buttons([
                      ("Yes", "YES", [call(m, "HudCameraScript", "skipLevelyesButton")], RED),
                      ("No", "NO", [call(m, "HudCameraScript", "skipLevelNoButton"),
                                    call(hud + "SkipDialog", "PanelSwitch", "Hide")], GREEN),
                  ]))
    skip["components"].append({"type": "PanelSwitch"})

    objective = dialog("ObjectiveDialog", "OBJECTIVE", ["Ride to the finish arch before", "the time runs out."],
                       dialog_buttons([
                           ("Ok", "OK", [call(m, "HudCameraScript", "objectiveokbutton"),
                                         call(hud + "ObjectiveDialog", "PanelSwitch", "Hide")], GREEN),
                       ]))
    objective["active"] = True
    objective["components"].append({"type": "PanelSwitch"})

    loading = obj("Loading", [fill(), image([0.03, 0.04, 0.09, 1])], [
        label("Label", "LOADING...", centred(0.5, 0.5, 600, 80), 54, WHITE, bold=True)], active=False)
    return obj("Canvas", [fill()], top + [controls, pause, skip, objective, loading])


def manager():
    hud = "@Canvas/"
    return obj(MANAGER, [{"type": "AudioSource"}, {
        "type": "HudCameraScript",
        "levels": [level_record(n) for n in range(1, LEVELS + 1)],
        "BicycleList": ["@Vehicles/Bike%d" % n for n in range(1, len(BIKES) + 1)],
        "loaderspawnobj": "@SpawnPoints",
        "OutSideCamera": "@OutsideCamera",
        "timeRemaning": hud + "Time",
        "scoreshow": hud + "Score",
        "totalpoints": hud + "Target",
        "pauseMenu": hud + "PauseMenu",
        "Loading": hud + "Loading",
        "skipintrobtn": hud + "SkipIntro",
        "settingtoggle": hud + "PauseMenu/Box/Controls",
        "click": CLICK,
    }])


def gameplay_scene():
    with_score = registered("GetPoints")
    objects = [
        # A copy of the ad manager, so the scene also runs when opened first (--scene); it
        # removes itself when the start-up scene's one is already there.
        obj("AdsManager", [{"type": "AdsPluginScript"}]),
        obj("Look", [{"type": "RenderSettings", "fogStart": 60, "fogEnd": 260}]),
        obj("Sun", [{"type": "Light", "intensity": 1.1, "shadowStrength": 0.8}], rotation=[50, -30, 0]),
        obj("OutsideCamera", [{"type": "Camera", "fieldOfView": 60, "near": 0.1, "far": 600},
                              {"type": "SmoothFollowCSharp", "target": "@Vehicles/Bike1",
                               "vehicles": ["@Vehicles/Bike%d" % n for n in range(1, len(BIKES) + 1)]}],
            tag="MainCamera", active=False, position=[0, 3, -6]),
        obj("Levels", children=[level_group(n) for n in range(1, LEVELS + 1)]),
        spawn_points(),
        bikes(with_score),
        manager(),
        canvas(),
        scene_json.music("harbour"),
    ]
    return {"include": [bike_models.SHARED_FILE], "objects": objects}


def main(argv):
    return write_outputs({catalogue.out_path("scenes", SCENE + ".json"): render(gameplay_scene())}, argv, ROOT)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

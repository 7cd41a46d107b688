#!/usr/bin/env python3
"""Writes the level scenes (scenes/Level1.json, Level2.json, ..., one for each level of the
catalogue, data/catalogue.json) and the results scene (scenes/Game Over.json).

A level is a course laid for a rider (tools/courses.py: bends, hills, ramps, jumps over
water, bridges, slaloms) in one of three settings (tools/level_settings.py), built into scene
objects by tools/level_course.py: the road on its line, scoring objects on the straights,
pass-through gates, the end point with a run-off past it, and crash zones below the road.
Difficulty rises with the level number by layout as well as by a higher share of the points
needed and less spare time (the catalogue's target and time of each level). This file adds
the bikes, the cameras, the level manager and the HUD.

    python3 tools/gen_levels.py            # writes the scenes
    python3 tools/gen_levels.py --check    # exits 1 if the files are not up to date
    python3 tools/gen_levels.py 3 16       # only levels 3 and 16 (and Game Over)

Widgets use the 1280 x 720 reference canvas of tools/gen_menu_scene.py.
"""
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import bike_models  # noqa: E402  the bikes every level carries
import catalogue  # noqa: E402  the levels, their targets and times
import look  # noqa: E402  the settings' music (and materials)
import scene_json  # noqa: E402
from level_course import POINTS, Course, solid, zone  # noqa: E402
from scene_json import (BLUE, DARK_TEXT, DIM, GREEN, GREY, NAVY_PANEL, ORANGE, RED, SOFT_WHITE,  # noqa: E402,F401
                        WHITE, YELLOW, button, call, centred, fill, image, label, obj, rect, render, text,
                        write_outputs, loading_screen)

LEVELS = len(catalogue.LEVELS)
BIKES = len(catalogue.BIKES)
MANAGER = "GameManager"


# ---- widgets ----------------------------------------------------------------------------------

def panel(name, title, lines, buttons, active=False, box_w=640, box_h=360, backdrop=None):
    body = [label("Title", title, rect((0, 0), (1, 0), (20, 22), (-20, 82)), 44, YELLOW, bold=True)]
    for i, line in enumerate(lines):
        y = 104 + i * 42
        body.append(label("Line%d" % (i + 1), line, rect((0, 0), (1, 0), (30, y), (-30, y + 38)), 28, SOFT_WHITE))
    box = obj("Box", [centred(0.5, 0.5, box_w, box_h), image(NAVY_PANEL, radius=22)],
              [obj("Stripe", [rect((0, 0), (1, 0), (0, 0), (0, 8)), image(ORANGE, raycast=False)])] + body + buttons)
    return obj(name, [backdrop or fill(), image(DIM)], [box], active=active)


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


def opening_first(buttons):
    """A row of buttons whose first is where the keys' focus starts."""
    scene_json.focus_opening(buttons[0])
    return buttons


def clock(seconds):
    return "%d:%02d" % (seconds // 60, seconds % 60)


# ---- targets and time ---------------------------------------------------------------------

def tuning(n, course):
    """The score target and the time allowance, as the catalogue gives them (the targets from
    tools/derive_targets.py; the times so far a spare share of a brisk ride, 9 m/s, that
    shrinks level by level: 1.65 - 0.03 n, rounded up to 5 s), checked against the course: it
    must offer twice the target, and the time must allow at least a brisk ride."""
    row = catalogue.level(n)
    points = sum(POINTS[k] for k, _ in course.scoring)
    target, total = row["target"], float(row["time"])
    if points < 2 * target:
        catalogue.fail("/levels/%d/target" % (n - 1), "Level%d offers %d points for a target of %d (it needs twice the"
                       " target)" % (n, points, target))
    ride = course.end_s / 9.0
    if total < ride:
        catalogue.fail("/levels/%d/time" % (n - 1), "Level%d gives %g s for a course a brisk ride takes %d s over"
                       % (n, total, math.ceil(ride)))
    return target, total, points


# ---- a level scene ------------------------------------------------------------------------------

# The bikes as every level has them, written once in a file the levels include (with the
# bikes themselves, which "Game Play" and "Bike Test" copy too): each level places its copies
# at its start and keeps its finish view above its own water or ground.
SHARED_BIKES = bike_models.SHARED_FILE


def bike_template(n):
    """Bike n as the levels carry it: the bike's template with the level's parts added, placed
    by each level but for how low its finish view may go."""
    b = bike_models.bike_template(n)
    arrow, finish = b["children"][0], b["children"][1]
    assert arrow["name"] == "Arrow" and finish["name"] == "FinishView", "bike children moved"
    tanks = [part for part in b["children"] if part["name"] == "Tank"]
    assert len(tanks) == 1, "one tank to dent"
    return {"template": bike_models.template_name(n), "add": {
        ".": {"components": [
            {"type": "GetPoints", "foot": "@Canvas/Foot", "tri": "@Canvas/Tri", "prefab": "PlusSpark"},
            {"type": "LookAtCheckPoint", "lerpSpeed": 100.0}]},
        "Arrow": {"components": [{"type": "GuideArrow", "pointer": "@./Pointer"}], "children": [guide_pointer()]},
        # The fuel tank dents where the bike hits something with it: a small collider of its own
        # hears the contact (roads are "Concrete" and never dent it).
        "Tank": {"components": [{"type": "BoxCollider", "size": tanks[0]["components"][0]["size"]},
                                {"type": "MeshDamage", "maxMoveDelta": 0.08, "demolutionRange": 0.25}]},
        # The finish view spins about the bike with its camera looking back at the rider, kept out
        # of kerbs, walls and the sea.
        "FinishView": {"children": [obj("FinishCamera", [{"type": "Camera", "fieldOfView": 50}, {"type": "CameraClearance"}],
                                        position=[0, 2.2, 6], rotation=[14, 180, 0])]},
    }}


def bike(n, position, heading, floor):
    """A level's copy of bike n, at the start."""
    return {"template": "Bike%d" % n, "name": "Bike%d" % n, "position": [round(v, 3) for v in position],
            "rotation": [0, round(heading, 2), 0],
            "set": {"FinishView/FinishCamera": {"CameraClearance": {"floor": floor}}}}


def shared_bikes():
    templates = {bike_models.template_name(n): bike_models.bike_template(n) for n in range(1, BIKES + 1)}
    templates.update({"Bike%d" % n: bike_template(n) for n in range(1, BIKES + 1)})
    return {"templates": templates}


# The guide arrow's outline seen from above (forward, across), within a unit square: a broad
# head on a short shaft.
ARROW_OUTLINE = [[0.5, 0.0], [0.0, 0.5], [0.0, 0.2], [-0.5, 0.2], [-0.5, -0.2], [0.0, -0.2], [0.0, -0.5]]


def guide_pointer():
    """The guide arrow's pointer: a thick glowing arrow, tip along +z, with a dark rim a little
    larger beneath it, so that it keeps its shape seen from behind and stands out against any
    sky, bright or dark."""
    def arrow(name, size, pos, color, emissive):
        mr = dict({"type": "MeshRenderer", "color": color, "castShadows": False},
                  **({"emissive": emissive} if emissive else {}))
        # Extruded across x, then rolled a quarter turn: the outline lies flat, its thickness up.
        return obj(name, [{"type": "MeshFilter", "primitive": "extrude", "size": size, "points": ARROW_OUTLINE,
                           "bevel": 0.03}, mr], position=pos, rotation=[0, 0, 90])
    return obj("Pointer", [], [
        arrow("Rim", [0.22, 1.85, 2.55], [0, -0.08, -0.02], [0.04, 0.04, 0.07, 1], 0.0),
        arrow("Head", [0.34, 1.5, 2.2], [0, 0, 0], [1.0, 0.55, 0.05, 1], 0.9),
    ])


RESCUE = "Rescue"


def rescue():
    """What brings a stuck, upset or turned-round bike back onto the course."""
    return obj(RESCUE, [{"type": "BikeRescue", "fade": "@Canvas/RescueFade"}])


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
        # A bar of the course under the top bar, thick enough to read at a glance: how far
        # the bike has come.
        obj("Progress", [rect((0, 0), (1, 0), (0, 84), (0, 100)),
                         {"type": "ProgressBar", "minValue": 0, "maxValue": 1, "fillColor": ORANGE,
                          "backColor": [0.03, 0.04, 0.09, 0.6], "cornerRadius": 0}]),
        # On a dark pill of its own: white kerbs and road lines pass under it.
        speed_readout(),
        # Just under the course bar, where it hides only sky.
        obj("TargetCue", [rect((0.5, 0), (0.5, 0), (-300, 108), (300, 162)),
                          image([0.03, 0.04, 0.09, 0.8], radius=18, raycast=False)],
            [label("Label", "Target reached: now to the finish", fill(), 30, GREEN, bold=True)], active=False),
        obj("Popups", [{"type": "ScorePopups", "labels": ["@Canvas/Popups/Popup%d" % k for k in range(4)]}],
            [label("Popup%d" % k, "+10", centred(0.5, 0.5, 160, 60), 44, YELLOW, bold=True, active=False, shadow=True)
             for k in range(4)]),
        obj("RideHud", [{"type": "RideHud", "speed": "@Canvas/Speed", "progress": "@Canvas/Progress",
                         "cue": "@Canvas/TargetCue"}]),
        # The manager's camera counter clicks; the follow camera changes its view.
        button("CameraButton", "CAM", rect((1, 0), (1, 0), (-88, 100), (-24, 160)),
               [call(m, fm, "switchCameraFunction"), call("Main Camera", "BikeFollowCamera", "NextView")], BLUE, 24),
        # Back onto the course, facing along it (the R and Backspace keys do the same).
        button("RescueButton", "RESCUE", rect((1, 0), (1, 0), (-152, 172), (-24, 232)),
               [call(RESCUE, "BikeRescue", "Rescue")], GREY, 24),
        controls,
        # The short fade over a rescue's jump.
        obj("RescueFade", [fill(), image([0, 0, 0, 0], raycast=False)], active=False),
        # The hit words stack at the top left, below the target's cue and off the road ahead,
        # which runs up the middle; both can show at once.
        label("Foot", "NICE!", rect((0, 0), (0, 0), (24, 168), (264, 212)), 38, YELLOW, bold=True, align=0,
              active=False, shadow=True),
        label("Tri", "SMASH!", rect((0, 0), (0, 0), (24, 216), (264, 260)), 38, ORANGE, bold=True, align=0,
              active=False, shadow=True),
        button("Skip", "SKIP INTRO", rect((1, 1), (1, 1), (-284, -104), (-24, -24)), [call(m, fm, "SkipIntro")], ORANGE,
               32, DARK_TEXT, active=False),
        # The top bar and the course bar stay uncovered: the pause button works under the
        # objective as everywhere else in a ride.
        panel("Objective", "LEVEL %d" % n, objective_lines,
              # The keys start on GO, not on the pause button beside it.
              [scene_json.focus_opening(b) for b in row_buttons([("OK", "GO!", [call(m, fm, "objectiveok")], GREEN)])],
              active=True, box_h=410, backdrop=rect((0, 0), (1, 1), (0, 100), (0, 0))),
        # Three buttons side by side with room between them: the box fits a 4:3 screen's
        # 960 units of width, the buttons their captions.
        panel("Pause", "PAUSED", ["Take a breath."],
              opening_first(spaced_buttons([("Resume", "RESUME", [call(m, fm, "resumeFunction")], GREEN),
                                            ("Restart", "RESTART", [call(m, fm, "restart")], ORANGE),
                                            ("Menu", "MENU", [call(m, fm, "Menu")], GREY)]))
              + [button("Sound", "SOUND", rect((0.5, 0), (0.5, 0), (-110, 160), (110, 222)),
                        [call(scene_json.SOUND_SETTINGS, "SoundSettings", "Open")], BLUE, 30)], box_w=760),
        scene_json.sound_settings_panel(),
        loading_screen(),
    ]
    return obj("Canvas", [fill()], widgets)


# The intro flight is framed by two black bars, as a film is, so that a player sees at once
# that the ride has not begun. The bars are cut for an 800 x 480 screen a metre in front of the
# lens; Multires widens them to the screen's own shape on the first frame, so they reach both
# edges on a phone of 20:9 as on a 4:3 tablet, and they go with the intro camera.
INTRO_FOV = 55
INTRO_BAR_SHOWN = 0.09  # of the view's height, each bar, at a metre


def intro_bars():
    half_h = math.tan(math.radians(INTRO_FOV / 2))
    half_w = half_h * 800 / 480
    height = INTRO_BAR_SHOWN + 0.05  # the rest lies beyond the screen's edge
    bars = []
    for name, sign in (("TopBar", 1), ("BottomBar", -1)):
        y = sign * (half_h - INTRO_BAR_SHOWN + height / 2)
        bars.append(obj(name, [{"type": "MeshFilter", "primitive": "box", "size": [1, 1, 1]},
                               {"type": "MeshRenderer", "color": [0, 0, 0, 1], "castShadows": False,
                                "receiveShadows": False},
                               {"type": "Multires"}],
                        position=[0, round(y, 4), 1], scale=[round(2 * half_w * 1.01, 4), round(height, 4), 0.001]))
    return bars


def speed_readout():
    o = label("Speed", "0 km/h", rect((0.5, 1), (0.5, 1), (-110, -70), (110, -20)), 36, WHITE, bold=True, shadow=True)
    o["components"].insert(1, image([0.03, 0.04, 0.09, 0.6], radius=25, raycast=False))
    return o


def level_scene(n):
    course = Course(n)
    target, total, _ = tuning(n, course)
    # A small, see-through flash where the object was hit: the road beyond stays in view.
    particles = [solid("Burst%d" % k, "sphere", [0.9] * 3, [0, 0, 0], [1.0, 0.75 - 0.1 * k, 0.1, 0.45], None,
                       emissive=1.0) for k in range(5)]
    for p in particles:
        p["active"] = False
    # Each ball is held by the level until something reaches it: its zone lets it go as soon
    # as it lies in the world, at rest where it stands.
    ball_zones = []
    for kind, o in course.scoring:
        if kind == "football":
            x, y, z = o["position"]
            ball_zones.append(zone("BallZone%d" % (len(ball_zones) + 1), [1.2, 1.2, 1.2], [x, y, z],
                                   components=[{"type": "items"}]))
    (bx, by, bz), heading = course.start
    # The cameras stay above the setting's water or ground: under it is nothing to see.
    floor = course.setting.ground
    cameras = [obj("Main Camera", [{"type": "Camera", "fieldOfView": 60},
                                   {"type": "BikeFollowCamera", "targetComponent": "FreeModeGameManager",
                                    "targetField": "Loader", "floor": floor}],
                   tag="MainCamera", position=[round(bx, 3), round(by + 3, 3), round(bz - 6, 3)],
                   children=[obj("Lead", [], position=[0, 3, 30])])]
    flight, focus = course.flight()
    # The intro flies over the course looking at its middle; its lens blends from that aim
    # toward one a little lower, onto the road, as the game's clock runs.
    cameras.append(obj("IntroCamera", [{"type": "CameraFlight", "points": flight, "focus": focus,
                                        "speed": 10 + course.end_s / 30}], [
        obj("Lens", [{"type": "Camera", "fieldOfView": INTRO_FOV},
                     {"type": "lerpcamera", "from": "@IntroCamera", "to": "@IntroCamera/Lower", "speed": 0.02}],
            intro_bars()),
        obj("Lower", [], rotation=[10, 0, 0]),
    ], active=False, position=flight[0]))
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
    settings, sun, sun_rot = course.setting.look()
    settings = look.with_sky(settings, course.setting.name)
    objects = [
        obj("AdsManager", [{"type": "AdsPluginScript"}]),
        manager,
        obj("Look", [settings]),
        obj("Sun", [sun], rotation=sun_rot),
    ] + cameras + [
        obj("Water", [], course.water()),
        course.road(),
        obj("Track", [], course.obstacles + [course.barrier()] + course.railings()),
        obj("Scoring", [], [o for _, o in course.scoring] + ball_zones),
        obj("Gates", [], course.gates),
        obj("CrashZones", [], course.crash_zones()),
        obj("Scenery", [], course.scenery() + ([harbour_trucks(course)] if n == 5 else [])),
        course.end_point(),
        course.finish_approach(),
        obj("Effects", [], particles),
        obj("StoredCountdown", [{"type": "Timer"}]),
        rescue(),
        obj("Bikes", [], [bike(b, [bx, by, bz], heading, floor) for b in range(1, BIKES + 1)])] + followers(course) + [
        hud(n, target, total),
        scene_json.sound_settings_holder("Canvas/SoundPanel"),
        scene_json.music(look.song_for(course.setting.song)),
    ]
    course.check_camera([o for o in objects if o["name"] in ("Track", "Gates", "Scenery", "EndPoint")])
    spark = solid("PlusSpark", "sphere", [0.5] * 3, [0, 0, 0], [0.5, 1.0, 0.6, 1], None, emissive=1.0)
    return {"include": [SHARED_BIKES], "templates": {"PlusSpark": spark}, "objects": objects}


def followers(course):
    """Company on the way. The setting's flyer keeps ahead of the rider and above, in view, its
    nose toward the end point; a few birds (sparks at the works) trail behind. Both follow the
    main camera, which is always behind the chosen bike and turned with it: the flyer a point
    30 m ahead of it ("Main Camera/Lead"), from behind that point, since a follower put ahead of
    its target by a negative distance turns round every frame and ends up behind it."""
    (bx, by, bz), _ = course.start
    flyer = obj("Flyer", [{"type": "SmoothFollowArrow", "cameraTargets": ["@Main Camera/Lead"], "distance": 12.0,
                           "height": 6.0, "heightDamping": 1.5, "rotationDamping": 1.0}],
                [obj("Body", [{"type": "FollowTarget"}], course.setting.flyer())],
                position=[round(bx, 3), round(by + 9, 3), round(bz + 16, 3)])
    flock = obj("Flock", [{"type": "SmoothFollowCSharpVehicles", "cameraTaget": ["@Main Camera"], "distance": 9.0,
                           "height": 10.0, "heightDamping": 0.8, "rotationDamping": 0.6}],
                course.setting.flock(), position=[round(bx, 3), round(by + 13, 3), round(bz - 15, 3)])
    return [flyer, flock]


def harbour_trucks(course):
    """A quay off the course where two trucks drive their rounds: each waypoint is marked by a
    signal, which sends a truck on to the next one, and a truck slows down when the one ahead
    fills its rays."""
    rng = course.rng
    cx = cz = None
    for _ in range(200):
        f = course.path.sample_at(rng.uniform(40, course.end_s))
        side = rng.choice((-1, 1))
        r = f.right()
        x, z = f.x + r[0] * side * 45, f.z + r[2] * side * 45
        if course.clear(x, z, 28):
            cx, cz = x, z
            break
    assert cx is not None, "no room for the truck quay"
    corners = [[-14, 0.3, -14], [14, 0.3, -14], [14, 0.3, 14], [-14, 0.3, 14]]
    points = [obj("Point%d" % k, [], position=c) for k, c in enumerate(corners)]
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
    ground = solid("Quay", "box", [40, 3.5, 40], [0, -1.75, 0], [0.62, 0.62, 0.6, 1])
    return obj("Harbour", [], [ground, obj("Loop", [], points), obj("Signals", [], signals)] + trucks +
               look.harbour_props(), position=[round(cx, 3), 0, round(cz, 3)])


# ---- the results scene --------------------------------------------------------------------------

def native_ad_panel():
    """A native ad in a strip under the buttons: hidden (alpha 0, no icon) until an ad has
    filled it."""
    p = "@Canvas/NativeAd/"
    ad = {"type": "NativeAdsScript", "nativeAdCanvas": "@Canvas/NativeAd", "nativeAdIconImage": p + "Icon",
          "nativeAdChoicesAdImage": p + "Choices", "nativeAdHeadingText": p + "Heading",
          "nativeAdAdvertiserText": p + "Advertiser", "nativeAdStoreText": p + "Store", "nativeAdBodyText": p + "Body"}
    return obj("NativeAd", [centred(0.5, 0.955, 760, 54), image([0.1, 0.13, 0.22, 0.96], radius=12),
                            {"type": "CanvasGroup", "alpha": 0.0}, ad], [
        obj("Icon", [rect((0, 0), (0, 0), (6, 5), (50, 49)), {"type": "RawImage", "cornerRadius": 8}], active=False),
        label("Heading", "", rect((0, 0), (0.45, 1), (60, 0), (0, 0)), 24, WHITE, bold=True, align=0),
        label("Body", "", rect((0.45, 0), (1, 1), (6, 0), (-170, 0)), 19, SOFT_WHITE, align=0),
        label("Advertiser", "", rect((1, 0), (1, 0.5), (-166, 2), (-42, 0)), 16, SOFT_WHITE, align=2),
        label("Store", "", rect((1, 0.5), (1, 1), (-166, 0), (-42, -2)), 16, SOFT_WHITE, align=2),
        label("Badge", "AD", rect((1, 0), (1, 1), (-38, 0), (-6, 0)), 16, YELLOW, bold=True),
        obj("Choices", [rect((1, 0), (1, 0), (-18, 2), (-4, 16)), {"type": "RawImage", "raycastTarget": False}]),
    ])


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
    # The last row, after a finish: the level's best time and this ride's medal.
    card = obj("Card", [centred(0.5, 0.56, 620, 310), image(NAVY_PANEL, radius=22)], [
        obj("ScoreRow", [rect((0, 0), (1, 0), (0, 20), (0, 80))], [
            label("ScoreCaption", "SCORE", rect((0, 0), (0.5, 1), (30, 0), (0, 0)), 32, SOFT_WHITE, bold=True, align=0),
            label("Score", "0 / 0", rect((0.5, 0), (1, 1), (0, 0), (-30, 0)), 40, WHITE, bold=True, align=2)]),
        label("TimeCaption", "TIME LEFT", rect((0, 0), (0.5, 0), (30, 90), (0, 150)), 32, SOFT_WHITE, bold=True, align=0),
        label("Time", " 0 Sec", rect((0.5, 0), (1, 0), (0, 90), (-30, 150)), 40, WHITE, bold=True, align=2),
        label("EarningCaption", "EARNED", rect((0, 0), (0.5, 0), (30, 160), (0, 220)), 32, SOFT_WHITE, bold=True, align=0),
        label("Earning", " $ 0", rect((0.5, 0), (1, 0), (0, 160), (-30, 220)), 40, YELLOW, bold=True, align=2),
        label("Best", "", rect((0, 0), (0.56, 0), (30, 235), (0, 295)), 28, SOFT_WHITE, bold=True, align=0),
        label("Medal", "", rect((0.56, 0), (1, 0), (0, 235), (-30, 295)), 28, YELLOW, bold=True, align=2),
    ])
    buttons = [
        button("Menu", "MENU", centred(0.3, 0.85, 240, 84), [call(s, fg, "mainMenu")], GREY, 34),
        # The keys start on NEXT when it shows, else on RESTART.
        scene_json.focus_opening(button("Restart", "RESTART", centred(0.5, 0.85, 240, 84), [call(s, fg, "Restart")],
                                        ORANGE, 34)),
        scene_json.focus_opening(button("Next", "NEXT", centred(0.7, 0.85, 240, 84), [call(s, fg, "Next")], GREEN, 34), 2),
    ]
    canvas = obj("Canvas", [fill(), image([0.04, 0.06, 0.12, 1.0])], [
        outcome_panel("Crash", "CRASHED!", RED),
        outcome_panel("TimeUp", "TIME UP!", ORANGE),
        outcome_panel("LevelComplete", "LEVEL COMPLETE!", GREEN),
        reason, card] + buttons + [native_ad_panel(), rate, loading_screen()])
    screen = obj(s, [{"type": "AudioSource"}, {
        "type": fg,
        "crash": "@Canvas/Crash", "timeUp": "@Canvas/TimeUp", "levelComplete": "@Canvas/LevelComplete",
        "dialog": "@Canvas/RateDialog", "nextbtn": "@Canvas/Next",
        "timeTxt": "@Canvas/Card/Time", "earningTxt": "@Canvas/Card/Earning",
        "bestTxt": "@Canvas/Card/Best", "medalTxt": "@Canvas/Card/Medal",
        "loading": "@Canvas/Loading", "loadingbar": "@Canvas/Loading/Bar",
        "levelCompleteClip": "levelComplete", "CrashClip": "crash",
    }, {"type": "OutcomeReason", "reason": "@Canvas/Reason", "score": "@Canvas/Card/ScoreRow/Score",
        "scoreRow": "@Canvas/Card/ScoreRow"}])
    return {"objects": [
        obj("AdsManager", [{"type": "AdsPluginScript"}]),
        obj("Main Camera", [{"type": "Camera", "clearFlags": "color", "backgroundColor": [0.04, 0.06, 0.12, 1.0]}],
            tag="MainCamera"),
        canvas, screen, scene_json.music(look.MENU_SONG)]}


def compact(text):
    """Lists of plain numbers on one line: a course's frames stay readable in a diff."""
    return re.sub(r"\[\s*(-?[0-9.e+-]+(?:,\s*-?[0-9.e+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)


def outputs(levels):
    out = {catalogue.out_path("scenes", "Level%d.json" % n): compact(render(level_scene(n))) for n in levels}
    out[catalogue.out_path("scenes", "Game Over.json")] = render(game_over_scene())
    out[catalogue.out_path("scenes", SHARED_BIKES + ".json")] = compact(render(shared_bikes()))
    return out


def main(argv):
    # The level selection's maps are drawn from the scenes just written.
    import thumbnails
    return write_outputs(outputs(thumbnails.chosen_levels(argv)), argv, ROOT) or thumbnails.main(argv)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

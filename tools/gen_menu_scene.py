#!/usr/bin/env python3
"""Writes scenes/Main Menu.json (the three menu screens and the showroom) and
scenes/Splash.json (the start-up screen).

The scenes are big and regular, so they are made here rather than by hand: every button,
dialog and level tile comes from the same few builders, and the object paths that the
components and the test scripts name are spelled once.

    python3 tools/gen_menu_scene.py            # writes both scenes
    python3 tools/gen_menu_scene.py --check    # exits 1 if the files are not up to date

Widgets live on a 1280 x 720 reference canvas: anchors are fractions of the parent
rectangle with (0, 0) at the top left, offsets are reference units.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

# ---- look ---------------------------------------------------------------------------------

import scene_json  # noqa: E402
from scene_json import (BLUE, DARK_TEXT, DIM, GREEN, GREY, NAVY_PANEL, ORANGE, RED, SOFT_WHITE,  # noqa: E402,F401
                        WHITE, YELLOW, button, call, centred, fill, image, label, obj, rect, render,
                        text, write_outputs, loading_screen)

ORANGE_DARK = [0.78, 0.30, 0.02, 1.0]
NAVY = [0.05, 0.07, 0.14, 1.0]
PURPLE = [0.55, 0.25, 0.85, 1.0]

CLICK = "click"
BROWSE = "browse"

# The showroom bikes, one for each bike of the catalogue (data/catalogue.json): name, paint,
# listed and charged price, and the stat bars (of 5): top speed, acceleration and grip, each
# scaled between the slowest and the best of them from the bikes' own tuning, so the bars say
# truly how the bikes differ.
import bike_models  # noqa: E402  the bikes the levels ride, so the showroom shows the same ones
import catalogue  # noqa: E402


def _stars(key, b):
    values = [x[key] for x in bike_models.BIKES]
    low, high = min(values), max(values)
    return max(1, min(5, 1 + round(4 * (b[key] - low) / (high - low)))) if high > low else 3


BIKES = [{"name": b["name"], "paint": b["tank"], "price": b["price"], "speed": _stars("topSpeed", b),
          "accel": _stars("acceleration", b), "grip": _stars("grip", b)} for b in bike_models.BIKES]
LEVELS = len(catalogue.LEVELS)
MENU_CONTROLLER = "MainMenuController"
VS_CONTROLLER = "VehicleSelectionController"
LS_CONTROLLER = "LevelSelectionController"


def registered(cls):
    """Whether the engine or a backend registers component class `cls` (3D content needs the renderer)."""
    return scene_json.registered(cls, ROOT)


# ---- widget builders ------------------------------------------------------------------------

MENU_DIM = [0.0, 0.0, 0.0, 0.8]
# Over the main menu itself: its big orange title read through a shade of 0.8 (and still
# showed at 0.97), so the menu's own dialogs cover it whole.
MAIN_MENU_DIM = [0.0, 0.0, 0.0, 1.0]


def dialog(name, title, lines, buttons, box_w=640, box_h=340, shade=MENU_DIM):
    """A modal dialog: a dimmed screen with a box in the middle. The Animator on the dialog
    object plays the entry fade when it is shown and the leaving fade on "exit"."""
    body = [label("Title", title, rect((0, 0), (1, 0), (20, 22), (-20, 82)), 44, YELLOW, bold=True)]
    for i, line in enumerate(lines):
        y = 100 + i * 40
        body.append(label("Line%d" % (i + 1), line, rect((0, 0), (1, 0), (30, y), (-30, y + 36)), 27, SOFT_WHITE))
    # Opaque, over a deeper shade than a level's panels: the menu's bright title must not show
    # through or crowd its top edge.
    box = obj("Box", [centred(0.5, 0.5, box_w, box_h), image(NAVY_PANEL[:3] + [1.0], radius=22)],
              [obj("Stripe", [rect((0, 0), (1, 0), (0, 0), (0, 8)), image(ORANGE, raycast=False)])] + body + buttons)
    return obj(name, [fill(), image(shade), {"type": "CanvasGroup"},
                      {"type": "Animator", "style": "fade", "entryTime": 0.25, "exitTime": 0.4}],
               [box], active=False)


def opening_at(i, buttons):
    """A row of buttons whose i-th is where the keys' focus starts."""
    scene_json.focus_opening(buttons[i])
    return buttons


def dialog_buttons(specs, box_w=640):
    """Buttons along the bottom of a dialog box, spread evenly: (name, caption, on_click, colour)."""
    n = len(specs)
    out = []
    w = 200
    for i, (name, caption, on_click, color) in enumerate(specs):
        ax = (i + 1) / (n + 1)
        out.append(button(name, caption, rect((ax, 1), (ax, 1), (-w / 2, -100), (w / 2, -28)), on_click, color, 32))
    return out


def header(title):
    return [
        obj("Header", [rect((0, 0), (1, 0), (0, 0), (0, 92)), image([0.03, 0.04, 0.09, 0.88], raycast=False)],
            [obj("Stripe", [rect((0, 1), (1, 1), (0, -6), (0, 0)), image(ORANGE, raycast=False)])]),
        # Left-aligned after the back button: the menus' banner takes the top right corner.
        label("Title", title, rect((0, 0), (0, 0), (204, 14), (630, 80)), 40, WHITE, bold=True, align=0),
    ]


# ---- the three screens ----------------------------------------------------------------------

# The showroom's cameras ride with the screens that show them: under the main menu one circles
# the bike, in the bike choice one turns round it as the player drags. Both look at its middle.
SHOWROOM_FOCUS = [0, 0.75, 0]
SHOWROOM_VIEW = dict(position=[0, 1.91, -4.66], rotation=[14, 0, 0])


def showroom_camera(name, behaviour):
    return obj(name, [{"type": "Camera", "fieldOfView": 45, "clearFlags": "sky"}, behaviour], tag="MainCamera",
               **SHOWROOM_VIEW)


def padlock(k, dy=0):
    """A padlock drawn in yellow at `k` times its full size (a shackle over a body with a
    keyhole), centred in its parent and moved `dy` units down."""
    def r(x0, y0, x1, y1):
        return rect((0.5, 0.5), (0.5, 0.5), (x0 * k, y0 * k + dy), (x1 * k, y1 * k + dy))
    bar = 12 * k
    return [
        obj("Shackle", [r(-26, -50, 26, -10), image([0.0, 0.0, 0.0, 0.0], raycast=False)], [
            obj("LeftBar", [rect((0, 0), (0, 1), (0, 0), (bar, 0)), image(YELLOW, radius=5 * k, raycast=False)]),
            obj("RightBar", [rect((1, 0), (1, 1), (-bar, 0), (0, 0)), image(YELLOW, radius=5 * k, raycast=False)]),
            obj("Top", [rect((0, 0), (1, 0), (0, 0), (0, bar)), image(YELLOW, radius=5 * k, raycast=False)]),
        ]),
        obj("Body", [r(-40, -14, 40, 38), image(YELLOW, radius=8 * k, raycast=False)], [
            obj("Keyhole", [centred(0.5, 0.45, 14 * k, 22 * k), image([0.1, 0.08, 0.02, 0.9], radius=7 * k,
                                                                   raycast=False)]),
        ]),
    ]


def shade_fade(start=0.42, end=0.62, steps=10, alpha=0.45):
    """The left column's shade thinning out to nothing across the turntable in narrow strips,
    so that it has no edge through the bike."""
    out = []
    w = (end - start) / steps
    for i in range(steps):
        a = alpha * (1.0 - (i + 0.5) / steps)
        out.append(obj("ShadeFade%d" % i, [rect((start + i * w, 0), (start + (i + 1) * w, 1)),
                                         image([0.02, 0.03, 0.08, round(a, 4)], raycast=False)]))
    return out


def main_menu_panel():
    ctl = MENU_CONTROLLER
    # A column on the left: the banner takes the top right corner and the showroom's bike
    # turns in the middle, both in full view.
    return obj("MainMenu", [fill()], [
        showroom_camera("CircleCamera", {"type": "rotatecamera", "target": "@Showroom/Focus", "speedMod": 0.5}),
        obj("Shade", [rect((0, 0), (0.42, 1)), image([0.02, 0.03, 0.08, 0.45], raycast=False)]),
    ] + shade_fade() + [
        label("TitleShadow", "RAMPRIDER", rect((0, 0), (0, 0), (44, 116), (644, 236)), 104, [0, 0, 0, 0.6], bold=True,
              align=0),
        label("Title", "RAMPRIDER", rect((0, 0), (0, 0), (40, 112), (640, 232)), 104, ORANGE, bold=True, align=0),
        label("Subtitle", "MOTORBIKE STUNT RACING", rect((0, 0), (0, 0), (46, 236), (640, 280)), 32, SOFT_WHITE,
              bold=True, align=0),
        scene_json.focus_opening(button("Play", "PLAY", rect((0, 0), (0, 0), (60, 330), (400, 446)),
                                        [call(ctl, "MainMenu", "Play")], ORANGE, 62, DARK_TEXT)),
        button("Rate", "RATE US", rect((0, 0), (0, 0), (60, 482), (222, 552)), [call(ctl, "MainMenu", "RateUs")], BLUE, 28),
        button("MoreGames", "MORE GAMES", rect((0, 0), (0, 0), (238, 482), (400, 552)),
               [call(ctl, "MainMenu", "MoreAppsButton")], GREEN, 24),
        label("Hint", "Esc: quit", rect((0, 1), (0, 1), (20, -44), (260, -14)), 22, [0.7, 0.75, 0.85, 0.8], align=0),
        button("Sound", "SOUND", rect((1, 1), (1, 1), (-204, -88), (-24, -24)),
               [call(scene_json.SOUND_SETTINGS, "SoundSettings", "Open")], GREY, 28),
    ])


def stat_card(i, bike):
    def bar(row, name, value):
        y = 68 + row * 40
        return obj(name, [rect((0, 0), (1, 0), (20, y), (-20, y + 30))], [
            label("Name", name.upper(), rect((0, 0), (0, 1), (0, 0), (110, 0)), 22, SOFT_WHITE, align=0),
            obj("Back", [rect((0, 0.2), (1, 0.8), (115, 0), (0, 0)), image([1, 1, 1, 0.15], radius=6, raycast=False)]),
            obj("Fill", [rect((0, 0.2), (0, 0.8), (115, 0), (115 + 33 * value, 0)), image(bike["paint"], radius=6, raycast=False)]),
        ])
    return obj("Info%d" % (i + 1), [rect((0, 0), (0, 0), (24, 104), (344, 292)), image([0.03, 0.04, 0.09, 0.78], radius=16)], [
        label("Name", bike["name"].upper(), rect((0, 0), (1, 0), (20, 10), (-20, 56)), 34, YELLOW, bold=True, align=0),
        bar(0, "Speed", bike["speed"]),
        bar(1, "Accel", bike["accel"]),
        bar(2, "Grip", bike["grip"]),
    ], active=(i == 0))


def vehicle_selection_panel():
    ctl = VS_CONTROLLER
    vs = "VehicleSelection"
    # Dragging anywhere the buttons are not turns the view round the bike.
    turn = [
        obj("TurnArea", [fill(), image([0, 0, 0, 0]), {"type": "EventTrigger"}]),
        showroom_camera("OrbitCamera", {"type": "MouseOrbitScript", "target": "@Showroom/Focus", "distance": 4.8,
                                        "yMinLimit": 3, "yMaxLimit": 45}),
    ]
    here = "@Canvas/" + vs + "/"
    clearance = {"type": "BannerClearance", "header": [here + "Title", here + "Back"], "headerBar": [here + "Header"],
                 "below": [here + "Info%d" % (i + 1) for i in range(len(BIKES))] +
                 [here + n for n in ("Bank", "Lock", "Left", "Right")]}
    return obj("VehicleSelection", [fill(), clearance], turn + header("PICK YOUR BIKE") + [
        button("Back", "BACK", rect((0, 0), (0, 0), (20, 16), (180, 76)), [call(ctl, vs, "BackButtonFun")], GREY, 30),
        obj("Bank", [rect((1, 0), (1, 0), (-300, 112), (-24, 176)), image([0.03, 0.04, 0.09, 0.78], radius=16)], [
            label("Caption", "CASH", rect((0, 0), (0, 1), (16, 0), (110, 0)), 24, SOFT_WHITE, bold=True, align=0),
            label("Amount", "0$", rect((0, 0), (1, 1), (100, 0), (-16, 0)), 38, YELLOW, bold=True, align=2),
        ]),
    ] + [stat_card(i, b) for i, b in enumerate(BIKES)] + [
        button("Left", "<", centred(0.07, 0.5, 96, 140), [call(ctl, vs, "LeftFun")], [0.03, 0.04, 0.09, 0.7], 72, ORANGE,
               active=False),
        button("Right", ">", centred(0.93, 0.5, 96, 140), [call(ctl, vs, "RightFun")], [0.03, 0.04, 0.09, 0.7], 72, ORANGE),
        # Above the tallest bike's bars, under the header.
        obj("Lock", [centred(0.5, 0.2, 112, 112), image([0.0, 0.0, 0.0, 0.55], radius=56, raycast=False)],
            padlock(0.72, -8) + [
            label("Caption", "LOCKED", rect((0, 1), (1, 1), (0, -30), (0, -6)), 18, WHITE, bold=True),
        ], active=False),
        obj("PriceTag", [centred(0.5, 0.79, 300, 70), image([0.03, 0.04, 0.09, 0.78], radius=16)], [
            label("Caption", "PRICE", rect((0, 0), (0, 1), (16, 0), (120, 0)), 24, SOFT_WHITE, bold=True, align=0),
            label("Price", "0$", rect((0, 0), (1, 1), (110, 0), (-16, 0)), 38, YELLOW, bold=True, align=2),
        ]),
        scene_json.focus_opening(button("Buy", "BUY", centred(0.5, 0.91, 240, 72), [call(ctl, vs, "showDialogs")],
                                        GREEN, 36, active=False)),
        button("WatchVideo", "WATCH VIDEO  +100$", rect((0, 1), (0, 1), (24, -96), (364, -24)), [call(ctl, vs, "showAd")],
               PURPLE, 28),
        scene_json.focus_opening(button("Next", "NEXT", rect((1, 1), (1, 1), (-284, -104), (-24, -24)),
                                        [call(ctl, vs, "NextBtnFun")], ORANGE, 44, DARK_TEXT), 2),
    ], active=False)


GRID_COLUMNS = 5
GRID_ROWS = 3  # rows that fit at full size; more levels shrink the tiles to fit as many rows


def level_tile(n):
    col, row = (n - 1) % GRID_COLUMNS, (n - 1) // GRID_COLUMNS
    rows = max(GRID_ROWS, -(-LEVELS // GRID_COLUMNS))
    # A grid of more rows keeps the same height on screen, its tiles and their lettering smaller.
    s = GRID_ROWS / rows

    def k(v):
        return v if rows == GRID_ROWS else round(v * s, 1)
    ax = 0.5 + (col - 2) * 0.165
    ay = 0.34 + row * 0.215 if rows == GRID_ROWS else round(0.34 - (1 - s) * 66 / 720 + row * 0.215 * s, 4)
    lock = obj("Lock", [fill(), image([0.0, 0.0, 0.0, 0.62], radius=k(14), raycast=False)], [
        obj("Icon", [rect((0.5, 1), (0.5, 1), (k(-22), k(-44)), (k(22), k(-6)))],
            padlock(0.42 if rows == GRID_ROWS else round(0.42 * s, 3))),
    ])
    number = label("Number", str(n), rect((0, 0), (1, 1), (0, k(26)), (0, k(-30))), k(60), WHITE, bold=True,
                   shadow=True)
    colour = ORANGE if row == 0 else (ORANGE_DARK if row == 1 else RED)
    # The tile is the course's map (tools/thumbnails.py); a band in the row's colour carries
    # its caption. The lock stays the first child: the level selection hides it by place.
    band = obj("Band", [rect((0, 0), (1, 0), (0, 0), (0, k(40))), image(colour, radius=k(18), raycast=False)])
    caption = label("Caption", "LEVEL", rect((0, 0), (1, 0), (0, k(8)), (0, k(34))), k(20), WHITE, bold=True)
    # Once the level is finished, a strip along the foot: the medal earned, as a disc of its
    # colour and its name, and the best time (menus/levelselection.cpp fills it in).
    best = obj("Best", [rect((0, 1), (1, 1), (0, k(-32)), (0, 0)), image([0.0, 0.0, 0.0, 0.62], radius=k(14), raycast=False)], [
        obj("Medal", [rect((0, 0.5), (0, 0.5), (k(8), k(-10)), (k(28), k(10))), image(YELLOW, radius=k(10), raycast=False)]),
        label("Time", "", rect((0, 0), (1, 1), (k(34), 0), (k(-6), 0)), k(22), WHITE, bold=True, align=0),
    ], active=False)
    tile = image([1, 1, 1, 1], radius=k(18))
    tile["sprite"] = "level%d" % n
    return obj("Level%d" % n, [
        centred(ax, ay, k(176), k(132)), tile,
        {"type": "Button", "onClick": [call(LS_CONTROLLER, "Levelselection", "LoadLevel", n)]},
    ], [lock, band, caption, number, best])


ROW_HEIGHT = 0.46  # where the tiles' row runs on a narrow screen, of the screen from the top


def level_tile_row():
    """On a screen too narrow for the grid (LevelTileRow decides), the grid's own tiles stand
    in one row that is dragged or stepped, the tile at the centre shown at full size. It sits
    under the grid so the tiles stay on top of its drag area."""
    row = "Canvas/LevelSelection/Row/"
    tiles = ["@Canvas/LevelSelection/Grid/Level%d" % n for n in range(1, LEVELS + 1)]
    return obj("Row", [fill(), {"type": "ScrollRectSnap", "btn": tiles, "center": "@" + row + "Centre",
                                "width": 1.0, "Height": 1.0, "speed": 8.0}], [
        obj("DragArea", [fill(), image([0, 0, 0, 0]), {"type": "EventTrigger"}]),
        obj("Centre", [centred(0.5, ROW_HEIGHT, 4, 4)]),
        button("Previous", "<", rect((0.5, 0.8), (0.5, 0.8), (-230, -38), (-90, 38)),
               [call("Canvas/LevelSelection", "LevelTileRow", "Previous")], GREY, 44),
        button("Next", ">", rect((0.5, 0.8), (0.5, 0.8), (90, -38), (230, 38)),
               [call("Canvas/LevelSelection", "LevelTileRow", "Next")], GREY, 44),
    ], active=False)


def level_selection_panel():
    tiles = ["@Canvas/LevelSelection/Grid/Level%d" % n for n in range(1, LEVELS + 1)]
    here = "@Canvas/LevelSelection/"
    return obj("LevelSelection", [fill(), {
        "type": "LevelTileRow", "tiles": tiles, "row": "@Canvas/LevelSelection/Row",
        "dragArea": "@Canvas/LevelSelection/Row/DragArea", "rowHeight": ROW_HEIGHT,
    }, {"type": "BannerClearance", "header": [here + "Title", here + "Back"], "headerBar": [here + "Header"],
        "belowChildren": [here + "Grid"]}], [
        obj("Shade", [fill(), image([0.03, 0.04, 0.1, 0.82], raycast=False)]),
    ] + header("SELECT LEVEL") + [
        button("Back", "BACK", rect((0, 0), (0, 0), (20, 16), (180, 76)),
               [call(LS_CONTROLLER, "Levelselection", "BackButton")], GREY, 30),
        level_tile_row(),
        obj("Grid", [fill()], [level_tile(n) for n in range(1, LEVELS + 1)]),
    ], active=False)


def dialogs():
    m, vs, ls = MENU_CONTROLLER, VS_CONTROLLER, LS_CONTROLLER
    return [
        dialog("RateUsDialog", "ENJOYING RAMPRIDER?", ["Give us five stars on the store.", "It helps a lot!"],
               dialog_buttons([("RateNow", "RATE NOW", [call(m, "MainMenu", "RateUsButton")], GREEN),
                               ("Later", "LATER", [call(m, "MainMenu", "RateNo")], GREY)]), shade=MAIN_MENU_DIM),
        dialog("ExitDialog", "LEAVING ALREADY?", ["Do you really want to quit?"],
               # The keys start on NO: a stray Return after the back key does not quit.
               opening_at(1, dialog_buttons([("Yes", "YES", [call(m, "MainMenu", "ExitDialogYesButton")], RED),
                                             ("No", "NO", [call(m, "MainMenu", "ExitDialogNoButton")], GREEN)]))
               + [button("Close", "X", rect((1, 0), (1, 0), (-62, 14), (-14, 62)), [call(m, "MainMenu", "Exit")], GREY, 28)],
               shade=MAIN_MENU_DIM),
        dialog("UnlockDialog", "UNLOCK THIS BIKE?", ["Spend your cash on this bike?"],
               dialog_buttons([("Yes", "YES", [call(vs, "VehicleSelection", "UnlockYesFun")], GREEN),
                               ("No", "NO", [call(vs, "VehicleSelection", "UnlockNoBtn")], GREY)])),
        dialog("InsufficientCash", "NOT ENOUGH CASH", ["Finish levels or watch a video", "to earn more."],
               dialog_buttons([("OK", "OK", [call(vs, "VehicleSelection", "CashOKBtnFun")], ORANGE)])),
        dialog("LockDialog", "LEVEL LOCKED", ["Finish the levels before it", "to ride this one."],
               dialog_buttons([("OK", "OK", [call(ls, "Levelselection", "OkButtonClick")], ORANGE)])),
    ]


# ---- the showroom ---------------------------------------------------------------------------

def part(name, primitive, size, pos, color, rot=None, emissive=0.0, **look):
    mr = dict({"type": "MeshRenderer", "color": color}, **({"emissive": emissive} if emissive else {}))
    mr.update(look)
    o = obj(name, [{"type": "MeshFilter", "primitive": primitive, "size": size}, mr], position=pos)
    if rot:
        o["rotation"] = rot
    return o


VISUAL = ("MeshFilter", "MeshRenderer")


def looks_only(o):
    """A copy of a level bike's object with only what draws it: the showroom bike has no
    body, collider or controller, so nothing there rides or falls."""
    out = {k: v for k, v in o.items() if k not in ("components", "children", "tag")}
    comps = [c for c in o.get("components", []) if c.get("type") in VISUAL]
    if comps:
        out["components"] = comps
    kids = [looks_only(c) for c in o.get("children", []) if c.get("children") or any(
        k.get("type") in VISUAL for k in c.get("components", []))]
    if kids:
        out["children"] = kids
    return out


def bike_parts(i, bike):
    # The showroom shows the machine alone: the rider would hide it behind the lock.
    parts = looks_only(bike_models.bike_object(i + 1)).get("children", [])
    return [p for p in parts if p.get("name") != "Rider"]


def mirrored(parts):
    """The bike's reflection in the turntable's mirror: the same parts turned upside down about
    its top (the bike's own y = 0), casting nothing."""
    import copy
    out = copy.deepcopy(parts)

    def quiet(o):
        for c in o.get("components", []):
            if c.get("type") == "MeshRenderer":
                c["castShadows"] = False
                c["receiveShadows"] = False
        for k in o.get("children", []):
            quiet(k)
    for p in out:
        quiet(p)
    return obj("Reflection", [], out, scale=[1, -1, 1])


def showroom():
    bikes = []
    for i, b in enumerate(BIKES):
        parts = bike_parts(i, b)
        # The first child is what the turntable spins and what browsing turns back to face us;
        # the reflection turns with it.
        body = obj("Body", [{"type": "Turntable", "degreesPerSecond": 24}], parts + [mirrored(parts)])
        bikes.append(obj("Bike%d" % (i + 1), [], [body], active=(i == 0), position=[0, 0.2, 0], rotation=[0, 125, 0],
                         scale=1.1))
    glossy = dict(shine=0.85) if scene_json_textured() else {}
    return [
        # A showroom's lights: a warm key light from the front and above that casts the
        # shadows, and a cool rim light from behind that outlines the bike against the dark.
        obj("Look", [{"type": "RenderSettings", "skyTopColor": [0.03, 0.035, 0.06, 1],
                      "skyHorizonColor": [0.08, 0.09, 0.14, 1], "skyGroundColor": [0.02, 0.02, 0.03, 1],
                      "ambientSkyColor": [0.45, 0.5, 0.62, 1], "ambientGroundColor": [0.2, 0.2, 0.24, 1],
                      "ambientIntensity": 0.35, "fog": False, "shadowDistance": 12}]),
        obj("Key", [{"type": "Light", "intensity": 1.25, "color": [1.0, 0.95, 0.86, 1], "shadowStrength": 0.85}],
            position=[0, 6, 0], rotation=[48, 32, 0]),
        obj("Rim", [{"type": "Light", "intensity": 0.85, "color": [0.62, 0.76, 1.0, 1], "shadows": False}],
            position=[0, 4, 6], rotation=[22, 200, 0]),
        obj("Showroom", [], [
            obj("Focus", [], position=SHOWROOM_FOCUS),
            # The floor is a dark, glossy glaze; the turntable's top a mirror, the bike's image
            # showing through it and nowhere else. Both are opaque, in the colours their old
            # see-through glazes gave over the dark below (the floor 0.86 of [0.09, 0.1, 0.13]
            # over the sky's ground colour, the turntable 0.78 of [0.16, 0.18, 0.24] over the
            # floor), so the sky is not shaded under them nor they blended over it.
            part("Floor", "plane", [40, 1, 40], [0, 0, 0], [0.08, 0.089, 0.116, 1], castShadows=False, **glossy),
            part("Turntable", "cylinder", [3.6, 0.2, 3.6], [0, 0.1, 0], [0.142, 0.16, 0.213, 1], castShadows=False,
                 mirror=0.22, **glossy),
            part("TurntableRim", "torus", [0.08, 3.7, 3.7], [0, 0.2, 0], ORANGE, rot=[0, 0, 90], emissive=0.7),
            part("BackWall", "box", [16, 6, 0.3], [0, 3, 5], [0.1, 0.12, 0.2, 1.0]),
            part("StripeLeft", "box", [0.2, 5, 0.05], [-3.2, 2.5, 4.83], ORANGE, emissive=0.9),
            part("StripeRight", "box", [0.2, 5, 0.05], [3.2, 2.5, 4.83], ORANGE, emissive=0.9),
        ] + bikes),
    ]


def scene_json_textured():
    import materials
    return materials.TEXTURED


# ---- the scenes -----------------------------------------------------------------------------

def main_menu_scene(with_3d):
    canvas = obj("Canvas", [fill()], [
        main_menu_panel(),
        vehicle_selection_panel(),
        level_selection_panel(),
    ] + dialogs() + [scene_json.sound_settings_panel(), loading_screen()])

    panel = "@Canvas/"
    vs_fields = {
        "type": "VehicleSelection",
        "click": CLICK, "SettingsClick": BROWSE,
        "totalEarningTxt": panel + "VehicleSelection/Bank/Amount",
        "vehiclepricetxt": panel + "VehicleSelection/PriceTag/Price",
        "lockedImage": panel + "VehicleSelection/Lock",
        "activeObjectIdx": 0,
        "rightButton": panel + "VehicleSelection/Right",
        "leftButton": panel + "VehicleSelection/Left",
        "vehicleList": ["@Showroom/Bike%d" % (i + 1) for i in range(len(BIKES))] if with_3d else [],
        "vehicles": [panel + "VehicleSelection/Info%d" % (i + 1) for i in range(len(BIKES))],
        "vehicleprice": [b["price"] for b in BIKES],
        "unlockDialog": panel + "UnlockDialog",
        "insuficientCash": panel + "InsufficientCash",
        "buyBtn": panel + "VehicleSelection/Buy",
        "vehcicleselectionPanel": panel + "VehicleSelection",
        "vehicleSelectionScript": "@" + VS_CONTROLLER,
        "mainMenuPanel": panel + "MainMenu",
        "mainMenuScript": "@" + MENU_CONTROLLER,
        "LevelSelectionPanel": panel + "LevelSelection",
        "LevelSelectionScript": "@" + LS_CONTROLLER,
        "loading": panel + "Loading",
        "loadingbar": panel + "Loading/Bar",
    }
    # The scene's price fields stop at the sixth bike; the showroom charges any bike past it the
    # catalogue's price.
    for n in range(2, min(6, len(BIKES)) + 1):
        vs_fields["Vehicle%dPrice" % n] = BIKES[n - 1]["price"]
    if not with_3d:
        # Without the renderer's components the stat cards stand in for the bikes.
        vs_fields["vehicleList"] = vs_fields["vehicles"]

    controllers = [
        obj(MENU_CONTROLLER, [{"type": "AudioSource"}, {
            "type": "MainMenu",
            "Loading": panel + "Loading",
            "VehicleSelction": panel + "VehicleSelection",
            "MainMenupanel": panel + "MainMenu",
            "vehicleselectionscript": "@" + VS_CONTROLLER,
            "mainmenuscript": "@" + MENU_CONTROLLER,
            "click": CLICK,
            "loadingbar": panel + "Loading/Bar",
            "RateUsDialog": panel + "RateUsDialog",
            "exitdialoge": panel + "ExitDialog",
        }]),
        obj(VS_CONTROLLER, [{"type": "AudioSource"}, vs_fields], active=False),
        obj(LS_CONTROLLER, [{"type": "AudioSource"}, {
            "type": "Levelselection",
            "click": CLICK,
            "levelButton": [panel + "LevelSelection/Grid/Level%d" % n for n in range(1, LEVELS + 1)],
            "loading": panel + "Loading",
            "loadingbar": panel + "Loading/Bar",
            "lockDialog": panel + "LockDialog",
            "levelSelectionPanel": panel + "LevelSelection",
            "levelSelectionScript": "@" + LS_CONTROLLER,
            "VSPanel": panel + "VehicleSelection",
            "VSSScript": "@" + VS_CONTROLLER,
        }], active=False),
    ]

    # The screens' own cameras come first (the main camera is the first active one tagged
    # so); this one shows the showroom while neither of them is up.
    still = obj("Main Camera", [{"type": "Camera", "fieldOfView": 45, "clearFlags": "sky"}], tag="MainCamera",
                **SHOWROOM_VIEW)
    objects = [
        # A copy of the ad manager, so the menu also runs when opened first (a tester's
        # --scene); it removes itself when the start-up scene's one is already there.
        obj("AdsManager", [{"type": "AdsPluginScript"}]),
        scene_json.music("menu"),
    ] + (showroom() if with_3d else []) + [canvas] + ([still] if with_3d else []) + controllers + [
        scene_json.sound_settings_holder("Canvas/SoundPanel", CLICK)]
    return {
        "objects": objects,
        "bindings": [
            {"event": "AdsPluginScript.onRewardedAdComplete", "target": "@" + VS_CONTROLLER,
             "component": "VehicleSelection", "method": "GiveReward"},
        ],
    }


def splash_scene(with_3d):
    canvas = obj("Canvas", [fill(), image(NAVY)], [
        obj("BandTop", [rect((0, 0.58), (1, 0.58), (0, 0), (0, 10)), image(ORANGE, raycast=False)]),
        obj("BandBottom", [rect((0, 0.58), (1, 0.58), (0, 18), (0, 24)), image(YELLOW, raycast=False)]),
        label("TitleShadow", "RAMPRIDER", rect((0.5, 0.38), (0.5, 0.38), (-496, -76), (504, 84)), 136, [0, 0, 0, 0.6], bold=True),
        label("Title", "RAMPRIDER", rect((0.5, 0.38), (0.5, 0.38), (-500, -80), (500, 80)), 136, ORANGE, bold=True),
        label("Subtitle", "MOTORBIKE STUNT RACING", centred(0.5, 0.7, 900, 50), 38, SOFT_WHITE, bold=True),
        label("Loading", "Loading...", rect((1, 1), (1, 1), (-320, -60), (-24, -20)), 26, [0.7, 0.75, 0.85, 1.0], align=2),
    ])
    objects = [
        {"name": "AdsManager", "components": [{"type": "AdsPluginScript"}]},
        {"name": "Splash", "components": [{"type": "SplashController"}]},
        scene_json.music("menu"),
    ]
    if with_3d:
        # The canvas covers the view; the camera only keeps the renderer from complaining.
        objects.append(obj("Main Camera", [{"type": "Camera", "clearFlags": "color", "backgroundColor": NAVY}],
                           tag="MainCamera"))
    return {"objects": objects + [canvas]}


def main(argv):
    with_3d = all(registered(c) for c in ("Camera", "Light", "MeshFilter", "MeshRenderer"))
    outputs = {
        catalogue.out_path("scenes", "Main Menu.json"): render(main_menu_scene(with_3d)),
        catalogue.out_path("scenes", "Splash.json"): render(splash_scene(with_3d)),
    }
    return write_outputs(outputs, argv, ROOT)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""Builders shared by the scene generators: the look's colours, widgets and the file format.

Every generator writes scene JSON through these, so that a widget reads the same in the
menus, the levels and the checkpoint scene, and a change to the look is made once.
"""
import json

# ---- look ---------------------------------------------------------------------------------

ORANGE = [1.0, 0.48, 0.08, 1.0]
YELLOW = [1.0, 0.84, 0.2, 1.0]
NAVY_PANEL = [0.08, 0.11, 0.2, 0.96]
BLUE = [0.16, 0.45, 0.92, 1.0]
GREEN = [0.16, 0.68, 0.32, 1.0]
RED = [0.85, 0.2, 0.2, 1.0]
GREY = [0.32, 0.36, 0.44, 1.0]
WHITE = [1.0, 1.0, 1.0, 1.0]
SOFT_WHITE = [0.86, 0.9, 1.0, 1.0]
DARK_TEXT = [0.08, 0.06, 0.04, 1.0]
DIM = [0.0, 0.0, 0.0, 0.62]


# ---- widget builders ------------------------------------------------------------------------

def rect(amin, amax, omin=(0, 0), omax=(0, 0)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax),
            "offsetMin": list(omin), "offsetMax": list(omax)}


def fill():
    return rect((0, 0), (1, 1))


def centred(ax, ay, w, h):
    """A fixed-size box centred on an anchor point."""
    return rect((ax, ay), (ax, ay), (-w / 2, -h / 2), (w / 2, h / 2))


def obj(name, components=(), children=(), active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(extra)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def image(color, radius=0.0, raycast=True):
    c = {"type": "Image", "color": color}
    if radius:
        c["cornerRadius"] = radius
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(value, size=28, color=WHITE, bold=False, align=1, shadow=False):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align}
    if bold:
        c["bold"] = True
    if shadow:
        c["shadow"] = True
    return c


def label(name, value, layout, size=28, color=WHITE, bold=False, align=1, active=True, shadow=False):
    return obj(name, [layout, text(value, size, color, bold, align, shadow)], active=active)


def call(target, component, method, arg=None):
    """One binding of an event list: `method` of `component` on the object at `target`."""
    b = {"target": "@" + target, "component": component, "method": method}
    if arg is not None:
        b["arg"] = str(arg)
    return b


def button(name, caption, layout, on_click, color=ORANGE, size=34, text_color=WHITE, active=True,
           children=()):
    """A rounded button with its caption as the child "Label"."""
    kids = list(children) + [label("Label", caption, fill(), size, text_color, bold=True)]
    return obj(name, [layout, image(color, radius=14), {"type": "Button", "onClick": on_click}],
               kids, active=active)


def focus_opening(o, rank=1):
    """Marks a button as where the keys' focus starts on its screen or dialog (the highest
    rank among the buttons the keys can reach); returns it."""
    for c in o["components"]:
        if c["type"] == "Button":
            c["focusOpening"] = rank
    return o


def loading_screen():
    """The loading screen every scene-leaving screen shows: title, caption and the bar fed
    with the load's progress (0 to 100)."""
    return obj("Loading", [fill(), image([0.03, 0.04, 0.08, 1.0])], [
        label("Title", "RAMPRIDER", centred(0.5, 0.4, 800, 110), 96, ORANGE, bold=True),
        label("Caption", "LOADING...", centred(0.5, 0.62, 600, 44), 32, SOFT_WHITE, bold=True),
        obj("Bar", [centred(0.5, 0.72, 820, 30),
                    {"type": "ProgressBar", "minValue": 0, "maxValue": 100, "fillColor": ORANGE,
                     "backColor": [1, 1, 1, 0.12]}]),
    ], active=False)


def render(doc):
    """Scene text: one key a line, nested one space deeper, but a list of plain numbers (a
    position, a colour) on one line, so that files stay small and diffs read well."""
    return _render(doc, 0) + "\n"


def _render(v, depth):
    pad = " " * (depth + 1)
    if isinstance(v, dict):
        if not v:
            return "{}"
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + _render(x, depth + 1) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * depth + "}"
    if isinstance(v, list):
        if not v:
            return "[]"
        if all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v):
            return "[" + ", ".join(json.dumps(x) for x in v) + "]"
        if all(isinstance(x, list) and x and all(isinstance(y, (int, float)) and not isinstance(y, bool) for y in x)
               for x in v):
            return "[" + ", ".join(_render(x, depth + 1) for x in v) + "]"  # points: one line
        return "[\n" + ",\n".join(pad + _render(x, depth + 1) for x in v) + "\n" + " " * depth + "]"
    return json.dumps(v, ensure_ascii=False)


def registered(cls, root, folders=("engine", "backends", "bike", "sdks")):
    """Whether a .cpp file under `folders` of the tree registers component class `cls`, so a
    generator can leave out what a build does not have yet."""
    import os
    import re
    pattern = re.compile(r"RP_COMPONENT\(\s*" + re.escape(cls) + r"\s*\)")
    for top in folders:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                if f.endswith(".cpp"):
                    with open(os.path.join(folder, f), encoding="utf-8") as fh:
                        if pattern.search(fh.read()):
                            return True
    return False


def write_outputs(outputs, argv, root):
    """Writes {path: text} where the file differs; with --check, writes nothing and returns 1
    when any file is not what the generator makes (a hand edit, or a generator change
    without regenerating)."""
    import os
    check = "--check" in argv
    stale = []
    for path, content in outputs.items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == content:
            continue
        if check:
            stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)  # another data folder (RAMPRIDER_OUT)
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
            print("wrote", os.path.relpath(path, root))
    for p in stale:
        print("out of date:", os.path.relpath(p, root))
    return 1 if stale else 0


# ---- the sound settings panel -----------------------------------------------------------------

SOUND_SETTINGS = "SoundSettings"


def sound_settings_panel(name="SoundPanel", holder=SOUND_SETTINGS):
    """The music and effects volumes, each with -/+ buttons, a bar and a percentage, and the
    graphics preset and the ghost of the best ride with </> buttons; DONE closes it. `holder` is the object carrying the SoundSettings component
    (sound_settings_holder), which the buttons call."""
    def row(label_text, y, what):
        def call_it(method):
            return [call(holder, "SoundSettings", method)]
        return obj(what, [rect((0, 0), (1, 0), (30, y), (-30, y + 64))], [
            label("Name", label_text, rect((0, 0), (0, 1), (0, 0), (170, 0)), 30, SOFT_WHITE, bold=True, align=0),
            button("Down", "-", rect((0, 0), (0, 1), (176, 4), (232, -4)), call_it(what + "Down"), GREY, 40),
            obj("Bar", [rect((0, 0.3), (1, 0.7), (244, 0), (-164, 0)),
                        {"type": "ProgressBar", "minValue": 0, "maxValue": 100, "fillColor": ORANGE,
                         "backColor": [1, 1, 1, 0.14]}]),
            button("Up", "+", rect((1, 0), (1, 1), (-152, 4), (-96, -4)), call_it(what + "Up"), GREY, 40),
            label("Value", "100%", rect((1, 0), (1, 1), (-90, 0), (0, 0)), 30, YELLOW, bold=True, align=2),
        ])

    def choice(label_text, y, what):
        def call_it(method):
            return [call(holder, "SoundSettings", method)]
        return obj(what, [rect((0, 0), (1, 0), (30, y), (-30, y + 64))], [
            label("Name", label_text, rect((0, 0), (0, 1), (0, 0), (170, 0)), 30, SOFT_WHITE, bold=True, align=0),
            button("Down", "<", rect((0, 0), (0, 1), (176, 4), (232, -4)), call_it(what + "Down"), GREY, 40),
            label("Value", "AUTO", rect((0, 0), (1, 1), (244, 0), (-164, 0)), 32, YELLOW, bold=True),
            button("Up", ">", rect((1, 0), (1, 1), (-152, 4), (-96, -4)), call_it(what + "Up"), GREY, 40),
        ])

    box = obj("Box", [centred(0.5, 0.5, 700, 552), image(NAVY_PANEL, radius=22)], [
        obj("Stripe", [rect((0, 0), (1, 0), (0, 0), (0, 8)), image(ORANGE, raycast=False)]),
        label("Title", "SETTINGS", rect((0, 0), (1, 0), (20, 22), (-20, 82)), 44, YELLOW, bold=True),
        row("MUSIC", 110, "Music"),
        row("EFFECTS", 196, "Effects"),
        choice("GRAPHICS", 282, "Graphics"),
        choice("GHOST", 368, "Ghost"),
        focus_opening(button("Done", "DONE", rect((0.5, 1), (0.5, 1), (-110, -96), (110, -24)),
                             [call(holder, "SoundSettings", "Close")], GREEN, 32)),
    ])
    return obj(name, [fill(), image(DIM)], [box], active=False)


def sound_settings_holder(panel_path, click="click", holder=SOUND_SETTINGS):
    """The object with the SoundSettings component, for a panel at `panel_path` (an object
    path from the scene's root, e.g. "Canvas/SoundPanel")."""
    p = "@" + panel_path
    return obj(holder, [{"type": "AudioSource"}, {
        "type": "SoundSettings", "panel": p,
        "musicBar": p + "/Box/Music/Bar", "effectsBar": p + "/Box/Effects/Bar",
        "musicValue": p + "/Box/Music/Value", "effectsValue": p + "/Box/Effects/Value",
        "graphicsValue": p + "/Box/Graphics/Value", "ghostValue": p + "/Box/Ghost/Value",
        "click": click,
    }])


def music(song):
    """The object that starts a scene's song (music/NAME.song, from tools/compose.py)."""
    return obj("Music", [{"type": "MusicTrack", "song": song}])

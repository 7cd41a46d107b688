"""The look and sound of the game's settings and props, for the scene generators to apply.

A setting is where a course runs (tools/level_settings.py: a harbour by day, a canyon at
sunset, an industrial site at dusk); the course generator chooses each level's setting and
asks here for what goes with it: its song (music/NAME.song from tools/compose.py), its sky's
clouds and haze, and the materials and props of its road and scenery.

    import look
    objects.append(scene_json.music(look.song_for("harbour")))
"""

import math

import materials
import props

# Every setting the generators may ask for: its song, and the sky's clouds, haze and sun glow
# (RenderSettings fields) to go with the setting's own colours.
SETTINGS = {
    "harbour": {"song": "harbour",
                "sky": dict(cloudCover=0.45, cloudColor=[1.0, 1.0, 1.0, 1], cloudScale=1.0, cloudSpeed=0.6,
                            hazeColor=[1.0, 0.93, 0.8, 1], hazeStrength=0.3, sunGlow=1.0)},
    "canyon": {"song": "canyon",
               "sky": dict(cloudCover=0.22, cloudColor=[1.0, 0.78, 0.62, 1], cloudScale=1.4, cloudSpeed=0.3,
                           hazeColor=[1.0, 0.7, 0.45, 1], hazeStrength=0.65, sunGlow=1.8)},
    "works": {"song": "works",
              "sky": dict(cloudCover=0.6, cloudColor=[0.62, 0.5, 0.56, 1], cloudScale=0.8, cloudSpeed=0.9,
                          hazeColor=[0.95, 0.6, 0.42, 1], hazeStrength=0.5, sunGlow=1.3)},
}
MENU_SONG = "menu"


def song_for(setting):
    """The song of a setting; an unknown setting is a generator mistake."""
    if setting not in SETTINGS:
        raise ValueError("unknown setting %r (known: %s)" % (setting, ", ".join(sorted(SETTINGS))))
    return SETTINGS[setting]["song"]


def sky_for(setting):
    """The RenderSettings fields of a setting's sky: clouds, haze and the sun's glow."""
    song_for(setting)  # the same check
    return dict(SETTINGS[setting]["sky"])


def with_sky(render_settings, setting):
    """A setting's RenderSettings (a component dict, its colours the course generator's) with
    the setting's clouds, haze and sun glow; what the generator set itself stays."""
    return dict(sky_for(setting), **render_settings)


# ---- what things are made of ------------------------------------------------------------------

# The scoring objects by tag, and the props, as what they sound like when hit.
MATERIALS = {
    "football": "rubber", "bottle": "glass", "bottlePref": "plastic", "coca": "metal", "box": "cardboard",
    "plan": "wood", "block": "stone", "egg": "egg", "crate": "wood", "barrel": "metal", "cone": "plastic",
}


def material_of(kind):
    return MATERIALS.get(kind)


def prop(o, kind):
    """A prop or scoring object the generator built (a box crate, a cylinder barrel, a
    football): its model, material and the sound it makes when hit."""
    props.dress(o, kind)
    return with_impact(o, kind)


def with_impact(o, kind, volume=1.0):
    """`o` with the sound of its material when something runs into it (ImpactSound); kinds
    with no material (a pickup one passes through) are left as they are."""
    material = material_of(kind)
    if material:
        comp = {"type": "ImpactSound", "material": material}
        if volume != 1.0:
            comp["volume"] = volume
        o.setdefault("components", []).append(comp)
    return o


def with_splash(zone):
    """A zone of the sea that splashes whatever falls into it (SplashZone)."""
    zone.setdefault("components", []).append({"type": "SplashZone"})
    return zone


# ---- scenery by setting -----------------------------------------------------------------------

def island(name, position, seed, sea_level=-3.2):
    """A sandbank in the sea with a palm or three and a few rocks. `position` is where its
    middle is at the height the course stands on; the sand rises just above `sea_level`."""
    import random
    rng = random.Random(seed)
    top = sea_level + 0.6
    sand = props.part("Sand", "lathe", [1, 1, 1], [0, sea_level - 0.8, 0], [0.95, 0.85, 0.62, 1], material="sand",
                      repeat=(6, 2), points=[[6.5, 0], [6.0, 0.8], [4.5, 1.2], [2.0, 1.4], [0.0, 1.45]], segments=18)
    kids = [sand]
    for k in range(rng.choice([1, 2, 3])):
        a = rng.uniform(0, 2 * 3.14159)
        d = rng.uniform(0.5, 3.0)
        kids.append(props.palm("Palm%d" % (k + 1), [d * math.cos(a), top, d * math.sin(a)], rng.uniform(4.5, 7.0),
                               seed=seed * 10 + k))
    for k in range(rng.choice([1, 2])):
        a = rng.uniform(0, 2 * 3.14159)
        kids.append(props.rock("Rock%d" % (k + 1), [4.5 * math.cos(a), sea_level + 0.1, 4.5 * math.sin(a)],
                               [rng.uniform(1.2, 2.4), rng.uniform(0.8, 1.5), rng.uniform(1.2, 2.2)],
                               seed=seed * 7 + k, yaw=rng.uniform(0, 360)))
    return {"name": name, "position": [round(v, 3) for v in position], "children": kids}


def harbour_props(quay_half=20.0, loop_half=14.0):
    """What stands on a harbour quay around the trucks' square loop (corners at
    ±loop_half): a warehouse and stacked containers inside it, a crane and bollards on the
    seaward edge (+x) outside it."""
    out = [props.warehouse("Warehouse", [0, 0, 3], size=(16, 7, 10))]
    for k, x in enumerate((-6.1, 0.0, 6.1)):
        out.append(props.container("Container%d" % (k + 1), [x, 0, -9], yaw=90, colour_index=k))
    out.append(props.container("Container4", [-6.1, 0, -9], yaw=90, colour_index=4, stacked=1))
    out.append(props.container("Container5", [0.0, 0, -9], yaw=90, colour_index=5, stacked=1))
    out.append(props.crane("Crane", [quay_half - 1.5, 0, 0], yaw=90))
    for k in range(7):
        out.append(props.bollard("Bollard%d" % (k + 1), [quay_half - 0.5, 0, -15 + 5 * k]))
    return out


# ---- the ground --------------------------------------------------------------------------------

# What each kind of ground is made of and how big one repeat of its texture is (metres across
# a piece's width, along its length), or, with one number, metres a repeat laid by the world
# (MeshRenderer.worldTexture: every face of a box alike).
GROUNDS = {
    "road": ("asphalt", "road", None, 8.0),     # one dash of the centre line every 8 m
    "asphalt": ("asphalt", "asphalt", 4.0),
    "sand": ("sand", "sand", 4.0),
    "grass": ("grass", "grass", 4.0),
    "planks": ("wood", "planks", 1.2, 3.0),
    "ramp": ("wood", "planks", 2.0, 2.0),
    "kerb": ("asphalt", "kerb", 2.0),           # a red and a white block every metre
    "concrete": ("asphalt", "concrete", 8.0),
}


# The settings' scenery, built of primitives (tools/level_settings.py), by the name of the piece:
# the texture its colour paints, laid by the world, one repeat this many metres, so that a
# mesa and a spire beside it share one grain.
SCENERY_GRAIN = {
    "canyon": {"Body": ("sandstone", 9.0), "Cap": ("sandstone", 5.0), "Spire": ("sandstone", 5.0),
               "Rim": ("sandstone", 14.0), "Shelf": ("sandstone", 4.0)},
    "works": {"Body": ("metal", 6.0), "Walls": ("container", 6.0), "Skyline": ("facade", 12.0),
              "Band": ("concrete", 4.0)},
}


def dress_scenery(objects, setting):
    """The setting's scenery pieces in their materials (SCENERY_GRAIN), named as the setting
    names them ("Spire3" is a "Spire"); the rest is left as it is."""
    grains = SCENERY_GRAIN.get(setting, {})

    def visit(o):
        kind = o.get("name", "").rstrip("0123456789")
        if kind in grains and materials.TEXTURED:
            texture, metres = grains[kind]
            for c in o.get("components", []):
                if c.get("type") == "MeshRenderer" and "texture" not in c and not c.get("emissive"):
                    c["texture"] = texture
                    c["worldTexture"] = metres
        for child in o.get("children", []):
            visit(child)
    for o in objects:
        visit(o)
    return objects


def ground(o, kind, width=None, length=None):
    """A piece of track or ground the generator built (a box along +z): what it is like under
    a wheel (Surface: dust off sand, skid marks on hard roads) and its material, repeated to
    its `width` and `length` in metres (taken from its box when not given)."""
    surface, material, *tiles = GROUNDS[kind]
    comps = o.setdefault("components", [])
    mf = next((c for c in comps if c.get("type") == "MeshFilter"), None)
    mr = next((c for c in comps if c.get("type") == "MeshRenderer"), None)
    size = mf.get("size", [1, 1, 1]) if mf else [1, 1, 1]
    width = width if width is not None else size[0]
    length = length if length is not None else size[2]
    if mr and len(tiles) == 1:
        materials.dress(mr, material)
        if materials.TEXTURED:
            mr["worldTexture"] = tiles[0]
    elif mr:
        across, along = tiles
        materials.dress(mr, material, repeat=(round(width / across, 3) if across else 1,
                                              round(length / along, 3) if along else 1))
    comps.append({"type": "Surface", "kind": surface})
    return o


def sea(o):
    """The sea's surface: water that moves and mirrors the sky (with the renderer's water)."""
    for c in o.get("components", []):
        if c.get("type") == "MeshRenderer":
            materials.dress(c, "water")
    return o


def road_surfaces(children, width):
    """The course road's meshes (CourseRoad's "Asphalt", "Deck", "Gravel", the kerbs and
    "Sides", as the course generator names them): what each is made of and what it is like
    under a wheel. The road's own texture coordinates run a quarter of a metre a unit across
    and along; `width` is the narrowest road, so that the painted lines stay on it."""
    def renderer(o):
        return next(c for c in o["components"] if c.get("type") == "MeshRenderer")
    for o in children:
        name, mr = o["name"], renderer(o)
        if name == "Asphalt":
            materials.dress(mr, "road", repeat=(round(4.0 / max(width, 1.0), 4), 0.5))
            o["components"].append({"type": "Surface", "kind": "asphalt"})
        elif name == "Deck":
            materials.dress(mr, "planks", repeat=(3, 1))
            o["components"].append({"type": "Surface", "kind": "wood"})
        elif name == "Gravel":
            materials.dress(mr, "sand", repeat=(1, 1))
            o["components"].append({"type": "Surface", "kind": "sand", "dustColor": [0.72, 0.66, 0.56, 0.55]})
        elif name == "Sides" and materials.TEXTURED:
            # Walls keep their own colour, with the concrete's grain laid by the world.
            mr["texture"] = "concrete"
            mr["worldTexture"] = 6.0
    return children

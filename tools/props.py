"""The scenery and props of the courses, as scene-file objects made of shapes
(engine/mesh_shapes.h) and primitives, for the level generators to place:

    palm, rock, cactus                      nature, by setting
    crane, warehouse, container, bollard    the harbour
    house, hut, adobe, water_tower          buildings of the coast and the canyon
    crate, barrel, cone                     props on the road (the generator adds their bodies)

Each returns one object (with children where it has parts), standing on y = 0 at
`position`. Colliders, bodies and denting are the caller's: these are looks only, except
that `dress(obj, kind)` gives an object the generator already built (a box crate, a
cylinder barrel) its model and material in place, keeping its collider's size, and
`extent(part)` says what box a drawn part fills and `collider(part)` makes it solid (for what
the chase camera must not pass through).

    python3 tools/props.py    # prints the names of what it makes
"""
import math
import random

import materials

BARK = [0.62, 0.5, 0.38, 1]
FROND = [0.55, 0.8, 0.45, 1]
COCONUT = [0.35, 0.25, 0.12, 1]
ROCK = [0.78, 0.74, 0.7, 1]
SANDSTONE = [0.9, 0.68, 0.5, 1]
STEEL = [0.7, 0.72, 0.75, 1]
CRANE_YELLOW = [0.95, 0.72, 0.12, 1]
CRANE_RED = [0.82, 0.2, 0.14, 1]
DARK = [0.12, 0.12, 0.14, 1]
WHITE_WALL = [0.96, 0.95, 0.9, 1]
ADOBE = [0.86, 0.62, 0.44, 1]
CONTAINER_COLOURS = [[0.75, 0.18, 0.14, 1], [0.15, 0.35, 0.7, 1], [0.2, 0.55, 0.3, 1], [0.9, 0.6, 0.1, 1],
                     [0.85, 0.85, 0.85, 1], [0.45, 0.2, 0.55, 1]]


def r3(v):
    return [round(x, 3) for x in v]


part = materials.part


def group(name, position, children, rot=None):
    o = {"name": name, "position": r3(position), "children": children}
    if rot:
        o["rotation"] = r3(rot)
    return o


# ---- nature -------------------------------------------------------------------------------------

def palm(name, position, height=6.0, seed=0):
    """A palm with a gently leaning trunk, a crown of fronds and a few coconuts."""
    rng = random.Random(seed)
    lean = rng.uniform(4, 14)
    yaw = rng.uniform(0, 360)
    # The trunk narrows as it rises; its rings come from the bark texture.
    trunk = part("Trunk", "lathe", [1, height, 1], [0, 0, 0], BARK, material="bark",
                 points=[[0.28, 0], [0.2, 0.08], [0.17, 0.5], [0.14, 0.9], [0.12, 1.0]], segments=9,
                 repeat=(2, max(2, round(height / 2))))
    top = [0, height, 0]
    crown = part("Crown", "crown", [height * 0.55, height * 0.18, 0.9], top, FROND, material="leaf",
                 segments=rng.choice([7, 8, 9]), seed=seed)
    nuts = [part("Coconut%d" % k, "sphere", [0.24, 0.24, 0.24],
                 [0.16 * math.cos(a), height - 0.15, 0.16 * math.sin(a)], COCONUT)
            for k, a in enumerate((0.3, 2.4, 4.3))]
    return group(name, position, [group("Leaning", [0, 0, 0], [trunk, crown] + nuts, rot=[lean, 0, 0])],
                 rot=[0, yaw, 0])


def rock(name, position, size=(2, 1.4, 1.8), seed=0, color=ROCK, yaw=0):
    return part(name, "rock", size, [position[0], position[1] + size[1] / 2, position[2]], color, rot=[0, yaw, 0],
                material="rock", seed=seed)


def cactus(name, position, height=3.0, seed=0):
    rng = random.Random(seed)
    green = [0.32, 0.5, 0.28, 1]
    kids = [part("Stem", "capsule", [0.5, height, 0.5], [0, height / 2, 0], green, material="grass")]
    for k, side in enumerate((-1, 1)):
        if rng.random() < 0.75:
            h = rng.uniform(0.35, 0.6) * height
            kids.append(part("Arm%d" % (k + 1), "capsule", [0.34, 0.9, 0.34], [side * 0.45, h + 0.4, 0], green,
                             material="grass"))
            kids.append(part("Elbow%d" % (k + 1), "capsule", [0.32, 0.6, 0.32], [side * 0.25, h, 0], green,
                             rot=[0, 0, 90], material="grass"))
    return group(name, position, kids, rot=[0, rng.uniform(0, 360), 0])


# ---- the harbour ----------------------------------------------------------------------------------

def crane(name, position, yaw=0, height=16.0, reach=22.0):
    """A quayside gantry crane: four legs astride the quay, a boom reaching out over the
    water, the driver's cabin under it and a hook on its cable."""
    legs = []
    for lx in (-4, 4):
        for lz in (-3, 3):
            legs.append(part("Leg%d%d" % (lx > 0, lz > 0), "box", [0.7, height, 0.7], [lx, height / 2, lz], CRANE_YELLOW,
                             material="metal"))
    beams = [part("Sill%d" % k, "box", [9, 0.8, 0.7], [0, height * 0.45, z], CRANE_YELLOW, material="metal")
             for k, z in enumerate((-3, 3))]
    beams.append(part("Head", "box", [9.5, 1.2, 7.4], [0, height + 0.6, 0], CRANE_YELLOW, material="metal"))
    # The boom: a deep girder seen from the side, tapering toward its tip.
    boom = part("Boom", "extrude", [1.6, 1, 1], [0, height + 1.6, reach / 2 - 6], CRANE_RED, material="metal",
                points=[[-0.5, -0.5], [0.5, -0.2], [0.5, 0.2], [-0.5, 0.5]], bevel=0.1)
    boom["components"][0]["size"] = r3([1.6, 2.2, reach + 12])
    cabin = part("Cabin", "box", [2.4, 2.2, 2.4], [0, height - 0.6, 5], WHITE_WALL, material="facade", repeat=(0.5, 0.5))
    counter = part("Counterweight", "box", [3.5, 2.5, 3], [0, height + 2.2, -8], [0.3, 0.3, 0.32, 1], material="concrete")
    cable = part("Cable", "cylinder", [0.06, 8, 0.06], [0, height - 3, reach - 4], DARK)
    hook = part("Hook", "box", [0.8, 0.6, 0.8], [0, height - 7.3, reach - 4], DARK, material="metal")
    lamp = part("Beacon", "sphere", [0.35, 0.35, 0.35], [0, height + 2.8, reach + 5], [1, 0.3, 0.1, 1], emissive=0.9)
    return group(name, position, legs + beams + [boom, cabin, counter, cable, hook, lamp], rot=[0, yaw, 0])


def container(name, position, yaw=0, colour_index=0, stacked=0):
    size = [2.44, 2.59, 6.06]
    col = CONTAINER_COLOURS[colour_index % len(CONTAINER_COLOURS)]
    return part(name, "box", size, [position[0], position[1] + size[1] / 2 + stacked * size[1], position[2]], col,
                rot=[0, yaw, 0], material="container", repeat=(1, 1))


def warehouse(name, position, size=(18, 7, 12), yaw=0):
    w, h, d = size
    walls = part("Walls", "box", [w, h, d], [0, h / 2, 0], [0.72, 0.74, 0.78, 1], material="container",
                 repeat=(round(w / 6), 1))
    # A gabled roof across the width.
    roof = part("Roof", "extrude", [w + 0.6, 2.2, d + 1.0], [0, h + 1.1, 0], [0.42, 0.25, 0.2, 1], material="metal",
                points=[[-0.5, -0.5], [0.5, -0.5], [0.0, 0.5]], repeat=(4, 2))
    roof["rotation"] = [0, 90, 0]
    roof["components"][0]["size"] = r3([w + 0.6, 2.2, d + 1.0])
    door = part("Door", "box", [5, 5, 0.2], [0, 2.5, -d / 2 - 0.05], [0.25, 0.28, 0.32, 1], material="container",
                repeat=(1, 1))
    sign = part("Sign", "box", [6, 1.2, 0.2], [0, h - 1, -d / 2 - 0.1], [0.9, 0.85, 0.2, 1])
    return group(name, position, [walls, roof, door, sign], rot=[0, yaw, 0])


def bollard(name, position):
    return part(name, "lathe", [1, 1, 1], position, DARK, material="metal",
                points=[[0.22, 0], [0.2, 0.6], [0.3, 0.68], [0.3, 0.78], [0.0, 0.8]], segments=10)


# ---- buildings of the coast and the canyon ------------------------------------------------------------

def house(name, position, size=(8, 6, 7), yaw=0, trim=(0.2, 0.45, 0.8, 1)):
    """A whitewashed house with a flat roof and coloured trims, its windows from the facade."""
    w, h, d = size
    body = part("Walls", "box", [w, h, d], [0, h / 2, 0], WHITE_WALL, material="facade",
                repeat=(round(w / 4, 1), round(h / 3, 1)))
    roof = part("Roof", "box", [w + 0.4, 0.4, d + 0.4], [0, h + 0.2, 0], list(trim), material="concrete")
    door = part("Door", "box", [1.3, 2.3, 0.15], [w * 0.25, 1.15, -d / 2 - 0.05], list(trim))
    awning = part("Awning", "extrude", [w * 0.6, 0.3, 1.6], [-w * 0.15, h * 0.55, -d / 2 - 0.7], list(trim),
                  points=[[-0.5, 0.5], [0.5, -0.5], [0.5, -0.3], [-0.5, 0.7]])
    awning["rotation"] = [0, 90, 0]
    awning["components"][0]["size"] = r3([w * 0.6, 0.3, 1.6])
    return group(name, position, [body, roof, door, awning], rot=[0, yaw, 0])


def hut(name, position, yaw=0, colour=(0.95, 0.45, 0.3, 1)):
    """A beach hut on short stilts with a pitched roof."""
    kids = [part("Cabin", "box", [2.4, 2.2, 2.4], [0, 1.5, 0], list(colour), material="planks", repeat=(2, 1))]
    for k, (x, z) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
        kids.append(part("Stilt%d" % k, "box", [0.2, 0.5, 0.2], [x, 0.25, z], [0.5, 0.38, 0.25, 1], material="planks"))
    roof = part("Roof", "extrude", [2.8, 1.0, 2.9], [0, 3.1, 0], [0.95, 0.95, 0.9, 1], material="planks",
                points=[[-0.5, -0.5], [0.5, -0.5], [0.0, 0.5]])
    roof["rotation"] = [0, 90, 0]
    roof["components"][0]["size"] = r3([2.8, 1.0, 2.9])
    return group(name, position, kids + [roof], rot=[0, yaw, 0])


def adobe(name, position, size=(7, 4, 6), yaw=0):
    """A desert house of sun-baked clay with beams sticking out under its flat roof."""
    w, h, d = size
    kids = [part("Walls", "box", [w, h, d], [0, h / 2, 0], ADOBE, material="concrete", repeat=(2, 1)),
            part("Parapet", "box", [w + 0.2, 0.5, d + 0.2], [0, h + 0.25, 0], ADOBE, material="concrete")]
    for k in range(int(w // 1.4)):
        x = -w / 2 + 0.7 + k * 1.4
        kids.append(part("Beam%d" % k, "cylinder", [0.22, 0.9, 0.22], [x, h - 0.4, -d / 2 - 0.3], [0.45, 0.32, 0.2, 1],
                         rot=[90, 0, 0], material="bark"))
    kids.append(part("Door", "box", [1.2, 2.2, 0.15], [0, 1.1, -d / 2 - 0.05], [0.35, 0.22, 0.14, 1], material="planks"))
    return group(name, position, kids, rot=[0, yaw, 0])


def water_tower(name, position, yaw=0):
    kids = []
    for k, (x, z) in enumerate([(-1.5, -1.5), (1.5, -1.5), (-1.5, 1.5), (1.5, 1.5)]):
        kids.append(part("Leg%d" % k, "box", [0.3, 8, 0.3], [x, 4, z], [0.45, 0.32, 0.2, 1], material="planks"))
    kids.append(part("Tank", "lathe", [1, 1, 1], [0, 8, 0], [0.6, 0.45, 0.3, 1], material="planks",
                     points=[[2.0, 0], [2.1, 3.2], [1.2, 4.2], [0.0, 4.4]], segments=14, repeat=(6, 1)))
    return group(name, position, kids, rot=[0, yaw, 0])


# ---- props on the road ------------------------------------------------------------------------------

# A steel drum's profile, radius and height as shares of the cylinder it stands for.
BARREL_PROFILE = [[0.44, 0.0], [0.48, 0.03], [0.47, 0.3], [0.5, 0.33], [0.47, 0.36], [0.47, 0.64], [0.5, 0.67],
                  [0.47, 0.7], [0.48, 0.97], [0.44, 1.0]]


# ---- solid extents ------------------------------------------------------------------------------

def extent(o):
    """The box a drawn part fills in its own frame: (centre, size), or None for a part with no
    mesh of its own or none to stand in the way (a plane, a frond crown)."""
    mf = next((c for c in o.get("components", []) if c.get("type") == "MeshFilter"), None)
    if not mf or "size" not in mf or mf.get("primitive") in (None, "plane", "crown"):
        return None
    size = list(mf["size"])
    if mf["primitive"] == "lathe":
        # A profile of (radius, height) turned about the part's foot, scaled by its size.
        pts = mf.get("points", [[0.5, 0.0], [0.5, 1.0]])
        r = max(abs(q[0]) for q in pts)
        lo, hi = min(q[1] for q in pts), max(q[1] for q in pts)
        return [0.0, size[1] * (lo + hi) / 2, 0.0], [2 * r * size[0], size[1] * (hi - lo), 2 * r * size[2]]
    return [0.0, 0.0, 0.0], size


def collider(o):
    """`o` solid where it is drawn, unless it has a collider already: a box its own box, any
    other shape its mesh (a box round a broad cylinder or a rock would reach out of it)."""
    comps = o.setdefault("components", [])
    if any(c.get("type", "").endswith("Collider") for c in comps) or not extent(o):
        return o
    mf = next(c for c in comps if c.get("type") == "MeshFilter")
    comps.append({"type": "BoxCollider", "size": r3(mf["size"])} if mf["primitive"] == "box" else {"type": "MeshCollider"})
    return o


def dress(o, kind):
    """Gives an object the generator built as a box or a cylinder its model and material for
    its kind. Where the object's own mesh also makes its collider (a crate or a barrel with a
    mesh collider, which a dent rebuilds from that mesh), the mesh stays as it was and the
    model is a child drawn in its place, so the ride does not change with the look; a dent
    bends both. Scoring boxes get faces cut finely enough to dent, cones a cone on a base."""
    comps = o.get("components", [])
    mf = next((c for c in comps if c.get("type") == "MeshFilter"), None)
    mr = next((c for c in comps if c.get("type") == "MeshRenderer"), None)
    if not mf or not mr:
        return o
    size = mf.get("size", [1, 1, 1])
    if kind in ("crate", "barrel") and mf.get("primitive") in ("box", "cylinder"):
        look_mf = {"type": "MeshFilter", "primitive": mf["primitive"], "size": list(size)}
        look_mr = dict(mr)
        if kind == "crate":
            look_mf["segments"] = 3
            materials.dress(look_mr, "crate")
        else:
            # The drum's profile over the cylinder's box: the lathe scales its radius by size.x
            # and size.z and its height by size.y, here from the middle.
            look_mf.update(primitive="lathe", points=[[r, round(y - 0.5, 3)] for r, y in BARREL_PROFILE],
                           segments=14)
            materials.dress(look_mr, "barrel")
        comps.remove(mr)
        o.setdefault("children", []).append({"name": "Look", "position": [0, 0, 0],
                                             "components": [look_mf, look_mr]})
    elif kind == "box" and mf.get("primitive") == "box":
        mf["segments"] = 3
        # The cardboard texture has its own brown.
        if materials.TEXTURED:
            mr["color"] = [0.95, 0.9, 0.82, 1]
        materials.dress(mr, "cardboard")
    elif kind == "cone" and mf.get("primitive") == "cylinder":
        mf["primitive"] = "lathe"
        mf["points"] = [[0.5, -0.5], [0.5, -0.44], [0.32, -0.44], [0.08, 0.5], [0.0, 0.5]]
        mf["segments"] = 12
        if materials.TEXTURED:
            mr["color"] = [1, 1, 1, 1]  # the texture's orange and white band
        materials.dress(mr, "cone")
    elif kind == "plan":
        materials.dress(mr, "planks")
    elif kind == "block":
        materials.dress(mr, "concrete")
    return o


# ---- looking at them ------------------------------------------------------------------------------

PREVIEW_CAMERA = {
    "nature": ([0, 4, -16], [10, 0, 0]),
    "harbour": ([0, 14, -48], [14, 0, 0]),
    "buildings": ([0, 6, -28], [8, 0, 0]),
    "road": ([0, 2.5, -7], [14, 0, 0]),
}


def preview(what):
    """Objects to look at one group of props, for a preview scene."""
    if what == "nature":
        return [palm("Palm%d" % k, [-6 + 4 * k, 0, 4], 5 + k, seed=k) for k in range(4)] + \
               [rock("Rock%d" % k, [-7 + 4.5 * k, 0, -2], [2 + k * 0.5, 1.2 + 0.3 * k, 1.8], seed=k) for k in range(4)] + \
               [cactus("Cactus%d" % k, [-4 + 8 * k, 0, 9], 3, seed=k) for k in range(2)]
    if what == "harbour":
        out = [crane("Crane", [-10, 0, 10]), warehouse("Warehouse", [14, 0, 12])]
        out += [container("Box%d" % k, [-2 + 3 * (k % 3), 0, -6], colour_index=k, stacked=k // 3) for k in range(5)]
        out += [bollard("Bollard%d" % k, [-12 + 3 * k, 0, -10]) for k in range(4)]
        return out
    if what == "buildings":
        return [house("House", [-12, 0, 6]), hut("Hut", [-3, 0, 2]), adobe("Adobe", [5, 0, 6]),
                water_tower("Tower", [14, 0, 8])]
    if what == "road":
        def box(name, prim, size, pos, color):
            return {"name": name, "position": pos, "components": [
                {"type": "MeshFilter", "primitive": prim, "size": size}, {"type": "MeshRenderer", "color": color}]}
        return [dress(box("Crate", "box", [1.2, 1.2, 1.2], [-3, 0.6, 0], [0.55, 0.38, 0.2, 1]), "crate"),
                dress(box("Box", "box", [1, 1, 1], [-1.4, 0.5, 0], [0.55, 0.38, 0.2, 1]), "box"),
                dress(box("Barrel", "cylinder", [0.9, 1.3, 0.9], [0.2, 0.65, 0], [0.2, 0.4, 0.75, 1]), "barrel"),
                dress(box("Cone", "cylinder", [1.2, 1.6, 1.2], [2, 0.8, 0], [1, 0.48, 0.08, 1]), "cone")]
    raise ValueError(what)


if __name__ == "__main__":
    print("palm rock cactus crane container warehouse bollard house hut adobe water_tower; dress: crate box barrel cone")

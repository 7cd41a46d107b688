"""What the game's surfaces are made of, for the scene generators: a material names the
generated texture it wears (backends/render/texture_generator.h) and how often it repeats.

    mr = {"type": "MeshRenderer", "color": [0.6, 0.4, 0.2, 1]}
    materials.dress(mr, "planks", repeat=(1, 6))

A material's texture is a pattern in grey or white where the object's colour should show (a
barrel's paint) and in its own colours where it has them (asphalt, sand, a crate's boards).
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# material: (texture, its repeats across the object's own texture coordinates)
MATERIALS = {
    "asphalt": ("asphalt", (4, 4)),
    "road": ("road", (1, 1)),
    "kerb": ("kerb", (1, 1)),
    "sand": ("sand", (4, 4)),
    "grass": ("grass", (4, 4)),
    "rock": ("rock", (1, 1)),
    "sandstone": ("sandstone", (1, 1)),
    "planks": ("planks", (1, 1)),
    "wood": ("planks", (1, 1)),
    "crate": ("crate", (1, 1)),
    "cardboard": ("cardboard", (1, 1)),
    "barrel": ("barrel", (1, 1)),
    "metal": ("metal", (1, 1)),
    "concrete": ("concrete", (2, 2)),
    "container": ("container", (1, 1)),
    "facade": ("facade", (1, 1)),
    "bark": ("bark", (1, 2)),
    "leaf": ("leaf", (1, 1)),
    "cone": ("cone", (1, 1)),
    "water": ("water", (1, 1)),
    # Smooth surfaces: no texture, their colour alone (a shine comes with the renderer's
    # materials).
    "paint": (None, None),
    "chrome": (None, None),
    "plastic": (None, None),
    "rubber": (None, None),
    "leather": (None, None),
    "cloth": (None, None),
    "glass": (None, None),
    "lamp": (None, None),
}


def textures_drawn(root=ROOT):
    """Whether the renderer draws the generated textures yet: until it does, a texture name
    it cannot find would draw as a checkerboard, so the generators leave them out."""
    # Asked of the render backend as a whole: which of its files calls the generator moves as
    # the backend is reworked.
    folder = os.path.join(root, "backends", "render")
    try:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".cpp"))
    except OSError:
        return False
    for name in names:
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                if "generateTexture(" in f.read():
                    return True
        except OSError:
            pass
    return False


TEXTURED = textures_drawn()


# Textures that carry their own colours (a road's grey and white lines, a crate's boards):
# the object's colour is left out under them, or the two would multiply into mud. The others
# are light patterns the object's colour paints (a barrel, a container, a facade).
OWN_COLOURS = {"asphalt", "road", "kerb", "sand", "grass", "rock", "planks", "crate", "cardboard", "concrete",
               "bark", "leaf", "cone"}


# How glossy each material is (MeshRenderer.shine): the sun's highlight on it.
SHINE = {"paint": 0.55, "chrome": 0.9, "plastic": 0.3, "glass": 0.85, "leather": 0.2, "lamp": 0.5,
         "metal": 0.35, "barrel": 0.4, "container": 0.2, "cone": 0.15}


def dress(renderer, material, repeat=None):
    """Puts `material`'s texture on a MeshRenderer component (a dict), repeated `repeat`
    times (u, v) or as the material has it. No material, or a smooth one: left as it is."""
    if material is None:
        return renderer
    if material not in MATERIALS:
        raise ValueError("unknown material %r" % material)
    texture, default_repeat = MATERIALS[material]
    if TEXTURED and material in SHINE:
        renderer["shine"] = SHINE[material]
    if TEXTURED and material == "water":
        renderer["water"] = True
        return renderer
    if texture and TEXTURED:
        renderer["texture"] = texture
        if texture in OWN_COLOURS:
            alpha = renderer.get("color", [1, 1, 1, 1])[3]
            renderer["color"] = [1, 1, 1, alpha]
        rep = repeat or default_repeat
        if rep and tuple(rep) != (1, 1):
            renderer["textureScale"] = [round(rep[0], 3), round(rep[1], 3)]
    return renderer


def _r(v, digits=4):
    return [round(x, digits) for x in v]


def part(name, primitive, size, pos, color, rot=None, material=None, repeat=None, emissive=0.0, children=None,
         **shape):
    """A visible part of a model: a primitive or a shape of engine/mesh_shapes.h (its
    points, segments, seed and bevel as keywords), coloured and made of `material`."""
    mf = {"type": "MeshFilter", "primitive": primitive, "size": _r(size)}
    for k in ("points", "segments", "seed", "bevel"):
        if k in shape:
            v = shape[k]
            mf[k] = [_r(q) for q in v] if k == "points" else (round(v, 4) if isinstance(v, float) else v)
    mr = {"type": "MeshRenderer", "color": color}
    if emissive:
        mr["emissive"] = emissive
    dress(mr, material, repeat)
    o = {"name": name, "position": _r(pos), "components": [mf, mr]}
    if rot:
        o["rotation"] = _r(rot)
    if children:
        o["children"] = children
    return o

"""What the bikes and their rider look like, as scene-file parts made of shapes
(engine/mesh_shapes.h: extrusions of side-view outlines, lathed profiles) and primitives.

bike_models.py builds each bike object from these: `bike_parts(n, bike)` gives the visible
children in the bike's own space (length along +z, wheels on the ground at y = 0) with the
children the controller drives ("Fork", "WheelFront", "WheelRear") and the part the levels
dent ("Tank"); `rider(bike)` gives the rider with helmet, who leans with the bike
(RiderPose). A bike's catalogue row (data/catalogue.json) names its builder in "model"; each
has its own silhouette:

    scooter  step-through body, leg shield, floorboard, small round lamp on the bars
    trail    tall dual-sport: beak fender, square lamp with a screen, upswept pipe, rack
    street   naked roadster: teardrop tank, round lamp, twin cylinders, low pipe
    cross    motocross: very tall, number plate, shrouds, high fenders, no lights
    sport    full fairing with a screen, twin lamps, clip-ons, tail hump
    super    sharper fairing with winglets, intake, fat rear tyre, belly pipe
"""
import math

import materials

WHEEL_RADIUS = 0.34

DARK = [0.07, 0.07, 0.08, 1]
RUBBER = [0.09, 0.09, 0.09, 1]
METAL = [0.62, 0.63, 0.66, 1]
CHROME = [0.82, 0.84, 0.88, 1]
BLACK_METAL = [0.16, 0.16, 0.18, 1]
LAMP = [1.0, 0.97, 0.82, 1]
GLASS = [0.45, 0.55, 0.62, 0.45]
SUIT = [0.14, 0.18, 0.36, 1]
SUIT_DARK = [0.08, 0.09, 0.14, 1]
GLOVE = [0.1, 0.1, 0.11, 1]
VISOR = [0.05, 0.06, 0.08, 1]


def r3(v):
    return [round(x, 4) for x in v]


part = materials.part


def side(name, outline, width, color, bevel=0.0, x=0.0, material=None, rot=None):
    """An extruded side-view outline given in the parent's space (z, y in metres): the
    part is placed at the outline's middle and sized to it."""
    zs = [p[0] for p in outline]
    ys = [p[1] for p in outline]
    cz, cy = (min(zs) + max(zs)) / 2, (min(ys) + max(ys)) / 2
    sz, sy = max(max(zs) - min(zs), 1e-3), max(max(ys) - min(ys), 1e-3)
    pts = [[(z - cz) / sz, (y - cy) / sy] for z, y in outline]
    return part(name, "extrude", [width, sy, sz], [x, cy, cz], color, rot=rot, material=material, points=pts,
                bevel=bevel)


def turned(name, profile, pos, color, segments=16, rot=None, scale=(1, 1, 1), material=None, emissive=0.0):
    """A lathed profile of (radius, height) in metres, its foot at `pos`."""
    return part(name, "lathe", list(scale), pos, color, rot=rot, material=material, emissive=emissive,
                points=profile, segments=segments)


def rod(name, a, b, radius, color, x=None, material=None):
    """A round bar from a to b, both (z, y) points in the parent's side view at `x`."""
    (za, ya), (zb, yb) = a, b
    length = math.hypot(zb - za, yb - ya)
    pitch = math.degrees(math.atan2(zb - za, yb - ya))
    return part(name, "cylinder", [2 * radius, length, 2 * radius], [x or 0.0, (ya + yb) / 2, (za + zb) / 2], color,
                rot=[pitch, 0, 0], material=material)


# ---- wheels, forks and the common bits ------------------------------------------------------

def wheel(name, z, tyre=0.13, rim=METAL, knobby=False, disc=True, spokes=5):
    r = WHEEL_RADIUS
    inner = 2 * r - tyre * 0.9
    kids = [
        part("Tyre", "tyre", [tyre, 2 * r, 2 * r], [0, 0, 0], RUBBER, material="rubber", segments=28 if knobby else 0),
        part("Rim", "torus", [tyre * 0.45, inner, inner], [0, 0, 0], rim, material="chrome"),
        part("Hub", "cylinder", [0.12, tyre * 0.9, 0.12], [0, 0, 0], METAL, rot=[0, 0, 90], material="chrome"),
    ]
    if spokes:
        kids.append(part("Spokes", "spokes", [0.025, inner - tyre * 0.3, inner - tyre * 0.3], [0, 0, 0], rim,
                         material="chrome", segments=spokes))
    if disc:
        kids.append(part("Disc", "cylinder", [0.26, 0.012, 0.26], [tyre * 0.6, 0, 0], CHROME, rot=[0, 0, 90],
                         material="chrome"))
    return {"name": name, "position": [0, r, round(z, 4)], "children": kids}


def fork(head, axle_z, bars, color=CHROME, extra=(), lamp=None, tube=0.026, spread=0.09):
    """The steering: a pivot at the head (z, y) with the fork legs down to the front axle,
    the bars and whatever turns with them. `bars`: (width, height above the head, back)."""
    hz, hy = head
    kids = []
    for sx, n in ((-1, "Left"), (1, "Right")):
        kids.append(rod("Leg" + n, (axle_z - hz, WHEEL_RADIUS - hy), (0.0, 0.0), tube, color, x=sx * spread,
                        material="chrome"))
    w, up, back = bars
    kids.append(part("Bars", "cylinder", [0.045, w, 0.045], [0, up, -back], DARK, rot=[0, 0, 90]))
    for sx, n in ((-1, "Left"), (1, "Right")):
        kids.append(part("Grip" + n, "cylinder", [0.055, 0.12, 0.055], [sx * (w / 2 - 0.05), up, -back], RUBBER,
                         rot=[0, 0, 90], material="rubber"))
    kids.append(part("Clamp", "box", [0.22, 0.05, 0.08], [0, 0.0, 0.0], BLACK_METAL))
    if lamp:
        kids.append(lamp)
    kids.extend(extra)
    return {"name": "Fork", "position": [0, hy, hz], "children": kids}


def round_lamp(pos, radius=0.085, depth=0.09):
    return turned("Lamp", [[radius * 0.6, 0], [radius, depth * 0.55], [radius * 0.9, depth], [0, depth]],
                  pos, LAMP, segments=14, rot=[90, 0, 0], emissive=0.8, material="lamp")


def exhaust(name, start, end, x, radius=0.045, can=None):
    """A pipe from start to end (z, y) at side x; `can` = (length, radius) of a silencer at the end."""
    kids = [rod("Pipe", start, end, radius, CHROME, x=x, material="chrome")]
    if can:
        length, cr = can
        (za, ya), (zb, yb) = start, end
        d = math.hypot(zb - za, yb - ya)
        uz, uy = (zb - za) / d, (yb - ya) / d
        kids.append(rod("Silencer", (zb - uz * length * 0.7, yb - uy * length * 0.7), (zb + uz * length * 0.3,
                                                                                    yb + uy * length * 0.3),
                        cr, CHROME, x=x, material="chrome"))
    return {"name": name, "children": kids}


def engine_block(pos, size, color=BLACK_METAL, cylinders=(), fins=True):
    """Crankcase and finned barrels; cylinders: [(z offset, tilt degrees)]."""
    kids = [part("Case", "box", size, [0, 0, 0], color, material="metal", bevel=0.0)]
    for i, (dz, tilt) in enumerate(cylinders):
        kids.append(turned("Barrel%d" % (i + 1), [[0.07, 0], [0.075, 0.02], [0.065, 0.04], [0.075, 0.06], [0.065, 0.08],
                                               [0.075, 0.1], [0.06, 0.13], [0.05, 0.16], [0, 0.16]] if fins else
                           [[0.07, 0], [0.07, 0.16], [0, 0.16]],
                           [0, size[1] * 0.4, dz], METAL, segments=10, rot=[tilt, 0, 0], material="metal"))
    return {"name": "Engine", "position": r3(pos), "children": kids}


# ---- the bikes -------------------------------------------------------------------------------------

def scooter(b, half):
    paint = b["tank"]
    return [
        side("Frame", [(-0.55, 0.35), (0.3, 0.3), (0.42, 0.34), (0.1, 0.36), (-0.5, 0.4)], 0.3, BLACK_METAL),
        # The body over the rear wheel, and the floorboard feet rest on.
        side("Body", [(-0.8, 0.66), (-0.7, 0.8), (-0.36, 0.86), (-0.02, 0.82), (0.02, 0.62), (-0.1, 0.4),
                      (-0.36, 0.36), (-0.62, 0.44), (-0.76, 0.54)], 0.36, paint, bevel=0.06, material="paint"),
        side("Floor", [(0.0, 0.3), (0.42, 0.3), (0.44, 0.36), (0.0, 0.36)], 0.36, DARK, material="rubber"),
        side("Tank", [(0.38, 0.3), (0.5, 0.32), (0.62, 0.62), (0.66, 1.0), (0.56, 1.02), (0.44, 0.66), (0.36, 0.4)],
             0.5, paint, bevel=0.12, material="paint"),
        side("Seat", [(-0.62, 0.9), (-0.3, 0.96), (0.0, 0.92), (0.02, 0.86), (-0.3, 0.88), (-0.62, 0.84)], 0.3, DARK,
             bevel=0.06, material="leather"),
        side("Fender", [(half - 0.25, 0.55), (half, 0.7), (half + 0.22, 0.62), (half + 0.2, 0.57), (half, 0.64),
                        (half - 0.2, 0.52)], 0.18, paint, bevel=0.04, material="paint"),
        exhaust("Exhaust", (-0.2, 0.24), (-0.62, 0.3), 0.16, radius=0.035, can=(0.26, 0.055)),
        part("Rack", "box", [0.26, 0.03, 0.22], [0, 0.92, -0.72], CHROME, material="chrome"),
        part("TailLamp", "box", [0.16, 0.05, 0.04], [0, 0.78, -0.8], [1.0, 0.15, 0.1, 1], emissive=0.7),
        fork((half - 0.06, 0.98), half, (0.56, 0.1, 0.06),
             lamp=round_lamp([0, 0.12, 0.05], 0.07, 0.08),
             extra=[side("Cowl", [(-0.06, 0.03), (0.1, 0.06), (0.12, 0.16), (-0.06, 0.16)], 0.22, paint, bevel=0.05,
                         material="paint")]),
        wheel("WheelFront", half, tyre=0.14, spokes=0, disc=False),
        wheel("WheelRear", -half, tyre=0.15, spokes=0, disc=False),
    ]


def trail(b, half):
    paint = b["tank"]
    frame = b["frame"]
    return [
        rod("Frame", (0.42, 0.95), (-0.05, 0.42), 0.03, frame),
        rod("Downtube", (0.42, 0.93), (0.22, 0.3), 0.028, frame),
        rod("Swingarm", (-0.02, 0.44), (-half, WHEEL_RADIUS), 0.03, METAL, material="metal"),
        engine_block([0, 0.42, 0.06], [0.24, 0.22, 0.34], cylinders=[(0.06, 12)]),
        side("Tank", [(0.05, 0.86), (0.42, 0.94), (0.46, 1.04), (0.28, 1.1), (0.02, 1.04)], 0.32, paint, bevel=0.08,
             material="paint"),
        side("Panel", [(-0.3, 0.72), (0.02, 0.72), (0.06, 0.92), (-0.34, 0.92)], 0.3, frame, bevel=0.03,
             material="plastic"),
        side("Seat", [(-0.62, 0.98), (-0.1, 1.02), (0.12, 1.06), (0.14, 1.0), (-0.1, 0.96), (-0.62, 0.92)], 0.26, DARK,
             bevel=0.05, material="leather"),
        side("Tail", [(-0.8, 0.96), (-0.55, 0.92), (-0.55, 1.0), (-0.78, 1.02)], 0.16, frame, material="plastic"),
        exhaust("Exhaust", (0.05, 0.55), (-0.55, 0.82), 0.16, radius=0.03, can=(0.32, 0.05)),
        part("Rack", "box", [0.24, 0.025, 0.3], [0, 1.05, -0.66], BLACK_METAL, material="metal"),
        part("TailLamp", "box", [0.1, 0.04, 0.04], [0, 0.98, -0.84], [1.0, 0.15, 0.1, 1], emissive=0.7),
        fork((half - 0.18, 1.02), half, (0.72, 0.16, 0.04), spread=0.1,
             lamp=side("Lamp", [(0.1, 0.02), (0.16, 0.04), (0.16, 0.16), (0.1, 0.18)], 0.16, LAMP),
             extra=[side("Fairing", [(0.02, -0.04), (0.14, 0.0), (0.18, 0.14), (0.12, 0.3), (0.06, 0.3), (0.04, 0.1)],
                         0.26, paint, bevel=0.05, material="paint"),
                    side("Screen", [(0.08, 0.28), (0.12, 0.3), (0.06, 0.42), (0.02, 0.4)], 0.22, GLASS),
                    side("Beak", [(0.0, -0.2), (0.22, -0.24), (0.3, -0.3), (0.22, -0.27), (0.0, -0.26)], 0.16, paint,
                         bevel=0.03, material="plastic")]),
        wheel("WheelFront", half, tyre=0.12, knobby=True),
        wheel("WheelRear", -half, tyre=0.14, knobby=True),
    ]


def street(b, half):
    paint = b["tank"]
    frame = b["frame"]
    return [
        rod("Frame", (0.5, 0.92), (-0.08, 0.5), 0.035, frame, material="metal"),
        rod("Swingarm", (-0.06, 0.42), (-half, WHEEL_RADIUS), 0.035, METAL, material="metal"),
        # A V-twin: two barrels splayed fore and aft.
        engine_block([0, 0.42, 0.08], [0.26, 0.24, 0.38], cylinders=[(0.12, 28), (-0.06, -28)]),
        side("Tank", [(0.0, 0.84), (0.22, 0.88), (0.48, 0.94), (0.5, 1.0), (0.3, 1.08), (0.06, 1.04), (-0.06, 0.94)],
             0.36, paint, bevel=0.12, material="paint"),
        side("Seat", [(-0.62, 0.88), (-0.3, 0.92), (-0.04, 0.96), (-0.04, 0.9), (-0.3, 0.86), (-0.62, 0.82)], 0.3, DARK,
             bevel=0.07, material="leather"),
        side("Tail", [(-0.8, 0.86), (-0.6, 0.82), (-0.6, 0.92), (-0.74, 0.93)], 0.2, paint, bevel=0.04, material="paint"),
        side("Fender", [(-half - 0.05, 0.68), (-half + 0.2, 0.72), (-half + 0.18, 0.75), (-half - 0.1, 0.72)], 0.14,
             BLACK_METAL),
        exhaust("Exhaust", (0.3, 0.3), (-0.62, 0.36), 0.17, radius=0.035, can=(0.42, 0.06)),
        part("TailLamp", "box", [0.12, 0.05, 0.04], [0, 0.86, -0.82], [1.0, 0.15, 0.1, 1], emissive=0.7),
        fork((half - 0.16, 0.94), half, (0.7, 0.08, 0.06), spread=0.095,
             lamp=round_lamp([0, 0.02, 0.12], 0.09, 0.1),
             extra=[part("GaugeLeft", "cylinder", [0.07, 0.04, 0.07], [-0.05, 0.12, 0.02], DARK, rot=[-60, 0, 0]),
                    part("GaugeRight", "cylinder", [0.07, 0.04, 0.07], [0.05, 0.12, 0.02], DARK, rot=[-60, 0, 0]),
                    part("MirrorLeft", "sphere", [0.06, 0.04, 0.02], [-0.3, 0.3, -0.02], CHROME, material="chrome"),
                    part("MirrorRight", "sphere", [0.06, 0.04, 0.02], [0.3, 0.3, -0.02], CHROME, material="chrome"),
                    rod("StalkLeft", (-0.04, 0.08), (-0.02, 0.28), 0.008, DARK, x=-0.28),
                    rod("StalkRight", (-0.04, 0.08), (-0.02, 0.28), 0.008, DARK, x=0.28)]),
        wheel("WheelFront", half),
        wheel("WheelRear", -half, tyre=0.16),
    ]


def cross(b, half):
    paint = b["tank"]
    frame = b["frame"]
    return [
        rod("Frame", (0.42, 1.0), (-0.02, 0.44), 0.028, [0.8, 0.1, 0.1, 1]),
        rod("Downtube", (0.42, 0.98), (0.2, 0.3), 0.026, [0.8, 0.1, 0.1, 1]),
        rod("Swingarm", (0.0, 0.46), (-half, WHEEL_RADIUS), 0.03, METAL, material="metal"),
        engine_block([0, 0.44, 0.06], [0.22, 0.22, 0.3], cylinders=[(0.06, 16)]),
        # Radiator shrouds swept forward from the tank, and a long flat seat.
        side("Tank", [(-0.05, 0.95), (0.3, 1.0), (0.44, 1.08), (0.3, 1.12), (0.0, 1.1)], 0.28, frame, bevel=0.06,
             material="plastic"),
        side("Shroud", [(0.05, 0.72), (0.42, 0.86), (0.5, 1.02), (0.36, 1.06), (0.1, 0.96)], 0.4, paint, bevel=0.04,
             material="plastic"),
        side("Seat", [(-0.66, 1.08), (0.0, 1.12), (0.3, 1.16), (0.3, 1.1), (0.0, 1.06), (-0.66, 1.02)], 0.22, DARK,
             bevel=0.04, material="leather"),
        side("Fender", [(-0.98, 1.08), (-0.62, 1.02), (-0.3, 0.96), (-0.3, 1.02), (-0.6, 1.07), (-0.96, 1.13)], 0.2, frame,
             bevel=0.03, material="plastic"),
        side("Panel", [(-0.5, 0.8), (-0.1, 0.84), (-0.1, 1.04), (-0.46, 1.04)], 0.3, paint, bevel=0.03,
             material="plastic"),
        exhaust("Exhaust", (0.12, 0.6), (-0.62, 0.94), 0.15, radius=0.03, can=(0.38, 0.05)),
        fork((half - 0.2, 1.08), half, (0.8, 0.14, 0.04), spread=0.11, tube=0.03,
             lamp=side("Plate", [(0.08, -0.06), (0.16, -0.04), (0.18, 0.16), (0.1, 0.18)], 0.26, [0.95, 0.95, 0.95, 1],
                       material="plastic"),
             extra=[side("Beak", [(0.0, -0.22), (0.3, -0.3), (0.44, -0.36), (0.3, -0.3), (0.0, -0.28)], 0.16, frame,
                         bevel=0.03, material="plastic"),
                    part("Number", "box", [0.12, 0.1, 0.01], [0, 0.05, 0.18], DARK)]),
        wheel("WheelFront", half, tyre=0.11, knobby=True, spokes=8),
        wheel("WheelRear", -half, tyre=0.14, knobby=True, spokes=8),
    ]


def sport(b, half):
    paint = b["tank"]
    frame = b["frame"]
    return [
        rod("Swingarm", (-0.08, 0.44), (-half, WHEEL_RADIUS), 0.04, BLACK_METAL, material="metal"),
        engine_block([0, 0.4, 0.1], [0.3, 0.24, 0.4], cylinders=[], fins=False),
        # The fairing: nose to belly in one piece, with the screen above it.
        side("Fairing", [(0.16, 0.3), (0.5, 0.34), (0.78, 0.62), (0.86, 0.8), (0.76, 0.96), (0.58, 0.98),
                         (0.4, 0.82), (0.14, 0.66), (0.02, 0.42)], 0.48, paint, bevel=0.07, material="paint"),
        side("Screen", [(0.58, 0.98), (0.74, 0.98), (0.6, 1.14), (0.5, 1.12)], 0.34, GLASS, bevel=0.06),
        side("Tank", [(0.02, 0.86), (0.4, 0.92), (0.5, 1.02), (0.34, 1.08), (0.06, 1.02)], 0.38, frame, bevel=0.1,
             material="paint"),
        side("Seat", [(-0.5, 0.9), (-0.2, 0.88), (0.04, 0.92), (0.04, 0.86), (-0.5, 0.84)], 0.28, DARK, bevel=0.06,
             material="leather"),
        side("Tail", [(-0.88, 1.02), (-0.66, 0.96), (-0.4, 0.86), (-0.4, 0.94), (-0.56, 1.0), (-0.84, 1.08)], 0.24,
             paint, bevel=0.07, material="paint"),
        side("Belly", [(0.0, 0.22), (0.44, 0.26), (0.4, 0.36), (0.0, 0.34)], 0.34, frame, bevel=0.06, material="paint"),
        exhaust("Exhaust", (0.2, 0.26), (-0.5, 0.62), 0.17, radius=0.035, can=(0.34, 0.065)),
        part("LampLeft", "box", [0.08, 0.04, 0.03], [-0.09, 0.8, 0.84], LAMP, rot=[-40, 0, 0], emissive=0.8),
        part("LampRight", "box", [0.08, 0.04, 0.03], [0.09, 0.8, 0.84], LAMP, rot=[-40, 0, 0], emissive=0.8),
        part("TailLamp", "box", [0.12, 0.04, 0.04], [0, 1.0, -0.88], [1.0, 0.15, 0.1, 1], rot=[-30, 0, 0], emissive=0.7),
        fork((half - 0.22, 0.9), half, (0.5, 0.02, 0.12), spread=0.1, tube=0.03, color=[0.85, 0.7, 0.2, 1],
             extra=[side("Fender", [(0.0, -0.46), (0.2, -0.44), (0.3, -0.52), (0.2, -0.48), (0.0, -0.5)], 0.14, paint,
                         material="paint")]),
        wheel("WheelFront", half, tyre=0.13, rim=BLACK_METAL, spokes=3),
        wheel("WheelRear", -half, tyre=0.18, rim=BLACK_METAL, spokes=3),
    ]


def super_bike(b, half):
    paint = b["tank"]
    frame = b["frame"]
    accent = [0.9, 0.9, 0.92, 1]
    return [
        side("Swingarm", [(-0.06, 0.4), (-half, 0.3), (-half, 0.38), (-0.06, 0.5)], 0.06, BLACK_METAL, x=0.12,
             material="metal"),
        engine_block([0, 0.4, 0.1], [0.3, 0.24, 0.4], cylinders=[], fins=False),
        side("Fairing", [(0.14, 0.28), (0.52, 0.3), (0.9, 0.64), (0.94, 0.74), (0.72, 0.92), (0.54, 0.94),
                         (0.36, 0.8), (0.1, 0.6), (0.02, 0.36)], 0.5, paint, bevel=0.06, material="paint"),
        side("Screen", [(0.54, 0.94), (0.72, 0.93), (0.58, 1.04), (0.48, 1.04)], 0.32, GLASS, bevel=0.05),
        side("WingLeft", [(0.5, 0.7), (0.7, 0.72), (0.74, 0.76), (0.52, 0.76)], 0.08, accent, x=-0.33,
             material="paint"),
        side("WingRight", [(0.5, 0.7), (0.7, 0.72), (0.74, 0.76), (0.52, 0.76)], 0.08, accent, x=0.33,
             material="paint"),
        side("Intake", [(0.72, 0.6), (0.9, 0.68), (0.88, 0.74), (0.72, 0.7)], 0.12, DARK),
        side("Tank", [(0.0, 0.84), (0.38, 0.9), (0.48, 1.0), (0.3, 1.06), (0.04, 1.0)], 0.4, accent, bevel=0.12,
             material="paint"),
        side("Seat", [(-0.46, 0.9), (-0.2, 0.88), (0.02, 0.9), (0.02, 0.85), (-0.46, 0.85)], 0.26, DARK, bevel=0.06,
             material="leather"),
        side("Tail", [(-0.92, 1.08), (-0.6, 0.98), (-0.36, 0.86), (-0.36, 0.93), (-0.56, 1.02), (-0.88, 1.13)], 0.22,
             paint, bevel=0.08, material="paint"),
        side("Belly", [(-0.1, 0.2), (0.46, 0.24), (0.44, 0.34), (-0.1, 0.32)], 0.36, DARK, bevel=0.06),
        # An underbelly silencer instead of a pipe at the side.
        turned("Exhaust", [[0.0, 0.0], [0.07, 0.02], [0.08, 0.3], [0.06, 0.34], [0.0, 0.34]], [0, 0.26, -0.22], CHROME,
               segments=10, rot=[90, 0, 0], scale=(1.3, 1, 0.8), material="chrome"),
        part("LampLeft", "box", [0.1, 0.03, 0.03], [-0.1, 0.74, 0.9], LAMP, rot=[-35, 20, 0], emissive=0.9),
        part("LampRight", "box", [0.1, 0.03, 0.03], [0.1, 0.74, 0.9], LAMP, rot=[-35, -20, 0], emissive=0.9),
        part("TailLamp", "box", [0.14, 0.03, 0.04], [0, 1.08, -0.92], [1.0, 0.15, 0.1, 1], rot=[-25, 0, 0], emissive=0.8),
        fork((half - 0.24, 0.88), half, (0.48, 0.02, 0.12), spread=0.1, tube=0.032, color=[0.85, 0.7, 0.2, 1],
             extra=[side("Fender", [(0.0, -0.44), (0.22, -0.42), (0.32, -0.5), (0.22, -0.46), (0.0, -0.48)], 0.14,
                         frame, material="paint")]),
        wheel("WheelFront", half, tyre=0.13, rim=paint, spokes=5),
        wheel("WheelRear", -half, tyre=0.22, rim=paint, spokes=5),
    ]


# The model builders by the name a bike's catalogue row gives in "model"; a new bike's looks
# are a new builder here and its seating in SEATING.
BUILDS = {"scooter": scooter, "trail": trail, "street": street, "cross": cross, "sport": sport, "super": super_bike}


def builder(bike):
    """The model name of a bike's row, checked: one line naming the bike when it has none here."""
    model = bike["model"]
    if model not in BUILDS or model not in SEATING:
        import catalogue
        catalogue.fail("/bikes/%d/model" % (bike["number"] - 1),
                       'bike %d "%s" has no model builder "%s" in tools/bike_looks.py (BUILDS and SEATING know %s)'
                       % (bike["number"], bike["name"], model, ", ".join(sorted(BUILDS))))
    return model


def bike_parts(n, bike):
    """The visible children of bike n, wheelbase from its tuning."""
    return BUILDS[builder(bike)](bike, bike["wheelbase"] / 2)


# How each bike seats its rider: hips (z, y), where the hands hold the bars, the feet rest,
# and how far forward the rider leans (degrees).
SEATING = {
    "scooter": dict(hips=(-0.3, 0.92), hands=(0.5, 1.06), feet=(0.2, 0.38), lean=8),
    "trail": dict(hips=(-0.22, 1.04), hands=(0.44, 1.17), feet=(-0.05, 0.5), lean=14),
    "street": dict(hips=(-0.26, 0.94), hands=(0.5, 1.02), feet=(-0.02, 0.44), lean=18),
    "cross": dict(hips=(-0.18, 1.12), hands=(0.46, 1.2), feet=(-0.05, 0.52), lean=20),
    "sport": dict(hips=(-0.28, 0.94), hands=(0.38, 0.9), feet=(-0.22, 0.52), lean=38),
    "super": dict(hips=(-0.26, 0.92), hands=(0.36, 0.88), feet=(-0.22, 0.54), lean=42),
}


def limb(name, a, b, radius, color, x, children=()):
    """A limb from a to b (z, y) at side x, as a capsule; children placed at its end."""
    (za, ya), (zb, yb) = a, b
    length = math.hypot(zb - za, yb - ya)
    pitch = math.degrees(math.atan2(zb - za, yb - ya))
    o = part(name, "capsule", [2 * radius, length + 2 * radius, 2 * radius], [x, (ya + yb) / 2, (za + zb) / 2], color,
             rot=[pitch, 0, 0], material="cloth")
    if children:
        o["children"] = list(children)
    return o


def knee(hip, foot, thigh, shin, forward=True):
    """Where the knee is, given the hip and foot (z, y) and the bones' lengths."""
    hz, hy = hip
    fz, fy = foot
    d = math.hypot(fz - hz, fy - hy)
    d = min(d, thigh + shin - 1e-3)
    a = (thigh * thigh - shin * shin + d * d) / (2 * d)
    h = math.sqrt(max(thigh * thigh - a * a, 0.0))
    mz, my = hz + a * (fz - hz) / d, hy + a * (fy - hy) / d
    # The knee bends forward (toward +z).
    nz, ny = -(fy - hy) / d, (fz - hz) / d
    if nz < 0:
        nz, ny = -nz, -ny
    return (mz + h * nz, my + h * ny)


def rider(n, bike):
    """The rider of bike n: helmet in the bike's colour, seated for that bike, leaning with it."""
    s = SEATING[builder(bike)]
    hz, hy = s["hips"]
    lean = math.radians(s["lean"])
    # Everything in the rider's own space: the hips at the origin.
    torso_len = 0.5
    shoulder = (math.sin(lean) * torso_len, math.cos(lean) * torso_len)
    hands = (s["hands"][0] - hz, s["hands"][1] - hy)
    feet = (s["feet"][0] - hz, s["feet"][1] - hy)
    helmet_colour = bike["tank"]
    neck = (shoulder[0] + math.sin(lean) * 0.1, shoulder[1] + math.cos(lean) * 0.1)
    elbow = ((shoulder[0] + hands[0]) / 2 - 0.02, (shoulder[1] + hands[1]) / 2 - 0.08)
    upper = {"name": "Upper", "components": [], "children": [
        limb("Torso", (0.0, 0.08), shoulder, 0.16, SUIT, 0.0),
        part("Chest", "sphere", [0.36, 0.3, 0.26], [0, shoulder[1] * 0.7, shoulder[0] * 0.7],
             SUIT, material="cloth"),
        {"name": "Head", "position": r3([0, neck[1] + 0.04, neck[0] + 0.02]), "children": [
            turned("Helmet", [[0.0, -0.12], [0.13, -0.1], [0.16, 0.02], [0.14, 0.12], [0.08, 0.18], [0.0, 0.19]],
                   [0, -0.02, 0], helmet_colour, segments=14, material="paint"),
            part("Visor", "sphere", [0.22, 0.1, 0.12], [0, 0.03, 0.11], VISOR, material="glass"),
            part("Chin", "box", [0.18, 0.08, 0.06], [0, -0.08, 0.12], helmet_colour, material="paint"),
        ]},
    ]}
    for sx, side_name in ((-1, "Left"), (1, "Right")):
        x = sx * 0.2
        upper["children"].append(limb("Arm" + side_name, shoulder, elbow, 0.05, SUIT, x * 0.95))
        upper["children"].append(limb("Forearm" + side_name, elbow, hands, 0.045, SUIT, x * 1.05, children=[]))
        upper["children"].append(part("Glove" + side_name, "sphere", [0.08, 0.07, 0.1], [x * 1.1, hands[1], hands[0]],
                                      GLOVE, material="leather"))
    legs = []
    for sx, side_name in ((-1, "Left"), (1, "Right")):
        x = sx * 0.15
        k = knee((0.0, 0.0), feet, 0.44, 0.44)
        legs.append(limb("Thigh" + side_name, (0.0, 0.02), k, 0.075, SUIT_DARK, x * 1.1))
        legs.append(limb("Shin" + side_name, k, feet, 0.06, SUIT_DARK, x * 1.25))
        legs.append(side("Boot" + side_name, [(feet[0] - 0.05, feet[1] - 0.05), (feet[0] + 0.14, feet[1] - 0.05),
                                              (feet[0] + 0.14, feet[1] + 0.02), (feet[0] + 0.02, feet[1] + 0.1),
                                              (feet[0] - 0.05, feet[1] + 0.1)], 0.1, DARK, bevel=0.02, x=x * 1.25,
                         material="leather"))
    hips = part("Hips", "sphere", [0.34, 0.2, 0.3], [0, 0.05, -0.02], SUIT_DARK, material="cloth")
    return {"name": "Rider", "position": r3([0, hy, hz]),
            "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 0.85, "center": [0, 0.35, 0.1]},
                           {"type": "RiderPose", "upper": "@./Upper", "forwardLean": s["lean"]}],
            "children": [upper, hips] + legs}

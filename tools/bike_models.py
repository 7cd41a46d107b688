#!/usr/bin/env python3
"""The bikes of ramprider as scene-file objects, from the cheapest (1) to the best, as the
catalogue (data/catalogue.json) lists them.

Scene generators import this module and put `bike_object(n, ...)` into their object lists
(the showroom), or copies of the shared templates (`bike_copy`, the file `SHARED_FILE` that
gen_levels.py writes: the levels, "Game Play", "Bike Test"); every bike object is
self-contained: body, colliders, BikeController with its tuning, and a model built from
primitives. Its first child is the
empty guide-arrow slot "Arrow" and its second the empty finish-view slot "FinishView", for
the level scenes to fill.

    from bike_models import bike_object
    objects.append(bike_object(3, name="Bike3", position=[0, 0, -40], active=False))

Run as a program it prints bike N's object as JSON (`bike_models.py 4`), or writes the
"Bike Test" and "Physics Test" scenes (`bike_models.py --scenes DIR`), or checks that the
scene files in DIR are what it would write (`--check DIR`).
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bike_looks  # noqa: E402  what each bike and its rider look like
import catalogue  # noqa: E402  the bikes, their prices and tuning

# The bikes of the catalogue (data/catalogue.json), cheapest first, each row made flat: number,
# name, price, model (its builder in bike_looks.py), colours (frame, tank), and the tuning that
# tells the bikes apart: what a player feels (top speed in km/h, acceleration in m/s², grip: the
# sideways pull the tyres hold, in g) and the rest (brakes in m/s², weight in kg, air control in
# rad/s², wheelbase in m), and the engine's sound (cylinders, idle and top revs, and how raspy
# its pipe is). The showroom's stat bars are drawn from topSpeed, acceleration and grip. Each
# dearer bike is faster; the others trade off: a grippy bike is slow to pull away, a quick one
# slides wide.
BIKES = [dict({k: v for k, v in row.items() if k not in ("paint", "tuning", "sound")},
              **row["paint"], **row["tuning"], **row["sound"]) for row in catalogue.BIKES]
# Tuning the bikes share (BikeController fields): the quickest turn at low speed (degrees a
# second), how keys ease the steering in and out, and how fast a turn dies out with the bars
# centred.
SHARED_TUNING = dict(steerAngle=32.0, turnRate=55.0, steerRampIn=0.25, steerRampOut=0.12, leanAngle=30.0, headingHold=12.0)

# What the courses can rely on (BikeController::turnRadius). Full steer asks 0.9 x grip x g
# sideways of the tyres, so at speed v bike n turns on a circle of radius
# r0 + v^2 / (0.9 * grip * 9.81), where r0, the tightest, is what lets its quickest turn be
# turnRate: at top speed from 31 m (Scooter) to 96 m (Super). A bend of WIDEST_BEND_RADIUS or
# more can be ridden flat out on every bike; a tighter one asks the faster bikes to brake.
WIDEST_BEND_RADIUS = 100.0
STEER_SHARE = 0.9


def turn_radius_at_top(n):
    """Radius in metres of bike n's tightest turn at its top speed."""
    import math
    b = BIKES[n - 1]
    pull = STEER_SHARE * b["grip"] * 9.81
    quickest = math.radians(SHARED_TUNING["turnRate"])
    return pull / (4 * quickest ** 2) + (b["topSpeed"] / 3.6) ** 2 / pull


WHEEL_RADIUS = bike_looks.WHEEL_RADIUS
# The rider's collider stays where it always was, whatever the model's seat: the ride's
# physics does not change with the look.
RIDER_COLLIDER_CENTRE = (0, 1.25, -0.12)


# The part the levels dent (and give a collider that hears the knocks) is the box the tank
# always was, undrawn, with the model's tank inside it: the dent bends both, and the collider
# the dent makes from the box is the one it always made, so the ride is the same.
TANK_BOX = dict(size=[0.34, 0.22, 0.46], position=[0, 0.82, 0.16])


def tank(shell):
    """The dentable "Tank": the box, and the model's tank `shell` as its child."""
    sx, sy, sz = shell["position"]
    bx, by, bz = TANK_BOX["position"]
    shell = dict(shell, name="Shell", position=[round(sx - bx, 4), round(sy - by, 4), round(sz - bz, 4)])
    return {"name": "Tank", "position": list(TANK_BOX["position"]),
            "components": [{"type": "MeshFilter", "primitive": "box", "size": list(TANK_BOX["size"])}],
            "children": [shell]}


def looks(n, b):
    return [tank(p) if p["name"] == "Tank" else p for p in bike_looks.bike_parts(n, b)]


def guard(name, z):
    """A slippery ball a little inside a wheel and above the road: what meets a kerb or a wall,
    so the bike glances off it where the wheel's ray would have ridden up it as up a ramp."""
    return {"name": name, "position": [0, WHEEL_RADIUS + 0.06, z],
            "components": [{"type": "SphereCollider", "radius": WHEEL_RADIUS - 0.08, "friction": 0.0}]}


def rider(n, b):
    r = bike_looks.rider(n, b)
    _, ry, rz = r["position"]
    for c in r["components"]:
        if c["type"] == "CapsuleCollider":
            c["center"] = [0, round(RIDER_COLLIDER_CENTRE[1] - ry, 4), round(RIDER_COLLIDER_CENTRE[2] - rz, 4)]
    return r


def bike_object(n, name=None, position=(0, 0, 0), rotation=(0, 0, 0), active=True):
    """Bike n (from 1) as a scene object; `name` defaults to "Bike<n>"."""
    if not 1 <= n <= len(BIKES):
        raise ValueError(f"bike number {n} is not 1 to {len(BIKES)}")
    b = BIKES[n - 1]
    half = b["wheelbase"] / 2
    tuning = {k: b[k] for k in ("topSpeed", "acceleration", "brakeForce", "grip", "weight", "airControl")}
    tuning.update(SHARED_TUNING)
    return {
        "name": name or f"Bike{n}",
        "tag": "Player",
        "active": active,
        "position": list(position),
        "rotation": list(rotation),
        "components": [
            {"type": "Rigidbody", "mass": b["weight"], "centerOfMass": [0, 0.5, 0], "angularDrag": 0.1,
             "interpolate": True},
            {"type": "BoxCollider", "center": [0, 0.62, 0], "size": [0.34, 0.42, b["wheelbase"] - 0.1], "friction": 0.4},
            dict({"type": "BikeController", "wheelRadius": WHEEL_RADIUS,
                  "frontWheel": "@./WheelFront", "rearWheel": "@./WheelRear", "handlebar": "@./Fork"}, **tuning),
            dict({"type": "BikeSound"}, **{k: b[k] for k in ("cylinders", "idleRpm", "redlineRpm", "tone")}),
            {"type": "BikeEffects"},
        ],
        "children": [
            {"name": "Arrow", "position": [0, 2.2, 0]},
            {"name": "FinishView", "active": False},
        ] + looks(n, b) + [guard("GuardFront", half), guard("GuardRear", -half), rider(n, b)],
    }


# The bikes as shared templates: every level's bikes, "Game Play"'s and "Bike Test"'s are copies
# of them (a level's with its own parts added), all kept in one file the scenes include.
SHARED_FILE = "_level_bikes"


def template_name(n):
    return f"PlainBike{n}"


def bike_template(n):
    """Bike n as its shared template: the bike, inactive, standing wherever its copy puts it."""
    b = bike_object(n, name=f"Bike{n}", active=False)
    del b["position"], b["rotation"]
    return b


def bike_copy(n, position=(0, 0, 0), rotation=(0, 0, 0), active=True, add=None):
    """A scene's copy of bike n's template, named "Bike<n>"; `add` as the scene format's."""
    if not 1 <= n <= len(BIKES):
        raise ValueError(f"bike number {n} is not 1 to {len(BIKES)}")
    # The template is written where the levels are, but a bike with no model to build stops
    # every generator that places one, with the one line that names it.
    bike_looks.builder(BIKES[n - 1])
    copy = {"template": template_name(n), "name": f"Bike{n}", "position": list(position), "rotation": list(rotation),
            "active": active}
    if add:
        copy["add"] = add
    return copy


def ground(name="Ground", size=(200, 1, 200), position=(0, -0.5, 0), color=(0.35, 0.55, 0.3, 1)):
    return {"name": name, "position": list(position),
            "components": [{"type": "MeshFilter", "primitive": "box", "size": list(size)},
                           {"type": "MeshRenderer", "color": list(color)},
                           {"type": "BoxCollider", "size": list(size)}]}


def ramp(name, position, size, yaw=0):
    return {"name": name, "position": list(position), "rotation": [0, yaw, 0],
            "components": [{"type": "MeshFilter", "primitive": "wedge", "size": list(size)},
                           {"type": "MeshRenderer", "color": [0.7, 0.55, 0.35, 1]},
                           {"type": "MeshCollider"}]}


def camera_and_light(target):
    return [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -8],
         "components": [{"type": "Camera"}, {"type": "BikeFollowCamera", "target": target}]},
        {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    ]


def bike_test_scene():
    """A ride-about: flat ground, a jump ramp ahead, the bikes in a row (bike 1 ridden)."""
    objects = [ground(), ramp("Ramp", [0, 0, 30], [6, 1.6, 8])]
    for n in catalogue.numbers(BIKES):
        objects.append(bike_copy(n, position=[(n - 1) * 4.0, 0, 0]))
    objects += camera_and_light("@Bike1")
    return {"include": [SHARED_FILE], "objects": objects}


def physics_test_scene():
    """Balls, boxes, a kinematic ball and a trigger zone for poking at the physics by hand."""
    def ball(name, pos, kinematic=False, tag="football"):
        return {"name": name, "tag": tag, "position": pos,
                "components": [{"type": "MeshFilter", "primitive": "sphere", "size": [1, 1, 1]},
                               {"type": "MeshRenderer", "color": [1, 1, 1, 1]},
                               {"type": "SphereCollider", "radius": 0.5, "bounciness": 0.4},
                               {"type": "Rigidbody", "mass": 0.5, "isKinematic": kinematic}]}

    def box(name, pos):
        return {"name": name, "tag": "box", "position": pos,
                "components": [{"type": "MeshFilter", "primitive": "box", "size": [1, 1, 1]},
                               {"type": "MeshRenderer", "color": [0.8, 0.5, 0.2, 1]},
                               {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 2}]}

    objects = [ground(size=(60, 1, 60)), ramp("Ramp", [0, 0, 8], [4, 1, 5])]
    objects += [ball(f"Ball{i}", [i * 1.5 - 3, 3 + i, 0]) for i in range(5)]
    objects += [box(f"Box{i}", [i * 1.2 - 2, 0.5, -4]) for i in range(4)]
    objects.append(ball("HeldBall", [0, 2, 4], kinematic=True))
    objects.append({"name": "Zone", "tag": "EndPoint", "position": [6, 1, 0],
                    "components": [{"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 3]}]})
    objects += [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -14], "rotation": [20, 0, 0],
         "components": [{"type": "Camera"}]},
        {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    ]
    return {"objects": objects}


SCENES = {"Bike Test": bike_test_scene, "Physics Test": physics_test_scene}


def scene_text(doc):
    import scene_json
    return scene_json.render(doc)


def main(argv):
    if len(argv) == 2 and argv[1].isdigit():
        print(json.dumps(bike_object(int(argv[1])), indent=1))
        return 0
    if len(argv) == 3 and argv[1] in ("--scenes", "--check"):
        stale = []
        for name, make in SCENES.items():
            path = os.path.join(argv[2], name + ".json")
            text = scene_text(make())
            if argv[1] == "--scenes":
                with open(path, "w") as f:
                    f.write(text)
            else:
                try:
                    with open(path) as f:
                        if f.read() != text:
                            stale.append(path)
                except OSError:
                    stale.append(path)
        for path in stale:
            print(f"{path}: out of date; run tools/bike_models.py --scenes scenes", file=sys.stderr)
        return 1 if stale else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

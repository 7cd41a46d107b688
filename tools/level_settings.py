"""Where a level is: the three settings of the courses, each with its own sky, fog, light,
ground, road colours and scenery.

    harbour  a harbour by day: the road runs on quays over the sea between container stacks,
             cranes and a lighthouse
    canyon   a canyon at sunset: a ridge road high above a river, mesas and spires in warm light
    works    an industrial site at dusk: raised roads over a dark yard of tanks, chimneys and
             sodium lamps

Each setting gives `look()` (the RenderSettings and sun), the road's colours and its ground
level, and `scenery(path, rng, clear)`: objects that tell where you are, kept off the road
(`clear(x, z, r)` says whether a circle of radius r there stays clear of it).
"""
import math

import look
from scene_json import obj


def r3(v):
    return [round(x, 3) for x in v]


def prop(name, primitive, size, pos, color, rot=None, emissive=0.0, children=()):
    """A piece of scenery: drawn, not solid (the road and its kerbs are what a bike meets)."""
    comps = [{"type": "MeshFilter", "primitive": primitive, "size": r3(size)},
             dict({"type": "MeshRenderer", "color": color}, **({"emissive": emissive} if emissive else {}))]
    o = obj(name, comps, children, position=r3(pos))
    if rot:
        o["rotation"] = r3(rot)
    return o


def middle(path):
    """The middle of the course's ground plan and how far its road reaches from it: what is
    far off all round (a shore, a canyon rim, a skyline) stands beyond that."""
    xs = [f.x for f in path.samples]
    zs = [f.z for f in path.samples]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    return cx, cz, max(math.hypot(f.x - cx, f.z - cz) for f in path.samples)


def spots(path, rng, count, near, far, clear, radius, tries=40):
    """Up to `count` places beside the course, `near` to `far` metres from its line."""
    out = []
    length = path.length
    for _ in range(count):
        for _ in range(tries):
            f = path.sample_at(rng.uniform(-40, length + 60))
            side = rng.choice((-1, 1))
            d = rng.uniform(near, far)
            r = f.right()
            x, z = f.x + r[0] * side * d, f.z + r[2] * side * d
            if clear(x, z, radius) and all((x - a) ** 2 + (z - b) ** 2 > (radius + c + 2) ** 2 for a, b, c in out):
                out.append((x, z, radius))
                break
    return [(x, z) for x, z, _ in out]


class Harbour:
    name = "harbour"
    song = "harbour"
    ground = -3.2  # the sea
    road = [0.30, 0.31, 0.34, 1.0]
    deck = [0.55, 0.38, 0.2, 1.0]
    gravel = [0.62, 0.58, 0.5, 1.0]
    sides = [0.62, 0.62, 0.6, 1.0]  # quay walls
    kerbs = ([0.85, 0.18, 0.16, 1.0], [0.96, 0.96, 0.96, 1.0])
    water = [0.1, 0.36, 0.62, 1.0]

    @staticmethod
    def flyer():
        """The harbour's news helicopter."""
        red = [0.85, 0.2, 0.15, 1]
        return [prop("Cabin", "capsule", [1.6, 3.6, 1.6], [0, 0, 0], red, rot=[90, 0, 0]),
                prop("Tail", "box", [0.3, 0.3, 3.2], [0, 0.3, -2.8], red),
                prop("Rotor", "box", [6.0, 0.08, 0.3], [0, 1.0, 0], [0.15, 0.15, 0.15, 1]),
                prop("Lamp", "sphere", [0.3, 0.3, 0.3], [0, -0.8, 0.9], [1.0, 1.0, 0.8, 1], emissive=1.0)]

    @staticmethod
    def flock():
        """Gulls."""
        return [prop("Gull%d" % k, "box", [0.9, 0.05, 0.25], [x, y, z], [0.95, 0.95, 0.95, 1], rot=[0, 0, r])
                for k, (x, y, z, r) in enumerate([(0, 0, 0, 8), (1.6, -0.4, -1.2, -6), (-1.4, 0.3, -1.8, 10)])]

    @staticmethod
    def look():
        return ({"type": "RenderSettings", "skyTopColor": [0.26, 0.5, 0.88, 1], "skyHorizonColor": [0.78, 0.88, 0.97, 1],
                 "skyGroundColor": [0.7, 0.82, 0.92, 1], "ambientSkyColor": [0.62, 0.72, 0.86, 1],
                 "ambientGroundColor": [0.36, 0.42, 0.5, 1], "ambientIntensity": 0.5, "fogColor": [0.78, 0.87, 0.96, 1],
                 "fogStart": 90, "fogEnd": 420},
                {"type": "Light", "color": [1.0, 0.97, 0.9, 1], "intensity": 1.15}, [52, 35, 0])

    @staticmethod
    def scenery(path, rng, clear):
        out = []
        boxes = [[0.8, 0.2, 0.15, 1], [0.15, 0.35, 0.7, 1], [0.1, 0.55, 0.35, 1], [0.9, 0.55, 0.1, 1],
                 [0.55, 0.55, 0.58, 1]]
        for k, (x, z) in enumerate(spots(path, rng, 14, 16, 45, clear, 9)):
            stacks = []
            yaw = rng.uniform(0, 180)
            for j in range(rng.randint(2, 5)):
                high = rng.randint(1, 3)
                for h in range(high):
                    stacks.append(prop("Container%d" % (j * 3 + h), "box", [2.5, 2.6, 6.1],
                                       [j * 2.7 - 5, -0.5 + 1.3 + h * 2.6, 0], rng.choice(boxes)))
            out.append(obj("Stack%d" % k, [], [prop("Quay", "box", [16, 2.6, 10], [0, -1.8, 0], Harbour.sides)] + stacks,
                           position=r3([x, 0, z]), rotation=[0, round(yaw, 1), 0]))
        for k, (x, z) in enumerate(spots(path, rng, 4, 25, 60, clear, 8)):
            yellow = [0.95, 0.75, 0.1, 1]
            out.append(obj("Crane%d" % k, [], [
                prop("Base", "box", [12, 2.6, 8], [0, -1.8, 0], Harbour.sides),
                prop("LegA", "box", [0.8, 22, 0.8], [-4, 10.5, -3], yellow),
                prop("LegB", "box", [0.8, 22, 0.8], [4, 10.5, -3], yellow),
                prop("LegC", "box", [0.8, 22, 0.8], [-4, 10.5, 3], yellow),
                prop("LegD", "box", [0.8, 22, 0.8], [4, 10.5, 3], yellow),
                prop("Deck", "box", [10, 1.6, 8], [0, 21.5, 0], yellow),
                prop("Boom", "box", [1.2, 1.2, 34], [0, 22.5, 10], yellow),
                prop("Cab", "box", [2.5, 2.2, 2.5], [0, 19.5, 3.5], [0.85, 0.2, 0.15, 1]),
            ], position=r3([x, 0, z]), rotation=[0, round(rng.uniform(0, 360), 1), 0]))
        for k, (x, z) in enumerate(spots(path, rng, 1, 60, 90, clear, 8)):
            bands = [prop("Band%d" % b, "cylinder", [4.2 - b * 0.3, 4, 4.2 - b * 0.3], [0, 1 + b * 4, 0],
                          [0.85, 0.15, 0.12, 1] if b % 2 else [0.97, 0.97, 0.95, 1]) for b in range(5)]
            out.append(obj("Lighthouse", [], [prop("Rock", "cylinder", [14, 4, 14], [0, -2.5, 0], [0.45, 0.43, 0.4, 1])]
                           + bands + [prop("Lamp", "sphere", [2.4, 2.4, 2.4], [0, 20.5, 0], [1.0, 0.95, 0.6, 1], emissive=1.0)],
                           position=r3([x, 0, z])))
        for k, (x, z) in enumerate(spots(path, rng, 6, 20, 70, clear, 6)):
            hull = rng.choice([[0.9, 0.9, 0.92, 1], [0.2, 0.3, 0.55, 1], [0.75, 0.2, 0.15, 1]])
            out.append(obj("Boat%d" % k, [], [
                prop("Hull", "box", [3.2, 1.6, 9], [0, -2.6, 0], hull),
                prop("Cabin", "box", [2.4, 1.8, 3], [0, -1.0, -1], [0.95, 0.95, 0.95, 1]),
                prop("Mast", "cylinder", [0.15, 6, 0.15], [0, 1.0, 1.5], [0.6, 0.6, 0.6, 1]),
            ], position=r3([x, 0, z]), rotation=[0, round(rng.uniform(0, 360), 1), 0]))
        for k, (x, z) in enumerate(spots(path, rng, 10, 9, 30, clear, 1)):
            # A round float riding low in the water with a thin mast and its lamp: a red or
            # green bottle standing upright on the sea looked like a scoring object out of reach.
            colour = [0.85, 0.15, 0.1, 1] if k % 2 else [0.1, 0.6, 0.25, 1]
            sea = Harbour.ground
            out.append(obj("Buoy%d" % k, [], [
                prop("Float", "sphere", [1.5, 0.9, 1.5], [0, sea + 0.15, 0], colour),
                prop("Band", "cylinder", [1.2, 0.12, 1.2], [0, sea + 0.5, 0], [0.95, 0.95, 0.92, 1]),
                prop("Mast", "cylinder", [0.1, 1.4, 0.1], [0, sea + 1.2, 0], [0.2, 0.2, 0.22, 1]),
                prop("Lamp", "sphere", [0.22, 0.22, 0.22], [0, sea + 1.95, 0], [1.0, 0.9, 0.6, 1], emissive=1.0),
            ], position=r3([x, 0, z])))
        # Sandbanks with palms out in the bay.
        for k, (x, z) in enumerate(spots(path, rng, 8, 20, 70, clear, 7)):
            out.append(look.island("Island%d" % k, [x, 0, z], seed=int(1000 + k + 37 * len(path.samples)),
                                   sea_level=Harbour.ground))
        # The far shore all round: low green hills and a town's white blocks.
        cx, cz, reach = middle(path)
        for k in range(16):
            a = 2 * math.pi * k / 16 + rng.uniform(-0.1, 0.1)
            d = reach + rng.uniform(150, 200)
            out.append(prop("Shore%d" % k, "sphere", [rng.uniform(90, 160), rng.uniform(25, 50), 60],
                            [cx + math.sin(a) * d, -6, cz + math.cos(a) * d], [0.42, 0.55, 0.38, 1],
                            rot=[0, math.degrees(a) + 90, 0]))
        return out


class Canyon:
    name = "canyon"
    song = "canyon"
    ground = -14.0  # the canyon floor, far below the ridge road
    road = [0.36, 0.3, 0.28, 1.0]
    deck = [0.5, 0.34, 0.18, 1.0]
    gravel = [0.74, 0.5, 0.32, 1.0]
    sides = [0.66, 0.34, 0.2, 1.0]  # red rock
    kerbs = ([0.92, 0.55, 0.12, 1.0], [0.2, 0.16, 0.14, 1.0])
    water = [0.15, 0.38, 0.45, 1.0]

    @staticmethod
    def flyer():
        """A hawk riding the evening air over the canyon."""
        brown = [0.35, 0.22, 0.12, 1]
        return [prop("Body", "capsule", [0.4, 1.2, 0.4], [0, 0, 0], brown, rot=[90, 0, 0]),
                prop("Wings", "box", [3.2, 0.06, 0.7], [0, 0.05, 0], [0.3, 0.2, 0.1, 1], rot=[0, 0, 6])]

    @staticmethod
    def flock():
        """Crows over the canyon."""
        return [prop("Crow%d" % k, "box", [0.8, 0.05, 0.22], [x, y, z], [0.08, 0.07, 0.07, 1], rot=[0, 0, r])
                for k, (x, y, z, r) in enumerate([(0, 0, 0, -8), (1.3, 0.5, -1.5, 6), (-1.2, -0.3, -1.1, 12)])]

    @staticmethod
    def look():
        return ({"type": "RenderSettings", "skyTopColor": [0.22, 0.16, 0.42, 1], "skyHorizonColor": [1.0, 0.56, 0.3, 1],
                 "skyGroundColor": [0.85, 0.45, 0.3, 1], "ambientSkyColor": [0.7, 0.5, 0.55, 1],
                 "ambientGroundColor": [0.55, 0.3, 0.2, 1], "ambientIntensity": 0.5, "fogColor": [0.92, 0.55, 0.38, 1],
                 "fogStart": 70, "fogEnd": 360},
                {"type": "Light", "color": [1.0, 0.66, 0.4, 1], "intensity": 1.05}, [16, -55, 0])

    @staticmethod
    def scenery(path, rng, clear):
        out = []
        rock = [[0.72, 0.36, 0.2, 1], [0.62, 0.3, 0.18, 1], [0.8, 0.48, 0.28, 1]]
        for k, (x, z) in enumerate(spots(path, rng, 14, 45, 200, clear, 22)):
            r = rng.uniform(12, 30)
            h = rng.uniform(22, 50)
            c = rng.choice(rock)
            out.append(obj("Mesa%d" % k, [], [
                prop("Body", "cylinder", [r * 2, h, r * 2], [0, -14 + h / 2, 0], c),
                prop("Cap", "cylinder", [r * 2.2, 2.5, r * 2.2], [0, -14 + h + 1.2, 0], [0.55, 0.28, 0.17, 1]),
            ], position=r3([x, 0, z])))
        for k, (x, z) in enumerate(spots(path, rng, 12, 14, 60, clear, 3)):
            h = rng.uniform(18, 34)
            out.append(prop("Spire%d" % k, "cylinder", [rng.uniform(2.5, 4.5), h, rng.uniform(2.5, 4.5)],
                            [x, -14 + h / 2, z], rng.choice(rock)))
        for k, (x, z) in enumerate(spots(path, rng, 10, 9, 14, clear, 1)):
            # Cacti on rock shelves beside the road.
            green = [0.2, 0.45, 0.22, 1]
            out.append(obj("Cactus%d" % k, [], [
                prop("Shelf", "cylinder", [4, 14, 4], [0, -7.5, 0], rng.choice(rock)),
                prop("Stem", "capsule", [0.6, 3.2, 0.6], [0, 1.6, 0], green),
                prop("ArmA", "capsule", [0.4, 1.4, 0.4], [0.55, 2.0, 0], green, rot=[0, 0, -35]),
                prop("ArmB", "capsule", [0.4, 1.2, 0.4], [-0.5, 1.5, 0], green, rot=[0, 0, 35]),
            ], position=r3([x, 0, z])))
        # The river along the floor, under the road's jumps and beside it.
        cx, cz, reach = middle(path)
        out.append(prop("Floor", "plane", [1400, 1, 1400], [cx, -14, cz], [0.7, 0.42, 0.26, 1]))
        for k in range(18):
            a = 2 * math.pi * k / 18 + rng.uniform(-0.1, 0.1)
            d = reach + rng.uniform(160, 240)
            h = rng.uniform(40, 90)
            out.append(prop("Rim%d" % k, "box", [rng.uniform(120, 180), h, 40], [cx + math.sin(a) * d, -14 + h / 2, cz + math.cos(a) * d],
                            rng.choice(rock), rot=[0, math.degrees(a), 0]))
        return out


class Works:
    name = "works"
    song = "works"
    ground = -6.0  # the yard under the raised roads
    road = [0.22, 0.22, 0.24, 1.0]
    deck = [0.35, 0.37, 0.4, 1.0]  # steel grating
    gravel = [0.4, 0.38, 0.35, 1.0]
    sides = [0.3, 0.31, 0.34, 1.0]
    kerbs = ([0.95, 0.78, 0.1, 1.0], [0.12, 0.12, 0.13, 1.0])
    water = [0.12, 0.22, 0.16, 1.0]

    @staticmethod
    def flyer():
        """The site's camera drone, its lamps on."""
        grey = [0.25, 0.26, 0.3, 1]
        return [prop("Hub", "box", [0.8, 0.25, 0.8], [0, 0, 0], grey),
                prop("ArmA", "box", [2.2, 0.08, 0.12], [0, 0, 0], grey, rot=[0, 45, 0]),
                prop("ArmB", "box", [2.2, 0.08, 0.12], [0, 0, 0], grey, rot=[0, -45, 0]),
                prop("Light", "sphere", [0.25, 0.25, 0.25], [0, -0.2, 0.4], [0.3, 1.0, 0.5, 1], emissive=1.0)]

    @staticmethod
    def flock():
        """Sparks blown off the furnaces."""
        return [prop("Spark%d" % k, "sphere", [0.18, 0.18, 0.18], [x, y, z], [1.0, 0.6, 0.2, 1], emissive=1.0)
                for k, (x, y, z) in enumerate([(0, 0, 0), (0.9, 0.6, -0.7), (-0.8, 1.1, -1.3), (0.4, -0.5, -1.9)])]

    @staticmethod
    def look():
        return ({"type": "RenderSettings", "skyTopColor": [0.06, 0.07, 0.18, 1], "skyHorizonColor": [0.62, 0.36, 0.42, 1],
                 "skyGroundColor": [0.3, 0.22, 0.28, 1], "ambientSkyColor": [0.4, 0.42, 0.6, 1],
                 "ambientGroundColor": [0.3, 0.24, 0.2, 1], "ambientIntensity": 0.55, "fogColor": [0.36, 0.28, 0.34, 1],
                 "fogStart": 45, "fogEnd": 280},
                {"type": "Light", "color": [0.85, 0.7, 0.85, 1], "intensity": 0.6}, [20, 120, 0])

    @staticmethod
    def scenery(path, rng, clear):
        out = []
        cx, cz, reach = middle(path)
        out.append(prop("Yard", "plane", [1200, 1, 1200], [cx, -6, cz], [0.2, 0.2, 0.21, 1]))
        for k, (x, z) in enumerate(spots(path, rng, 8, 12, 40, clear, 7)):
            out.append(prop("Pool%d" % k, "cylinder", [14, 0.1, 14], [x, -5.95, z], Works.water))
        for k, (x, z) in enumerate(spots(path, rng, 10, 22, 90, clear, 9)):
            r = rng.uniform(5, 9)
            h = rng.uniform(8, 15)
            out.append(obj("Tank%d" % k, [], [
                prop("Body", "cylinder", [r * 2, h, r * 2], [0, -6 + h / 2, 0], rng.choice([[0.75, 0.75, 0.72, 1], [0.5, 0.52, 0.55, 1]])),
                prop("Roof", "sphere", [r * 2, 2.5, r * 2], [0, -6 + h, 0], [0.6, 0.6, 0.62, 1]),
                prop("Ring", "cylinder", [r * 2.05, 0.6, r * 2.05], [0, -6 + h * 0.6, 0], [0.85, 0.3, 0.1, 1]),
            ], position=r3([x, 0, z])))
        for k, (x, z) in enumerate(spots(path, rng, 6, 40, 140, clear, 4)):
            h = rng.uniform(35, 60)
            bands = [prop("Band%d" % b, "cylinder", [3.6, h / 6, 3.6], [0, -6 + h / 12 + b * h / 6, 0],
                          [0.75, 0.15, 0.12, 1] if b % 2 else [0.8, 0.8, 0.78, 1]) for b in range(6)]
            out.append(obj("Chimney%d" % k, [], bands + [
                prop("Beacon", "sphere", [1.2, 1.2, 1.2], [0, -6 + h + 0.6, 0], [1.0, 0.15, 0.1, 1], emissive=1.0),
                prop("Smoke", "sphere", [9, 6, 9], [2, -6 + h + 5, 1], [0.45, 0.42, 0.45, 1]),
            ], position=r3([x, 0, z])))
        for k, (x, z) in enumerate(spots(path, rng, 8, 20, 70, clear, 10)):
            out.append(obj("Shed%d" % k, [], [
                prop("Walls", "box", [18, 10, 12], [0, -1, 0], rng.choice([[0.36, 0.4, 0.45, 1], [0.45, 0.36, 0.3, 1]])),
                prop("Roof", "box", [19, 0.8, 13], [0, 4.3, 0], [0.2, 0.2, 0.22, 1]),
                prop("Window", "box", [12, 1.2, 12.2], [0, 1.5, 0], [1.0, 0.78, 0.4, 1], emissive=0.9),
            ], position=r3([x, 0, z]), rotation=[0, round(rng.uniform(0, 180), 1), 0]))
        # Sodium lamps along the road, on alternating sides.
        s = 20.0
        k = 0
        while s < path.length - 10:
            f = path.sample_at(s)
            if f.width > 0:
                side = 1 if k % 2 else -1
                r = f.right()
                d = f.width / 2 + 0.9
                x, z = f.x + r[0] * side * d, f.z + r[2] * side * d
                top = f.y + 7.5
                out.append(obj("Lamp%d" % k, [], [
                    prop("Pole", "cylinder", [0.22, top + 6, 0.22], [0, (top - 6) / 2, 0], [0.25, 0.25, 0.27, 1]),
                    prop("Head", "box", [0.5, 0.25, 1.2], [-side * 0.5 * r[0], top, -side * 0.5 * r[2]], [1.0, 0.68, 0.3, 1],
                         emissive=1.0),
                ], position=r3([x, 0, z])))
                k += 1
            s += 36.0
        for k in range(18):
            a = 2 * math.pi * k / 18 + rng.uniform(-0.1, 0.1)
            d = reach + rng.uniform(120, 180)
            h = rng.uniform(20, 45)
            out.append(prop("Skyline%d" % k, "box", [rng.uniform(40, 90), h, 30], [cx + math.sin(a) * d, -6 + h / 2, cz + math.cos(a) * d],
                            [0.12, 0.12, 0.16, 1], rot=[0, math.degrees(a), 0]))
        return out


SETTINGS = {s.name: s for s in (Harbour, Canyon, Works)}

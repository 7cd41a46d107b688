"""A level's course as scene objects: the road on its line (a CourseRoad and its meshes),
the obstacles, the scoring objects, the gates, the end point with the run-off past it, the
crash zones and the scenery of the level's setting.

    c = Course(7)
    c.objects()      # root objects for the level scene
    c.start          # where the bikes stand, and their heading
    c.scoring        # (kind, object) of every scoring object
"""
import math
import random

import catalogue
import course_layout as cl
import look
import props
from course_layout import Path
import courses
from courses import COURSES, FINISH_STRAIGHT, RUNOFF
from level_settings import SETTINGS, prop
from scene_json import ORANGE, WHITE, YELLOW, obj

# Points of each scoring object: the catalogue's, which GetPoints gives too.
POINTS = catalogue.POINTS
KINDS = ["box", "football", "bottle", "egg", "coca", "block", "plan", "bottlePref", "plus"]
KERB_WIDTH = 0.5
# Where a scoring object may stand: within REACH of the road's line, so a rider who keeps to
# the line and swerves a little meets it (a bike and rider are about 0.9 m wide), and
# KERB_ROOM or more from a kerb, so that one who does keeps off the kerb.
REACH = 0.8
KERB_ROOM = 1.2
# The river or pool under a jump away from the sea: across the course and along it, m; its
# crash zone is a layer this thick on top of the dry floor's.
RIVER = (60.0, 30.0)
RIVER_ABOVE = 1.0
# The chase camera keeps a sphere clear round itself by a cast against what is solid. It rides
# up to CAMERA_SIDE metres beyond a kerb (round a bend, after a slide) and from the road up
# to CAMERA_TOP above it: whatever is drawn in that space has a collider, or the view passes
# through it.
CAMERA_SIDE = 6.0
CAMERA_TOP = 4.5
# A gate's trigger counts the first body that touches it: nothing stands within this of one.
GATE_CLEAR = 3.0


def r3(v):
    return [round(x, 3) for x in v]


def solid(name, primitive, size, pos, color, collider="box", tag=None, rot=None, body=None, emissive=0.0,
          trigger=False, children=()):
    comps = [{"type": "MeshFilter", "primitive": primitive, "size": r3(size)},
             dict({"type": "MeshRenderer", "color": color}, **({"emissive": emissive} if emissive else {}))]
    if collider == "box":
        comps.append(dict({"type": "BoxCollider", "size": r3(size)}, **({"isTrigger": True} if trigger else {})))
    elif collider == "sphere":
        comps.append(dict({"type": "SphereCollider", "radius": round(size[0] / 2, 3)},
                          **({"isTrigger": True} if trigger else {})))
    elif collider == "mesh":
        comps.append({"type": "MeshCollider"})
    if body is not None:
        comps.append(dict({"type": "Rigidbody"}, **body))
    o = obj(name, comps, children, position=r3(pos))
    if tag:
        o["tag"] = tag
    if rot:
        o["rotation"] = r3(rot)
    return o


def zone(name, size, pos, tag=None, components=(), rot=None, center=None):
    """An invisible trigger volume."""
    box = {"type": "BoxCollider", "isTrigger": True, "size": r3(size)}
    if center:
        box["center"] = r3(center)
    o = obj(name, [box] + list(components), position=r3(pos))
    if rot:
        o["rotation"] = r3(rot)
    if tag:
        o["tag"] = tag
    return o


# The scoring objects: model, size, colour, collider and mass (None: no body). Each stands on
# the road at its foot. A plank stands on edge, tall enough for the bike's frame to meet it,
# not only its wheels; a round egg standing on its end would topple and roll away, so its
# body is a block; a pickup is passed through: a glowing trigger without a body.
SCORERS = {
    "football": ("sphere", [0.7, 0.7, 0.7], WHITE, "sphere", 0.45),
    "bottle": ("cylinder", [0.3, 0.8, 0.3], [0.2, 0.7, 0.3, 1], "box", 0.3),
    "bottlePref": ("cylinder", [0.4, 1.1, 0.4], [0.1, 0.45, 0.9, 1], "box", 0.4),
    "coca": ("cylinder", [0.35, 0.6, 0.35], [0.85, 0.1, 0.1, 1], "box", 0.2),
    "box": ("box", [1.0, 1.0, 1.0], [0.55, 0.38, 0.2, 1], "box", 1.2),
    "plan": ("box", [2.2, 0.55, 0.3], [0.75, 0.6, 0.35, 1], "box", 0.8),
    "block": ("box", [0.8, 0.8, 0.8], [0.6, 0.6, 0.65, 1], "box", 1.0),
    "egg": ("sphere", [0.45, 0.6, 0.45], [0.98, 0.95, 0.85, 1], "box", 0.15),
    "plus": ("sphere", [0.9, 0.9, 0.9], [0.2, 1.0, 0.4, 1], "sphere", None),
}


# kg: a traffic cone, light enough to be knocked away by a bike (the bike and rider weigh 160
# to 190 kg), heavy enough not to fly off at a touch.
CONE_MASS = 4.0


def scorer(kind, name, pos, yaw):
    """One scoring object of its kind, resting on the road at `pos` (its foot), across the course."""
    primitive, size, color, collider, mass = SCORERS[kind]
    x, y, z = pos
    if kind == "plus":
        return solid(name, primitive, size, [x, y + 1.0, z], color, collider, kind, emissive=0.8, trigger=True)
    # A ball is held by its zone until it lies in the world (see the level's ball zones).
    body = {"mass": mass, "isKinematic": True} if kind == "football" else {"mass": mass}
    return solid(name, primitive, size, [x, y + size[1] / 2, z], color, collider, kind, body=body,
                 rot=None if kind == "football" else [0, yaw, 0])


class Grid:
    """Course frames by 20 m cell, for asking what lies near a point."""

    def __init__(self, samples, cell=20.0):
        self.cell = cell
        self.cells = {}
        for f in samples:
            self.cells.setdefault((int(math.floor(f.x / cell)), int(math.floor(f.z / cell))), []).append(f)

    def near(self, x, z, r):
        c = self.cell
        k = int(math.ceil(r / c))
        cx, cz = int(math.floor(x / c)), int(math.floor(z / c))
        for i in range(cx - k, cx + k + 1):
            for j in range(cz - k, cz + k + 1):
                yield from self.cells.get((i, j), ())


class Course:
    def __init__(self, n):
        self.n = n
        row = catalogue.level(n)
        self.title, setting = row["course"], row["setting"]
        if self.title not in COURSES:
            catalogue.fail("/levels/%d/course" % (n - 1), 'level %d: no course "%s" in tools/courses.py' % (n, self.title))
        if setting not in SETTINGS:
            catalogue.fail("/levels/%d/setting" % (n - 1), 'level %d: no setting "%s" in tools/level_settings.py (it has %s)'
                           % (n, setting, ", ".join(sorted(SETTINGS))))
        width, pieces = COURSES[self.title]
        self.setting = SETTINGS[setting]
        self.rng = random.Random(1000 + n)
        p = self.path = Path(width=width)
        self.slaloms = []
        for piece in pieces:
            kind, args = piece[0], piece[1:]
            if kind == "slalom":
                rows, spacing = args
                self.slaloms.append((p.straight(rows * spacing), rows * spacing, rows))
            else:
                getattr(p, kind)(*args)
        p.straight(FINISH_STRAIGHT)
        self.end_s = p.s
        p.runoff(RUNOFF)
        self.grid = Grid(p.samples)
        self.check_layout()
        self.check_bridges()
        self.check_landings()
        self.obstacles = []
        self.scoring = []
        self.bodies = []  # (course distance, name, position) of everything loose on the road
        self.gates = []
        self.lay_slaloms()
        self.place_scoring()
        self.place_gates()
        self.check_scoring()
        self.check_gates()

    # -- checks

    def check_layout(self):
        """The road never runs into or over itself: a course is one road, not a knot."""
        for f in self.path.samples[::2]:
            for g in self.grid.near(f.x, f.z, 30):
                if abs(g.s - f.s) < 60:
                    continue
                d = math.hypot(f.x - g.x, f.z - g.z)
                if d < (max(f.width, 3) + max(g.width, 3)) / 2 + 2 * KERB_WIDTH + 6:
                    raise ValueError("Level%d: the road at %.0f m passes %.1f m from itself at %.0f m" % (self.n, f.s, d, g.s))

    def bridges(self):
        """(start, end, deck width, kerbed) of every bridge, in course order."""
        out = []
        for kind, a, b in self.path.features:
            if kind != "bridge":
                continue
            deck = [f for f in self.path.samples if a < f.s < b]
            out.append((a, b, min(f.width for f in deck), self.path.sample_at((a + b) / 2).kerb > 0))
        return out

    def approach_speed(self, s):
        """The fastest a bike reaches course distance s, from the bends behind it."""
        ss = self.path.samples
        curv = [(s - f.s, math.radians(g.heading - f.heading) / (g.s - f.s))
                for f, g in zip(ss, ss[1:]) if s - courses.LOOK_BACK <= f.s < s and g.s > f.s]
        return courses.approach_speed(curv, max(b["tuning"]["topSpeed"] for b in catalogue.BIKES) / 3.6)

    def check_bridges(self):
        """Every deck as wide as a person needs at the speed a bike gets onto it, and kerbed (so
        railed); before the narrow bridges begin, every one as wide as its road."""
        for a, b, deck, kerbed in self.bridges():
            road = self.path.sample_at(a - 1.0).width
            v = self.approach_speed(a)
            need = min(road, courses.bridge_min_width(v))
            if deck < need - 1e-6:
                raise ValueError("Level%d: the bridge at %.0f m is %.1f m wide; a bike reaching it at %.0f km/h needs %.1f m"
                                 % (self.n, a, deck, v * 3.6, need))
            if not kerbed:
                raise ValueError("Level%d: the bridge at %.0f m is kerbless; every deck has kerbs and railings a bike "
                                 "cannot cross" % (self.n, a))
            if self.n < courses.FIRST_NARROW_LEVEL and deck < road - 1e-6:
                raise ValueError("Level%d: the bridge at %.0f m is %.1f m wide on a %.1f m road; before Level %d a "
                                 "bridge keeps its road's width" % (self.n, a, deck, road, courses.FIRST_NARROW_LEVEL))

    def jumps(self):
        """(lip, far edge, runout needed, straight there) of every jump, in course order."""
        p = self.path
        out = []
        feats = p.features
        for i, (kind, a, b) in enumerate(feats):
            if kind != "gap" or i == 0 or feats[i - 1][0] != "kicker":
                continue
            ka, kb = feats[i - 1][1], feats[i - 1][2]
            foot, lip, far = p.sample_at(ka), p.sample_at(kb), p.sample_at(b + 0.5)
            # The kicker rises as the square of the way along it: its slope at the lip is twice
            # its mean.
            slope = 2.0 * (lip.y - foot.y) / (kb - ka)
            need = courses.landing_runout(slope, lip.y - far.y, b - a)
            out.append((kb, b, need, self.straight_from(b, need)))
        return out

    def straight_from(self, s0, most):
        """How far the road runs on from s0, up to `most` metres, straight, level across, as
        wide as the course's road, and neither a bridge, a slalom nor another jump."""
        width = self.path.width
        slaloms = [(a, a + n) for a, n, _ in self.slaloms]
        prev = None
        for f in self.path.samples:
            if f.s <= s0:
                prev = f
                continue
            turned = prev is not None and abs(f.heading - prev.heading) > 1e-3
            if (turned or abs(f.bank) > 1e-3 or f.width < width - 1e-6 or f.material != cl.ROAD
                    or f.feature in ("kicker", "gap", "bridge") or any(a <= f.s <= b for a, b in slaloms)):
                return max(0.0, (prev.s if prev else s0) - s0)
            if f.s - s0 >= most:
                return f.s - s0
            prev = f
        return self.path.length - s0

    def check_landings(self):
        """Every jump lands on a straight as long as a bike's flight and its settling need."""
        for lip, far, need, straight in self.jumps():
            if straight < need - 1e-6:
                raise ValueError("Level%d: the jump at %.0f m lands on %.0f m of straight road past its gap; a bike "
                                 "leaving it at %.0f km/h needs %.0f m" % (self.n, lip, straight,
                                                                            courses.JUMP_SPEED * 3.6, need))

    def clear(self, x, z, r):
        """Whether a circle of radius r at (x, z) keeps off the road and its edges."""
        for f in self.grid.near(x, z, r + 20):
            if math.hypot(f.x - x, f.z - z) < max(f.width, 4) / 2 + KERB_WIDTH + r + 3:
                return False
        return True

    # -- obstacles, objects and gates

    def lay_slaloms(self):
        """Rows of cones standing out from alternating kerbs: the rider weaves through the gaps."""
        for k, (s0, length, rows) in enumerate(self.slaloms):
            for row in range(rows):
                s = s0 + (row + 0.5) * length / rows
                f = self.path.sample_at(s)
                side = 1 if (row + k) % 2 else -1
                half = f.width / 2
                # From the kerb to short of the middle: the other half of the road is the way.
                l = side * (half - 0.45)
                j = 0
                while side * l > 0.8:
                    # A light body: a bike riding into it knocks it away and rides on, slower.
                    self.bodies.append((s, "Cone%d_%d_%d" % (k, row, j), f.at(l, 0.5)))
                    self.obstacles.append(look.prop(solid("Cone%d_%d_%d" % (k, row, j), "cylinder",
                                                                 [0.7, 1.0, 0.7], f.at(l, 0.5), ORANGE,
                                                                 rot=[0, f.heading, 0], body={"mass": CONE_MASS}), "cone"))
                    l -= side * 1.0
                    j += 1
                # A prize in the gap, on the line through it.
                gap_l = -side * (half + 0.6) / 2
                self.add_scorer(self.kind(), s, gap_l)

    def kind(self):
        k = KINDS[(len(self.scoring) * 5 + self.n) % len(KINDS)]
        return k

    def add_scorer(self, kind, s, l):
        f = self.path.sample_at(s)
        # However far out the pattern asks, within a swerving rider's reach.
        reach = min(REACH, f.width / 2 - KERB_ROOM)
        l = max(-reach, min(reach, l))
        if kind == "football" and not self.path.flat(s, 1.0, level=True):
            kind = "box"  # a ball rolls away from anywhere but dead level road
        name = "%s%d" % (kind[0].upper() + kind[1:], len(self.scoring) + 1)
        self.bodies.append((s, name, f.at(l)))
        self.scoring.append((kind, look.prop(scorer(kind, name, f.at(l), round(f.heading, 2)), kind)))

    def place_scoring(self):
        """Groups of objects on the level straights: never on a run-up, a ramp, a bridge or a
        bend, nor on the start grid or the last stretch to the end point."""
        p = self.path
        s = 30.0
        group = 0
        while s < self.end_s - FINISH_STRAIGHT:
            # Clear of a jump's run-up: a hit there costs the speed the jump needs.
            ok = (p.flat(s, 3.0) and not p.near(s, ("kicker",), 6, 45) and not p.near(s, ("gap",), 15, 0)
                  and not p.near(s, ("bridge",), 8, 8)
                  and not any(a - 4 <= s <= a + b + 4 for a, b, _ in self.slaloms))
            if not ok:
                s += 2.0
                continue
            f = p.sample_at(s)
            half = f.width / 2 - 1.6
            # Later levels put them nearer the kerbs, and in pairs across the road: the second a
            # few metres on, so that one knocked flying does not knock the other off its spot.
            pattern = (group + self.n) % 3
            if pattern == 0:
                offsets = [(0.0, 0.0)]
            elif pattern == 1:
                spread = half * min(0.85, 0.55 + 0.02 * self.n)
                offsets = [(-spread, 0.0), (spread, 4.0)] if p.flat(s + 4.0, 3.0) else [(-spread, 0.0)]
            else:
                side = 1 if group % 2 else -1
                offsets = [(side * half * min(0.9, 0.3 + 0.05 * self.n), 0.0)]
            # Within reach of the line whatever the level's number: a wide road of a late level
            # would otherwise spread them past what check_scoring allows.
            reach = min(REACH, f.width / 2 - KERB_ROOM)
            for l, ahead in offsets:
                self.add_scorer(self.kind(), s + ahead, max(-reach, min(reach, l)))
            group += 1
            s += 9.0 + (group % 2) * 3.0

    def place_gates(self):
        p = self.path
        s = 60.0
        while s < self.end_s - 50:
            f = p.sample_at(s)
            if (f.width >= 5 and not p.near(s, ("kicker", "gap"), 8, 12)
                    and not any(abs(b - s) < GATE_CLEAR + 1.0 for b, _, _ in self.bodies)):
                self.gates.append(self.solid_for_camera([self.gate_arch("Gate%d" % (len(self.gates) + 1), f)])[0])
                s += 75.0
            else:
                s += 5.0

    def check_scoring(self):
        """Every scoring object stands on the road, near its line and clear of its kerbs,
        measured afresh from the road's frames nearest to it."""
        for kind, o in self.scoring:
            x, y, z = o["position"]
            foot = y - (1.0 if kind == "plus" else SCORERS[kind][1][1] / 2)
            f = min(self.grid.near(x, z, 2.0), key=lambda g: (g.x - x) ** 2 + (g.z - z) ** 2, default=None)
            where = "Level%d: %s at (%.1f, %.1f, %.1f)" % (self.n, o["name"], x, y, z)
            if f is None or f.width <= 0 or f.feature == "gap" or math.hypot(f.x - x, f.z - z) > f.width / 2 + KERB_WIDTH:
                raise ValueError(where + " stands off the road")
            r = f.right()
            lateral = (x - f.x) * r[0] + (z - f.z) * r[2]
            lateral /= max(math.cos(math.radians(f.bank)), 0.5)
            limit = min(REACH, f.width / 2 - KERB_ROOM)
            if abs(lateral) > limit + 0.05:
                raise ValueError(where + " stands %.1f m off the road's line at %.0f m (at most %.1f m on a %.1f m road)"
                                 % (abs(lateral), f.s, limit, f.width))
            surface = f.at(lateral)[1]
            if abs(foot - surface) > 0.1:
                raise ValueError(where + " stands %.2f m %s the road at %.0f m" % (
                    abs(foot - surface), "above" if foot > surface else "below", f.s))

    def check_gates(self):
        """No loose body stands in a gate's trigger: its first touch would count the gate."""
        for g in self.gates:
            gx, _, gz = g["position"]
            h = math.radians(g["rotation"][1])
            for _, name, (x, _, z) in self.bodies:
                along = (x - gx) * math.sin(h) + (z - gz) * math.cos(h)
                across = abs((x - gx) * math.cos(h) - (z - gz) * math.sin(h))
                if abs(along) < GATE_CLEAR and across < g["components"][0]["size"][0] / 2 + 2.0:
                    raise ValueError("Level%d: %s stands %.1f m from %s; nothing stands within %.1f m of a gate"
                                     % (self.n, name, abs(along), g["name"], GATE_CLEAR))

    # -- what the camera meets

    def camera_parts(self, objects):
        """Every drawn part of `objects` that stands where the chase camera goes, with its name
        and whether it or what it belongs to is solid (a collider that is no trigger) or loose
        (a body: the camera's cast leaves those out, they move)."""
        def walk(o, origin, yaw, path, covered):
            px, py, pz = o.get("position", [0, 0, 0])
            h = math.radians(yaw)
            pos = (origin[0] + px * math.cos(h) + pz * math.sin(h), origin[1] + py,
                   origin[2] - px * math.sin(h) + pz * math.cos(h))
            turn = yaw + (o.get("rotation") or [0, 0, 0])[1]
            comps = o.get("components", [])
            covered = covered or any(c.get("type", "").endswith("Collider") and not c.get("isTrigger") or
                                     c.get("type") == "Rigidbody" for c in comps)
            name = path + "/" + o.get("name", "?") if path else o.get("name", "?")
            box = props.extent(o)
            if box:
                (cx, cy, _), size = box
                mid = (pos[0], pos[1] + cy, pos[2])
                if self.in_camera_space(mid, max(size[0], size[2]) / 2, size[1] / 2):
                    yield name, covered, o
            for child in o.get("children", []):
                yield from walk(child, pos, turn, name, covered)
        for o in objects:
            yield from walk(o, (0.0, 0.0, 0.0), 0.0, "", False)

    def in_camera_space(self, mid, radius, half_height):
        x, y, z = mid
        for f in self.grid.near(x, z, CAMERA_SIDE + radius + 10):
            edge = max(f.width, 0.0) / 2 + KERB_WIDTH
            if math.hypot(f.x - x, f.z - z) - radius < edge + CAMERA_SIDE and \
                    y + half_height > f.y + 0.3 and y - half_height < f.y + CAMERA_TOP:
                return True
        return False

    def solid_for_camera(self, objects):
        """Gives every part the camera can meet a collider of its own box."""
        for _, covered, part in list(self.camera_parts(objects)):
            if not covered:
                props.collider(part)
        return objects

    def check_camera(self, objects):
        """Nothing the camera can meet is without a collider."""
        for name, covered, _ in self.camera_parts(objects):
            if not covered:
                raise ValueError("Level%d: %s stands in the chase camera's way with no collider; the view would pass "
                                 "through it" % (self.n, name))

    def gate_arch(self, name, f):
        """A gate: an arch over the road, posts at the kerbs and a beam striped in the kerbs'
        colours. It marks the way (the guide arrow points through it) and scores nothing, so it
        does not glow like something to hit or collect."""
        height = 5.5
        # The posts stand clear of the kerbs: solid, they must not catch the bars of a bike
        # riding along a kerb.
        half = f.width / 2 + KERB_WIDTH + 0.4
        g = zone(name, [f.width + 1.0, height, 1.0], f.at(0), None, [{"type": "NextPosition"}], rot=[0, f.heading, 0],
                 center=[0, height / 2, 0])
        posts = [solid("Post%s" % side, "box", [0.4, height, 0.4], [sign * half, height / 2, 0], [0.55, 0.56, 0.6, 1], None)
                 for side, sign in (("Left", -1), ("Right", 1))]
        n = 7
        stripes = [solid("Stripe%d" % k, "box", [2 * half / n - 0.05, 0.5, 0.42],
                         [-half + (k + 0.5) * 2 * half / n, height - 0.3, 0], self.setting.kerbs[k % 2], None)
                   for k in range(n)]
        g["children"] = posts + stripes
        return g

    def arch(self, name, f, color, height, components, tag=None, depth=1.0):
        """A trigger across the road with a post either side and a banner over it; its object
        stands on the road's line, so that a bike placed at it stands on the road."""
        half = f.width / 2 + KERB_WIDTH + 0.5
        g = zone(name, [f.width + 1.0, height, depth], f.at(0), tag, components, rot=[0, f.heading, 0],
                 center=[0, height / 2, 0])
        g["children"] = [
            solid("PostLeft", "cylinder", [0.5, height + 1, 0.5], [-half, height / 2, 0], color, None, emissive=0.4),
            solid("PostRight", "cylinder", [0.5, height + 1, 0.5], [half, height / 2, 0], color, None, emissive=0.4),
            solid("Banner", "box", [2 * half, 0.9, 0.25], [0, height + 0.6, 0], color, None, emissive=0.4),
        ]
        return g

    # -- what the scene gets

    @property
    def start(self):
        f = self.path.sample_at(8.0)
        return f.at(0, 0.1), f.heading

    def road(self):
        st = self.setting
        ss = self.path.samples
        bases = []
        for f in ss:
            # Bridges are decks with air under them; the rest stands on the ground.
            bases.append(round(f.y - 0.6 if f.material == cl.DECK else st.ground - 0.5, 3))
        surfaces = [("Asphalt", st.road), ("Deck", st.deck), ("Gravel", st.gravel)]

        def mesh_obj(name, color, solid=True):
            comps = [{"type": "MeshFilter"}, {"type": "MeshRenderer", "color": color}]
            return obj(name, comps + ([{"type": "MeshCollider"}] if solid else []), tag="Concrete")

        children = [mesh_obj(name, color) for name, color in surfaces]
        # The sides are only seen: what a bike meets is the road and its kerbs, and a wall
        # reaching down into the crash zone would only give the zone's overlap test work.
        children += [mesh_obj("KerbA", st.kerbs[0]), mesh_obj("KerbB", st.kerbs[1]),
                     mesh_obj("Sides", st.sides, solid=False)]
        road_widths = [f.width for f in ss if f.width > 0 and f.material == cl.ROAD]
        look.road_surfaces(children, min(road_widths, default=8.0))
        road = {
            "type": "CourseRoad",
            "points": [r3(f.pos) for f in ss],
            "bank": [round(f.bank, 2) for f in ss],
            "width": [round(f.width, 3) for f in ss],
            "kerb": [round(f.kerb, 3) for f in ss],
            "material": [f.material for f in ss],
            "base": bases,
            "kerbWidth": KERB_WIDTH,
            "stripe": 3.0,
            "surfaces": ["@Road/%s" % name for name, _ in surfaces],
            "kerbs": ["@Road/KerbA", "@Road/KerbB"],
            "sides": "@Road/Sides",
            "gates": ["@Gates/%s" % g["name"] for g in self.gates],
            "finish": "@EndPoint",
        }
        return obj("Road", [road], children)

    def end_point(self):
        f = self.path.sample_at(self.end_s)
        return self.solid_for_camera([self.arch("EndPoint", f, YELLOW, 5.0, [], tag="EndPoint", depth=3.0)])[0]

    def finish_approach(self):
        f = self.path.sample_at(self.end_s - 40.0)
        return obj("FinishApproach", [], position=r3(f.at(0)), rotation=[0, round(f.heading, 2), 0])

    def barrier(self):
        """Tyres stacked across the far end of the run-off, in front of one solid wall: a bike
        meets a flat face, not a row of posts."""
        f = self.path.sample_at(self.path.length - 4.0)
        tyres = []
        half = f.width / 2 - 0.5
        k = 0
        l = -half
        while l <= half + 1e-6:
            tyres.append(solid("Tyre%d" % k, "cylinder", [0.9, 1.2, 0.9], [l, 0, 0], [0.08, 0.08, 0.08, 1], None))
            l += 0.95
            k += 1
        return obj("Barrier", [{"type": "BoxCollider", "size": r3([f.width, 1.2, 1.0])}], tyres,
                   position=r3(f.at(0, 0.6)), rotation=[0, round(f.heading, 2), 0])

    def crash_zones(self):
        """Where a fall ends the ride: a zone under the whole course, some metres below its
        lowest road. In the harbour that is the sea, which splashes; elsewhere it is dry ground,
        and only the rivers under the jumps splash, each in a zone of its own lying on top of
        the floor's, so that a bike falling into one meets it first."""
        ys = [f.y for f in self.path.samples]
        top = min(min(ys) - 3.0, max(self.setting.ground + 0.5, min(ys) - 6.0))
        xs = [f.x for f in self.path.samples]
        zs = [f.z for f in self.path.samples]
        cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
        size = [max(xs) - min(xs) + 400, 4, max(zs) - min(zs) + 400]
        floor = zone("OutOfBounds", size, [cx, top - 2, cz], "GameOver")
        if self.setting.name == "harbour":
            return [look.with_splash(floor)]
        rivers = [look.with_splash(zone("River%d" % (k + 1), [RIVER[0], RIVER_ABOVE, RIVER[1]],
                                        [m.x, top + RIVER_ABOVE / 2, m.z], "GameOver", rot=[0, m.heading, 0]))
                  for k, m in enumerate(self.gap_middles())]
        return [floor] + rivers

    def gap_middles(self):
        return [self.path.sample_at((a + b) / 2) for kind, a, b in self.path.features if kind == "gap"]

    def water(self):
        xs = [f.x for f in self.path.samples]
        zs = [f.z for f in self.path.samples]
        cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
        st = self.setting
        out = []
        if st.name == "harbour":
            out.append(look.sea(prop("Sea", "plane", [1200, 1, 1200], [cx, st.ground, cz], st.water)))
        else:
            # A river or a pool under every gap, where a short jump ends.
            for k, m in enumerate(self.gap_middles()):
                out.append(look.sea(prop("Water%d" % (k + 1), "plane", [RIVER[0], 1, RIVER[1]], [m.x, st.ground + 0.1, m.z],
                                         st.water, rot=[0, m.heading, 0])))
        return out

    def pillars(self):
        """Legs under the bridge decks."""
        out = []
        for kind, a, b in self.path.features:
            if kind != "bridge":
                continue
            s = a + 6.0
            while s < b - 4.0:
                f = self.path.sample_at(s)
                h = f.y - 0.6 - self.setting.ground
                for l in (-f.width / 2 + 0.3, f.width / 2 - 0.3):
                    p = f.at(l)
                    out.append(prop("Leg%d" % len(out), "cylinder", [0.5, h, 0.5], [p[0], self.setting.ground + h / 2, p[2]],
                                    self.setting.sides))
                s += 10.0
        return out

    def railings(self):
        """Railings along both edges of every kerbed deck, on its kerbs: one solid box a
        segment, taller than a rider's knee, so that a bike meets a wall and never climbs
        over; a post at every joint and a top and a middle rail are what is seen."""
        out = []
        grey = [0.78, 0.8, 0.82, 1]
        height = 1.2
        for k, (a, b, _, kerbed) in enumerate(self.bridges()):
            if not kerbed:
                continue
            n = max(2, int(math.ceil((b - a) / 2.5)))
            for side, sign in (("Left", -1), ("Right", 1)):
                pts = []
                for i in range(n + 1):
                    f = self.path.sample_at(a + (b - a) * i / n)
                    pts.append(f.at(sign * (f.width / 2 + KERB_WIDTH / 2), f.kerb))
                for i, (p0, p1) in enumerate(zip(pts, pts[1:])):
                    dx, dz = p1[0] - p0[0], p1[2] - p0[2]
                    length = math.hypot(dx, dz)
                    yaw = math.degrees(math.atan2(dx, dz))
                    mid = [(p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2 + height / 2, (p0[2] + p1[2]) / 2]
                    seen = [solid("Post", "box", [0.14, height, 0.14], [0, 0, -length / 2], grey, None),
                            solid("TopRail", "box", [0.1, 0.12, length], [0, height / 2 - 0.06, 0], grey, None),
                            solid("MidRail", "box", [0.08, 0.08, length], [0, 0, 0], grey, None)]
                    rail = obj("Rail%d%s%d" % (k + 1, side, i), [{"type": "BoxCollider", "size": r3([0.2, height, length])}],
                               seen, position=r3(mid), rotation=[0, round(yaw, 2), 0], tag="Concrete")
                    out.append(look.with_impact(rail, "barrel"))
        return out

    def bridge_marks(self):
        """A deck narrower than its road says so: its edges painted in yellow and black inside
        the railings, and a sign beside the road before it."""
        out = []
        yellow, black = [1.0, 0.78, 0.05, 1], [0.08, 0.08, 0.08, 1]
        for k, (a, b, deck, _) in enumerate(self.bridges()):
            if deck >= self.path.sample_at(a - 1.0).width - 1e-6:
                continue
            n = int(math.ceil(b - a))
            for side, sign in (("Left", -1), ("Right", 1)):
                for i in range(n):
                    f0, f1 = self.path.sample_at(a + (b - a) * i / n), self.path.sample_at(a + (b - a) * (i + 1) / n)
                    p0 = f0.at(sign * (f0.width / 2 - 0.2), 0.02)
                    p1 = f1.at(sign * (f1.width / 2 - 0.2), 0.02)
                    dx, dz = p1[0] - p0[0], p1[2] - p0[2]
                    out.append(solid("Edge%d%s%d" % (k + 1, side, i), "box", [0.4, 0.03, math.hypot(dx, dz)],
                                     [(p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2, (p0[2] + p1[2]) / 2],
                                     yellow if i % 2 == 0 else black, None,
                                     rot=[0, round(math.degrees(math.atan2(dx, dz)), 2), 0]))
            # The sign: a yellow board on a post at the right-hand kerb, facing the rider.
            f = self.path.sample_at(a - 25.0)
            base = f.at(f.width / 2 + KERB_WIDTH + 0.8)
            board = [solid("Board", "box", [1.6, 1.0, 0.08], [0, 2.6, 0], yellow, None, emissive=0.2),
                     solid("Band", "box", [1.3, 0.22, 0.1], [0, 2.6, 0], black, None)]
            out.append(obj("NarrowBridgeSign%d" % (k + 1), [], [solid("Pole", "cylinder", [0.12, 2.6, 0.12], [0, 1.3, 0],
                                                                      [0.55, 0.56, 0.6, 1], None)] + board,
                           position=r3(base), rotation=[0, round(f.heading + 180, 2), 0]))
        return out

    def roadside(self):
        """Crates and barrels at the sides of the start straight: scenery that dents."""
        dent = {"type": "MeshDamage", "maxMoveDelta": 0.25, "demolutionRange": 0.6}
        out = []
        for k, (s, side) in enumerate([(14, -1), (18, 1), (24, -1), (28, 1)]):
            f = self.path.sample_at(s)
            l = side * (f.width / 2 - 0.9)
            base = f.at(l)
            if k % 2 == 0:
                o = solid("Crate%d" % (k + 1), "box", [1.2, 1.2, 1.2], [base[0], base[1] + 0.6, base[2]],
                          [0.55, 0.38, 0.2, 1], "mesh", body={"mass": 6}, rot=[0, f.heading, 0])
            else:
                o = solid("Barrel%d" % (k + 1), "cylinder", [0.9, 1.3, 0.9], [base[0], base[1] + 0.65, base[2]],
                          [0.2, 0.4, 0.75, 1], "mesh", body={"mass": 5})
            o["components"].append(dict(dent))
            out.append(look.prop(o, "barrel" if k % 2 else "crate"))
        return out

    def scenery(self):
        return self.solid_for_camera(
            look.dress_scenery(self.setting.scenery(self.path, self.rng, self.clear), self.setting.name) +
            self.pillars() + self.roadside() + self.bridge_marks())

    def flight(self):
        """The intro camera's way over the course: from behind the start, beside the line,
        to high over the end point."""
        p = self.path
        pts = []
        for k, t in enumerate((0.0, 0.3, 0.6, 0.85)):
            f = p.sample_at(t * self.end_s)
            side = 1 if k % 2 else -1
            r = f.right()
            back = -12.0 if k == 0 else 0.0
            fw = f.forward()
            pts.append(r3([f.x + r[0] * side * 18 + fw[0] * back, f.y + 12 + 2 * k, f.z + r[2] * side * 18 + fw[2] * back]))
        e = p.sample_at(self.end_s)
        pts.append(r3([e.x, e.y + 18, e.z]))
        mid = p.sample_at(self.end_s / 2)
        return pts, r3([mid.x, mid.y, mid.z])

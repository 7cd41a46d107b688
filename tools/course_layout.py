"""The line of a course: a road laid piece by piece (straights, bends, hills, ramps, jumps,
bridges), sampled every metre or so into the frames that the game's CourseRoad component
turns into a road surface with kerbs and a collider, and that the level generator uses to
stand things on the road.

Headings are yaws in degrees as the engine has them: 0 faces +z, 90 faces +x, so a positive
bend turns right. A bank is the road's roll about its line, right side down positive: a
right-hand bend banks positive.

    p = Path(width=10)
    p.straight(40)
    p.bend(60, radius=40, bank=8)       # a banked right-hander
    lip = p.kicker(8, 1.4)              # a ramp rising 1.4 m to its lip
    p.gap(7, below=0.5)                 # water, landing 0.5 m below the ramp's foot
    p.landing(60, rise=-2)              # the run-out: straight, wider where the bike comes down
"""
import math

# Road materials, one mesh each in the scene.
ROAD, DECK, GRAVEL = 0, 1, 2

KERB_HEIGHT = 0.45
STEP = 1.0  # metres between samples


def smooth(t):
    """0 to 1 with a level start and end."""
    t = min(max(t, 0.0), 1.0)
    return t * t * (3 - 2 * t)


class Sample:
    __slots__ = ("s", "x", "y", "z", "heading", "bank", "width", "kerb", "material", "grade", "feature")

    def __init__(self, s, x, y, z, heading, bank, width, kerb, material, grade, feature):
        self.s, self.x, self.y, self.z = s, x, y, z
        self.heading, self.bank, self.width, self.kerb = heading, bank, width, kerb
        self.material, self.grade, self.feature = material, grade, feature

    @property
    def pos(self):
        return (self.x, self.y, self.z)

    def forward(self):
        h = math.radians(self.heading)
        return (math.sin(h), 0.0, math.cos(h))

    def right(self):
        h = math.radians(self.heading)
        return (math.cos(h), 0.0, -math.sin(h))

    def at(self, lateral, up=0.0):
        """The road surface `lateral` metres right of the line (banks included), raised by `up`."""
        r = self.right()
        b = math.radians(self.bank)
        return (self.x + r[0] * lateral * math.cos(b), self.y - lateral * math.sin(b) + up,
                self.z + r[2] * lateral * math.cos(b))


class Path:
    """Lays pieces end to end from a start point and heading; every piece samples itself."""

    def __init__(self, start=(0.0, 0.0, 0.0), heading=0.0, width=10.0, kerb=KERB_HEIGHT):
        self.x, self.y, self.z = start
        self.heading = heading
        self.width = width
        self.kerb = kerb
        self.s = 0.0
        self.samples = []
        self.features = []  # (kind, s0, s1, extra): what the generator decorates and places around
        self._emit(0.0, 0.0, self.width, self.kerb, ROAD, 0.0, "start")

    # -- sampling

    def _emit(self, bank, grade, width, kerb, material, dy, feature):
        self.samples.append(Sample(self.s, self.x, self.y, self.z, self.heading, bank, width, kerb, material, grade,
                                   feature))

    def _run(self, length, feature, step=STEP, curvature=lambda t: 0.0, height=lambda t: 0.0, bank=lambda t: 0.0,
             width=None, kerb=None, material=ROAD):
        """Advances `length` metres: curvature (degrees per metre), height above the piece's
        start and bank as functions of t in 0..1; width and kerb as functions too, or the
        path's own."""
        n = max(1, int(math.ceil(length / step)))
        ds = length / n
        y0 = self.y
        s0 = self.s
        w = width or (lambda t: self.width)
        k = kerb or (lambda t: self.kerb)
        for i in range(1, n + 1):
            t0, t1 = (i - 1) / n, i / n
            tm = (t0 + t1) / 2
            # Midpoint heading over the step: arcs close on themselves.
            turn = curvature(tm) * ds
            mid = math.radians(self.heading + turn / 2)
            self.x += math.sin(mid) * ds
            self.z += math.cos(mid) * ds
            self.heading += turn
            new_y = y0 + height(t1)
            grade = (new_y - self.y) / ds
            self.y = new_y
            self.s = s0 + i * ds
            self._emit(bank(t1), grade, w(t1), k(t1), material, 0.0, feature)
        self.features.append((feature, s0, self.s))
        return s0

    # -- pieces

    def straight(self, length, rise=0.0):
        return self._run(length, "straight", height=lambda t: rise * smooth(t))

    def bend(self, angle, radius, bank=0.0, rise=0.0, ease=0.25):
        """A turn of `angle` degrees (positive right) at `radius` metres, its curvature and
        bank easing in and out over `ease` of its length at each end."""
        k = math.degrees(1.0 / radius) * (1 if angle > 0 else -1)
        length = abs(angle) / (abs(k) * (1.0 - ease))

        def ramp(t):
            return min(1.0, t / ease, (1.0 - t) / ease) if ease > 0 else 1.0

        signed_bank = abs(bank) * (1 if angle > 0 else -1)
        return self._run(length, "bend", curvature=lambda t: k * ramp(t), height=lambda t: rise * smooth(t),
                         bank=lambda t: signed_bank * smooth(ramp(t)))

    def hill(self, length, height):
        """A crest (or, with a negative height, a dip) back to where it started."""
        return self._run(length, "hill", height=lambda t: height * math.sin(math.pi * t) ** 2)

    def kicker(self, length, height):
        """A jump ramp rising `height` metres to its lip over `length`: level at its foot and
        steepest at the lip. Returns the lip's course distance."""
        self.foot = self.y
        self._run(length, "kicker", step=0.5, height=lambda t: height * t * t)
        return self.s

    def gap(self, length, below=0.0):
        """Nothing under the line for `length` metres (water, a drop) after a kicker; the far
        side lies `below` metres under the road at the kicker's foot (0: at the same level, more
        for a jump downhill)."""
        foot = getattr(self, "foot", self.y)
        drop = self.y - (foot - below)
        s0 = self._run(length, "gap", height=lambda t: -drop * t, width=lambda t: 0.0, kerb=lambda t: 0.0)
        return s0

    def landing(self, length, rise=0.0, widen=1.5, keep=0.6):
        """A jump's landing run-out: a straight that starts `widen` metres wider each side than
        the road, for a bike that comes down a little off the line, holds that over `keep` of
        its length and narrows back to the road's width by its end."""
        full = self.width

        def w(t):
            return full + 2.0 * widen * (1.0 - smooth((t - keep) / (1.0 - keep)))

        return self._run(length, "straight", height=lambda t: rise * smooth(t), width=w)

    def bridge(self, length, width=None, kerb=0.15, lead=4.0):
        """A deck: the road narrows to `width` (None: it keeps its own) over `lead` metres, runs
        on as a deck and widens again. Low kerbs mark its edges; the level generator puts
        railings on a kerbed deck, and marks the edges of one without kerbs."""
        full = self.width
        width = full if width is None else width
        lead_t = min(0.3, lead / length)

        def w(t):
            return full + (width - full) * smooth(min(t, 1.0 - t) / lead_t)

        def k(t):
            return kerb if min(t, 1.0 - t) > lead_t * 0.5 else self.kerb

        return self._run(length, "bridge", width=w, kerb=k, material=DECK)

    def runoff(self, length, rise=1.5):
        """The stretch past the end point: straight, a little uphill and gravel at its far
        half, so a bike that crosses the line flat out comes to rest on it."""
        s0 = self.s
        self._run(length * 0.5, "runoff")
        self._run(length * 0.5, "runoff", height=lambda t: rise * smooth(t), material=GRAVEL)
        self.features.append(("runoff", s0, self.s))
        return s0

    # -- queries

    def sample_at(self, s):
        """The frame at course distance s, between samples by linear blend."""
        ss = self.samples
        lo, hi = 0, len(ss) - 1
        if s <= ss[0].s:
            return ss[0]
        if s >= ss[-1].s:
            return ss[-1]
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if ss[mid].s <= s:
                lo = mid
            else:
                hi = mid
        a, b = ss[lo], ss[hi]
        f = (s - a.s) / (b.s - a.s) if b.s > a.s else 0.0

        def mix(u, v):
            return u + (v - u) * f

        return Sample(s, mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.heading, b.heading), mix(a.bank, b.bank),
                      min(a.width, b.width), min(a.kerb, b.kerb), a.material, a.grade, a.feature)

    def flat(self, s, margin=2.0, level=False):
        """Whether the road around s is whole and gentle enough for a loose object to stand
        still there; `level`: dead level, for a ball."""
        grade, bank = (0.002, 0.05) if level else (0.04, 3.0)
        for d in (-margin, 0.0, margin):
            f = self.sample_at(s + d)
            if f.width < 3.0 or abs(f.bank) > bank or abs(f.grade) > grade or f.feature in ("gap", "kicker"):
                return False
        return True

    def near(self, s, kinds, before, after):
        """Whether a feature of one of `kinds` lies from `before` metres behind s to `after` ahead."""
        return any(k in kinds and a - after <= s <= b + before for k, a, b in self.features)

    @property
    def length(self):
        return self.s

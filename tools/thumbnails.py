#!/usr/bin/env python3
"""Draws a small map of each level for its tile in the level selection: the course seen from
above, start at the left and finish at the right, on its sea, with its islands and harbour,
from the level scenes the generators wrote (scenes/LevelN.json -> textures/levelN.png).

    python3 tools/thumbnails.py            # writes the maps
    python3 tools/thumbnails.py --check    # exits 1 if a map is not what the scene draws
    python3 tools/thumbnails.py 16         # only level 16's

tools/gen_levels.py runs this after writing the scenes (and checks it with --check).

The check compares pixels, not file bytes, so another zlib's compression does not fail it.
"""
import json
import math
import os
import struct
import sys
import zlib

import catalogue  # noqa: E402  how many levels there are

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = len(catalogue.LEVELS)
WIDTH, HEIGHT = 176, 132  # the tile's size in the menu's reference units
SUPER = 3                 # samples a pixel across, for smooth edges

SEA = (32, 92, 150)
COLOURS = {
    "road": (70, 72, 78), "sand": (222, 192, 134), "kerb": (200, 50, 44), "wood": (150, 104, 60),
    "ramp": (250, 205, 60), "island": (232, 210, 150), "palm": (60, 140, 60), "quay": (130, 132, 140),
    "container": (190, 70, 50), "building": (225, 225, 215), "crane": (240, 180, 40), "gate": (90, 200, 255),
    "start": (60, 210, 90), "outline": (236, 236, 240), "core": (88, 90, 98), "finish": (255, 255, 255), "finish_dark": (20, 20, 20),
}


# ---- the scene's objects in the world ----------------------------------------------------------

def quat_from_euler(deg):
    """The engine's rotation from Euler degrees: roll (z), then pitch (x), then yaw (y)."""
    px, py, pz = (math.radians(a) / 2 for a in deg)
    def q(axis, h):
        s, c = math.sin(h), math.cos(h)
        return (c, s * axis[0], s * axis[1], s * axis[2])
    return mul(mul(q((0, 1, 0), py), q((1, 0, 0), px)), q((0, 0, 1), pz))


def mul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)


def rotate(q, v):
    w, x, y, z = q
    vx, vy, vz = v
    # v + 2w(q×v) + 2q×(q×v)
    cx, cy, cz = y * vz - z * vy, z * vx - x * vz, x * vy - y * vx
    dx, dy, dz = y * cz - z * cy, z * cx - x * cz, x * cy - y * cx
    return (vx + 2 * (w * cx + dx), vy + 2 * (w * cy + dy), vz + 2 * (w * cz + dz))


def walk(objs, parent=((0, 0, 0), (1, 0, 0, 0), (1, 1, 1)), path=""):
    """Every object with its world place (position, rotation, scale) and its path."""
    ppos, prot, pscale = parent
    for o in objs:
        s = o.get("scale", 1)
        scale = (s, s, s) if isinstance(s, (int, float)) else tuple(s)
        local = o.get("position", [0, 0, 0])
        pos = rotate(prot, tuple(l * k for l, k in zip(local, pscale)))
        pos = tuple(a + b for a, b in zip(ppos, pos))
        rot = mul(prot, quat_from_euler(o.get("rotation", [0, 0, 0])))
        wscale = tuple(a * b for a, b in zip(pscale, scale))
        p = path + "/" + o["name"] if path else o["name"]
        yield o, (pos, rot, wscale), p
        yield from walk(o.get("children", []), (pos, rot, wscale), p)


def component(o, kind):
    return next((c for c in o.get("components", []) if c.get("type") == kind), None)


def footprint(o, place):
    """The outline on the ground of an object's mesh: a polygon of (x, z) points."""
    mf = component(o, "MeshFilter")
    if not mf:
        return None
    pos, rot, scale = place
    sx, sy, sz = (a * b for a, b in zip(mf.get("size", [1, 1, 1]), scale))
    prim = mf.get("primitive")
    if prim in ("box", "plane", "wedge", "extrude"):
        corners = [(-sx / 2, 0, -sz / 2), (sx / 2, 0, -sz / 2), (sx / 2, 0, sz / 2), (-sx / 2, 0, sz / 2)]
    elif prim in ("cylinder", "sphere", "lathe", "rock"):
        r = max(sx, sz) / 2
        if prim == "lathe":
            r = max(p[0] for p in mf.get("points", [[0.5, 0]])) * max(sx, sz)
        corners = [(r * math.cos(a), 0, r * math.sin(a)) for a in (2 * math.pi * k / 16 for k in range(16))]
    else:
        return None
    out = []
    for c in corners:
        w = rotate(rot, c)
        out.append((pos[0] + w[0], pos[2] + w[2]))
    return out


def road_strip(road):
    """The course road of a CourseRoad component as quads between its frames, by material,
    and its kerbs as thin strips along its edges."""
    pts, widths = road.get("points", []), road.get("width", [])
    mats = road.get("material", [0] * len(pts))
    kerbs = road.get("kerb", [0] * len(pts))
    colours = [COLOURS["road"], COLOURS["wood"], COLOURS["sand"]]
    out = []
    for i in range(len(pts) - 1):
        if widths[i] <= 0 or widths[i + 1] <= 0:
            continue  # a gap: a jump over water
        (x0, _, z0), (x1, _, z1) = pts[i], pts[i + 1]
        dx, dz = x1 - x0, z1 - z0
        d = math.hypot(dx, dz) or 1.0
        rx, rz = dz / d, -dx / d  # across the road, to its right
        h0, h1 = widths[i] / 2, widths[i + 1] / 2
        quad = [(x0 - rx * h0, z0 - rz * h0), (x0 + rx * h0, z0 + rz * h0), (x1 + rx * h1, z1 + rz * h1),
                (x1 - rx * h1, z1 - rz * h1)]
        m = mats[i] if 0 <= mats[i] < len(colours) else 0
        out.append((quad, colours[m]))
        if kerbs[i] > 0:
            k = 0.9
            for side in (-1, 1):
                a0, a1 = h0 * side, (h0 + k) * side
                b0, b1 = h1 * side, (h1 + k) * side
                out.append(([(x0 + rx * a0, z0 + rz * a0), (x0 + rx * a1, z0 + rz * a1),
                             (x1 + rx * b1, z1 + rz * b1), (x1 + rx * b0, z1 + rz * b0)], COLOURS["kerb"]))
    return out


def shapes(scene):
    """(polygon, colour) to draw, bottom first; the marks; the course's points; the ground's
    colour."""
    layers = {k: [] for k in ("water", "island", "quay", "track", "marks", "line")}
    course = []
    ground = SEA
    objs = scene["objects"]
    for o, place, path in walk(objs):
        top = path.split("/")[0]
        name = o["name"]
        road = component(o, "CourseRoad")
        if road:
            strip = road_strip(road)
            layers["track"].extend(strip)
            pts, widths = road.get("points", []), road.get("width", [])
            layers["line"].extend(((pts[i][0], pts[i][2]), (pts[i + 1][0], pts[i + 1][2]))
                                  for i in range(len(pts) - 1) if widths[i] > 0 and widths[i + 1] > 0)
            for poly, _ in strip:
                course.extend(poly)
            continue
        mr = component(o, "MeshRenderer")
        if top == "Water":
            poly = footprint(o, place)
            if poly and mr:
                if name == "Sea":
                    ground = tuple(int(255 * c) for c in mr["color"][:3])
                else:
                    layers["water"].append((poly, tuple(int(255 * c) for c in mr["color"][:3])))
        elif top == "Track":
            poly = footprint(o, place)
            if poly and mr:
                colour = COLOURS["ramp"] if name.startswith("Ramp") else tuple(int(255 * c) for c in mr["color"][:3])
                layers["track"].append((poly, colour))
                course.extend(poly)
        elif top == "Scenery":
            poly = footprint(o, place)
            if not poly or not mr:
                continue
            if name == "Sand":
                layers["island"].append((poly, COLOURS["island"]))
            elif name == "Crown":
                layers["island"].append((circle(place[0], 1.8), COLOURS["palm"]))
            else:
                # Whatever else stands there, in its own colour a little muted, as a map shows it.
                c = mr["color"]
                layers["quay"].append((poly, tuple(int(255 * (0.35 + 0.55 * v)) for v in c[:3])))
        elif top == "EndPoint" and name == "EndPoint":
            layers["marks"].append(("finish", place[0]))
        elif top == "Gates" and name.startswith("Gate") and "/" not in path[len("Gates/"):]:
            layers["marks"].append(("gate", place[0]))
        elif top == "Look" and component(o, "RenderSettings"):
            rs = component(o, "RenderSettings")
            if "ambientGroundColor" in rs and ground == SEA:
                ground = tuple(int(255 * 0.45 * v) for v in rs["ambientGroundColor"][:3])
    bikes = [place[0] for o, place, path in walk(objs) if path == "Bikes/Bike1"]
    if bikes:
        layers["marks"].append(("start", bikes[0]))
    return layers, course, ground


def circle(pos, r, n=10):
    return [(pos[0] + r * math.cos(2 * math.pi * k / n), pos[2] + r * math.sin(2 * math.pi * k / n)) for k in range(n)]


# ---- drawing -------------------------------------------------------------------------------------

class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def polygon(self, pts, colour):
        """Fills a polygon of pixel coordinates (even-odd, centre sampling)."""
        if len(pts) < 3:
            return
        ys = [p[1] for p in pts]
        y0, y1 = max(0, int(math.floor(min(ys)))), min(self.h - 1, int(math.ceil(max(ys))))
        n = len(pts)
        for y in range(y0, y1 + 1):
            cy = y + 0.5
            xs = []
            for i in range(n):
                (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, int(math.ceil(a - 0.5))), min(self.w - 1, int(math.floor(b - 0.5))) + 1):
                    self.px[y * self.w + x] = list(colour)

    def downsample(self, k):
        w, h = self.w // k, self.h // k
        out = Canvas(w, h, (0, 0, 0))
        for y in range(h):
            for x in range(w):
                acc = [0, 0, 0]
                for dy in range(k):
                    row = (y * k + dy) * self.w + x * k
                    for dx in range(k):
                        p = self.px[row + dx]
                        acc[0] += p[0]
                        acc[1] += p[1]
                        acc[2] += p[2]
                out.px[y * w + x] = [round(a / (k * k)) for a in acc]
        return out

    def rgb(self):
        return bytes(v for p in self.px for v in p)


def png(w, h, rgb):
    raw = b"".join(b"\x00" + rgb[y * w * 3:(y + 1) * w * 3] for y in range(h))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def unpng(data):
    """The pixels of a PNG that png() wrote (8-bit RGB, no interlace), or None."""
    try:
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            return None
        pos, idat, w, h = 8, b"", 0, 0
        while pos < len(data):
            n, tag = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + n]
            if tag == b"IHDR":
                w, h = struct.unpack(">II", body[:8])
            elif tag == b"IDAT":
                idat += body
            pos += 12 + n
        raw = zlib.decompress(idat)
        stride = w * 3 + 1
        if any(raw[y * stride] != 0 for y in range(h)):
            return None  # filtered rows are not ours
        return w, h, b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(h))
    except (struct.error, zlib.error, ValueError):
        return None


def thick_segment(canvas, a, b, half, colour):
    """A line from `a` to `b` (pixels) `half` pixels either side, with round ends, so that
    the segments of a bend join without notches."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    d = math.hypot(dx, dy)
    if d > 1e-6:
        nx, ny = -dy / d * half, dx / d * half
        canvas.polygon([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)],
                       colour)
    canvas.polygon([(b[0] + half * math.cos(t), b[1] + half * math.sin(t)) for t in (2 * math.pi * k / 12 for k in range(12))],
                   colour)


def thumbnail(scene):
    layers, course, ground = shapes(scene)
    W, H = WIDTH * SUPER, HEIGHT * SUPER
    c = Canvas(W, H, ground)
    if not course:
        return c.downsample(SUPER)
    # The course's long axis runs across the map, at one scale both ways so that bends and
    # islands keep their shapes; the map is turned so that the start lies to the left.
    zs = [p[1] for p in course]
    xs = [p[0] for p in course]
    z0, z1 = min(zs), max(zs)
    x0, x1 = min(xs), max(xs)
    along_z = (z1 - z0) >= (x1 - x0)
    margin = 0.08
    if along_z:
        span_w, span_h = z1 - z0, x1 - x0
    else:
        span_w, span_h = x1 - x0, z1 - z0
    scale = min((W * (1 - 2 * margin)) / max(span_w, 1e-3), (H * (1 - 2 * margin)) / max(span_h, 1e-3))
    cz, cx = (z0 + z1) / 2, (x0 + x1) / 2
    start = next((pos for kind, pos in layers["marks"] if kind == "start"), None)
    flip = 1.0
    if start is not None:
        first = start[2] - cz if along_z else start[0] - cx
        flip = -1.0 if first > 0 else 1.0

    def to_px(p):
        x, z = p
        if along_z:
            return (W / 2 + (z - cz) * scale * flip, H / 2 + (x - cx) * scale * flip)
        return (W / 2 + (x - cx) * scale * flip, H / 2 - (z - cz) * scale * flip)

    for layer in ("water", "island", "quay"):
        for poly, colour in layers[layer]:
            c.polygon([to_px(p) for p in poly], colour)
    # A long course at this scale is a road a pixel or two wide, lost under the tile's shade
    # and its number: the road is drawn at least a few pixels wide, edged in white.
    for half, colour in ((3.2 * SUPER, COLOURS["outline"]), (1.9 * SUPER, COLOURS["core"])):
        for a, b in layers["line"]:
            thick_segment(c, to_px(a), to_px(b), half, colour)
    for poly, colour in layers["track"]:
        c.polygon([to_px(p) for p in poly], colour)
    for kind, pos in layers["marks"]:
        x, y = to_px((pos[0], pos[2]))
        if kind == "gate":
            r = H * 0.022
            c.polygon([(x + r * math.cos(a), y + r * math.sin(a)) for a in (2 * math.pi * k / 10 for k in range(10))],
                      COLOURS["gate"])
        elif kind == "start":
            r = H * 0.05
            c.polygon([(x - r, y - r), (x + r, y), (x - r, y + r)], COLOURS["start"])
        elif kind == "finish":
            s = H * 0.045
            for i in range(4):
                for j in range(4):
                    col = COLOURS["finish"] if (i + j) % 2 == 0 else COLOURS["finish_dark"]
                    c.polygon([(x + (i - 2) * s, y + (j - 2) * s), (x + (i - 1) * s, y + (j - 2) * s),
                               (x + (i - 1) * s, y + (j - 1) * s), (x + (i - 2) * s, y + (j - 1) * s)], col)
    return c.downsample(SUPER)


def main(argv):
    check = "--check" in argv
    stale = []
    out_dir = catalogue.out_path("textures")
    os.makedirs(out_dir, exist_ok=True)
    for n in chosen_levels(argv):
        with open(catalogue.out_path("scenes", "Level%d.json" % n), encoding="utf-8") as f:
            scene = json.load(f)
        img = thumbnail(scene)
        path = os.path.join(out_dir, "level%d.png" % n)
        old = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                old = unpng(f.read())
        if old == (img.w, img.h, img.rgb()):
            continue
        if check:
            stale.append(path)
        else:
            with open(path, "wb") as f:
                f.write(png(img.w, img.h, img.rgb()))
            print("wrote", os.path.relpath(path, ROOT))
    for p in stale:
        print("out of date:", os.path.relpath(p, ROOT))
    return 1 if stale else 0


def chosen_levels(argv):
    """The level numbers given on the command line, or every level."""
    numbers = [int(a) for a in argv if a.isdigit()]
    for n in numbers:
        if not 1 <= n <= LEVELS:
            sys.exit("no level %d: the catalogue lists levels 1 to %d" % (n, LEVELS))
    return numbers or range(1, LEVELS + 1)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""The courses of ramprider, piece by piece, by the name a level's row of the catalogue
(data/catalogue.json) gives in "course"; the row also says the setting, target and time.

Levels 1 to 3 teach one thing each (bends both ways and a hill; jumps; a bridge and a climb),
the next ones combine them and add banked turns, slaloms and a jump downhill, and from level 7
on hairpins, narrower bridges and longer jumps come in; 13 to 15 put everything together on a
narrower road. Each course starts on a straight for the start grid and ends on a straight of
at least 60 m to the end point, followed by the run-off.

A course is a road width and a list of pieces; each is a Path method name and its arguments (see
course_layout.py), plus ("slalom", rows, spacing): a straight with rows of cones standing out
from alternating kerbs, `spacing` metres apart.

Bridges: every deck over water or a drop is kerbed and railed on both sides, railings a bike
cannot cross at any speed: a fall off an unmarked edge is no way to make a level harder. In
Levels 1 to 6 a bridge is as wide as its road; from Level 7 on it may be narrower, and then its
edges are marked and a sign stands before it. Either way no deck is narrower than
`bridge_min_width` at the speed a bike can reach it with (see `approach_speed`), or the road
itself where that is narrower still; the level generator fails on one that is, and on a deck
without kerbs.

Jumps: every gap is followed by a landing run-out ("landing": a straight wider than the road
where the bike comes down, narrowing back to it at its end) as long as `landing_runout` says
(a bike's flight past the gap and then time to settle); the level generator fails on a jump
whose landing turns, banks, narrows below the road's width or reaches a bridge or a slalom
sooner.
"""
import math

# name: road width, pieces
COURSES = {
    "First Ride": (11.0, [
        ("straight", 40), ("bend", 40, 70), ("straight", 40), ("bend", -40, 70), ("straight", 30),
        ("hill", 40, 1.2), ("straight", 30), ("bend", -30, 80), ("straight", 30), ("bend", 30, 80),
    ]),
    "Quay Jumps": (11.0, [
        ("straight", 40), ("bend", 45, 60), ("straight", 40), ("kicker", 8, 1.0), ("gap", 5, 0.0),
        ("landing", 70), ("bend", -60, 50), ("straight", 40), ("kicker", 8, 1.2), ("gap", 6, 0.0),
        ("landing", 75), ("bend", 30, 70),
    ]),
    "Pier Bridge": (11.0, [
        ("straight", 40), ("bend", -45, 60), ("straight", 25), ("bridge", 30), ("straight", 30),
        ("bend", 60, 50), ("straight", 50, 4.0), ("straight", 40), ("bend", -40, 60), ("straight", 50, -4.0),
        ("straight", 25), ("kicker", 8, 1.2), ("gap", 6, 0.0), ("landing", 45),
    ]),
    "Harbour Loop": (10.0, [
        ("straight", 40), ("bend", 90, 40, 8), ("straight", 25), ("slalom", 4, 20), ("bend", -90, 40, 8),
        ("straight", 50), ("kicker", 8, 1.3), ("gap", 7, 0.0), ("landing", 75), ("bend", 45, 50),
        ("straight", 30), ("bridge", 35), ("straight", 30), ("hill", 40, 2.0),
    ]),
    "Container Yard": (10.0, [
        ("straight", 40), ("bend", -60, 45), ("straight", 50, 5.0), ("straight", 25), ("kicker", 8, 1.2),
        ("gap", 9, 3.0), ("landing", 75, -2.0), ("bend", 120, 35, 10), ("straight", 35), ("bridge", 40),
        ("straight", 25), ("slalom", 5, 19), ("bend", -45, 50),
    ]),
    "Canyon Road": (10.0, [
        ("straight", 40), ("bend", 70, 45, 6), ("bend", -70, 45, 6), ("straight", 30), ("hill", 50, 3.0),
        ("straight", 30), ("kicker", 9, 1.4), ("gap", 8, 0.0), ("landing", 75), ("bend", 100, 35, 10),
        ("straight", 60, 6.0), ("straight", 30), ("bend", -60, 40),
    ]),
    "Switchbacks": (9.0, [
        ("straight", 40), ("bend", 60, 50), ("straight", 30), ("bend", -180, 16, 10, 3.0), ("straight", 50, 4.0),
        ("bend", 180, 16, 10, 3.0), ("straight", 55), ("kicker", 8, 1.4), ("gap", 8, 0.0), ("landing", 75),
        ("bend", -90, 30, 8), ("straight", 40, -4.0),
    ]),
    "Rope Bridges": (9.0, [
        ("straight", 40), ("bend", -50, 50), ("straight", 15), ("bridge", 40, 5.8), ("straight", 30),
        ("bend", 90, 30, 8), ("straight", 50), ("kicker", 9, 1.5), ("gap", 10, 0.0), ("landing", 75),
        ("bend", -120, 28, 10), ("straight", 20), ("bridge", 45, 5.8), ("straight", 20), ("hill", 40, 2.5),
    ]),
    "Dust Slalom": (9.0, [
        ("straight", 40), ("slalom", 6, 18), ("bend", 90, 30, 10), ("bend", -90, 30, 10), ("straight", 35),
        ("kicker", 9, 1.5), ("gap", 10, 0.0), ("landing", 75), ("slalom", 5, 18), ("bend", -150, 20, 12),
        ("straight", 50, 5.0), ("straight", 20), ("kicker", 8, 1.3), ("gap", 9, 3.0), ("landing", 45, -2.0),
    ]),
    "Mesa Run": (9.0, [
        ("straight", 40), ("hill", 40, 3.0), ("hill", 40, 3.0), ("bend", 120, 25, 10), ("straight", 60, 7.0),
        ("bend", -180, 15, 10), ("straight", 30), ("bridge", 40, 5.8), ("straight", 25), ("kicker", 9, 1.5),
        ("gap", 11, 4.0), ("landing", 80, -3.0), ("bend", 60, 40), ("slalom", 5, 17),
    ]),
    "Pipe Yard": (8.0, [
        ("straight", 40), ("bend", -90, 22, 6), ("straight", 20), ("bridge", 40, 5.2), ("straight", 10),
        ("bend", 90, 22), ("straight", 50), ("kicker", 9, 1.6), ("gap", 11, 0.0), ("landing", 75),
        ("bend", -135, 20, 10), ("straight", 20), ("slalom", 5, 16), ("bend", 90, 25), ("hill", 40, 2.5),
    ]),
    "Gantry": (8.0, [
        ("straight", 40), ("bend", 60, 35), ("straight", 60, 8.0), ("bend", -90, 25, 8), ("straight", 15),
        ("bridge", 50, 5.2), ("straight", 20), ("bend", 90, 25), ("straight", 45), ("kicker", 9, 1.4),
        ("gap", 12, 5.0), ("landing", 80, -3.0), ("bend", -180, 15, 10), ("straight", 30), ("slalom", 6, 16),
    ]),
    "Refinery": (7.5, [
        ("straight", 40), ("bend", 180, 14, 10), ("straight", 30), ("bend", -180, 14, 10), ("straight", 20),
        ("slalom", 7, 15), ("straight", 50), ("kicker", 10, 1.7), ("gap", 11, 0.0), ("landing", 75),
        ("bend", 90, 20, 10), ("straight", 15), ("bridge", 50, 5.8), ("straight", 30), ("bend", -120, 18, 10),
        ("straight", 40, 4.0), ("straight", 15), ("kicker", 9, 1.5), ("gap", 12, 4.0), ("landing", 45),
    ]),
    "Smelter": (7.5, [
        ("straight", 40), ("bend", 90, 20), ("straight", 10), ("bridge", 40, 4.8), ("straight", 10),
        ("bend", -90, 20, 8), ("straight", 60), ("kicker", 10, 1.6), ("gap", 10, 0.0), ("landing", 70),
        ("kicker", 9, 1.5), ("gap", 10, 0.0), ("landing", 75), ("bend", 180, 14, 10, 3.0), ("straight", 50, 5.0),
        ("straight", 10), ("bridge", 50, 5.8), ("straight", 15), ("bend", -150, 16, 10), ("slalom", 8, 15),
        ("straight", 55), ("kicker", 10, 1.8), ("gap", 13, 5.0), ("landing", 80, -2.0), ("bend", 90, 22),
    ]),
    "The Works": (7.5, [
        ("straight", 40), ("slalom", 6, 14), ("bend", 180, 13, 12), ("straight", 50, 6.0), ("straight", 10),
        ("bridge", 40, 5.8), ("straight", 10), ("bend", -90, 18, 8), ("straight", 30), ("kicker", 10, 1.8),
        ("gap", 13, 4.0), ("landing", 80), ("bend", 150, 15, 12), ("hill", 40, 3.0), ("bend", -180, 13, 12),
        ("slalom", 7, 14), ("straight", 35), ("kicker", 9, 1.6), ("gap", 10, 0.0), ("landing", 75),
        ("bridge", 50, 5.8), ("straight", 10), ("bend", 90, 20),
    ]),
}

# How narrow a bridge may be. A person on keys holds a heading only to within HEADING_ERROR,
# and takes CORRECTION seconds to see a drift and steer it out: at v m/s the bike wanders
# v * CORRECTION * sin(HEADING_ERROR) either side of the line it meant. A deck carries the
# bike's width, that wander and a hand's breadth each side.
HEADING_ERROR = 4.0   # degrees
CORRECTION = 0.8      # s
BIKE_WIDTH = 0.9      # m, handlebars and rider's knees
EDGE_SPARE = 0.4      # m each side
# The speed a bike reaches a bridge with: the fastest bike's top speed (the catalogue's), or
# less where a bend shortly before holds it down (round a bend at SIDE_GRIP, then gaining
# ACCEL on the way).
SIDE_GRIP = 15.0       # m/s² across the road in a bend
ACCEL = 9.5            # m/s² out of it
LOOK_BACK = 80.0       # m of road behind a bridge that can hold its speed down
FIRST_NARROW_LEVEL = 7  # before it, every bridge keeps its road's width and is railed


def bridge_min_width(speed):
    """The narrowest deck a person keeps a bike on at `speed` m/s."""
    wander = speed * CORRECTION * math.sin(math.radians(HEADING_ERROR))
    return BIKE_WIDTH + 2.0 * (wander + EDGE_SPARE)


def approach_speed(curvatures, top):
    """The fastest a bike of top speed `top` (m/s) reaches a point, from the road behind it:
    `curvatures` are (metres back, radians per metre) pairs along the LOOK_BACK metres before it."""
    v = top
    for back, k in curvatures:
        if abs(k) > 1e-6:
            v = min(v, math.sqrt(SIDE_GRIP / abs(k) + 2.0 * ACCEL * back))
    return v


# A jump's landing. A bike comes down as far past the lip as its flight carries it, and then
# needs LANDING_SETTLE seconds of straight road as wide as the course before it is asked to
# turn: a landing a little off the line or askew rides out instead of going over the edge. The
# flight is reckoned at JUMP_SPEED, about the fastest a bike leaves a kicker off the run-ups the
# courses give it (the keyboard rider takes them at 12-16 m/s; a player holding the throttle
# on the fastest bike at about 20-25).
JUMP_SPEED = 25.0      # m/s
LANDING_SETTLE = 1.5   # s
GRAVITY = 9.81         # m/s²


def flight(speed, slope, drop):
    """How far along the ground a bike leaving a lip of `slope` (rise over run) at `speed` m/s
    flies before it comes down `drop` metres below the lip."""
    a = math.atan(slope)
    vx, vy = speed * math.cos(a), speed * math.sin(a)
    return vx * (vy + math.sqrt(vy * vy + 2.0 * GRAVITY * max(drop, 0.0))) / GRAVITY


def landing_runout(slope, drop, gap, speed=JUMP_SPEED):
    """The straight, full-width road a jump needs past the far edge of its `gap` metres."""
    return max(0.0, flight(speed, slope, drop) - gap) + speed * LANDING_SETTLE


FINISH_STRAIGHT = 60.0  # before the end point: FinishApproach stands 40 m before it
RUNOFF = 120.0          # past it: a bike arriving flat out stays on the road for the finish

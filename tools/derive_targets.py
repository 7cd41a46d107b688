#!/usr/bin/env python3
"""Sets each level's score target from what a rider limited like a person collects.

For every level the keyboard-limited rider (`autopilot keyboard`, at its defaults) rides the
cheapest bike with a target it can never meet, so it collects everything it can reach on its
way; what it holds when it gets to the end point (or when the time is up) is what the level
offers a good player on keys. The target is that less MARGIN, in tens, and never above the
curve of ten more a level from 50: a person misses what the rider, who knows the line, does
not. A level that gives the rider little within its time so asks little, wherever it lies.

    python3 tools/derive_targets.py [GAME] [--levels "1 5"] [--jobs N]   # prints the table
    python3 tools/derive_targets.py [GAME] --write    # and writes them into data/catalogue.json
    python3 tools/gen_levels.py                       # then the scenes, with the new targets

GAME defaults to build/release/ramprider. Rerun after a change to the handling, the rider or
the courses. Each ride takes a level's whole time at most (a minute or two of CPU).
"""
import math
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import catalogue  # noqa: E402
import level_rides  # noqa: E402

MARGIN = 0.85      # of the rider's points, left for what a person misses: people on keys
                   # collected a fifth to a third of what the rider took by touch alone; the
                   # bike's reach for what it passes (GetPoints) adds about a third to that
MIN_TARGET = 20
CURVE = (50, 10)   # the most a level asks: the first level's target, and how much more each next
CHEAPEST = min(catalogue.BIKES, key=lambda b: b["price"])["number"]
NEAR_END = 12.0    # m from the end point: the rider stops short of it without the target
SLICE = 0.5        # s between looks at the score


def ride(game, level, work, seconds=400):
    """The score the greedy rider holds where it stops at the end point or runs out of time,
    and the seconds it took."""
    store = level_rides.prepare_store(game, level, work, CHEAPEST)
    script = os.path.join(work, "level.rps")
    with open(script, "w") as f:
        f.write("wait-scene Level%d\ncall FreeModeGameManager.objectiveok\ncall FreeModeGameManager.SkipIntro\n" % level)
        f.write("set-field FreeModeGameManager.scoress 2147483647\nautopilot keyboard\nprint-position EndPoint\n")
        for _ in range(int(seconds / SLICE)):
            f.write("advance %g\nprint-field GetPoints.score\nprint-position FreeModeGameManager.Loader\n" % SLICE)
    out = subprocess.run([game, "--headless", "--prefs", store, "--log", os.path.join(work, "level.log"),
                          "--scene", "Level%d" % level, "--script", script], capture_output=True, text=True).stdout
    end = None
    score = 0
    t = 0.0
    for line in out.splitlines():
        name, _, value = line.partition(" = ")
        if name == "EndPoint":
            end = [float(v) for v in value.split()]
        elif name == "GetPoints.score":
            score = int(value)
            t += SLICE
        elif name == "FreeModeGameManager.Loader" and end:
            x, _, z = (float(v) for v in value.split())
            if math.hypot(x - end[0], z - end[2]) < NEAR_END:
                return score, t
    return score, t


def target_for(level, points):
    """A level's target from the rider's points: less the margin, in tens, and no more than
    the curve the levels were laid out with (CURVE: 50 for the first, ten more a level), so
    that a level rich in points does not ask more than its place in the game."""
    first, step = CURVE
    return max(MIN_TARGET, min(first + step * (level - 1), int(points * (1.0 - MARGIN) // 10 * 10)))


def main(argv):
    a, rides = level_rides.ride_levels(argv, __doc__, "ramprider-targets-", ride, jobs=6)
    levels = sorted(rides)
    old = {row["number"]: row["target"] for row in catalogue.LEVELS}
    # Levels not ridden this time keep what they had.
    new = dict(old)
    new.update({n: target_for(n, rides[n][0]) for n in levels})
    print("level  collected  seconds  target (was)")
    for n in sorted(new):
        got = "%9d  %7.0f" % rides[n] if n in rides else "%9s  %7s" % ("-", "-")
        print("%5d  %s  %6d (%s)" % (n, got, new[n], old.get(n, "-")))
    if a.write:
        with open(catalogue.PATH) as f:
            text = f.read()
        for n in levels:
            # Only the target of each level's row: the file keeps its own layout.
            text, count = re.subn(r'(\{"number": %d, [^}]*?"target": )-?\d+' % n, r"\g<1>%d" % new[n], text)
            if count != 1:
                sys.exit("derive_targets: no row for level %d in %s" % (n, catalogue.PATH))
        with open(catalogue.PATH, "w") as f:
            f.write(text)
        print("wrote %s" % os.path.relpath(catalogue.PATH, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

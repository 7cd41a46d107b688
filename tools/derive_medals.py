#!/usr/bin/env python3
"""Sets each level's silver and gold medal bars from what a rider limited like a person does.

For every level the keyboard-limited rider (`autopilot keyboard`, at its defaults) rides the
cheapest bike from the start to the finish, as the tests ride it; the seconds it has left and
the points it holds at the finish are what a good player on keys reaches. Gold asks for that:
its seconds and its points, rounded down (the seconds to a whole second, the points to ten).
Silver asks for a margin below: SILVER_SECONDS of gold's seconds and SILVER_POINTS of gold's
points (rounded down likewise), and never fewer points than the level's target, which every
finish has. Bronze is any finish, so it has no bar.

    python3 tools/derive_medals.py [GAME] [--levels "1 5"] [--jobs N]   # prints the table
    python3 tools/derive_medals.py [GAME] --write    # and writes them into data/catalogue.json

GAME defaults to build/release/ramprider. Rerun after a change to the handling, the rider,
the courses or the targets (tools/derive_targets.py first: the rider rides to the target).
Each ride takes a level's whole time at most (a few seconds of CPU in a release build).
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import catalogue  # noqa: E402
import level_rides  # noqa: E402

SILVER_SECONDS = 0.6  # of gold's seconds left
SILVER_POINTS = 0.8   # of gold's points
CHEAPEST = min(catalogue.BIKES, key=lambda b: b["price"])["number"]


def ride(game, level, work):
    """The seconds left and the points of the rider's finish, or None when it did not finish."""
    store = level_rides.prepare_store(game, level, work, CHEAPEST)
    script = os.path.join(work, "level.rps")
    with open(script, "w") as f:
        f.write("wait-scene Level%d\ncall FreeModeGameManager.objectiveok\ncall FreeModeGameManager.SkipIntro\n"
                "autopilot keyboard\nwait-scene \"Game Over\" 400\nexpect-pref string GameOver LevelComplete\n"
                "print-pref int Time\nprint-pref int Score\n" % level)
    out = subprocess.run([game, "--headless", "--prefs", store, "--log", os.path.join(work, "level.log"),
                          "--scene", "Level%d" % level, "--script", script], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    values = dict(line.split(" = ", 1) for line in out.stdout.splitlines() if " = " in line)
    return int(values["Time"]), int(values["Score"])


def bars(level, seconds, points):
    """Silver's and gold's (seconds, points) from the rider's finish."""
    target = catalogue.level(level)["target"]
    gold = (seconds, max(target, points // 10 * 10))
    silver = (int(gold[0] * SILVER_SECONDS), max(target, int(gold[1] * SILVER_POINTS) // 10 * 10))
    return silver, gold


def main(argv):
    a, rides = level_rides.ride_levels(argv, __doc__, "ramprider-medals-", ride, jobs=3)
    levels = sorted(rides)
    unfinished = [n for n in levels if rides[n] is None]
    print("level  left  points  silver (s, points)  gold (s, points)  was silver, gold")
    new = {}
    for n in levels:
        row = catalogue.level(n)
        was = "%s, %s" % (row.get("silver"), row.get("gold"))
        if rides[n] is None:
            print("%5d  not finished: kept  %s" % (n, was))
            continue
        new[n] = bars(n, *rides[n])
        (ss, sp), (gs, gp) = new[n]
        print("%5d  %4d  %6d  %9d, %6d  %8d, %6d   %s" % (n, rides[n][0], rides[n][1], ss, sp, gs, gp, was))
    if a.write and new:
        with open(catalogue.PATH) as f:
            text = f.read()
        for n, ((ss, sp), (gs, gp)) in new.items():
            medals = '"silver": {"seconds": %d, "points": %d}, "gold": {"seconds": %d, "points": %d}' % (ss, sp, gs, gp)
            # Only the medals of each level's row: the file keeps its own layout.
            row = re.compile(r'(\{"number": %d, "course": [^\n]*?"time": [0-9.]+)(, "silver": \{[^}]*\}, "gold": \{[^}]*\})?\}' % n)
            text, count = row.subn(lambda m: m.group(1) + ", " + medals + "}", text)
            if count != 1:
                sys.exit("derive_medals: no row for level %d in %s" % (n, catalogue.PATH))
        with open(catalogue.PATH, "w") as f:
            f.write(text)
        print("wrote %s" % os.path.relpath(catalogue.PATH, ROOT))
    if unfinished:
        print("not finished by the keyboard rider: %s" % " ".join(map(str, unfinished)))
    return 1 if unfinished else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

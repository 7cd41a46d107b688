#!/usr/bin/env python3
"""The ghost of a level's best ride, through the game itself: Level 1 ridden by the keyboard
rider leaves its recording with the results screen; riding it again shows the ghost on the
same line as the bike (the rides are the same, seed for seed), within a few centimetres at the
same clock times; the settings switch hides it; a recording of another course or another
format is ignored with a log line.

    ghost_ride_test.py GAME WORKDIR

About two seconds of CPU in a release build (five short runs of Level 1).
"""
import base64
import json
import math
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME, WORK = sys.argv[1], sys.argv[2]
STEP = 0.5       # s of the level's clock between looks
TOLERANCE = 0.05  # m between the ghost and where the bike was at the same time


def run(name, script, store, data=None):
    path = os.path.join(WORK, name + ".rps")
    with open(path, "w") as f:
        f.write(script)
    log = os.path.join(WORK, name + ".log")
    args = [GAME, "--headless", "--prefs", store, "--log", log, "--scene", "Level1", "--script", path]
    if data:
        args += ["--data", data]
    out = subprocess.run(args, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("%s: status %d: %s" % (name, out.returncode, out.stderr.strip()))
    with open(log) as f:
        return out.stdout, f.read().splitlines()


def start(extra=""):
    return ("wait-scene Level1\n" + extra + "call FreeModeGameManager.objectiveok\n"
            "call FreeModeGameManager.SkipIntro\nautopilot keyboard\n")


def looks(ghost, seconds=30):
    lines = []
    for _ in range(int(seconds / STEP)):
        lines.append("advance %g\nprint-field FreeModeGameManager.mytime\nprint-position FreeModeGameManager.Loader\n" % STEP)
        if ghost:
            lines.append("print-position Ghost\n")
    return "".join(lines)


def positions(out, name):
    """{mytime: (x, y, z)} of the object printed as `name`, each after the clock it follows."""
    result, clock = {}, None
    for line in out.splitlines():
        key, _, value = line.partition(" = ")
        if key == "FreeModeGameManager.mytime":
            clock = value
        elif key == name:
            result[clock] = tuple(float(v) for v in value.split())
    return result


def fail(what):
    sys.exit("ghost_ride_test: " + what)


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
store = os.path.join(WORK, "prefs.sqlite3")


def set_prefs(store, lines):
    """Writes keys into a store as the ride tests do: from the results screen, which banks
    nothing new on a store without an attempt (or the same attempt again)."""
    path = os.path.join(WORK, "prefs.rps")
    with open(path, "w") as f:
        f.write(lines)
    subprocess.run([GAME, "--headless", "--prefs", store, "--log", os.path.join(WORK, "prefs.log"), "--scene",
                    "Game Over", "--script", path], check=True, capture_output=True)


set_prefs(store, "set-pref int Level 1\nset-pref int UnlockedLevel 1\nset-pref int Vehicle 1\n")

# The first ride: no ghost yet; its recording is kept with its best time.
first, _ = run("first", start() + "expect-field GhostRider.replaying false\n" + looks(False) +
               'wait-scene "Game Over" 300\nexpect-pref string GameOver LevelComplete\n', store)
stored = subprocess.run([GAME, "--print-prefs", "--prefs", store], capture_output=True, text=True, check=True).stdout
recording = next((line.split(" ", 2)[2].strip('"') for line in stored.splitlines() if line.startswith("string Ghost1 ")), "")
ints = {line.split()[1]: int(line.split()[2]) for line in stored.splitlines() if line.startswith("int ")}
if ints.get("BestTime1") != ints.get("Time") or ints.get("BestTimeBike1") != 1 or ints.get("Medal1") not in (1, 2, 3):
    fail("the first finish did not set the best time, its bike and a medal: %s" %
         {k: v for k, v in ints.items() if k.endswith("1") or k == "Time"})
if not recording:
    fail("the first finish left no ghost (string Ghost1)")
if len(recording) >= 100 * 1024:
    fail("the ghost takes %d bytes, more than 100 KB" % len(recording))
bike = positions(first, "FreeModeGameManager.Loader")

# The second ride, from the same store: the ghost rides where the first ride went.
second_store = os.path.join(WORK, "second.sqlite3")
shutil.copy(store, second_store)
second, log = run("second", start() + "expect-field GhostRider.replaying true\n" + looks(True), second_store)
ghost = positions(second, "Ghost")
if len(ghost) < 40:
    fail("only %d looks at the ghost" % len(ghost))
worst = 0.0
for clock, at in ghost.items():
    if clock not in bike:
        fail("the second ride's clock read %s, which the first ride's never did: the two rides are no longer "
             "the same, seed for seed" % clock)
    worst = max(worst, math.dist(at, bike[clock]))
if worst > TOLERANCE:
    fail("the ghost strays %.3f m from the first ride's line (at most %.2f m)" % (worst, TOLERANCE))
if not any(line.startswith("Ghost of Level1: ") for line in log):
    fail("no log line names the ghost being shown")

# The settings switch hides it, and shows it again.
run("hidden", start("set-pref int GhostShown 0\n") + "advance 2\nexpect-active Ghost false\n"
    "call SoundSettings.SetGhost true\nframes 1\nexpect-active Ghost true\nexpect-pref int GhostShown 1\n",
    os.path.join(WORK, "second.sqlite3"))

# Another course: the same level with its road moved by a centimetre.
data = os.path.join(WORK, "data")
os.makedirs(os.path.join(data, "scenes"))
for entry in ("data", "music", "textures", "fonts"):
    if os.path.exists(os.path.join(ROOT, entry)):
        os.symlink(os.path.join(ROOT, entry), os.path.join(data, entry))
for name in os.listdir(os.path.join(ROOT, "scenes")):
    if name != "Level1.json":
        os.symlink(os.path.join(ROOT, "scenes", name), os.path.join(data, "scenes", name))
with open(os.path.join(ROOT, "scenes", "Level1.json")) as f:
    scene = json.load(f)


def move_road(o):
    for c in o.get("components", []):
        if c["type"] == "CourseRoad":
            c["points"][5][0] += 0.01
            return True
    return any(move_road(ch) for ch in o.get("children", []))


if not any(move_road(o) for o in scene["objects"]):
    fail("Level1.json has no CourseRoad")
with open(os.path.join(data, "scenes", "Level1.json"), "w") as f:
    json.dump(scene, f)
moved_store = os.path.join(WORK, "moved.sqlite3")
shutil.copy(store, moved_store)
_, log = run("moved", "wait-scene Level1\nframes 2\nexpect-field GhostRider.replaying false\n", moved_store, data)
if not any(line.startswith("Ghost of Level1 ignored: recorded on another course") for line in log):
    fail("a ghost of another course was not ignored with a log line: %s" % [l for l in log if "host" in l])

# An older format.
raw = bytearray(base64.b64decode(recording))
raw[4] = 0
old_store = os.path.join(WORK, "old.sqlite3")
shutil.copy(store, old_store)
set_prefs(old_store, 'set-pref string Ghost1 "%s"\n' % base64.b64encode(bytes(raw)).decode())
_, log = run("old", "wait-scene Level1\nframes 2\nexpect-field GhostRider.replaying false\n", old_store)
if "Ghost of Level1 ignored: recorded in format 0, this game reads format 1" not in log:
    fail("a ghost of an older format was not ignored with its log line: %s" % [l for l in log if "host" in l])
print("ghost rides with the first ride within %.3f m; %d bytes stored" % (worst, len(recording)))

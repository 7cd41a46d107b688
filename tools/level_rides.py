"""What the tools that ride every level with the built-in rider share: their command line and
the rides themselves, several at once, each in a folder of its own."""
import argparse
import concurrent.futures
import os
import subprocess
import tempfile

import catalogue

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def ride_levels(argv, doc, prefix, ride, jobs=6):
    """Reads `[GAME] [--levels "1 5"] [--jobs N] [--write]` and rides each level with
    ride(game, level, folder). Returns the arguments and {level: what ride returned}."""
    ap = argparse.ArgumentParser(description=doc.split("\n")[0])
    ap.add_argument("game", nargs="?", default=os.path.join(ROOT, "build", "release", "ramprider"))
    ap.add_argument("--levels", default=" ".join(str(row["number"]) for row in catalogue.LEVELS))
    ap.add_argument("--jobs", type=int, default=jobs)
    ap.add_argument("--write", action="store_true")
    a = ap.parse_args(argv)
    levels = [int(n) for n in a.levels.split()]
    with tempfile.TemporaryDirectory(prefix=prefix) as tmp:
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            rides = dict(zip(levels, pool.map(lambda n: ride(a.game, n, os.path.join(tmp, str(n))), levels)))
    return a, rides


def prepare_store(game, level, work, bike):
    """A fresh store in `work` with `level` chosen and open and `bike` chosen; its path."""
    os.makedirs(work, exist_ok=True)
    store = os.path.join(work, "prefs.sqlite3")
    prepare = os.path.join(work, "prepare.rps")
    with open(prepare, "w") as f:
        f.write("set-pref int Level %d\nset-pref int UnlockedLevel %d\nset-pref int Vehicle %d\n" % (level, level, bike))
    subprocess.run([game, "--headless", "--prefs", store, "--log", os.path.join(work, "prepare.log"),
                    "--scene", "Game Over", "--script", prepare], check=True, capture_output=True)
    return store

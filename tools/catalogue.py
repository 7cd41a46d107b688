"""The game's content as data/catalogue.json lists it: the levels (number, course, setting,
score target, seconds on the countdown), the bikes (name, price, the builder of their looks in
bike_looks.py, paint, tuning, engine sound) and what each scoring tag is worth. The game reads
the same file (core/catalogue.h), so the scenes and the code agree on how many levels and bikes
there are and on the points.

    import catalogue
    catalogue.LEVELS[0]["target"]     # rows in number order, numbered from 1
    catalogue.BIKES[5]["tuning"]["topSpeed"]
    catalogue.POINTS["egg"]

RAMPRIDER_CATALOGUE names another file (a test's fixture), and RAMPRIDER_OUT another data
folder for the generators to write their scenes/ and textures/ into (default: the source tree).
A file that cannot be used stops the generator with one line: "PATH: where: what is wrong".
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT = os.path.join(ROOT, "data", "catalogue.json")
PATH = os.environ.get("RAMPRIDER_CATALOGUE") or DEFAULT
OUT = os.environ.get("RAMPRIDER_OUT") or ROOT


def out_path(*parts):
    """Where a generator writes (and --check reads) a file of the data folder: out_path("scenes", "Splash.json")."""
    return os.path.join(OUT, *parts)


def fail(where, what):
    """Stops the generator with the one line that says what is wrong in the catalogue."""
    sys.exit("%s: %s: %s" % ("data/catalogue.json" if PATH == DEFAULT else PATH, where, what))


def _rows(doc, key, fields):
    rows = doc.get(key)
    if not isinstance(rows, list) or not rows:
        fail("/" + key, "expected a list of one row or more")
    for i, row in enumerate(rows):
        where = "/%s/%d" % (key, i)
        if not isinstance(row, dict):
            fail(where, "a row is a JSON object")
        for f in fields:
            if f not in row:
                fail(where, '"%s" is missing' % f)
        if "number" in fields and row["number"] != i + 1:
            fail(where + "/number", "expected %d (rows are numbered in order from 1), got %r" % (i + 1, row["number"]))
    return rows


def _load():
    try:
        with open(PATH) as f:
            doc = json.load(f)
    except OSError as e:
        fail("/", "cannot be read (%s)" % e.strerror)
    except ValueError as e:
        fail("/", "malformed JSON (%s)" % e)
    if not isinstance(doc, dict):
        fail("/", "a catalogue is a JSON object of levels, bikes and scoring")
    levels = _rows(doc, "levels", ("number", "course", "setting", "target", "time"))
    bikes = _rows(doc, "bikes", ("number", "name", "price", "model", "paint", "tuning", "sound"))
    scoring = _rows(doc, "scoring", ("tag", "points"))
    points = {}
    for i, row in enumerate(scoring):
        if row["tag"] in points:
            fail("/scoring/%d/tag" % i, "'%s' is listed twice" % row["tag"])
        points[row["tag"]] = row["points"]
    return levels, bikes, points


LEVELS, BIKES, POINTS = _load()


def level(n):
    """The row of level n (1, 2, ...)."""
    return LEVELS[n - 1]


def numbers(rows):
    """1 to the number of rows: range(1, len(rows) + 1)."""
    return range(1, len(rows) + 1)

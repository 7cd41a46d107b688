#!/usr/bin/env python3
"""Writes a fixture catalogue: the game's own (data/catalogue.json) with one bike and one level
more, the way a designer adds them, for the tests of a seventh bike and a sixteenth level.

    catalogue_fixture.py OUT MODEL

The new bike is the last one's tuning under a new name and price, its looks from the model
builder MODEL; the new level rides the first level's course in the works setting.
"""
import copy
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main(out, model):
    with open(os.path.join(ROOT, "data", "catalogue.json")) as f:
        cat = json.load(f)
    bike = copy.deepcopy(cat["bikes"][-1])
    bike.update(number=len(cat["bikes"]) + 1, name="Comet", price=2000, model=model)
    cat["bikes"].append(bike)
    level = dict(cat["levels"][0], number=len(cat["levels"]) + 1, setting="works")
    cat["levels"].append(level)
    with open(out, "w") as f:
        json.dump(cat, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

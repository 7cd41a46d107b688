#!/usr/bin/env python3
"""scripts/check-layers on small trees made for each fault: it must name the fault, and
leave a tree without it alone (ctest "layering_fixture")."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent.parent / "scripts" / "check-layers"

# Files every case starts from: one unit in the engine, one menu on top of it.
BASE = {
    "engine/CMakeLists.txt": "ramprider_library(rp_engine SOURCES log.cpp)\n",
    "engine/log.h": "#pragma once\n",
    "engine/log.cpp": '#include "engine/log.h"\n',
    "menus/CMakeLists.txt": "ramprider_library(rp_menus SOURCES menu.cpp USES rp_engine)\n",
    "menus/menu.h": '#pragma once\n#include "engine/log.h"\n',
    "menus/menu.cpp": '#include "menus/menu.h"\n',
}

CASES = [
    # (what, files added or replaced, a line the check must print; None: nothing of the kind)
    ("a tree with no fault", {}, None),
    ("a header and the other unit's source including each other",
     {"engine/a.h": '#pragma once\n#include "engine/b.h"\n', "engine/a.cpp": '#include "engine/a.h"\n',
      "engine/b.h": "#pragma once\n", "engine/b.cpp": '#include "engine/b.h"\n#include "engine/a.h"\n',
      "engine/CMakeLists.txt": "ramprider_library(rp_engine SOURCES log.cpp a.cpp b.cpp)\n"},
     "include cycle: engine/a -> engine/b -> engine/a"),
    ("a cycle three units round",
     {"play/x.h": '#pragma once\n#include "play/y.h"\n', "play/y.h": '#pragma once\n#include "play/z.h"\n',
      "play/z.h": "#pragma once\n", "play/z.cpp": '#include "play/z.h"\n#include "play/x.h"\n',
      "play/CMakeLists.txt": "ramprider_library(rp_play SOURCES z.cpp USES rp_engine)\n"},
     "include cycle: play/x -> play/y -> play/z -> play/x"),
    ("a unit including itself through its own header is no cycle",
     {"menus/menu.cpp": '#include "menus/menu.h"\n#include "menus/menu.h"\n'}, None),
    ("the engine including a game folder",
     {"engine/log.cpp": '#include "engine/log.h"\n#include "menus/menu.h"\n'},
     "engine/log.cpp:2: engine may not include menus/menu.h"),
    ("one game folder including another",
     {"play/p.h": "#pragma once\n", "play/CMakeLists.txt": "ramprider_library(rp_play SOURCES USES rp_engine)\n",
      "menus/menu.cpp": '#include "menus/menu.h"\n#include "play/p.h"\n'},
     "menus/menu.cpp:2: menus may not include play/p.h"),
    ("a game folder including a backend's library",
     {"menus/menu.cpp": '#include "menus/menu.h"\n#include <SDL.h>\n'},
     "menus/menu.cpp:2: menus may not include SDL's SDL.h"),
    ("a link against the layers' direction",
     {"engine/CMakeLists.txt": "ramprider_library(rp_engine SOURCES log.cpp USES rp_menus)\n"},
     "engine/CMakeLists.txt: rp_engine may not link rp_menus"),
    ("a source in no build list",
     {"menus/lost.cpp": '#include "menus/menu.h"\n'},
     "menus/lost.cpp: not in menus/CMakeLists.txt, so it is never built"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {**BASE, **files}.items():
            path = pathlib.Path(root, rel)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


def faults(lines):
    """The lines about this tree's own code (the real tree's known crossings and missing
    folders are no business of a fixture's)."""
    return [l for l in lines if not l.startswith("scripts/check-layers:") and "missing; every folder" not in l]


class CheckLayersOnFixtures(unittest.TestCase):
    def test_cases(self):
        for what, files, expected in CASES:
            with self.subTest(what):
                status, lines = run(files)
                if expected is None:
                    self.assertEqual(faults(lines), [])
                else:
                    self.assertTrue(any(l.startswith(expected) for l in lines), "\n".join(lines))
                    self.assertNotEqual(status, 0)


if __name__ == "__main__":
    unittest.main()

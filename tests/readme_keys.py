#!/usr/bin/env python3
"""Fails when a preference key the game keeps is missing from README.md's "Saved progress":
the keys of core/keys.h and the volume keys of engine/audio.h, each in backticks there."""
import re
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
readme = (root / "README.md").read_text()
section = re.search(r"^## Saved progress\n(.*?)^## ", readme, re.S | re.M)
if not section:
    sys.exit("README.md has no \"## Saved progress\" section")
text = section.group(1)

keys_h = (root / "core" / "keys.h").read_text()
block = re.search(r"namespace keys \{(.*?)\}  // namespace keys", keys_h, re.S)
if not block:
    sys.exit("core/keys.h has no namespace keys")
keys = dict(re.findall(r'constexpr const char\* (\w+) = "([^"]*)"', block.group(1)))
audio = (root / "engine" / "audio.h").read_text()
keys.update(re.findall(r'constexpr const char\* (k\w+VolumeKey) = "([^"]*)"', audio))
if len(keys) < 3:
    sys.exit("found almost no keys: the patterns no longer match the headers")

missing = []
for name, key in sorted(keys.items()):
    if name == "VehicleUnlockPrefix":
        wanted = ["`%s1`" % key, "`%s6`" % key]
    else:
        wanted = ["`%s`" % key]
    if not all(w in text for w in wanted) and not all(re.search(r"`\w+ %s`" % re.escape(w[1:-1]), text) for w in wanted):
        missing.append("%s (%s)" % (key, name))
if missing:
    sys.exit("README.md's \"Saved progress\" does not list: " + ", ".join(missing))

"""The look and sound of the game's settings, for the scene generators to apply.

A setting is where a course runs (sunny islands, a harbour, a canyon); the course
generator chooses each level's setting and asks here for what goes with it: its song
(music/NAME.song from tools/compose.py) and, as they come, its materials and props.

    import look
    objects.append(scene_json.music(look.song_for("harbour")))
"""

# Every setting the generators may ask for, with its song.
SETTINGS = {
    "coast": {"song": "coast"},
    "harbour": {"song": "harbour"},
    "canyon": {"song": "canyon"},
}
MENU_SONG = "menu"


def song_for(setting):
    """The song of a setting; an unknown setting is a generator mistake."""
    if setting not in SETTINGS:
        raise ValueError("unknown setting %r (known: %s)" % (setting, ", ".join(sorted(SETTINGS))))
    return SETTINGS[setting]["song"]


def setting_of_level(n):
    """Until the courses choose their own settings: the harbour levels (every fifth) by the
    port, the rest on the coast."""
    return "harbour" if n % 5 == 0 else "coast"


# ---- what things are made of ------------------------------------------------------------------

# The scoring objects by tag, and the props, as what they sound like when hit.
MATERIALS = {
    "football": "rubber", "bottle": "glass", "bottlePref": "plastic", "coca": "metal", "box": "cardboard",
    "plan": "wood", "block": "stone", "egg": "egg", "crate": "wood", "barrel": "metal", "cone": "plastic",
}


def material_of(kind):
    return MATERIALS.get(kind)


def with_impact(o, kind, volume=1.0):
    """`o` with the sound of its material when something runs into it (ImpactSound); kinds
    with no material (a pickup one passes through) are left as they are."""
    material = material_of(kind)
    if material:
        comp = {"type": "ImpactSound", "material": material}
        if volume != 1.0:
            comp["volume"] = volume
        o.setdefault("components", []).append(comp)
    return o


def with_splash(zone):
    """A zone of the sea that splashes whatever falls into it (SplashZone)."""
    zone.setdefault("components", []).append({"type": "SplashZone"})
    return zone

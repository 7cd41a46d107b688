"""The level generator's own checks: it refuses a bridge too narrow for its speed, a jump
landing on too short a straight, a scoring object out of a rider's reach and a body standing
in a gate, each with a line naming it; and
what it builds keeps to them (railed decks where the early levels cross water)."""
import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))

import catalogue  # noqa: E402
import courses  # noqa: E402
import level_course  # noqa: E402
import level_settings  # noqa: E402
from level_course import Course  # noqa: E402


def course(n, pieces, width):
    """Level n laid as `pieces` on a road `width` wide, in its own setting."""
    return mock.patch.dict(courses.COURSES, {catalogue.level(n)["course"]: (width, pieces)})


def tiny(n, bridge, width=10.0):
    """Level n as a short course around one bridge piece."""
    return course(n, [("straight", 60), bridge, ("straight", 40), ("bend", 40, 60), ("straight", 30)], width)


class Bridges(unittest.TestCase):
    def test_bridges_are_refused_or_kept_by_level_and_width(self):
        cases = [
            # level, bridge piece, the refusal's words (None: accepted)
            (3, ("bridge", 30), None),
            (3, ("bridge", 30, 8.0), "before Level 7 a bridge keeps its road's width"),
            (3, ("bridge", 30, None, 0.0), "kerbless; every deck has kerbs and railings"),
            (9, ("bridge", 30, 6.0), None),
            (9, ("bridge", 30, 6.0, 0.0), "kerbless"),
            (14, ("bridge", 30, 10.0, 0.0), "kerbless"),
            (9, ("bridge", 30, 4.0), "4.0 m wide; a bike reaching it at 130 km/h needs 5.7 m"),
        ]
        for n, piece, words in cases:
            with self.subTest(level=n, piece=piece), tiny(n, piece):
                if words is None:
                    Course(n)
                else:
                    with self.assertRaisesRegex(ValueError, "Level%d: the bridge at 60 m .*%s" % (n, words)):
                        Course(n)

    def test_a_bend_close_before_a_bridge_holds_its_speed_down(self):
        pieces = [("straight", 40), ("bend", 90, 15), ("straight", 5), ("bridge", 30, 4.5), ("straight", 60)]
        with course(9, pieces, 9.0):
            c = Course(9)
        (a, _, deck, _), = c.bridges()
        self.assertLess(c.approach_speed(a), 0.8 * max(b["tuning"]["topSpeed"] for b in catalogue.BIKES) / 3.6)
        self.assertGreaterEqual(deck, courses.bridge_min_width(c.approach_speed(a)))

    def test_every_deck_is_railed_end_to_end_on_both_sides_and_a_narrow_one_announced(self):
        for n in range(1, 16):
            c = Course(n)
            rails = c.railings()
            signs = [o["name"] for o in c.bridge_marks() if o["name"].startswith("NarrowBridgeSign")]
            for k, (a, b, deck, kerbed) in enumerate(c.bridges()):
                with self.subTest(level=n, bridge=k + 1):
                    self.assertTrue(kerbed)
                    for side in ("Left", "Right"):
                        mine = [r for r in rails if r["name"].startswith("Rail%d%s" % (k + 1, side))]
                        length = sum(r["components"][0]["size"][2] for r in mine)
                        self.assertGreater(length, (b - a) - 0.5)
                        self.assertTrue(all(r["components"][0]["size"][1] >= 1.0 for r in mine))
                    narrow = deck < c.path.sample_at(a - 1.0).width - 1e-6
                    self.assertEqual("NarrowBridgeSign%d" % (k + 1) in signs, narrow)


class Landings(unittest.TestCase):
    def test_a_jump_lands_on_a_straight_long_enough_or_is_named(self):
        jump = [("straight", 60), ("kicker", 8, 1.2), ("gap", 6, 0.0)]
        need = courses.landing_runout(2 * 1.2 / 8, 1.2, 6)
        cases = [
            # what follows the gap, the refusal's words (None: accepted)
            ([("straight", 80), ("bend", 90, 40)], None),
            ([("straight", 30), ("bend", 90, 40)], "lands on 30 m of straight road past its gap"),
            ([("straight", 30), ("bend", -90, 40)], "lands on 30 m"),
            ([("straight", 20), ("bridge", 40), ("straight", 30)], "lands on 20 m"),
            ([("straight", 25), ("slalom", 4, 20)], "lands on 24 m"),  # the cones' first row counts
            ([("straight", 10), ("kicker", 8, 1.2), ("gap", 6, 0.0), ("straight", 80)], "lands on 10 m"),
        ]
        for after, words in cases:
            with self.subTest(after=after), course(2, jump + after + [("straight", 30)], 11.0):
                if words is None:
                    c = Course(2)
                    (lip, _, needed, straight), = c.jumps()
                    self.assertAlmostEqual(needed, need)
                    self.assertGreaterEqual(straight, needed)
                else:
                    with self.assertRaisesRegex(ValueError, "Level2: the jump at 68 m %s.*; a bike leaving it at "
                                                            "90 km/h needs %.0f m" % (words, need)):
                        Course(2)

    def test_a_harder_landing_needs_a_longer_runout(self):
        # Steeper, further down, or a wider gap that the flight spends itself over.
        base = courses.landing_runout(0.3, 1.2, 6)
        self.assertGreater(courses.landing_runout(0.4, 1.2, 6), base)
        self.assertGreater(courses.landing_runout(0.3, 5.0, 6), base)
        self.assertLess(courses.landing_runout(0.3, 1.2, 12), base)
        self.assertGreaterEqual(courses.landing_runout(0.3, 1.2, 500), courses.JUMP_SPEED * courses.LANDING_SETTLE)


class CameraProps(unittest.TestCase):
    """The chase camera's sphere cast meets only what has a collider: a pole beside the road
    without one is named, and the generator gives one to what stands in the camera's way."""

    def pole(self, c, s, out, height=6.0, y=0.0):
        f = c.path.sample_at(s)
        x, _, z = f.at(f.width / 2 + level_course.KERB_WIDTH + out)
        return level_settings.prop("Pole", "cylinder", [0.2, height, 0.2], [x, f.y + y + height / 2, z], [1, 1, 1, 1])

    def test_what_stands_in_the_cameras_way_is_made_solid_and_the_rest_left_as_it_is(self):
        c = Course(4)
        cases = [
            # metres out from the kerb, height of the foot over the road, solid afterwards
            (1.0, 0.0, True),
            (level_course.CAMERA_SIDE - 1.0, 0.0, True),
            (level_course.CAMERA_SIDE + 2.0, 0.0, False),  # beyond where the camera goes
            (2.0, -8.0, False),  # wholly under the road
            (2.0, level_course.CAMERA_TOP + 1.0, False),  # wholly over the camera
        ]
        for out, y, solid in cases:
            with self.subTest(out=out, y=y):
                o = self.pole(c, 120.0, out, y=y)
                c.solid_for_camera([o])
                types = [k["type"] for k in o["components"]]
                self.assertEqual("MeshCollider" in types, solid)
                c.check_camera([o])

    def test_a_part_in_the_cameras_way_without_a_collider_is_named(self):
        c = Course(4)
        lamp = level_settings.obj("Lamp7", [], [self.pole(c, 200.0, 0.5)])
        with self.assertRaisesRegex(ValueError, "Level4: Lamp7/Pole stands in the chase camera's way with no collider"):
            c.check_camera([lamp])
        # A collider on the object it belongs to covers it, as a railing's covers its posts.
        lamp.setdefault("components", []).append({"type": "BoxCollider", "size": [0.3, 6, 0.3]})
        c.check_camera([lamp])

    def test_every_level_leaves_nothing_in_the_cameras_way_without_a_collider(self):
        for n in range(1, 16):
            with self.subTest(level=n):
                c = Course(n)
                c.check_camera(c.scenery() + c.gates + [c.end_point(), c.barrier()] + c.railings() + c.obstacles)


class Placement(unittest.TestCase):
    def setUp(self):
        self.c = Course(4)

    def moved(self, name, dx=0.0, dy=0.0):
        for _, o in self.c.scoring:
            if o["name"] == name:
                o["position"] = [o["position"][0] + dx, o["position"][1] + dy, o["position"][2]]
                return o
        raise AssertionError(name)

    def test_every_level_places_its_objects_where_a_rider_meets_them(self):
        for n in range(1, 16):
            with self.subTest(level=n):
                Course(n)  # the checks run as it is built

    def test_an_object_out_of_place_is_named(self):
        first = self.c.scoring[0][1]["name"]
        cases = [
            (dict(dx=300.0), "stands off the road"),
            (dict(dy=2.0), "stands 2.00 m above the road"),
            (dict(dy=-1.5), "stands 1.50 m below the road"),
        ]
        for move, words in cases:
            with self.subTest(move=move):
                self.setUp()
                self.moved(first, **move)
                with self.assertRaisesRegex(ValueError, "Level4: %s at .* %s" % (first, words)):
                    self.c.check_scoring()

    def test_an_object_by_the_kerb_is_out_of_reach(self):
        kind, o = self.c.scoring[0]
        s, _, _ = next(b for b in self.c.bodies if b[1] == o["name"])
        f = self.c.path.sample_at(s)
        x, _, z = f.at(f.width / 2 - 0.6)
        o["position"] = [x, o["position"][1], z]
        with self.assertRaisesRegex(ValueError, "off the road's line .*at most %.1f m on a 10.0 m road" %
                                    min(level_course.REACH, 5.0 - level_course.KERB_ROOM)):
            self.c.check_scoring()

    def test_a_body_in_a_gate_is_named_with_the_gate(self):
        gate = self.c.gates[1]
        self.c.bodies.append((0.0, "Stray", tuple(gate["position"])))
        with self.assertRaisesRegex(ValueError, "Level4: Stray stands 0.0 m from Gate2"):
            self.c.check_gates()


if __name__ == "__main__":
    unittest.main()

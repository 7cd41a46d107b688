#!/usr/bin/env python3
"""The game's window on X screens of three sizes, with a window manager and without one:
it opens 16:9 within the screen, full screen (--fullscreen, F11) covers the whole screen, and
the size and full-screen state come back on the next start from the settings file.

usage: window_screens_test.py GAME

Needs Xvfb, xwininfo and xdotool (scripts/setup installs them, and jwm, the window manager
of the second half); a half whose tools are missing is skipped with a line saying so, and the
whole test exits 77 (skipped) when there is no Xvfb.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

GAME = sys.argv[1]
SKIP = 77


class Screen:
    """An Xvfb display of the given size, with jwm on it or not."""

    def __init__(self, w, h, wm):
        self.w, self.h, self.wm = w, h, wm
        r, wfd = os.pipe()
        self.x = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % (w, h),
                                   "-nolisten", "tcp"], pass_fds=(wfd,), stderr=subprocess.DEVNULL)
        os.close(wfd)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                raise RuntimeError("Xvfb did not start")
            number += c
        os.close(r)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), SDL_AUDIODRIVER="dummy")
        self.manager = None
        if wm:
            self.manager = subprocess.Popen(["jwm"], env=self.env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
            time.sleep(1.0)

    def close(self):
        for p in (self.manager, self.x):
            if p:
                p.terminate()
                p.wait()


def window_of(screen, timeout=60.0):
    """The game window's id, once it is mapped."""
    end = time.time() + timeout
    while time.time() < end:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ramprider$"], env=screen.env,
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.2)
    raise AssertionError("no game window came up")


def size_of(screen, wid):
    out = subprocess.run(["xwininfo", "-id", wid], env=screen.env, capture_output=True, text=True).stdout
    get = lambda k: int(next(line.split(":")[1] for line in out.splitlines() if line.strip().startswith(k)))
    return get("Width"), get("Height")


def settle(screen, wid, seconds=2.0):
    """The window's size once it has stopped changing (a window manager takes a moment)."""
    last, still = None, time.time()
    end = time.time() + 20
    while time.time() < end:
        s = size_of(screen, wid)
        if s != last:
            last, still = s, time.time()
        elif time.time() - still >= seconds:
            return s
        time.sleep(0.2)
    return last


class Game:
    def __init__(self, screen, work, *args):
        self.screen = screen
        self.p = subprocess.Popen([GAME, "--settings", os.path.join(work, "settings.ini"),
                                   "--prefs", os.path.join(work, "prefs.sqlite3")] + list(args),
                                  env=screen.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wid = window_of(screen)

    def quit(self):
        # As at a desktop's log-out: the game ends its frames and closes down, saving on the way.
        self.p.terminate()
        try:
            self.p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.p.kill()
            raise AssertionError("the game did not quit when asked to")


failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def settings(work):
    out = {}
    path = os.path.join(work, "settings.ini")
    if os.path.exists(path):
        for line in open(path):
            if "=" in line and not line.lstrip().startswith("#"):
                k, v = line.split("=", 1)
                out[k.strip()] = v.strip()
    return out


def one_screen(w, h, wm):
    name = "%dx%d %s" % (w, h, "with jwm" if wm else "without a window manager")
    screen = Screen(w, h, wm)
    try:
        with tempfile.TemporaryDirectory() as work:
            # A first start: the largest 16:9 window the screen holds, at most 1280 x 720.
            game = Game(screen, work)
            gw, gh = settle(screen, game.wid)
            check(gw <= min(w, 1280) and gh <= min(h, 720), "%s: the window %dx%d fits" % (name, gw, gh))
            check(abs(gw * 9 - gh * 16) <= 16, "%s: the window %dx%d is 16:9" % (name, gw, gh))
            check(gw >= min(w, 1280) * 0.85 or gh >= min(h, 720) * 0.85,
                  "%s: the window %dx%d is as large as the screen allows" % (name, gw, gh))
            # F11: the whole screen, and back.
            subprocess.run(["xdotool", "windowfocus", "--sync", game.wid], env=screen.env)
            subprocess.run(["xdotool", "key", "--window", game.wid, "F11"], env=screen.env)
            fw, fh = settle(screen, game.wid)
            check((fw, fh) == (w, h), "%s: F11 covers the screen (%dx%d)" % (name, fw, fh))
            subprocess.run(["xdotool", "key", "--window", game.wid, "F11"], env=screen.env)
            bw, bh = settle(screen, game.wid)
            check((bw, bh) == (gw, gh), "%s: F11 again gives the window back (%dx%d)" % (name, bw, bh))
            # A size of the player's own, remembered for the next start.
            want = (min(w, 1280) * 3 // 4, min(h, 720) * 3 // 4)
            subprocess.run(["xdotool", "windowsize", "--sync", game.wid, str(want[0]), str(want[1])], env=screen.env)
            rw, rh = settle(screen, game.wid)
            game.quit()
            s = settings(work)
            check((s.get("window.width"), s.get("window.height"), s.get("window.fullscreen")) ==
                  (str(rw), str(rh), "false"), "%s: the settings keep the size %dx%d: %s" % (name, rw, rh, s))
            game = Game(screen, work)
            check(settle(screen, game.wid) == (rw, rh), "%s: the next start opens at %dx%d" % (name, rw, rh))
            game.quit()
        with tempfile.TemporaryDirectory() as work:
            # --fullscreen: drawn at the screen's size; the next start is full screen again.
            game = Game(screen, work, "--fullscreen")
            check(settle(screen, game.wid) == (w, h), "%s: --fullscreen covers the screen" % name)
            game.quit()
            check(settings(work).get("window.fullscreen") == "true", "%s: full screen is remembered" % name)
            game = Game(screen, work)
            check(settle(screen, game.wid) == (w, h), "%s: the next start is full screen" % name)
            game.quit()
    finally:
        screen.close()


def main():
    if not shutil.which("Xvfb"):
        print("skipped: no Xvfb (scripts/setup installs it)")
        return SKIP
    for tool in ("xdotool", "xwininfo"):
        if not shutil.which(tool):
            print("skipped: no %s (scripts/setup installs it)" % tool)
            return SKIP
    managers = [False]
    if shutil.which("jwm"):
        managers.append(True)
    else:
        print("skipped the half with a window manager: no jwm (scripts/setup installs it)")
    for w, h in ((800, 480), (1280, 720), (1920, 1080)):
        for wm in managers:
            one_screen(w, h, wm)
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

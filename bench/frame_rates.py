#!/usr/bin/env python3
"""Side by side: Level 15's frame rate and the main menu's CPU use, of two or more builds of
the game on the same cores, interleaved, each repeated, medians reported (bench/README.md).

    bench/frame_rates.py [--cores 4-7] [--runs 3] [--display :66] NAME=BINARY ...

Level 15 is ridden by the built-in rider offscreen at 1280 x 720, uncapped: the frames per
second of the 300 frames between the script's START and END lines (after 60 to settle). The
menu runs in a window on DISPLAY (an Xvfb of 1280 x 720) at its 60-frame cap; its CPU is the
process's user and system time over 20 seconds, from 10 seconds after it opened, as a share
of one core. Each run starts from a fresh store.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LEVEL15 = """wait-scene Level15 30
call FreeModeGameManager.objectiveok
call FreeModeGameManager.SkipIntro
autopilot on
frames 60
print-pref string START
frames 300
print-pref string END
"""


def level15_fps(binary, cores, work):
    script = os.path.join(work, "level15.rps")
    with open(script, "w") as f:
        f.write(LEVEL15)
    prefs = os.path.join(work, "l15.sqlite3")
    if os.path.exists(prefs):
        os.remove(prefs)
    cmd = ["taskset", "-c", cores, binary, "--offscreen", "--ads-fill", "fail", "--prefs", prefs, "--scene", "Level15",
           "--script", script, "--log", os.path.join(work, "l15.log")]
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    start = end = None
    for line in p.stdout:
        if line.startswith("START"):
            start = (time.monotonic(), cpu_seconds(p.pid))
        elif line.startswith("END"):
            end = (time.monotonic(), cpu_seconds(p.pid))
    p.wait()
    if start is None or end is None:
        raise RuntimeError("%s: the script did not reach its markers (status %d)" % (binary, p.returncode))
    # Frames a second, and milliseconds of CPU (all the process's threads) a frame.
    return 300.0 / (end[0] - start[0]), (end[1] - start[1]) * 1000.0 / 300.0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


def menu_cpu(binary, cores, display, work):
    prefs = os.path.join(work, "menu.sqlite3")
    if os.path.exists(prefs):
        os.remove(prefs)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    cmd = ["taskset", "-c", cores, binary, "--ads-fill", "fail", "--prefs", prefs, "--scene", "Main Menu",
           "--log", os.path.join(work, "menu.log")]
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        time.sleep(10)
        a = cpu_seconds(p.pid)
        time.sleep(20)
        b = cpu_seconds(p.pid)
    finally:
        p.terminate()
        p.wait()
    return (b - a) / 20.0 * 100.0


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cores", default="4-7")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--display", default=os.environ.get("DISPLAY", ""))
    ap.add_argument("--skip-menu", action="store_true")
    ap.add_argument("builds", nargs="+", help="NAME=BINARY")
    args = ap.parse_args(argv)
    builds = [b.split("=", 1) for b in args.builds]
    work = tempfile.mkdtemp(prefix="ramprider_bench_")
    fps = {n: [] for n, _ in builds}
    per_frame = {n: [] for n, _ in builds}
    cpu = {n: [] for n, _ in builds}
    try:
        for r in range(args.runs):
            for name, binary in builds:  # interleaved: the machine's load falls on all alike
                f, ms = level15_fps(binary, args.cores, work)
                fps[name].append(f)
                per_frame[name].append(ms)
                if not args.skip_menu and args.display:
                    cpu[name].append(menu_cpu(binary, args.cores, args.display, work))
                print("run %d %s: Level 15 %.1f fps, %.1f ms CPU a frame%s" % (r + 1, name, fps[name][-1], per_frame[name][-1],
                                                        ", menu %.0f %% CPU" % cpu[name][-1] if cpu[name] else ""),
                      flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print()
    print("| build | Level 15 fps, median (runs) | Level 15 CPU a frame, median | menu CPU at the 60 fps cap, median (runs) |")
    print("|---|---|---|---|")
    for name, _ in builds:
        f = fps[name]
        c = cpu[name]
        print("| %s | %.1f (%s) | %.1f ms | %s |" % (name, statistics.median(f), ", ".join("%.1f" % x for x in f),
                                                  statistics.median(per_frame[name]),
                                         "%.0f %% (%s)" % (statistics.median(c), ", ".join("%.0f" % x for x in c))
                                         if c else "—"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Cold start of the windowed game: exec to the first frame drawn, and exec to the main menu.

Run it under a display, e.g.
    xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/startup/cold_start.py \
        build/release/app/pitlane build/release/bench/libstartup_probe.so
It starts the game RUNS times (default 7), takes the first frame from the probe library and
the main menu from the game's log (its first main-menu line), and prints the median and range
of each, in milliseconds, with their goals. By default every run starts on the save that an
unmeasured first run made (a returning player); FRESH_DATA=1 gives each run an empty data
folder instead (a first start, which also creates the save file).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

MENU_LINE = "Dont destroy : MusicPlayer"  # the main menu's first log line


def one_run(game, probe, data_dir=None):
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "run.log")
        data = data_dir or os.path.join(work, "data")
        env = dict(os.environ, LD_PRELOAD=probe)
        env["STARTUP_PROBE_T0_NS"] = str(time.time_ns())
        proc = subprocess.Popen([game, "--data-dir", data, "--log", log],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        t0 = int(env["STARTUP_PROBE_T0_NS"])
        menu_ms = None
        deadline = time.time() + 15
        while time.time() < deadline and menu_ms is None:
            try:
                with open(log, encoding="utf-8", errors="replace") as f:
                    if MENU_LINE in f.read():
                        menu_ms = (time.time_ns() - t0) / 1e6
            except FileNotFoundError:
                pass
            time.sleep(0.001)
        proc.terminate()
        try:
            _, err = proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            _, err = proc.communicate()
        first = None
        for line in err.splitlines():
            if line.startswith("startup_probe: first_frame"):
                first = float(line.split()[2])
        return first, menu_ms


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    runs = int(os.environ.get("RUNS", "7"))
    fresh = os.environ.get("FRESH_DATA") == "1"
    saves = tempfile.TemporaryDirectory()
    shared = None if fresh else os.path.join(saves.name, "data")
    if shared is not None:
        one_run(sys.argv[1], os.path.abspath(sys.argv[2]), shared)  # makes the save; not measured
    firsts, menus = [], []
    for _ in range(runs):
        first, menu = one_run(sys.argv[1], os.path.abspath(sys.argv[2]), shared)
        if first is None or menu is None:
            print("cold_start: a run did not reach its first frame or the main menu", file=sys.stderr)
            return 1
        firsts.append(first)
        menus.append(menu)
    print("first start (empty data folder)" if fresh else "returning player (existing save)")
    for name, goal, values in (("exec to first frame drawn", 200, firsts), ("exec to main menu", 3200, menus)):
        print(f"{name}: median {statistics.median(values):.0f} ms (range {min(values):.0f} to {max(values):.0f}, "
              f"{runs} runs), goal {goal} ms or less")
    return 0


if __name__ == "__main__":
    sys.exit(main())

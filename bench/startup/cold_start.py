#!/usr/bin/env python3
"""Cold start of the windowed game: exec to the first frame drawn, and exec to the main menu.

Run it under a display, e.g.
    xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/startup/cold_start.py \
        build/release/app/pitlane build/release/bench/libstartup_probe.so \
        build/release/bench/startup_floor
It starts the game RUNS times (default 7), takes the first frame and the stages before it
from the probe library and the main menu from the game's log (its first main-menu line), and
prints the median and range of each, in milliseconds, with their goals. By default every run
starts on the save that an unmeasured first run made (a returning player); FRESH_DATA=1 gives
each run an empty data folder instead (a first start, which also creates the save file).

With a third argument, the floor (a program that only opens a window and a GL context and
clears it once) is started before each run of the game and its stages are printed beside the
game's: on a loaded machine the figures move together, and what the game adds to the display
server's and the GL driver's own time is the difference.

REFERENCE=path/to/another/pitlane (an older build, say) runs that game in turn with this one,
on a save of its own, and prints its figures beside: a change measured against the build
before it in the same run, not against a figure taken under another load.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

MENU_LINE = "Dont destroy : MusicPlayer"  # the main menu's first log line
STAGES = ("loaded", "video", "window", "context", "first_frame")  # as the probe names them


def probe_env(probe):
    env = dict(os.environ, LD_PRELOAD=probe)
    env["STARTUP_PROBE_T0_NS"] = str(time.time_ns())
    return env, int(env["STARTUP_PROBE_T0_NS"])


def stages_of(err):
    found = {}
    for line in err.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "startup_probe:" and parts[1] not in found:
            found[parts[1]] = float(parts[2])
    return found


def stop(proc):
    proc.terminate()
    try:
        _, err = proc.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
    return err


def one_run(game, probe, data_dir=None):
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "run.log")
        data = data_dir or os.path.join(work, "data")
        env, t0 = probe_env(probe)
        proc = subprocess.Popen([game, "--data-dir", data, "--log", log],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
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
        return stages_of(stop(proc)), menu_ms


def floor_run(floor, probe):
    env, _ = probe_env(probe)
    proc = subprocess.Popen([floor], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    # Its first frame is within a second even on a loaded machine; the rest is waiting.
    time.sleep(1.0)
    return stages_of(stop(proc))


def summary(values):
    if not values:
        return "-"
    return f"{statistics.median(values):.0f} ({min(values):.0f} to {max(values):.0f})"


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    runs = int(os.environ.get("RUNS", "7"))
    fresh = os.environ.get("FRESH_DATA") == "1"
    game, probe = sys.argv[1], os.path.abspath(sys.argv[2])
    floor = sys.argv[3] if len(sys.argv) > 3 else None
    reference = os.environ.get("REFERENCE")
    saves = tempfile.TemporaryDirectory()
    shared = None if fresh else os.path.join(saves.name, "data")
    reference_shared = None if fresh else os.path.join(saves.name, "reference-data")
    if shared is not None:
        one_run(game, probe, shared)  # makes the save; not measured
    if reference and reference_shared is not None:
        one_run(reference, probe, reference_shared)
    game_stages = {s: [] for s in STAGES}
    floor_stages = {s: [] for s in STAGES}
    reference_stages = {s: [] for s in STAGES}
    menus = []
    reference_menus = []
    for _ in range(runs):
        if floor is not None:
            for stage, ms in floor_run(floor, probe).items():
                floor_stages.setdefault(stage, []).append(ms)
        if reference:
            stages, menu = one_run(reference, probe, reference_shared)
            if "first_frame" in stages and menu is not None:
                for stage, ms in stages.items():
                    reference_stages.setdefault(stage, []).append(ms)
                reference_menus.append(menu)
        stages, menu = one_run(game, probe, shared)
        if "first_frame" not in stages or menu is None:
            print("cold_start: a run did not reach its first frame or the main menu", file=sys.stderr)
            return 1
        for stage, ms in stages.items():
            game_stages.setdefault(stage, []).append(ms)
        menus.append(menu)
    print("first start (empty data folder)" if fresh else "returning player (existing save)")
    firsts = game_stages["first_frame"]
    for name, goal, values in (("exec to first frame drawn", 200, firsts), ("exec to main menu", 3200, menus)):
        print(f"{name}: median {statistics.median(values):.0f} ms (range {min(values):.0f} to {max(values):.0f}, "
              f"{runs} runs), goal {goal} ms or less")
    if reference:
        print(f"the reference ({reference}): first frame {summary(reference_stages['first_frame'])} ms, "
              f"main menu {summary(reference_menus)} ms")
    print("stages, ms after exec, median (range):")
    print(f"  {'stage':12} {'game':22} {'floor' if floor else '':22} {'reference' if reference else ''}")
    for stage in STAGES:
        line = f"  {stage:12} {summary(game_stages[stage]):22}"
        line += f" {summary(floor_stages[stage]) if floor is not None else '':22}"
        if reference:
            line += f" {summary(reference_stages[stage])}"
        print(line.rstrip())
    if floor is not None and floor_stages["first_frame"]:
        extra = statistics.median(firsts) - statistics.median(floor_stages["first_frame"])
        print(f"the game's first frame comes {extra:.0f} ms after the floor's")
    return 0


if __name__ == "__main__":
    sys.exit(main())

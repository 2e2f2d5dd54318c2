#!/usr/bin/env python3
"""Plays a headless campaign through `sortie autoplay --json` and measures it as a whole process:
game seconds per wall second and peak resident memory, the median of a few runs. Prints the figures
and, with --markdown, writes them as a small table. Exit status 1 when a run fails."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_SPEED = 1000.0
GOAL_PEAK_MIB = 32.0


def play(args, root=None):
    """One campaign in a fresh data directory under `root`: its summary, wall seconds and
    rusage."""
    with tempfile.TemporaryDirectory(prefix="sortie-campaign-", dir=root) as data_dir:
        started = time.monotonic()
        with subprocess.Popen([args.sortie, "autoplay", "--levels", args.levels, "--seed",
                               args.seed, "--json", "--data-dir", data_dir],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True) as child:
            out = child.stdout.read()
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
        wall = time.monotonic() - started
    if child.returncode != 0:
        raise RuntimeError(f"autoplay exited with {child.returncode}")
    return json.loads(out), wall, usage


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("sortie", help="path of the sortie program")
    parser.add_argument("--levels", default="1-19")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--markdown")
    parser.add_argument("--memory-dir", default="/dev/shm",
                        help="a file system in memory, for the same runs without disk flushes")
    args = parser.parse_args()

    runs = []
    for _ in range(max(1, args.runs)):
        try:
            runs.append(play(args))
        except (RuntimeError, json.JSONDecodeError) as error:
            print(f"measure_campaign: {error}", file=sys.stderr)
            return 1
    in_memory = []
    if args.memory_dir and os.path.isdir(args.memory_dir):
        try:
            in_memory = [play(args, args.memory_dir) for _ in range(max(1, args.runs))]
        except (RuntimeError, json.JSONDecodeError) as error:
            print(f"measure_campaign: in {args.memory_dir}: {error}", file=sys.stderr)
            return 1
    summary = runs[0][0]
    # The session's whole game clock (menus and level endings too); the levels' own fighting time
    # is given beside it.
    game_seconds = summary["game_seconds"]
    level_seconds = sum(level["game_seconds"] for level in summary["levels"])
    speeds = sorted(game_seconds / wall for _, wall, _ in runs)
    cpu = [usage.ru_utime + usage.ru_stime for _, _, usage in runs]
    speed = statistics.median(speeds)
    cpu_speed = game_seconds / statistics.median(cpu)
    wall = statistics.median(wall for _, wall, _ in runs)
    peak_mib = max(usage.ru_maxrss for _, _, usage in runs) / 1024.0  # Linux: kibibytes
    won = sum(1 for level in summary["levels"] if level["result"] == "won")

    def verdict(met):
        return "met" if met else "**not met**"

    text = (f"`sortie autoplay --levels {args.levels} --seed {args.seed} --json`, release build, "
            f"headless, measured from outside as a whole process (start-up included), median of "
            f"{len(runs)} runs, data directory on the machine's disk.\n\n"
            f"| figure | value | goal | |\n|---|---|---|---|\n"
            f"| game seconds per wall second | {speed:,.0f} ({game_seconds:,.0f} game s in "
            f"{wall:.2f} wall s; runs {speeds[0]:,.0f} to {speeds[-1]:,.0f}) | at least "
            f"{GOAL_SPEED:,.0f} | {verdict(speed >= GOAL_SPEED)} |\n"
            f"| peak resident memory | {peak_mib:.1f} MiB | under {GOAL_PEAK_MIB:.0f} MiB | "
            f"{verdict(peak_mib < GOAL_PEAK_MIB)} |\n"
            f"| game seconds per CPU second | {cpu_speed:,.0f} | (context) | |\n"
            f"| fighting seconds per wall second | {level_seconds / wall:,.0f} ({level_seconds:,.0f} "
            f"s from each briefing's start to its verdict) | (context) | |\n"
            + (f"| game seconds per wall second, data directory in {args.memory_dir} (no disk "
               f"flush waits) | {statistics.median(game_seconds / wall for _, wall, _ in in_memory):,.0f} "
               f"| (context) | |\n" if in_memory else "")
            + f"| levels played | {len(summary['levels'])} ({won} won) | | |\n")
    print(text)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as handle:
            handle.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

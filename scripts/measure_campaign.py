#!/usr/bin/env python3
"""Plays a headless campaign through `sortie autoplay --json` and measures it as a whole process:
game seconds per wall second and peak resident memory, the median of a few runs. Prints the figures
and, with --markdown, writes them as a small table. With --before OLD, an older sortie plays the
same campaign run for run in turn with this one (same seed, same data directory path), and the
table gives the speed-up per pair of runs and whether the two played the same game. Exit status 1
when a run fails."""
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
GOAL_SPEED_UP = 2.0
# What differs between two runs of the same game: how long things took and how much memory.
TIMING_KEYS = ("wall_seconds", "cpu_seconds", "resident_kib")


def play(args, root=None, program=None):
    """One campaign in a fresh data directory under `root`: its summary, wall seconds and
    rusage. Its log lines (standard error, as the command writes them) go to a file."""
    with tempfile.TemporaryDirectory(prefix="sortie-campaign-", dir=root) as scratch:
        # The same path every time, since the log lines name it.
        data_dir = os.path.join(scratch, "data")
        started = time.monotonic()
        with open(os.path.join(scratch, "log"), "w", encoding="utf-8") as log, \
                subprocess.Popen([program or args.sortie, "autoplay", "--levels", args.levels,
                                  "--seed", args.seed, "--json", "--data-dir", data_dir],
                                 stdout=subprocess.PIPE, stderr=log, text=True) as child:
            out = child.stdout.read()
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
        wall = time.monotonic() - started
        with open(os.path.join(scratch, "log"), encoding="utf-8") as log:
            lines = log.read().replace(data_dir, "DATA")
    if child.returncode != 0:
        raise RuntimeError(f"autoplay exited with {child.returncode}")
    summary = json.loads(out)
    summary["log"] = lines
    return summary, wall, usage


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("sortie", help="path of the sortie program")
    parser.add_argument("--levels", default="1-19")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--markdown")
    parser.add_argument("--memory-dir", default="/dev/shm",
                        help="a file system in memory, for the same runs without disk flushes")
    parser.add_argument("--before", help="an older sortie to set beside this one, run for run")
    parser.add_argument("--readme-lines", help="where to write the lines for README.md")
    args = parser.parse_args()

    if args.before:
        return compare_with_before(args)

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
    if args.readme_lines:
        with open(args.readme_lines, "w", encoding="utf-8") as handle:
            handle.write(f"Campaign (`sortie autoplay --levels {args.levels}`, whole process, data "
                         f"directory on disk): {speed:,.0f} game seconds per wall second (runs "
                         f"{speeds[0]:,.0f} to {speeds[-1]:,.0f}; goal at least {GOAL_SPEED:,.0f}), "
                         f"peak {peak_mib:.1f} MiB (goal under {GOAL_PEAK_MIB:.0f} MiB).\n")
    return 0


def same_game(a, b):
    """Whether two summaries tell the same game, timings aside, with the same log lines."""
    def strip(summary):
        kept = {k: v for k, v in summary.items() if k not in TIMING_KEYS}
        kept["levels"] = [{k: v for k, v in level.items() if k not in TIMING_KEYS}
                          for level in summary["levels"]]
        return kept
    return strip(a) == strip(b)


def compare_with_before(args):
    """The campaign played in turn by the older program and this one, on the disk and in memory;
    the speed-up of each pair of runs, and whether every run played the same game."""
    places = [("on the machine's disk", None)]
    if args.memory_dir and os.path.isdir(args.memory_dir):
        places.append((f"in {args.memory_dir} (no disk flush waits)", args.memory_dir))
    rows = []
    identical = True
    peak_mib = {"before": 0.0, "now": 0.0}
    for label, root in places:
        wall_ups, cpu_ups, speeds = [], [], []
        for index in range(max(1, args.runs)):
            # Alternate who goes first, so neither always meets a warmer cache.
            order = [("before", args.before), ("now", args.sortie)]
            if index % 2:
                order.reverse()
            results = {}
            for who, program in order:
                try:
                    results[who] = play(args, root, program)
                except (RuntimeError, json.JSONDecodeError) as error:
                    print(f"measure_campaign: {who}: {error}", file=sys.stderr)
                    return 1
                peak_mib[who] = max(peak_mib[who], results[who][2].ru_maxrss / 1024.0)
            (old, old_wall, old_usage), (new, new_wall, new_usage) = results["before"], results["now"]
            identical = identical and same_game(old, new)
            old_speed = old["game_seconds"] / old_wall
            new_speed = new["game_seconds"] / new_wall
            speeds.append(new_speed)
            wall_ups.append(new_speed / old_speed)
            cpu_ups.append((old_usage.ru_utime + old_usage.ru_stime) /
                           (new_usage.ru_utime + new_usage.ru_stime))
        rows.append((label, statistics.median(speeds), wall_ups, cpu_ups))

    def spread(values):
        return (f"{statistics.median(values):.2f}× (pairs {min(values):.2f} to "
                f"{max(values):.2f})")

    text = (f"`sortie autoplay --levels {args.levels} --seed {args.seed} --json`, release build, "
            f"headless, log lines written to a file as the command writes them, measured from "
            f"outside as a whole process (start-up included). The build before (`{args.before}`) "
            f"and this one played in turn, {max(1, args.runs)} pairs of runs in each place; a "
            f"speed-up is this run's game seconds per wall second over the one before's, per "
            f"pair (higher is better). The machine was shared and busy, which the pairing "
            f"absorbs better than the absolute figures.\n\n"
            f"| figure | value | goal | |\n|---|---|---|---|\n")
    for label, speed, wall_ups, cpu_ups in rows:
        met = statistics.median(wall_ups) >= GOAL_SPEED_UP
        text += (f"| speed-up, game seconds per wall second, {label} | {spread(wall_ups)} | at "
                 f"least {GOAL_SPEED_UP:g}× | {'met' if met else '**not met**'} |\n"
                 f"| speed-up, game seconds per CPU second, {label} | {spread(cpu_ups)} | "
                 f"(context) | |\n"
                 f"| game seconds per wall second now, {label} | {speed:,.0f} | at least "
                 f"{GOAL_SPEED:,.0f} | {'met' if speed >= GOAL_SPEED else '**not met**'} |\n")
    text += (f"| peak resident memory now (before) | {peak_mib['now']:.1f} MiB "
             f"({peak_mib['before']:.1f} MiB) | under {GOAL_PEAK_MIB:.0f} MiB | "
             f"{'met' if peak_mib['now'] < GOAL_PEAK_MIB else '**not met**'} |\n"
             f"| the same game (every log line; every level's result, kills, coins and game time; "
             f"the balance) "
             f"| {'yes' if identical else '**no**'} | yes | |\n")
    print(text)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as handle:
            handle.write(text)
    if args.readme_lines:
        label, speed, wall_ups, _ = rows[0]
        line = (f"Campaign (`sortie autoplay --levels {args.levels}`, whole process, played in turn "
                f"with the build before): speed-up {spread(wall_ups)} {label} (goal at least "
                f"{GOAL_SPEED_UP:g}×)")
        if len(rows) > 1:
            line += f", {spread(rows[1][2])} {rows[1][0]}"
        line += (f"; {speed:,.0f} game seconds per wall second; peak {peak_mib['now']:.1f} MiB; "
                 f"the same game as before: {'yes' if identical else 'no'}.")
        with open(args.readme_lines, "w", encoding="utf-8") as handle:
            handle.write(line + "\n")
    return 0 if identical else 1


if __name__ == "__main__":
    sys.exit(main())

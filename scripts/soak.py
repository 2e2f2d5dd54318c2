#!/usr/bin/env python3
"""One long headless session: `sortie autoplay` plays level after level (losses, retries, a shop
visit and a trip through the main menu every round) in one process, then the run is judged.

It fails (exit status 1) when the process does not end cleanly, a sanitizer reports anything, a
kind of trip never happened, resident memory keeps growing after warm-up (the last sample more than
10 % above the one at level 20), or the wall time per level rises over the session (each level
against its own earlier attempts).
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

WARM_UP_LEVEL = 20
MEMORY_TOLERANCE = 0.10
# Wall time is shared with whatever else the machine runs and with the disk's flush latency, so
# only a clear rise counts.
WALL_TOLERANCE = 0.25
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:")


def play(args):
    env = dict(os.environ)
    if args.sanitized:
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    with tempfile.TemporaryDirectory(prefix="sortie-soak-") as data_dir:
        run = subprocess.run(
            [args.sortie, "autoplay", "--levels", f"1-{args.last_level}", "--rounds", "100000",
             "--stop-after", str(args.levels), "--seed", str(args.seed), "--skill",
             str(args.skill), "--json", "--data-dir", data_dir],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env, check=False)
    return run


def judge(summary, args):
    levels = summary["levels"]
    problems = []
    if len(levels) != args.levels:
        problems.append(f"{len(levels)} levels played, not {args.levels}")
    losses = sum(1 for level in levels if level["result"] == "lost")
    retries = sum(1 for before, after in zip(levels, levels[1:])
                  if before["result"] == "lost" and after["level"] == before["level"])
    visits = summary.get("scene_visits", {})
    shop_visits = visits.get("PlayerSelection", 0)
    menu_trips = visits.get("MainMenu", 0) - 1  # the first visit is the start, not a trip back
    for what, count in (("loss", losses), ("retry", retries), ("shop visit", shop_visits),
                        ("menu trip", menu_trips)):
        if count < 1:
            problems.append(f"no {what} in the whole run")

    samples = [(index + 1, level["resident_kib"]) for index, level in enumerate(levels)
               if (index + 1) % args.sample_every == 0]
    memory = None
    late = None
    if len(samples) >= 4:
        middle = samples[len(samples) // 2]
        late = (middle[0], samples[-1][1] / middle[1] - 1.0)
    warm = dict(samples).get(WARM_UP_LEVEL)
    if warm and samples[-1][0] > WARM_UP_LEVEL:
        growth = samples[-1][1] / warm - 1.0
        memory = growth
        if args.check_memory and growth > MEMORY_TOLERANCE:
            problems.append(f"resident memory grew {growth:.1%} from level {WARM_UP_LEVEL} to "
                            f"level {samples[-1][0]} (allowed: {MEMORY_TOLERANCE:.0%})")

    # Levels differ in length, so each level is set against itself: its won attempts in the first
    # half of the session after warm-up against those in the second half, the median of those
    # ratios over all levels.
    later = levels[WARM_UP_LEVEL:]
    halves = (later[:len(later) // 2], later[len(later) // 2:])
    times = [{}, {}]
    for half, group in zip(times, halves):
        for level in group:
            if level["result"] == "won":
                half.setdefault(level["level"], []).append(level["wall_seconds"])
    ratios = [statistics.median(times[1][number]) / statistics.median(first)
              for number, first in times[0].items()
              if number in times[1] and statistics.median(first) > 0]
    wall = None
    if ratios:
        wall = statistics.median(ratios) - 1.0
        if wall > WALL_TOLERANCE:
            problems.append(f"wall time per level rose {wall:.1%} from the first half of the "
                            f"session after level {WARM_UP_LEVEL} to the second (allowed: "
                            f"{WALL_TOLERANCE:.0%})")
    return {"losses": losses, "retries": retries, "shop_visits": shop_visits,
            "menu_trips": menu_trips, "samples": samples, "memory_growth": memory, "late_growth": late,
            "wall_rise": wall, "problems": problems}


def markdown(summary, verdict, args, sanitizer_clean):
    levels = summary["levels"]
    wall = summary["wall_seconds"]
    game = sum(level["game_seconds"] for level in levels)
    won = sum(1 for level in levels if level["result"] == "won")
    lines = [f"### {args.label}", "",
             f"{len(levels)} levels in one process (`--levels 1-{args.last_level}` round after "
             f"round, seed {args.seed}, skill {args.skill}): {won} won, {verdict['losses']} lost, "
             f"{verdict['retries']} retries, {verdict['shop_visits']} shop visits, "
             f"{verdict['menu_trips']} trips back to the main menu; {game:,.0f} game seconds in "
             f"{wall:.1f} wall seconds.", ""]
    if args.sanitized:
        lines += [f"Address and undefined-behaviour sanitizers, leak check at exit: "
                  f"{'no report' if sanitizer_clean else 'REPORTED, see the run'}.", ""]
    lines += [f"| after level | resident memory | wall time per level (last {args.sample_every}) "
              f"| processor time per level (last {args.sample_every}) |", "|---|---|---|---|"]
    for number, kib in verdict["samples"]:
        group = levels[number - args.sample_every:number]
        wall_per_level = statistics.mean(level["wall_seconds"] for level in group)
        cpu_per_level = statistics.mean(level["cpu_seconds"] for level in group)
        lines.append(f"| {number} | {kib / 1024:.1f} MiB | {wall_per_level * 1000:.1f} ms | "
                     f"{cpu_per_level * 1000:.1f} ms |")
    lines.append("")
    if verdict["memory_growth"] is not None:
        lines.append(f"Resident memory from level {WARM_UP_LEVEL} to the last sample: "
                     f"{verdict['memory_growth']:+.1%} (allowed: +{MEMORY_TOLERANCE:.0%}"
                     f"{'' if args.check_memory else ', not judged under the sanitizers'}).")
    if args.sanitized and verdict["late_growth"] is not None:
        number, growth = verdict["late_growth"]
        lines.append(f"The sanitizers hold freed memory back in a quarantine of fixed size, so "
                     f"resident memory climbs until that is full; from level {number} to the last "
                     f"sample it moved {growth:+.1%}.")
    if verdict["wall_rise"] is not None:
        lines.append(f"Wall time per level, each level's won attempts in the second half of the "
                     f"session after level {WARM_UP_LEVEL} against the first half (median over the "
                     f"levels): {verdict['wall_rise']:+.1%} (allowed: +{WALL_TOLERANCE:.0%}).")
    lines.append("Verdict: " + ("passed." if not verdict["problems"] else
                                "FAILED: " + "; ".join(verdict["problems"]) + "."))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("sortie", help="path of the sortie program")
    parser.add_argument("--levels", type=int, default=200, help="levels to play, retries counted")
    parser.add_argument("--last-level", type=int, default=20, help="each round plays 1 to this")
    parser.add_argument("--seed", type=int, default=1)
    # The worst aim: enemies wait to be found and come one post at a time at first, so only the
    # weakest bot still loses a level now and then, which the session needs for its retries.
    parser.add_argument("--skill", type=float, default=0.0)
    parser.add_argument("--sample-every", type=int, default=10)
    parser.add_argument("--sanitized", action="store_true",
                        help="the program is a sanitizer build: memory is reported, not judged")
    parser.add_argument("--label", default="Soak")
    parser.add_argument("--markdown", help="write the section to this file")
    parser.add_argument("--keep-json", help="keep autoplay's summary in this file")
    args = parser.parse_args()
    args.check_memory = not args.sanitized

    run = play(args)
    reports = [line for line in run.stderr.splitlines() if SANITIZER_REPORT.search(line)]
    problems = []
    if run.returncode != 0:
        problems.append(f"autoplay exited with status {run.returncode}")
    if reports:
        problems.append("the sanitizers reported: " + reports[0])
    try:
        summary = json.loads(run.stdout)
    except json.JSONDecodeError:
        summary = None
        problems.append("autoplay printed no summary")
    if problems:
        sys.stderr.write(run.stderr[-4000:])
        print(f"{args.label}: FAILED: " + "; ".join(problems), file=sys.stderr)
        return 1

    if args.keep_json:
        with open(args.keep_json, "w", encoding="utf-8") as handle:
            json.dump(summary, handle)
    verdict = judge(summary, args)
    text = markdown(summary, verdict, args, sanitizer_clean=not reports)
    print(text)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as handle:
            handle.write(text)
    return 1 if verdict["problems"] else 0


if __name__ == "__main__":
    sys.exit(main())

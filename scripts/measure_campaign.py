#!/usr/bin/env python3
"""Plays a headless campaign through `sortie autoplay --json` and measures it as a whole process:
game seconds per wall second and peak resident memory. Prints the figures and, with --markdown,
writes them as a small table."""
import argparse
import json
import resource
import subprocess
import sys
import tempfile
import time

GOAL_SPEED = 1000.0
GOAL_PEAK_MIB = 32.0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("sortie", help="path of the sortie program")
    parser.add_argument("--levels", default="1-19")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--markdown")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sortie-campaign-") as data_dir:
        started = time.monotonic()
        run = subprocess.run([args.sortie, "autoplay", "--levels", args.levels, "--seed", args.seed,
                              "--json", "--data-dir", data_dir],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             check=False)
        wall = time.monotonic() - started
    if run.returncode != 0:
        print(f"autoplay exited with {run.returncode}", file=sys.stderr)
        return 1
    summary = json.loads(run.stdout)
    game_seconds = sum(level["game_seconds"] for level in summary["levels"])
    peak_mib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    speed = game_seconds / wall if wall > 0 else float("inf")
    won = sum(1 for level in summary["levels"] if level["result"] == "won")
    text = (f"`sortie autoplay --levels {args.levels} --seed {args.seed}`, release build, headless, "
            f"measured as a whole process.\n\n"
            f"| figure | value | goal |\n|---|---|---|\n"
            f"| game seconds per wall second | {speed:,.0f} ({game_seconds:,.0f} game s in "
            f"{wall:.2f} wall s) | at least {GOAL_SPEED:,.0f} |\n"
            f"| peak resident memory | {peak_mib:.1f} MiB | under {GOAL_PEAK_MIB:.0f} MiB |\n"
            f"| attempts played | {len(summary['levels'])} ({won} won) | |\n")
    print(text)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as handle:
            handle.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Turns one benchmark run into bench/RESULTS.md and bench/results.json.

Each figure is set beside its baseline from the same run; the ratio (figure over baseline, lower
is better) is the claim, absolute times are context. Pairs come from bench/baselines.json:
{"figure regex": "baseline name with \\1 groups"}, or a list of such names for a figure measured
against more than one baseline (a row for each). Figures with no baseline are listed on their
own. With --compare OLD.json it prints each ratio beside the old one and marks those that got
worse by more than 20 % (exit status 1 when any did).
"""
import argparse
import datetime
import json
import os
import platform
import re
import subprocess
import sys

WORSE_BY = 1.20
# Keys Google Benchmark writes for every run; anything else numeric is a counter of the benchmark.
STANDARD_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "aggregate_name", "aggregate_unit", "items_per_second", "bytes_per_second", "label",
    "error_occurred", "error_message",
}
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def first_line(command):
    try:
        lines = subprocess.run(command, capture_output=True, text=True, check=False).stdout
        return lines.splitlines()[0].strip()
    except (OSError, IndexError):
        return "unknown"


def machine(compiler):
    model = "unknown"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        load = "{:.1f} {:.1f} {:.1f}".format(*os.getloadavg())
    except OSError:
        load = "unknown"
    return {"cpu": model, "cores": os.cpu_count(), "kernel": platform.release(),
            "compiler": first_line([compiler, "--version"]) if compiler else "unknown",
            "load_average": load,
            "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            "commit": first_line(["git", "rev-parse", "--short", "HEAD"])}


def load_runs(paths):
    """Every benchmark's median real time in nanoseconds (its single run when it was not
    repeated), its repetition count and its counters, by name."""
    runs = {}
    spread = {}  # coefficient of variation of the real time over the repetitions
    for path in paths:
        with open(path, encoding="utf-8") as handle:
            data = json.load(handle)
        for run in data.get("benchmarks", []):
            if run.get("error_occurred"):
                runs[run.get("run_name", run["name"])] = {"error": run.get("error_message", "")}
                continue
            name = run.get("run_name", run["name"])
            aggregate = run.get("aggregate_name")
            if aggregate == "cv":
                spread[name] = run["real_time"]
                continue
            if aggregate not in (None, "median"):
                continue
            if aggregate is None and name in runs:
                continue  # a single repetition; the median, when there is one, wins
            counters = {key: value for key, value in run.items()
                        if key not in STANDARD_KEYS and isinstance(value, (int, float))}
            runs[name] = {"ns": run["real_time"] * UNIT_NS[run.get("time_unit", "ns")],
                          "repetitions": run.get("repetitions", 1), "counters": counters}
    for name, cv in spread.items():
        if "ns" in runs.get(name, {}):
            runs[name]["cv"] = cv
    return runs


def pair(runs, rules):
    """One row per figure and baseline (a rule may name several baselines, each its own row); a
    benchmark that only serves as some figure's baseline gets no row of its own."""
    baselines_of = {}
    for name in runs:
        for pattern, templates in rules.items():
            match = re.fullmatch(pattern, name)
            if not match:
                continue
            if isinstance(templates, str):
                templates = [templates]
            found = [match.expand(t) for t in templates if match.expand(t) != name]
            if found:
                baselines_of[name] = found
                break
    baselines = {b for found in baselines_of.values() for b in found}
    figures = []
    for name in sorted(runs):
        if name in baselines and name not in baselines_of:
            continue
        run = runs[name]
        for baseline in baselines_of.get(name, [None]):
            base = runs.get(baseline, {}) if baseline else {}
            value, base_value = run.get("ns"), base.get("ns")
            figures.append({"figure": name, "ns": value, "baseline": baseline,
                            "baseline_ns": base_value,
                            "ratio": value / base_value if value and base_value else None,
                            "spread": max(run.get("cv", 0.0), base.get("cv", 0.0)),
                            "counters": run.get("counters", {}), "error": run.get("error")})
    return figures


def fmt_ns(ns):
    if ns is None:
        return "–"
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt_counter(value):
    return f"{value:,.0f}" if abs(value) >= 100 else f"{value:.3g}"


def write_markdown(path, figures, extra, host, repetitions):
    lines = ["# Benchmark results", "",
             f"One run of `scripts/bench.sh` ({host['date']}, commit {host['commit']}): "
             f"{host['cpu']}, {host['cores']} logical cores, kernel {host['kernel']}, "
             f"{host['compiler']}.", "",
             f"Each figure is the median of {repetitions} repetitions, beside its baseline measured "
             "in the same run; the ratio is figure over baseline, lower is better. The ratios are "
             "the claims; absolute times are context only.", "",
             f"The machine was shared with other builds during the run (load average "
             f"{host['load_average']} at the end on {host['cores']} cores), so absolute times, and "
             "most of all those that wait on the disk's flush, are noisier than on a quiet "
             "machine.", "",
             "The spread is the larger coefficient of variation of the two over the repetitions; "
             "where it is large (the pairs that wait on the disk's flush above all) the ratio of "
             "this run says little on its own.", "",
             "| figure | value | baseline | baseline value | ratio | spread |",
             "|---|---|---|---|---|---|"]
    for f in figures:
        if f["error"] is not None:
            lines.append(f"| {f['figure']} | failed: {f['error']} | | | | |")
            continue
        ratio = f"{f['ratio']:.2f}×" if f["ratio"] is not None else "–"
        spread = f"{f['spread']:.0%}" if f.get("spread") else "–"
        lines.append(f"| {f['figure']} | {fmt_ns(f['ns'])} | {f['baseline'] or '–'} | "
                     f"{fmt_ns(f['baseline_ns'])} | {ratio} | {spread} |")
    counted = [f for i, f in enumerate(figures)
               if f["counters"] and (i == 0 or figures[i - 1]["figure"] != f["figure"])]
    if counted:
        lines += ["", "Counters the benchmarks report (median repetition):", "",
                  "| figure | counters |", "|---|---|"]
        for f in counted:
            text = ", ".join(f"{key} {fmt_counter(value)}"
                             for key, value in sorted(f["counters"].items()))
            lines.append(f"| {f['figure']} | {text} |")
    for title, body in extra:
        lines += ["", f"## {title}", "", body.rstrip()]
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")


def compare(figures, old_figures):
    old = {(f["figure"], f.get("baseline")): f for f in old_figures}
    worse = 0
    print(f"{'figure':60} {'old':>8} {'new':>8}")
    for f in figures:
        before = old.get((f["figure"], f.get("baseline")), {}).get("ratio")
        now = f["ratio"]
        if now is None:
            continue
        mark = ""
        if before and now > before * WORSE_BY:
            mark = "  WORSE by more than 20 %"
            worse += 1
        old_text = f"{before:8.2f}" if before else f"{'–':>8}"
        against = f" (against {f['baseline']})" if f.get("baseline") else ""
        print(f"{f['figure'] + against:60} {old_text} {now:8.2f}{mark}")
    return worse


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("runs", nargs="+", help="Google Benchmark JSON outputs")
    parser.add_argument("--rules", required=True, help="bench/baselines.json")
    parser.add_argument("--markdown", required=True)
    parser.add_argument("--json", required=True)
    parser.add_argument("--section", action="append", default=[],
                        help="TITLE=FILE: a Markdown section appended from FILE")
    parser.add_argument("--compare", help="a previous run's results.json")
    parser.add_argument("--compiler", help="the compiler the build used")
    parser.add_argument("--repetitions", type=int, default=1)
    args = parser.parse_args()

    # Read before anything is written: the old file may be the one this run replaces.
    old_figures = None
    if args.compare:
        with open(args.compare, encoding="utf-8") as handle:
            old_figures = json.load(handle).get("figures", [])
    with open(args.rules, encoding="utf-8") as handle:
        rules = json.load(handle)
    figures = pair(load_runs(args.runs), rules)
    extra = []
    for section in args.section:
        title, _, path = section.partition("=")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                extra.append((title, handle.read()))
    host = machine(args.compiler)
    write_markdown(args.markdown, figures, extra, host, args.repetitions)
    with open(args.json, "w", encoding="utf-8") as handle:
        json.dump({"machine": host, "figures": figures}, handle, indent=2)
    print(f"Wrote {args.markdown} and {args.json}", file=sys.stderr)
    if old_figures is not None:
        return 1 if compare(figures, old_figures) else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())

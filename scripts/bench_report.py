#!/usr/bin/env python3
"""Turns one benchmark run into bench/RESULTS.md and bench/results.json.

Each figure is set beside its baseline from the same run; the ratio is the claim, absolute times are
context. Pairs come from bench/baselines.json: {"figure regex": "baseline name with \\1 groups"}.
With --compare OLD.json it prints each ratio beside the old one and marks those that got worse by
more than 20 %.
"""
import argparse
import json
import os
import platform
import re
import subprocess
import sys

WORSE_BY = 1.20


def machine():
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
        compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True,
                                  check=False).stdout.splitlines()[0]
    except (OSError, IndexError):
        compiler = "unknown"
    return {"cpu": model, "cores": os.cpu_count(), "kernel": platform.release(),
            "compiler": compiler}


def load_runs(paths):
    """Median real time in nanoseconds of every benchmark, by name."""
    medians = {}
    for path in paths:
        with open(path, encoding="utf-8") as handle:
            data = json.load(handle)
        for run in data.get("benchmarks", []):
            name = run.get("run_name", run["name"])
            aggregate = run.get("aggregate_name")
            if aggregate not in (None, "median"):
                continue
            if aggregate is None and name in medians:
                continue
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
            medians[name] = run["real_time"] * scale
    return medians


def pair(medians, rules):
    figures = []
    for name, value in sorted(medians.items()):
        for pattern, baseline_template in rules.items():
            match = re.fullmatch(pattern, name)
            if not match:
                continue
            baseline = match.expand(baseline_template)
            if baseline == name:
                continue
            base = medians.get(baseline)
            figures.append({"figure": name, "ns": value, "baseline": baseline,
                            "baseline_ns": base,
                            "ratio": value / base if base else None})
            break
    return figures


def fmt_ns(ns):
    if ns is None:
        return "–"
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"


def write_markdown(path, figures, extra, host):
    lines = ["# Benchmark results", "",
             f"Machine: {host['cpu']}, {host['cores']} cores, kernel {host['kernel']}, "
             f"{host['compiler']}.", "",
             "Each figure beside its baseline measured in the same run (median of the repetitions)."
             " The ratios are the claims; absolute times are context only.", "",
             "| figure | value | baseline | baseline value | ratio |",
             "|---|---|---|---|---|"]
    for f in figures:
        ratio = f"{f['ratio']:.2f}×" if f["ratio"] is not None else "–"
        lines.append(f"| {f['figure']} | {fmt_ns(f['ns'])} | {f['baseline']} | "
                     f"{fmt_ns(f['baseline_ns'])} | {ratio} |")
    for title, body in extra:
        lines += ["", f"## {title}", "", body.rstrip()]
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")


def compare(figures, old_path):
    with open(old_path, encoding="utf-8") as handle:
        old = {f["figure"]: f for f in json.load(handle).get("figures", [])}
    worse = 0
    print(f"{'figure':60} {'old':>8} {'new':>8}")
    for f in figures:
        before = old.get(f["figure"], {}).get("ratio")
        now = f["ratio"]
        mark = ""
        if before and now and now > before * WORSE_BY:
            mark = "  WORSE by more than 20 %"
            worse += 1
        print(f"{f['figure']:60} {before or 0:8.2f} {now or 0:8.2f}{mark}")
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
    args = parser.parse_args()

    with open(args.rules, encoding="utf-8") as handle:
        rules = json.load(handle)
    figures = pair(load_runs(args.runs), rules)
    extra = []
    for section in args.section:
        title, _, path = section.partition("=")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                extra.append((title, handle.read()))
    host = machine()
    write_markdown(args.markdown, figures, extra, host)
    with open(args.json, "w", encoding="utf-8") as handle:
        json.dump({"machine": host, "figures": figures}, handle, indent=2)
    if args.compare:
        return 1 if compare(figures, args.compare) else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())

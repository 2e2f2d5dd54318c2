#!/usr/bin/env python3
"""Turns one benchmark run into bench/RESULTS.md and bench/results.json, and the figures block of
README.md.

Every benchmark ran its repetitions interleaved at random with all the others, so a figure and its
baseline saw the same machine. A pair's ratio (figure over baseline, lower is better) is taken per
repetition: the k-th run of the figure over the k-th run of the baseline; the report gives the
median of those ratios and their range, beside the goal. Pairs come from bench/baselines.json:
"pairs" (figure regex, baseline with \\1 groups, an optional goal, "context" for a row that is
not a claim), "limits_ms" (figures with no baseline and a most-allowed time) and "renamed" (names
an earlier run used, for --compare). With --compare OLD.json it prints each ratio beside the old
one and marks those that got worse by more than 20 % against the same baseline (exit status 1
when any did).
"""
import argparse
import datetime
import json
import os
import platform
import re
import statistics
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
README_BEGIN = "<!-- benchmark figures: written by scripts/bench_report.py -->"
README_END = "<!-- end of benchmark figures -->"
# Sections this script writes; any other "## " section already in RESULTS.md is kept at the end.
GENERATED = ("Claims", "Context", "Figures without a baseline", "Counters", "Campaign",
             "Soak (scripts/soak.sh)")


def first_line(command):
    try:
        lines = subprocess.run(command, capture_output=True, text=True, check=False).stdout
        return lines.splitlines()[0].strip()
    except (OSError, IndexError):
        return "unknown"


def machine(compiler, load_during):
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
            "load_average": load, "load_average_at_start": load_during or "unknown",
            "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            "commit": first_line(["git", "rev-parse", "--short", "HEAD"])}


def load_runs(paths):
    """By name: every repetition's real time in nanoseconds (by repetition index), the median
    repetition's counters, or the error a run stopped with."""
    runs = {}
    for path in paths:
        with open(path, encoding="utf-8") as handle:
            data = json.load(handle)
        for run in data.get("benchmarks", []):
            name = run.get("run_name", run["name"])
            entry = runs.setdefault(name, {"reps": {}, "counters": {}})
            if run.get("error_occurred"):
                entry["error"] = run.get("error_message", "")
                continue
            counters = {key: value for key, value in run.items()
                        if key not in STANDARD_KEYS and isinstance(value, (int, float))}
            aggregate = run.get("aggregate_name")
            if run.get("run_type") == "aggregate":
                if aggregate == "median":
                    entry["counters"] = counters
                continue
            ns = run["real_time"] * UNIT_NS[run.get("time_unit", "ns")]
            entry["reps"][run.get("repetition_index", len(entry["reps"]))] = ns
            if not entry["counters"]:
                entry["counters"] = counters
    # Aggregates of a whole family (a complexity fit) have no runs of their own.
    runs = {name: entry for name, entry in runs.items() if entry["reps"] or "error" in entry}
    for entry in runs.values():
        times = [entry["reps"][k] for k in sorted(entry["reps"])]
        entry["ns"] = statistics.median(times) if times else None
        entry["min_ns"] = min(times) if times else None
        entry["max_ns"] = max(times) if times else None
    return runs


def ratio_spread(run, base):
    """The per-repetition ratios' median, minimum and maximum."""
    common = sorted(set(run["reps"]) & set(base["reps"]))
    ratios = [run["reps"][k] / base["reps"][k] for k in common if base["reps"][k] > 0]
    if not ratios:
        return None, None, None, 0
    return statistics.median(ratios), min(ratios), max(ratios), len(ratios)


def pair(runs, rules):
    """A row per figure and matching pair rule; a figure with none gets a row of its own, and a
    benchmark that only serves as some figure's baseline gets no row of its own."""
    rows = []
    baselines = set()
    paired = set()
    for name in sorted(runs):
        for rule in rules.get("pairs", []):
            match = re.fullmatch(rule["figure"], name)
            if not match:
                continue
            baseline = match.expand(rule["baseline"])
            baselines.add(baseline)
            paired.add(name)
            run, base = runs[name], runs.get(baseline, {"reps": {}})
            ratio, low, high, count = ratio_spread(run, base)
            rows.append({"figure": name, "ns": run.get("ns"), "baseline": baseline,
                         "baseline_ns": base.get("ns"), "ratio": ratio, "ratio_min": low,
                         "ratio_max": high, "pairs": count, "goal": rule.get("goal"),
                         "context": bool(rule.get("context")), "what": rule.get("what", ""),
                         "counters": run.get("counters", {}),
                         "error": run.get("error") or base.get("error")})
    for name in sorted(runs):
        if name in paired or name in baselines:
            continue
        run = runs[name]
        limit = next((ms for pattern, ms in rules.get("limits_ms", {}).items()
                      if re.fullmatch(pattern, name)), None)
        rows.append({"figure": name, "ns": run.get("ns"), "min_ns": run.get("min_ns"),
                     "max_ns": run.get("max_ns"), "baseline": None, "ratio": None,
                     "limit_ms": limit, "counters": run.get("counters", {}),
                     "error": run.get("error")})
    return rows


def fmt_ns(ns):
    if ns is None:
        return "–"
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt_counter(value):
    return f"{value:,.0f}" if abs(value) >= 100 else f"{value:.3g}"


def fmt_ratio(row):
    if row["ratio"] is None:
        return "–", "–"
    return f"{row['ratio']:.2f}×", f"{row['ratio_min']:.2f}–{row['ratio_max']:.2f}×"


def verdict(row):
    if row.get("error"):
        return "failed"
    if row.get("goal") is not None:
        if row["ratio"] is None:
            return "–"
        return "met" if row["ratio"] <= row["goal"] else "**not met**"
    if row.get("limit_ms") is not None and row.get("ns") is not None:
        return "met" if row["ns"] <= row["limit_ms"] * 1e6 else "**not met**"
    return ""


def claim_table(rows):
    lines = ["| figure | baseline | ratio | ratio range | goal | | figure time | baseline time |",
             "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        if r["error"]:
            lines.append(f"| {r['figure']} | {r['baseline']} | failed: {r['error']} | | | | | |")
            continue
        ratio, spread = fmt_ratio(r)
        goal = f"≤ {r['goal']:g}×" if r.get("goal") is not None else "–"
        lines.append(f"| {r['figure']} | {r['baseline']} | {ratio} | {spread} | {goal} | "
                     f"{verdict(r)} | {fmt_ns(r['ns'])} | {fmt_ns(r['baseline_ns'])} |")
    return lines


def previous_sections(path):
    """The hand-written "## " sections of an earlier RESULTS.md, in order."""
    try:
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
    except OSError:
        return []
    kept = []
    for part in re.split(r"\n(?=## )", text)[1:]:
        title, _, body = part.partition("\n")
        title = title[3:].strip()
        if title not in GENERATED:
            kept.append((title, body.strip("\n")))
    return kept


def write_markdown(path, rows, extra, host, repetitions):
    claims = [r for r in rows if r["baseline"] and not r.get("context")]
    context = [r for r in rows if r["baseline"] and r.get("context")]
    solo = [r for r in rows if not r["baseline"]]
    lines = ["# Benchmark results", "",
             f"One run of `scripts/bench.sh` ({host['date']}, commit {host['commit']}): "
             f"{host['cpu']}, {host['cores']} logical cores, kernel {host['kernel']}, "
             f"{host['compiler']}.", "",
             f"**The machine was shared and busy**: other developers' builds and tests ran "
             f"throughout (load average {host['load_average_at_start']} when the run began and "
             f"{host['load_average']} at its end, on {host['cores']} cores). Absolute times are "
             "therefore context only, and noisy. The claims are ratios of pairs run interleaved: "
             f"each benchmark ran {repetitions} repetitions, shuffled at random among every other "
             "benchmark's (`--benchmark_enable_random_interleaving`), so a figure and its baseline "
             "met the same load. A ratio is figure over baseline, lower is better; it is the "
             "median of the per-repetition ratios (the k-th repetition of the figure over the "
             "k-th of the baseline), and the range is their minimum to maximum.", "",
             "Baselines are what a competent programmer would write for the same work. Rows "
             "under Context are there to explain, never as claims.", "",
             "## Claims", ""]
    lines += claim_table(claims)
    lines += ["", "## Context", "", "| figure | baseline | what the baseline is | ratio | "
              "ratio range |", "|---|---|---|---|---|"]
    for r in context:
        ratio, spread = fmt_ratio(r)
        lines.append(f"| {r['figure']} | {r['baseline']} | {r['what']} | {ratio} | {spread} |")
    lines += ["", "## Figures without a baseline", "",
              "| figure | median | range | goal | |", "|---|---|---|---|---|"]
    for r in solo:
        if r["error"]:
            lines.append(f"| {r['figure']} | failed: {r['error']} | | | |")
            continue
        goal = f"under {r['limit_ms']:g} ms" if r.get("limit_ms") is not None else "–"
        lines.append(f"| {r['figure']} | {fmt_ns(r['ns'])} | {fmt_ns(r['min_ns'])} to "
                     f"{fmt_ns(r['max_ns'])} | {goal} | {verdict(r)} |")
    counted = {}
    for r in rows:
        if r["counters"] and not r["error"]:
            counted.setdefault(r["figure"], r["counters"])
    if counted:
        lines += ["", "## Counters", "", "What the benchmarks report beside their time (median "
                  "repetition).", "", "| figure | counters |", "|---|---|"]
        for name, counters in counted.items():
            text = ", ".join(f"{key} {fmt_counter(value)}"
                             for key, value in sorted(counters.items()))
            lines.append(f"| {name} | {text} |")
    for title, body in extra:
        lines += ["", f"## {title}", "", body.rstrip()]
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")


def readme_block(rows, host, campaign_lines):
    lines = [README_BEGIN, "",
             f"From the last full run ({host['date']}, commit {host['commit']}, on a shared and "
             "busy machine; each ratio is the median of per-repetition ratios of interleaved "
             "runs, with its range; lower is better). The same figures, with their context, are in "
             "`bench/RESULTS.md`.", ""]
    lines += claim_table([r for r in rows if r["baseline"] and not r.get("context")])
    limited = [r for r in rows if r.get("limit_ms") is not None and not r["error"]]
    if limited:
        lines += ["", "| figure | median | range | goal | |", "|---|---|---|---|---|"]
        for r in limited:
            lines.append(f"| {r['figure']} | {fmt_ns(r['ns'])} | {fmt_ns(r['min_ns'])} to "
                         f"{fmt_ns(r['max_ns'])} | under {r['limit_ms']:g} ms | {verdict(r)} |")
    if campaign_lines:
        lines += [""] + campaign_lines
    lines += ["", README_END]
    return "\n".join(lines)


def update_readme(path, block):
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    start, end = text.find(README_BEGIN), text.find(README_END)
    if start < 0 or end < start:
        print(f"{path} has no benchmark figures block; left as it was", file=sys.stderr)
        return
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text[:start] + block + text[end + len(README_END):])


def rename(name, renamed):
    for pattern, template in renamed.items():
        match = re.fullmatch(pattern, name or "")
        if match:
            return match.expand(template)
    return name


def compare(rows, old_rows, renamed):
    """Each new ratio beside the old one against the same baseline (older names mapped through
    `renamed`); figures without a baseline are set beside their old time, as context, since two
    runs are never interleaved."""
    old = {}
    for r in old_rows:
        key = (rename(r["figure"], renamed), rename(r.get("baseline"), renamed))
        old[key] = r
    by_figure = {}
    for (figure, baseline), r in old.items():
        by_figure.setdefault(figure, []).append((baseline, r))
    worse = 0
    print(f"{'figure (against baseline)':88} {'old':>8} {'new':>8}")
    for r in rows:
        if r["ratio"] is None and r["baseline"]:
            continue
        label = r["figure"] + (f" (against {r['baseline']})" if r["baseline"] else "")
        if not r["baseline"]:
            before = old.get((r["figure"], None), {}).get("ns")
            if before and r["ns"]:
                print(f"{label:88} {fmt_ns(before):>8} {fmt_ns(r['ns']):>8}  time, "
                      f"new/old {r['ns'] / before:.2f}×")
            continue
        same = old.get((r["figure"], r["baseline"]))
        if same and same.get("ratio"):
            mark = ""
            if r["ratio"] > same["ratio"] * WORSE_BY:
                mark = "  WORSE by more than 20 %"
                worse += 1
            print(f"{label:88} {same['ratio']:8.2f} {r['ratio']:8.2f}{mark}")
            continue
        others = [(b, o) for b, o in by_figure.get(r["figure"], []) if b and o.get("ratio")]
        if others:
            for baseline, o in others:
                print(f"{label:88} {o['ratio']:8.2f} {r['ratio']:8.2f}  baseline changed: the "
                      f"old ratio was against {baseline}")
        else:
            print(f"{label:88} {'–':>8} {r['ratio']:8.2f}  new pair")
    return worse


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("runs", nargs="+", help="Google Benchmark JSON outputs")
    parser.add_argument("--rules", required=True, help="bench/baselines.json")
    parser.add_argument("--markdown", required=True)
    parser.add_argument("--json", required=True)
    parser.add_argument("--readme", help="README.md whose benchmark figures block is rewritten")
    parser.add_argument("--section", action="append", default=[],
                        help="TITLE=FILE: a Markdown section appended from FILE")
    parser.add_argument("--readme-lines", help="a file of lines added to the README block")
    parser.add_argument("--compare", help="a previous run's results.json")
    parser.add_argument("--compiler", help="the compiler the build used")
    parser.add_argument("--load-at-start", help="the load average when the run began")
    parser.add_argument("--repetitions", type=int, default=1)
    args = parser.parse_args()

    # Read before anything is written: the old files may be the ones this run replaces.
    old_rows = None
    if args.compare:
        with open(args.compare, encoding="utf-8") as handle:
            old_rows = json.load(handle).get("figures", [])
    kept = previous_sections(args.markdown)
    with open(args.rules, encoding="utf-8") as handle:
        rules = json.load(handle)
    rows = pair(load_runs(args.runs), rules)
    extra = []
    for section in args.section:
        title, _, path = section.partition("=")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                extra.append((title, handle.read()))
    extra += kept
    host = machine(args.compiler, args.load_at_start)
    write_markdown(args.markdown, rows, extra, host, args.repetitions)
    with open(args.json, "w", encoding="utf-8") as handle:
        json.dump({"machine": host, "repetitions": args.repetitions, "figures": rows}, handle,
                  indent=2)
    if args.readme:
        campaign_lines = []
        if args.readme_lines and os.path.exists(args.readme_lines):
            with open(args.readme_lines, encoding="utf-8") as handle:
                campaign_lines = handle.read().rstrip("\n").split("\n")
        update_readme(args.readme, readme_block(rows, host, campaign_lines))
    print(f"Wrote {args.markdown} and {args.json}", file=sys.stderr)
    if old_rows is not None:
        return 1 if compare(rows, old_rows, rules.get("renamed", {})) else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())

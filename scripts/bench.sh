#!/usr/bin/env bash
# Builds the release preset, runs every benchmark program with repetitions and the headless campaign,
# and writes bench/RESULTS.md (figures beside their baselines, with the machine they ran on) and
# bench/results.json.
#   scripts/bench.sh                      the full run
#   scripts/bench.sh --compare OLD.json   the same, then each ratio beside OLD.json's; those worse by
#                                         more than 20 % are marked and the exit status is 1
#   scripts/bench.sh --filter REGEX       only the benchmarks matching REGEX (no campaign)
set -euo pipefail
cd "$(dirname "$0")/.."

compare=()
filter=""
repetitions=5
while [ $# -gt 0 ]; do
    case "$1" in
        --compare) compare=(--compare "$2"); shift 2 ;;
        --filter) filter="$2"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bench.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh
command -v python3 >/dev/null || { echo "bench.sh needs python3 (apt-get install -y python3)" >&2; exit 1; }
cmake --preset release >&2
cmake --build --preset release >&2

out=build/release/bench-results
rm -rf "$out"
mkdir -p "$out"
runs=()
for program in build/release/bench/*_bench; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    echo "Running $name ..." >&2
    args=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
          --benchmark_out="$out/$name.json" --benchmark_out_format=json)
    [ -n "$filter" ] && args+=(--benchmark_filter="$filter")
    "$program" "${args[@]}" >&2
    runs+=("$out/$name.json")
done

sections=()
if [ -z "$filter" ] && build/release/src/app/sortie autoplay --help >/dev/null 2>&1; then
    echo "Running the campaign (levels 1-19) ..." >&2
    python3 scripts/measure_campaign.py build/release/src/app/sortie --levels 1-19 \
        --markdown "$out/campaign.md" >&2
    sections+=(--section "Campaign=$out/campaign.md")
fi
[ -f bench/SOAK.md ] && sections+=(--section "Soak=bench/SOAK.md")

python3 scripts/bench_report.py "${runs[@]}" --rules bench/baselines.json \
    --markdown bench/RESULTS.md --json bench/results.json "${sections[@]}" "${compare[@]}"
echo "Wrote bench/RESULTS.md and bench/results.json" >&2

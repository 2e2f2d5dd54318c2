#!/usr/bin/env bash
# Builds the release preset, runs every benchmark program with repetitions and the headless campaign,
# and writes bench/RESULTS.md (figures beside their baselines, with the machine they ran on) and
# bench/results.json.
#   scripts/bench.sh                      the full run
#   scripts/bench.sh --compare OLD.json   the same, then each ratio beside OLD.json's; those worse by
#                                         more than 20 % are marked and the exit status is 1
#   scripts/bench.sh --filter REGEX       only the benchmarks matching REGEX, no campaign; the
#                                         report goes to build/release/bench-results/
#   scripts/bench.sh --repetitions N      N repetitions of each benchmark and campaign (default 5)
set -euo pipefail

compare=()
filter=""
repetitions=5
while [ $# -gt 0 ]; do
    case "$1" in
        --compare) compare=(--compare "$(realpath "$2")"); shift 2 ;;
        --filter) filter="$2"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bench.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
    esac
done

cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >&2
cmake --build --preset release ${SORTIE_BUILD_JOBS:+-j "$SORTIE_BUILD_JOBS"} >&2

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

# A partial run must not replace the kept results.
results=bench
[ -n "$filter" ] && results="$out"

sections=()
if [ -z "$filter" ] && build/release/src/app/sortie autoplay --help >/dev/null 2>&1; then
    echo "Running the campaign (levels 1-19) ..." >&2
    python3 scripts/measure_campaign.py build/release/src/app/sortie --levels 1-19 \
        --runs "$repetitions" --markdown "$out/campaign.md" >&2
    sections+=(--section "Campaign=$out/campaign.md")
fi
# The soak takes minutes, so it has its own script; its last figures are carried in here.
[ -f bench/SOAK.md ] && sections+=(--section "Soak (scripts/soak.sh)=bench/SOAK.md")

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/release/CMakeCache.txt)
exec python3 scripts/bench_report.py "${runs[@]}" --rules bench/baselines.json \
    --markdown "$results/RESULTS.md" --json "$results/results.json" --compiler "${compiler:-c++}" \
    --repetitions "$repetitions" "${sections[@]}" "${compare[@]}"

#!/usr/bin/env bash
# Builds the release preset, runs every benchmark with its repetitions interleaved at random among
# all the others (so a figure and its baseline meet the same load), then the headless campaign as a
# whole process, and writes bench/RESULTS.md (each ratio with its range and goal, the machine it ran
# on), bench/results.json and the figures block of README.md. Without $DISPLAY it starts Xvfb for
# the window benchmarks that present to a real X11 window, and stops it at the end.
#   scripts/bench.sh                      the full run
#   scripts/bench.sh --compare OLD.json   the same, then each ratio beside OLD.json's; those worse by
#                                         more than 20 % against the same baseline are marked and the
#                                         exit status is 1
#   scripts/bench.sh --before PROGRAM     the campaign is also played by PROGRAM (an older sortie),
#                                         run for run in turn with this one, and their speeds compared
#   scripts/bench.sh --filter REGEX       only the benchmarks matching REGEX, no campaign; the
#                                         report goes to build/release/bench-results/
#   scripts/bench.sh --repetitions N      N repetitions of each benchmark and campaign (default 5)
set -euo pipefail

compare=()
before=()
filter=""
repetitions=5
while [ $# -gt 0 ]; do
    case "$1" in
        --compare) compare=(--compare "$(realpath "$2")"); shift 2 ;;
        --before) before=(--before "$(realpath "$2")"); shift 2 ;;
        --filter) filter="$2"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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

xvfb_pid=""
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap stop_xvfb EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    # Xvfb picks a free display itself and writes its number to the descriptor it is given.
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$out/xvfb-display" 2>"$out/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$out/xvfb-display" ] && break
        sleep 0.1
    done
    if [ -s "$out/xvfb-display" ]; then
        export DISPLAY=":$(head -n1 "$out/xvfb-display")"
        echo "Started Xvfb on $DISPLAY for the window benchmarks" >&2
    else
        echo "Xvfb did not start (see $out/xvfb.log); the X11 window benchmarks are skipped" >&2
    fi
fi

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
runs=()
for program in build/release/bench/*_bench; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    echo "Running $name ..." >&2
    # Every repetition goes to the file (the ratios are paired repetition by repetition); only the
    # aggregates are shown.
    args=(--benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true
          --benchmark_display_aggregates_only=true
          --benchmark_out="$out/$name.json" --benchmark_out_format=json)
    [ -n "$filter" ] && args+=(--benchmark_filter="$filter")
    "$program" "${args[@]}" >&2
    runs+=("$out/$name.json")
done

# A partial run must not replace the kept results.
results=bench
[ -n "$filter" ] && results="$out"

sections=()
# A campaign that plays differently from the build before is reported as such in its table; the
# report is still written, and the run ends with status 1.
campaign_status=0
if [ -z "$filter" ] && build/release/src/app/sortie autoplay --help >/dev/null 2>&1; then
    echo "Running the campaign (levels 1-19) ..." >&2
    python3 scripts/measure_campaign.py build/release/src/app/sortie --levels 1-19 \
        --runs "$repetitions" --markdown "$out/campaign.md" --readme-lines "$out/campaign-readme.md" \
        "${before[@]}" >&2 || campaign_status=$?
    [ -s "$out/campaign.md" ] && sections+=(--section "Campaign=$out/campaign.md")
fi
readme=()
[ -z "$filter" ] && readme=(--readme README.md --readme-lines "$out/campaign-readme.md")
# The soak takes minutes, so it has its own script; its last figures are carried in here.
[ -f bench/SOAK.md ] && sections+=(--section "Soak (scripts/soak.sh)=bench/SOAK.md")

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/release/CMakeCache.txt)
python3 scripts/bench_report.py "${runs[@]}" --rules bench/baselines.json \
    --markdown "$results/RESULTS.md" --json "$results/results.json" --compiler "${compiler:-c++}" \
    --repetitions "$repetitions" --load-at-start "$load_at_start" "${sections[@]}" "${readme[@]}" \
    "${compare[@]}"
exit "$campaign_status"

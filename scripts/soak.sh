#!/usr/bin/env bash
# The soak: 200 levels in one session (losses, retries, shop visits, menu trips), once in the
# release build and once under the address and undefined-behaviour sanitizers, judged by
# scripts/soak.py; the figures go to bench/SOAK.md, which scripts/bench.sh carries into
# bench/RESULTS.md. Exit status 1 when either run fails its checks.
#   scripts/soak.sh [--levels N] [--seed N]
set -euo pipefail

levels=200
seed=1
while [ $# -gt 0 ]; do
    case "$1" in
        --levels) levels="$2"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "soak.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
    esac
done

cd "$(dirname "$0")/.."
scripts/install-deps.sh
for preset in release sanitize; do
    cmake --preset "$preset" >&2
    cmake --build --preset "$preset" ${SORTIE_BUILD_JOBS:+-j "$SORTIE_BUILD_JOBS"} --target sortie >&2
done

out=build/soak
mkdir -p "$out"
status=0
echo "Soak, release build ($levels levels) ..." >&2
python3 scripts/soak.py build/release/src/app/sortie --levels "$levels" --seed "$seed" \
    --label "Release build" --markdown "$out/release.md" --keep-json "$out/release.json" >&2 ||
    status=1
echo "Soak, sanitizer build ($levels levels) ..." >&2
python3 scripts/soak.py build/sanitize/src/app/sortie --levels "$levels" --seed "$seed" --sanitized \
    --label "Address and undefined-behaviour sanitizers" --markdown "$out/sanitize.md" \
    --keep-json "$out/sanitize.json" >&2 || status=1

{
    echo "One process plays level after level; resident memory is sampled every 10 levels and"
    echo "must stay flat after warm-up (the last sample within 10 % of the one at level 20), and the"
    echo "wall time per level must not rise. Run on $(date -u '+%Y-%m-%d %H:%M UTC'), commit"
    echo "$(git rev-parse --short HEAD), load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
    for part in release sanitize; do
        echo
        if [ -f "$out/$part.md" ]; then cat "$out/$part.md"; else echo "The $part run failed; see its output."; fi
    done
} > bench/SOAK.md
echo "Wrote bench/SOAK.md" >&2
exit "$status"

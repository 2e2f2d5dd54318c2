#!/usr/bin/env bash
# Installs what is missing (clang and its fuzzer runtime included), builds the libFuzzer targets and
# runs each for SECONDS (default 60) from the seed corpus in fuzz/corpus. New inputs the fuzzer finds
# go to build/fuzz/corpus, never into the repository; a crash leaves its input in build/fuzz/crashes
# and fails the run.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      targets: the list below, all by default
set -euo pipefail
cd "$(dirname "$0")/.."

# Every target, fuzz/fuzz_<name>.cpp built as fuzz_<name>: a new one is one more line here.
all_targets=(
    save_loader
    scene_file
    preference_store
    notification_schedule
    engine_lifecycle
)

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=("${all_targets[@]}")
fi
for target in "${targets[@]}"; do
    if [[ ! " ${all_targets[*]} " =~ " $target " ]]; then
        echo "fuzz.sh: unknown target $target (targets: ${all_targets[*]})" >&2
        exit 2
    fi
done

scripts/install-deps.sh --fuzz
cmake --preset fuzz >&2
cmake --build --preset fuzz >&2

# The save loader writes and flushes files on every input; memory-backed scratch space keeps that fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

status=0
for target in "${targets[@]}"; do
    work="build/fuzz/corpus/$target"
    crashes="build/fuzz/crashes/$target"
    mkdir -p "$work" "$crashes"
    echo "Fuzzing $target for ${seconds}s" >&2
    if ! "build/fuzz/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" -print_final_stats=1; then
        echo "fuzz_$target failed; the input is in $crashes" >&2
        status=1
    fi
done
exit "$status"

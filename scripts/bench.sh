#!/usr/bin/env bash
# Builds the benchmarks in release and runs them. Arguments go to Google Benchmark
# (for example --benchmark_filter=Frame).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >&2
cmake --build --preset release --target sortie_bench >&2
exec build/release/bench/sortie_bench "$@"

#!/usr/bin/env bash
# Installs what is missing, builds everything with the address and undefined-behaviour sanitizers, and runs
# every test. Arguments go to the configure step (the CI passes -DSORTIE_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset sanitize "$@"
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"

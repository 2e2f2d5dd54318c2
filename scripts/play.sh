#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it. Arguments go to the sortie command
# (try: scripts/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target sortie
exec build/release/src/app/sortie "$@"

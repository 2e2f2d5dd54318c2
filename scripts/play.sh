#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it. Arguments go to the sortie command
# (try: scripts/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Build chatter goes to standard error so the game's own output stays clean (state --json pipes well).
cmake --preset release >&2
cmake --build --preset release --target sortie >&2
exec build/release/src/app/sortie "$@"

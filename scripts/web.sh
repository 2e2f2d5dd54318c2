#!/usr/bin/env bash
# Builds Sortie for the browser and serves it on this machine. Installs what is missing (Debian's
# emscripten, Chromium for the test, a deb-src entry), builds the C libraries from Debian's source
# packages once (cached in build/web-deps), builds the page into build/web/page and serves it on
# 127.0.0.1 with the cross-origin isolation headers its threads need.
#
#   scripts/web.sh                 build, then serve on http://127.0.0.1:8024/ (Ctrl-C stops)
#   scripts/web.sh --port N        serve on another port
#   scripts/web.sh --build-only    build and stop
#   scripts/web.sh --test [DESKTOP] build, then run the browser test (tests/web/page_test.py);
#                                  DESKTOP is the desktop sortie command for the screenshot check
set -euo pipefail
cd "$(dirname "$0")/.."

mode=serve
port=8024
desktop=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build-only) mode=build ;;
        --test)
            mode=test
            if [ $# -gt 1 ] && [ "${2#--}" = "$2" ]; then
                desktop="$2"
                shift
            fi
            ;;
        --port)
            port="${2:?--port takes a number}"
            shift
            ;;
        -h | --help)
            sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *)
            echo "web.sh: unknown argument '$1' (see scripts/web.sh --help)" >&2
            exit 2
            ;;
    esac
    shift
done

jobs="${SORTIE_WEB_JOBS:-4}"
scripts/install-deps.sh --web
scripts/web-deps.sh "$jobs"
# shellcheck source=scripts/web-env.sh
source scripts/web-env.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"

case "$mode" in
    build) echo "The page is in build/web/page." ;;
    test)
        args=()
        if [ -n "$desktop" ]; then
            args=(--desktop "$desktop")
        fi
        # Debian's Selenium is installed for Debian's own Python.
        /usr/bin/python3 tests/web/page_test.py "${args[@]}"
        ;;
    serve) exec /usr/bin/python3 scripts/web_server.py build/web/page --port "$port" ;;
esac

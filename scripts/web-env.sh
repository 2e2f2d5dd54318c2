# Sourced by the web scripts: the environment Debian's emscripten needs here.
# Its cache is frozen and read-only in /usr/share; builds use a writable copy in the build tree.
web_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export EM_CACHE="$web_root/build/web-deps/em-cache"
if [ ! -f "$EM_CACHE/.copied" ]; then
    rm -rf "$EM_CACHE"
    mkdir -p "$(dirname "$EM_CACHE")"
    cp -a /usr/share/emscripten/cache "$EM_CACHE"
    touch "$EM_CACHE/.copied"
fi
# The installed node does not search Debian's own modules.
export NODE_PATH=/usr/share/nodejs

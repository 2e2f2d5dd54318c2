#!/usr/bin/env bash
# Installs what building, testing and running Sortie needs on Debian. Safe to run again: with everything
# present it changes nothing. With --fuzz it also installs clang's fuzzer runtime (scripts/fuzz.sh), with
# --package what checking the .deb in a fresh Debian needs (scripts/check-package.sh). With --web it
# installs the browser build's toolchain and test browser (scripts/web.sh) and makes sure apt knows
# Debian's source packages, which that build compiles its libraries from.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config python3
    nlohmann-json3-dev libssl-dev openssl libsqlite3-dev nettle-dev
    libspdlog-dev libfmt-dev libcli11-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libfontconfig-dev
    fonts-dejavu-core
    clang dpkg-dev xvfb
    libplplot-dev plplot-driver-cairo
)
web=false
case "${1:-}" in
    --fuzz) packages+=(libclang-rt-14-dev) ;;
    --package) packages+=(debootstrap) ;;
    --web)
        web=true
        packages+=(emscripten tcl make xz-utils libsdl2-image-dev libsdl2-mixer-dev
                   chromium chromium-driver python3-selenium python3-pil python3-numpy) ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

# The source entries mirror the machine's own binary ones, so they come from the same archive.
if $web && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding Debian's source packages to apt's sources" >&2
    {
        for file in /etc/apt/sources.list.d/*.sources; do
            if [ -f "$file" ] && [ "$file" != /etc/apt/sources.list.d/sortie-deb-src.sources ]; then
                sed -E 's/^Types:.*/Types: deb-src/' "$file"
                echo
            fi
        done
    } | "${as_root[@]}" tee /etc/apt/sources.list.d/sortie-deb-src.sources >/dev/null
    if [ -f /etc/apt/sources.list ]; then
        sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list |
            "${as_root[@]}" tee /etc/apt/sources.list.d/sortie-deb-src.list >/dev/null
    fi
fi
if $web && [ -z "$(apt-cache showsrc zlib 2>/dev/null | head -1)" ]; then
    "${as_root[@]}" apt-get update >&2
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update >&2
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}" >&2

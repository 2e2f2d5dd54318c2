#!/usr/bin/env bash
# Installs what building, testing and running Sortie needs on Debian. Safe to run again: with everything
# present it changes nothing. With --fuzz it also installs clang's fuzzer runtime (scripts/fuzz.sh), with
# --package what checking the .deb in a fresh Debian needs (scripts/check-package.sh).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config python3
    nlohmann-json3-dev libssl-dev openssl libsqlite3-dev
    libspdlog-dev libfmt-dev libcli11-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libfontconfig-dev
    fonts-dejavu-core
    clang dpkg-dev xvfb
)
case "${1:-}" in
    --fuzz) packages+=(libclang-rt-14-dev) ;;
    --package) packages+=(debootstrap) ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update >&2
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}" >&2

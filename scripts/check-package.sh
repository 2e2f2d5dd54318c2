#!/usr/bin/env bash
# Builds the .deb, installs it with apt into a fresh Debian (a minimal debootstrap of this machine's
# release, made once in build/package-base and copied afresh for every check), and runs `sortie
# --version`, `sortie autoplay --levels 1-1` and a one-play `sortie balance --plot` there (the
# plotting module and PLplot's drivers come with the package). Needs root (for chroot) and the
# Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --package
cmake --preset release >&2
cmake --build --preset release >&2
(cd build/release && rm -f sortie_*.deb && cpack -G DEB) >&2
deb=$(ls build/release/sortie_*.deb)

base=build/package-base
root=build/package-root
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
if [ ! -x "$base/usr/bin/apt-get" ]; then
    rm -rf "$base"
    debootstrap --variant=minbase "$suite" "$base" http://deb.debian.org/debian >&2
fi
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get update >&2
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$deb")" >&2
in_root test -f /usr/share/applications/sortie.desktop
in_root test -f /usr/share/icons/hicolor/scalable/apps/sortie.svg
in_root sortie --version
in_root sortie autoplay --levels 1-1 --data-dir /tmp/sortie-data
in_root test -f /usr/lib/sortie/sortie-plot.so
in_root sortie balance --levels 1 --seeds 1 --skill 0.5 --plot /tmp/curves.png
in_root test -s /tmp/curves.png
echo "The package installs and runs in a fresh $suite: $(basename "$deb")"

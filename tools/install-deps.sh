#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing need,
# skipping what is already installed. Uses sudo when not run as root.
# Usage: tools/install-deps.sh [build|check|ci|play]
set -euo pipefail

build_packages=(cmake ninja-build g++ make pkg-config libsdl2-dev libfreetype-dev fonts-dejavu-core
                libfluidsynth-dev fluid-soundfont-gm)
check_packages=(libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev netpbm)
ci_packages=(clang libclang-rt-14-dev clang-format python3)
play_packages=()

case "${1:-check}" in
  build) wanted=("${build_packages[@]}") ;;
  check) wanted=("${build_packages[@]}" "${check_packages[@]}") ;;
  ci) wanted=("${build_packages[@]}" "${check_packages[@]}" "${ci_packages[@]}") ;;
  play) wanted=("${build_packages[@]}" "${check_packages[@]}" "${play_packages[@]}") ;;
  *) echo "usage: $0 [build|check|ci|play]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

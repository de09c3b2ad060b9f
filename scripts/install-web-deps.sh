#!/usr/bin/env bash
# Installs the Debian 12 packages of the browser build and its tests: emscripten (with the
# sysroot the build uses), dpkg-dev (apt-get source unpacks with it), chromium (the browser the
# tests drive) with Mesa's EGL and llvmpipe (its software WebGL), node and npm (the test driver),
# python3 (the icons), the font the game draws with.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(emscripten dpkg-dev chromium libegl-mesa0 libgl1-mesa-dri python3 fonts-dejavu-core cmake make)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-web-deps: missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=sudo
  else
    echo "install-web-deps: run as root (or with sudo) to install them:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

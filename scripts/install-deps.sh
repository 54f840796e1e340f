#!/usr/bin/env bash
# Installs what building, testing and running Velmora’s Duvazuda needs, when it is missing.
# Debian 12: apt-get (through sudo when not root). macOS: Homebrew.
set -euo pipefail

debian_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev
  qt6-qpa-plugins qt6-wayland qt6-l10n-tools qt6-tools-dev qcoro-qt6-dev libicu-dev
  qt6-base-private-dev
  gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-dejavu-core locales
  zlib1g-dev dpkg-dev desktop-file-utils debootstrap
  dbus
)

if [[ "$(uname -s)" == "Darwin" ]]; then
  if command -v brew >/dev/null 2>&1; then
    brew install qt qcoro icu4c cmake ninja
  else
    echo "Homebrew is needed on macOS. Install it, then run: brew install qt qcoro icu4c cmake ninja" >&2
    exit 1
  fi
  exit 0
fi

if [[ ! -r /etc/debian_version ]] || ! command -v apt-get >/dev/null 2>&1; then
  echo "This script installs dependencies on Debian 12 (apt-get) or macOS (Homebrew) only." >&2
  echo "Elsewhere install: Qt 6.4+ (Core, Network, Widgets, Multimedia, Svg, HttpServer, Test, DBus on Linux), QCoro 0.8, ICU, CMake 3.25+, a C++20 compiler." >&2
  echo "On macOS: brew install qt qcoro icu4c cmake ninja" >&2
  exit 1
fi

missing=()
for p in "${debian_packages[@]}" "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests run with en_US.UTF-8; make sure the locale exists.
if command -v locale >/dev/null 2>&1 && ! locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$'; then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  if [[ -f /etc/locale.gen ]]; then
    "${sudo[@]}" sed -i 's/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/' /etc/locale.gen
    "${sudo[@]}" locale-gen >/dev/null
  fi
fi

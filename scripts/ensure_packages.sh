#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
# Usage: scripts/ensure_packages.sh [extra packages...]
set -euo pipefail
# libqt6gui6 carries Qt's JPEG and GIF readers, qt6-image-formats-plugins the
# WebP reader of today's ticket sets, which marvik-import needs; webp's tools
# write the animated WebP pictures of its tests.
packages=(cmake g++ make pkg-config qt6-base-dev qt6-qpa-plugins libqt6gui6 libgl-dev
          qt6-image-formats-plugins webp
          qt6-svg-dev libqt6svg6  # the set's road signs and markings, drawn from SVG by marvik-import
          libgtest-dev libgmock-dev libgif-dev libdeflate-dev libfontconfig-dev fonts-dejavu-core
          fonts-wine  # the Tahoma-metric faces drawn as the device's system font
          qt6-translations-l10n  # the toolkit's own words (an edit's menu) in Russian
          dpkg-dev file desktop-file-utils appstream  # the Debian package and its checks
          # The program's voice: the toolkit's text-to-speech, whose CMake files also
          # need qt6-declarative-dev (its QmlIntegration), its speech-dispatcher
          # plugin, and a Russian voice.
          qt6-speech-dev qt6-declarative-dev qt6-speech-speechd-plugin speech-dispatcher-espeak-ng
          # The screen read through the accessibility bus: an X server, a private
          # session bus with the AT-SPI registry, a client of it, and keys typed in.
          xvfb xdotool dbus at-spi2-core python3-gi gir1.2-atspi-2.0
          "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"

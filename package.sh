#!/usr/bin/env bash
# Builds the Debian package in Release: build-package/marvik_<version>_<arch>.deb,
# for /usr, with the library dependencies found by dpkg-shlibdeps.
# Install it with: sudo apt install ./build-package/marvik_*.deb
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh
build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARVIK_WITH_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/marvik_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/marvik_*.deb

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the trainer on its demonstration content.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target marvik marvik_content
exec build/marvik "$@"

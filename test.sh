#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build,
# once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh
jobs=${MARVIK_JOBS:-$(nproc)}  # fewer when several builds share the machine
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
# Each test binary once more as one process, in order and shuffled: no test may
# depend on what another left behind.
scripts/whole_binaries.sh build/tests

# Sanitizers: any report fails the run.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMARVIK_SANITIZE=ON
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
(cd build-asan && ctest --output-on-failure -j"$jobs")
echo "All tests passed (normal and sanitizer builds)."

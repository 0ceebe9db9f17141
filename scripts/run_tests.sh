#!/usr/bin/env bash
# Builds the engine and runs every test: an optimised build first, then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer. Warnings
# are errors in both builds. Installs what it needs when that is missing.
#
# The whole-engine benchmark's full signature (label "full", several
# minutes) is left to `ctest --test-dir build -L full`; its first ten
# positions run here.
#
# Environment: CXX picks the compiler (for example CXX=clang++), BUILD_DIR
# the optimised build's directory (default build; the sanitizer build goes
# to BUILD_DIR-sanitize), JOBS the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install_packages.sh g++ cmake make libgtest-dev
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
build=${BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_WERROR=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE full

cmake -S . -B "$build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DVANTOR_SANITIZE=ON -DVANTOR_WERROR=ON
cmake --build "$build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build-sanitize" --output-on-failure -j "$jobs"

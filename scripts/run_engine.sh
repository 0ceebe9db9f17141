#!/usr/bin/env bash
# The engine's run command, for a terminal or as a GUI's engine command:
# installs what building needs when it is missing (g++, cmake, make), builds
# the Release engine into build/vantor when that is missing or older than a
# source file, then runs it on this script's standard input and output.
#
# Nothing but the engine writes to standard output: installing and building
# report on standard error. Building needs no GoogleTest (the tests are
# skipped when it is not installed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
engine="$root/build/vantor"

stale() {
  [ ! -x "$engine" ] && return 0
  [ -n "$(cd "$root" && find CMakeLists.txt cmake core tables position eval search frontend \
            -newer "$engine" -print -quit)" ]
}

if stale; then
  "$root/scripts/install_packages.sh" g++ cmake make
  {
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$root/build" --target vantor -j "$(nproc 2>/dev/null || echo 2)"
  } </dev/null 1>&2
fi
exec "$engine"

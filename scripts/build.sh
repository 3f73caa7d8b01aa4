#!/usr/bin/env bash
# Configures and builds Ringlore in BUILD_DIR (default: build); extra arguments go to cmake.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
jobs=${RINGLORE_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$top" -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$jobs"

#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

flags=(-DRINGLORE_WERROR=ON)
build="$top/build"
if [ "${1:-}" = "--sanitize" ]; then
    flags+=(-DRINGLORE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
    build="$top/build-asan"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
BUILD_DIR="$build" "$top/scripts/build.sh" "${flags[@]}"
export QT_QPA_PLATFORM=offscreen
jobs=${RINGLORE_JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600

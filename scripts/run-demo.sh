#!/usr/bin/env bash
# Installs what is missing, builds, makes demo tables in demo/ if there are none and
# starts Ringlore on them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
BUILD_DIR="$top/build" "$top/scripts/build.sh" -DRINGLORE_BENCH=OFF
tool="$top/build/tools/ringlore-tables"
if [ ! -e "$top/demo/CARDS.DB" ]; then
    mkdir -p "$top/demo"
    "$tool" create "$top/demo/CARDS.DB"
    "$tool" fill "$top/demo/CARDS.DB" 250 --seed 1
fi
cd "$top/demo"
exec "$top/build/app/ringlore" CARDS.DB

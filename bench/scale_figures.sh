#!/usr/bin/env bash
# Every figure of the scale work in one run, at 100,000 and 1,000,000 cards (or the sizes
# given), each beside its floor as the benchmarks print it: the directory fill, a card's
# entries for Edit and the delete cascade, Browse All's count, the cursor walk,
# searchIndex and the refresh tick (idle and while another process writes), start-up to
# the first card against a bare Qt dialog process, the window's commands from the click
# against the same at 1,000 cards, and the resident size at each size.
#   bench/scale_figures.sh [BUILD_DIR] [cards...]     default: build 100000 1000000
# The benchmarks' whole output goes to BUILD_DIR/scale_figures.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
bench=$build/bench
log=$build/scale_figures.log
for program in store_walk_bench search_bench startup_bench user_actions bare_dialog; do
    if [ ! -x "$bench/$program" ]; then
        echo "$bench/$program is missing: build the benchmarks first" >&2
        exit 1
    fi
done
tables=$(mktemp -d "${TMPDIR:-/tmp}/ringlore-scale-XXXXXX")
trap 'rm -rf "$tables"' EXIT
: >"$log"

section() { printf '\n== %s\n' "$1"; }
# Runs a benchmark, keeps its output in the log and prints the lines that match.
run() {
    local pattern=$1
    shift
    echo "\$ $*" >>"$log"
    "$@" 2>&1 | tee -a "$log" | grep -E "$pattern" || true
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   ($(nproc) cores)"
section "cursor walk, searchIndex, the tick, a card's entries; peak memory (bench/store_walk)"
run 'cards \(|walk|hasChanged|getRecCount|searchIndex|entries|another process|peak memory' \
    "$bench/store_walk_bench" "${sizes[@]}"
section "directory fill, Edit's entry read, delete cascade, Browse All count (bench/search_bench)"
run 'cards \(|browse all|directory|entry read|delete cascade|one DELETE|without|entries' \
    "$bench/search_bench" "${sizes[@]}"
section "start-up to the first card shown (bench/startup_bench)"
run '.' "$bench/startup_bench" --tables "$tables" "${sizes[@]}"
section "as a user sees it: click to window (bench/user_actions)"
run '.' "$bench/user_actions" --tables "$tables" "${sizes[@]}"
echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   (whole output in $log)"

#!/usr/bin/env bash
# The shrinker's action 3 against Debian's minify (package "minify") on the
# same HTML files: the pages that bench_shrinker uses (Debian's HTML docs, or
# generated pages). Both run as command-line tools on fresh copies; the best
# of ROUNDS runs counts. Prints MB/s for each and their ratio.
#   bench/shrinker_vs_minify.sh [BIN_DIR]     (default build/bin; ROUNDS=5)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
rounds=${ROUNDS:-5}
command -v minify >/dev/null || { echo "minify is not installed (apt-get install -y minify)"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/bench_shrinker" --write-corpus "$work/corpus" >/dev/null
bytes=$(cat "$work/corpus"/* | wc -c)
files=$(ls "$work/corpus" | wc -l)

now() { date +%s.%N; }
best() { sort -g | head -1; }

shrink_times=()
minify_times=()
minify1_times=()
for ((r = 0; r < rounds; r++)); do
    rm -rf "$work/a" && cp -r "$work/corpus" "$work/a"
    t0=$(now)
    "$bin/velmara-cli" shrink --action 3 "$work/a"/* >/dev/null 2>&1 || true
    t1=$(now)
    shrink_times+=("$(echo "$t1 - $t0" | bc -l)")

    rm -rf "$work/m" && mkdir "$work/m"
    t0=$(now)
    minify -r -o "$work/m/" "$work/corpus/" >/dev/null 2>&1 || true
    t1=$(now)
    minify_times+=("$(echo "$t1 - $t0" | bc -l)")

    rm -rf "$work/m1" && mkdir "$work/m1"
    t0=$(now)
    GOMAXPROCS=1 minify -r -o "$work/m1/" "$work/corpus/" >/dev/null 2>&1 || true
    t1=$(now)
    minify1_times+=("$(echo "$t1 - $t0" | bc -l)")
done

ts=$(printf '%s\n' "${shrink_times[@]}" | best)
tm=$(printf '%s\n' "${minify_times[@]}" | best)
tm1=$(printf '%s\n' "${minify1_times[@]}" | best)
mb=$(echo "$bytes / 1000000" | bc -l)
printf 'corpus: %d files, %.1f MB\n' "$files" "$mb"
printf 'velmara-cli shrink --action 3: %8.3f s  %8.1f MB/s\n' "$ts" "$(echo "$mb / $ts" | bc -l)"
printf 'minify (all cores):            %8.3f s  %8.1f MB/s\n' "$tm" "$(echo "$mb / $tm" | bc -l)"
printf 'minify (GOMAXPROCS=1):         %8.3f s  %8.1f MB/s\n' "$tm1" "$(echo "$mb / $tm1" | bc -l)"
printf 'speed ratio shrink/minify: %.2f (all cores), %.2f (one core)\n' \
    "$(echo "$tm / $ts" | bc -l)" "$(echo "$tm1 / $ts" | bc -l)"

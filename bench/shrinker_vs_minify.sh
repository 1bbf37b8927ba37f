#!/usr/bin/env bash
# The shrinker's action 3 against Debian's minify (package "minify") on the
# same HTML files: the pages that bench_shrinker uses (Debian's HTML docs, or
# generated pages where there are none). Both run as command-line tools on
# fresh copies; the best of ROUNDS runs counts. Prints MB/s by wall-clock
# time and by CPU time (user + system, steadier on a busy machine).
#
# velmara-cli writes every file whole through a synced temporary file;
# minify writes without syncing. When eatmydata is installed the script also
# shows velmara-cli with syncing switched off, the like-for-like figure.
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

TIMEFORMAT='%R %U %S'
# Runs "$@" once after PREPARE; prints "wall cpu" in seconds.
measure() {
    local out
    out=$({ time "$@" >/dev/null 2>&1; } 2>&1 || true)
    awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' <<<"$out"
}

run_shrink() {
    rm -rf "$work/a" && cp -r "$work/corpus" "$work/a"
    measure "$@" "$bin/velmara-cli" shrink --action 3 "$work/a"/*
}
# The window: its own clock from "Start" to the end of the run; cpu of the whole process.
run_window() {
    rm -rf "$work/w" && cp -r "$work/corpus" "$work/w"
    local out
    out=$({ time "$bin/bench_shrinkerwindow" "$work/w" > "$work/wout" 2>/dev/null; } 2>&1 || true)
    awk -v wall="$(tail -1 "$work/wout")" '{ printf "%.4f %.4f\n", wall, $2 + $3 }' <<<"$out"
}
run_minify() {
    rm -rf "$work/m" && mkdir "$work/m"
    measure env "$@" minify -r -o "$work/m/" "$work/corpus/"
}

best_of() { # command...; prints the best wall and the best cpu time
    local lines=""
    for ((r = 0; r < rounds; r++)); do lines+="$("$@")"$'\n'; done
    awk 'NF { if (w == "" || $1 < w) w = $1; if (c == "" || $2 < c) c = $2 } END { print w, c }' <<<"$lines"
}

shrink=$(best_of run_shrink)
window=""
[ -x "$bin/bench_shrinkerwindow" ] && window=$(best_of run_window)
minify_all=$(best_of run_minify GOMAXPROCS=0)
minify_one=$(best_of run_minify GOMAXPROCS=1)
nosync=""
command -v eatmydata >/dev/null && nosync=$(best_of run_shrink eatmydata)

shrunk=$(cat "$work/a"/* | wc -c)
minified=$(find "$work/m" -type f -exec cat {} + | wc -c)
awk -v bytes="$bytes" -v files="$files" -v s="$shrink" -v w="$window" -v sb="$shrunk" -v mb="$minified" -v ma="$minify_all" -v m1="$minify_one" -v ns="$nosync" '
function rate(t) { return t > 0 ? bytes / 1e6 / t : 0 }
function row(name, pair,   p) {
    split(pair, p, " ")
    printf "%-40s %7.3f s %8.1f MB/s   cpu %7.3f s %8.1f MB/s\n", name, p[1], rate(p[1]), p[2], rate(p[2])
}
BEGIN {
    printf "corpus: %d files, %.1f MB\n", files, bytes / 1e6
    row("velmara-cli shrink --action 3", s)
    if (w != "") row("shrinker window, action 3 (cpu: process)", w)
    if (ns != "") row("velmara-cli shrink --action 3 (no sync)", ns)
    row("minify (all cores)", ma)
    row("minify (GOMAXPROCS=1)", m1)
    split(s, S, " "); split(ma, A, " "); split(m1, O, " ")
    if (w != "") { split(w, W, " "); printf "window / cli time: %.2fx (goal <= 1.2)\n", W[1] / S[1] }
    printf "output size: shrink %.1f%%, minify %.1f%% of the input (minify/shrink size ratio %.2f)\n", sb * 100 / bytes, mb * 100 / bytes, mb / sb
    printf "speed shrink / minify, wall: %.2fx (all cores) %.2fx (one core); cpu: %.2fx\n", A[1] / S[1], O[1] / S[1], O[2] / S[2]
    if (ns != "") { split(ns, N, " "); printf "speed shrink (no sync) / minify, wall: %.2fx (all cores) %.2fx (one core); cpu: %.2fx\n", A[1] / N[1], O[1] / N[1], O[2] / N[2] }
}'

#!/usr/bin/env bash
# Time from process start to a shown, idle main window with the shipped
# engine database (a returning user: no notice, no assistant). Prints the
# median of several starts; the goal is under a second. Then the idle main
# window's memory (RSS and PSS) beside a bare QMainWindow program started the
# same way in the same run; the goal is within 1.5 times.
set -euo pipefail
# Never the machine's own logind or NetworkManager: the program finds no bus at all.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/velmara-no-bus DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmara-no-bus
bin=${1:-$(dirname "$0")/../build/bin}
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} VELMARA_QUIT_WHEN_READY=1
mkdir -p "$XDG_CONFIG_HOME/Velmara" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/Velmara/1.0.conf" <<CONF
[Options]
FirstHelp=0
FirstAssistentVisible=0
LastUpdate=$(( $(date +%s) / 86400 + 25569 )).0
CONF
engines=$("$bin/velmara-cli" db dump "$bin/Velmara.vlr" | grep -o '"Name"' | wc -l)
times=()
for _ in $(seq 1 "$runs"); do
    start=$(( $(date +%s%N) / 1000000 ))
    ready=$("$bin/velmara" 2>/dev/null | sed -n 's/^ready-at-ms //p')
    times+=($(( ready - start )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start-up to an idle main window ($engines engines, $QT_QPA_PLATFORM): median ${sorted[$((runs / 2))]} ms, min ${sorted[0]} ms, max ${sorted[$((runs - 1))]} ms over $runs starts"

# Memory of an idle window: start, wait for "ready-at-ms", let it settle, read
# /proc/<pid>/smaps_rollup. Prints "<rss-kB> <pss-kB>".
idle_memory() {
    local out=$work/ready.$RANDOM pid kb
    VELMARA_PRINT_READY=1 "$@" > "$out" 2>/dev/null &
    pid=$!
    for _ in $(seq 1 200); do
        grep -q '^ready-at-ms' "$out" 2>/dev/null && break
        sleep 0.05
    done
    sleep "${SETTLE:-1}"
    kb=$(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} END {print r, p}' "/proc/$pid/smaps_rollup")
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo "$kb"
}
unset VELMARA_QUIT_WHEN_READY
read -r prog_rss prog_pss < <(idle_memory "$bin/velmara")
read -r bare_rss bare_pss < <(idle_memory "$bin/bare_mainwindow")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "idle main window memory ($QT_QPA_PLATFORM): velmara RSS $((prog_rss / 1024)) MB, PSS $((prog_pss / 1024)) MB;" \
     "bare QMainWindow RSS $((bare_rss / 1024)) MB, PSS $((bare_pss / 1024)) MB;" \
     "ratio RSS $(ratio "$prog_rss" "$bare_rss"), PSS $(ratio "$prog_pss" "$bare_pss") (goal: within 1.5)"

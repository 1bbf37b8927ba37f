#!/usr/bin/env bash
# Time from process start to a shown, idle main window with the shipped
# engine database (a returning user: no notice, no assistant). Prints the
# median of several starts; the goal is under a second.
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

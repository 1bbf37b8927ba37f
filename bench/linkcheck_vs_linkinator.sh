#!/usr/bin/env bash
# velmara-cli linkcheck --anchors, the link checker window (offscreen) and
# npm's linkinator@6 on the same generated 500-page site, served by
# tests/servers/site_server.py on 127.0.0.1. Each tool's URLs per second are
# the requests the server saw during its run divided by its wall-clock
# time (the window's own clock from Return to the end of the scan, leaving
# out the start-up of a GUI process); the best of ROUNDS runs counts.
#   bench/linkcheck_vs_linkinator.sh [BIN_DIR]   (default build/bin; ROUNDS=3, PAGES=500)
# linkinator is installed into a temporary folder with npm (needs the registry).
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rounds=${ROUNDS:-3}
pages=${PAGES:-500}
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

linkinator=${LINKINATOR:-}
if [ -z "$linkinator" ]; then
    npm install --silent --no-audit --no-fund --prefix "$work/npm" linkinator@6 >/dev/null
    linkinator="$work/npm/node_modules/.bin/linkinator"
fi

python3 "$here/../tests/servers/site_server.py" --generate "$pages" --log "$work/requests.log" \
    > "$work/port" < /dev/null &
server=$!
for _ in $(seq 100); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.1; done
url="http://127.0.0.1:$(awk '{print $2}' "$work/port")/gen/"

# Runs "$@" and prints "seconds requests". With OWN_CLOCK=1 the program's
# first printed number is its seconds (the window leaves out its start-up).
measure() {
    : > "$work/requests.log"
    local start end out
    start=$(date +%s.%N)
    out=$("$@" 2>/dev/null || true)
    end=$(date +%s.%N)
    if [ "${OWN_CLOCK:-0}" = 1 ]; then
        echo "$(awk '{print $1; exit}' <<<"$out") $(wc -l < "$work/requests.log")"
    else
        echo "$(echo "$end - $start" | bc) $(wc -l < "$work/requests.log")"
    fi
}

best() { # key name command...
    local key=$1 name=$2; shift 2
    local best_rate=0 line secs reqs rate
    for _ in $(seq "$rounds"); do
        line=$(measure "$@")
        secs=${line% *}; reqs=${line#* }
        rate=$(echo "scale=1; $reqs / $secs" | bc)
        if [ "$(echo "$rate > $best_rate" | bc)" = 1 ]; then best_rate=$rate; best_line="$secs s, $reqs requests"; fi
    done
    printf '%-28s %8s URL/s  (%s)\n' "$name" "$best_rate" "$best_line"
    printf -v "rate_$key" '%s' "$best_rate"
}

echo "Site: $pages generated pages at $url"
best cli "velmara-cli linkcheck --anchors" "$bin/velmara-cli" linkcheck "$url" --anchors
OWN_CLOCK=1 best win "window (offscreen, scan)" "$bin/bench_linkcheckwindow" "$url"
best lk "linkinator@6" "$linkinator" "$url" --recurse --format json
cli=$rate_cli
win=$rate_win
lk=$rate_lk
echo "cli / linkinator:  $(echo "scale=2; $cli / $lk" | bc)   (goal >= 3)"
echo "window / cli:      $(echo "scale=2; $win / $cli" | bc)   (goal >= 0.8)"

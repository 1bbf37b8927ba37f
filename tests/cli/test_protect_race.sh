#!/usr/bin/env bash
# Processes that protect their first password at the same moment in a fresh
# home agree on one key: every password stays readable by every process.
set -u
bin=$1
cli=$bin/velmara-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset http_proxy https_proxy no_proxy NO_PROXY HTTP_PROXY HTTPS_PROXY
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

procs=8
rounds=20
unreadable=0
for round in $(seq 1 $rounds); do
    home=$work/home$round
    mkdir -p "$home"
    for p in $(seq 1 $procs); do
        printf '{"ProjectName":"P%s","Password":"geheim-%s","FTP":{"Password":"ftp-%s"}}' "$p" "$p" "$p" \
            > "$home/p$p.json"
    done
    for p in $(seq 1 $procs); do
        HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
            "$cli" project build "$home/p$p.json" "$home/p$p.vlp" 2> "$home/err$p" &
    done
    wait
    for p in $(seq 1 $procs); do
        out=$(HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
            "$cli" project dump "$home/p$p.vlp" 2> "$home/dumperr$p")
        if ! grep -q "geheim-$p" <<< "$out" || ! grep -q "ftp-$p" <<< "$out"; then
            unreadable=$((unreadable + 1))
        fi
    done
done
check "all $((procs * rounds)) projects' passwords readable (unreadable: $unreadable)" "[ $unreadable -eq 0 ]"
keymode=$(stat -c %a "$work/home1/config/Velmara/protect.key" 2>/dev/null)
check "the key file is private (mode $keymode)" "[ '$keymode' = 600 ]"
left=$(find "$work" -name 'protect.key.new-*' | wc -l)
check "no temporary key files are left ($left)" "[ $left -eq 0 ]"
[ $fail -eq 0 ] && echo "protect race: all checks passed"
exit $fail

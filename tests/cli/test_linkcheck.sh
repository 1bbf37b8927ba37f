#!/usr/bin/env bash
# velmara-cli linkcheck against a small site on 127.0.0.1: rows, summary, exit codes.
set -u
bin="$1"
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: got [$2] want [$3]"; fail=1; else echo "ok $1"; fi; }

mkdir -p "$dir/www/ok" "$dir/www/bad"
printf '<a href="b.html">b</a><a href="mailto:x@example.invalid">m</a>' > "$dir/www/ok/index.html"
printf '<p>b</p>' > "$dir/www/ok/b.html"
printf '<a href="gone.html">weg</a>' > "$dir/www/bad/index.html"
python3 "$here/../servers/site_server.py" --root "$dir/www" > "$dir/port" < /dev/null &
server=$!
for _ in $(seq 50); do grep -q PORT "$dir/port" 2>/dev/null && break; sleep 0.1; done
port=$(awk '{print $2}' "$dir/port")
base="http://127.0.0.1:$port"

out=$("$bin/velmara-cli" linkcheck "$base/ok/")
check "exit without errors" "$?" "0"
check "rows" "$(echo "$out" | head -3)" "$(printf '%s\t127.0.0.1\t\n%s\tOK\thttp\n%s\t127.0.0.1\t' "$base/ok/" "$base/ok/b.html" "$base/ok/b.html")"
check "summary" "$(echo "$out" | tail -1)" "3 Zeile(n), 0 Fehler"

out=$("$bin/velmara-cli" linkcheck "$base/bad/" --json)
check "exit with an error row" "$?" "1"
check "error row" "$(echo "$out" | grep -c '"Status":"Error"')" "1"
check "json summary" "$(echo "$out" | tail -1)" '{"errors":1,"rows":3}'

"$bin/velmara-cli" linkcheck "http://" 2>/dev/null
check "too short" "$?" "2"

[ $fail -eq 0 ] && echo "all passed"
exit $fail

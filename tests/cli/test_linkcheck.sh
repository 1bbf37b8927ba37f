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

# The fixture site with every kind of fault, an off-site server beside it.
mkdir -p "$dir/off"
python3 "$here/../servers/site_server.py" --root "$dir/off" --log "$dir/off.log" > "$dir/offport" < /dev/null &
offserver=$!
cp -r "$here/../fixtures/linksite" "$dir/site"
for _ in $(seq 50); do grep -q PORT "$dir/offport" 2>/dev/null && break; sleep 0.1; done
offbase="http://127.0.0.1:$(awk '{print $2}' "$dir/offport")"
sed -i "s|@OFFSITE@|$offbase|g" "$dir/site/index.html"
mapfile -t siteargs < <(tr ' ' '\n' < "$dir/site/server_args")
python3 "$here/../servers/site_server.py" --root "$dir/site" --log "$dir/site.log" "${siteargs[@]}" \
    > "$dir/siteport" < /dev/null &
siteserver=$!
trap 'kill $server $offserver $siteserver 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 50); do grep -q PORT "$dir/siteport" 2>/dev/null && break; sleep 0.1; done
site="http://127.0.0.1:$(awk '{print $2}' "$dir/siteport")"

errors_of() { python3 -c '
import json, sys
rows = [json.loads(l) for l in sys.stdin if l.startswith("{\"")]
print("\n".join(sorted(r["URL"] + " " + r["Typ"].split(" -> ")[0] for r in rows if r.get("Status") == "Error")))'; }

out=$("$bin/velmara-cli" linkcheck "$site/" --json --timeout 1 --retries 1)
check "faults exit 1" "$?" "1"
got=$(echo "$out" | errors_of | sed -E 's/ (Maximum|Operation timed out).*/ \1/')
want=$(printf '%s\n' \
    "$site/belegt.html HTTP 503 Service Unavailable" \
    "$site/fehlt.png HTTP 404 File not found" \
    "$site/kaputt.html HTTP 500 Internal Server Error" \
    "$site/langsam.html Operation timed out" \
    "$site/schleife.html Maximum" \
    "$site/umleitung404.html HTTP 404 File not found" \
    "$site/weg.html HTTP 404 File not found" | sort)
check "error rows without anchors" "$got" "$want"
check "one retry of a 500" "$(grep -c '^GET /kaputt.html$' "$dir/site.log")" "2"
check "HEAD for an image" "$(grep -c '^HEAD /bild.png$' "$dir/site.log")" "1"
check "GET where HEAD is refused" "$(grep -c 'nohead.png$' "$dir/site.log")" "2"
check "off-site server untouched" "$(cat "$dir/off.log" 2>/dev/null | wc -l)" "0"
check "FromUrl of a broken image" "$(echo "$out" | grep '/fehlt.png"' | grep '"Status":"Error"' | grep -c "\"FromUrl\":\[\"$site/\",\"$site/index.html\"\]")" "1"

: > "$dir/site.log"
out=$("$bin/velmara-cli" linkcheck "$site/" --json --anchors --timeout 1 --retries 0 \
    --export "$dir/out.json" --site-folder "$dir/site")
check "anchor faults exit 1" "$?" "1"
check "anchor rows" "$(echo "$out" | errors_of | grep 'Anker')" "$(printf '%s\n' \
    "$site/seite.html#TEIL Anker nicht gefunden" \
    "$site/seite.html#fehlt Anker nicht gefunden" \
    "$site/umleitung.html#nirgends Anker nicht gefunden")"
check "export parsed back" "$(python3 -c '
import json, sys
rows = json.load(open(sys.argv[1]))
bad = [r for r in rows if r["URL"].endswith("#fehlt")][0]
print(bad["Status"], bad["FromFile"].endswith("/site/index.html"), bad["Links"][0]["Line"], bad["Links"][0]["Link"])' "$dir/out.json")" \
    "Error True 8 seite.html#fehlt"

"$bin/velmara-cli" linkcheck "$site/" --anchors --retries 0 --timeout 1 --export "$dir/out.csv" > /dev/null
check "csv parsed back" "$(python3 -c '
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8", newline="")))
print(len([r for r in rows if r["Status"] == "Error"]), rows[0]["URL"].endswith("/"))' "$dir/out.csv")" "10 True"

# A prefix with an umlaut matches the links in their encoded form.
out=$("$bin/velmara-cli" linkcheck "$site/bücher/")
check "umlaut prefix exit" "$?" "0"
check "umlaut prefix rows" "$(echo "$out" | grep -c 'b%C3%BCcher/kapitel.html')" "2"

"$bin/velmara-cli" linkcheck "$site/" --timeout 0 2>/dev/null
check "bad timeout" "$?" "2"
"$bin/velmara-cli" linkcheck "$site/" --max-pages x 2>/dev/null
check "bad page limit" "$?" "2"

# An endless generated site ends at the page limit and says so; the path keeps its case.
python3 "$here/../servers/site_server.py" --generate 1000000 --log "$dir/gen.log" > "$dir/genport" < /dev/null &
genserver=$!
trap 'kill $server $offserver $siteserver $genserver 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 50); do grep -q PORT "$dir/genport" 2>/dev/null && break; sleep 0.1; done
gen="http://127.0.0.1:$(awk '{print $2}' "$dir/genport")"
out=$("$bin/velmara-cli" linkcheck "$gen/gen/" --json --max-pages 5 2>"$dir/err")
check "page limit exit" "$?" "0"
check "page limit pages" "$(grep -c '^GET /gen/' "$dir/gen.log")" "5"
check "page limit said" "$(grep -c 'Seitenlimit erreicht (5 Seiten)' "$dir/err")" "1"
check "page limit in the summary" "$(echo "$out" | tail -1 | grep -c '"limit":"Seitenlimit')" "1"
"$bin/velmara-cli" linkcheck "$gen/gen/" --max-depth 0 --max-time 30 2>"$dir/err" >/dev/null
check "depth limit said" "$(grep -c 'Tiefenlimit erreicht (0)' "$dir/err")" "1"
"$bin/velmara-cli" linkcheck "$gen/GEN/P0.html" >/dev/null 2>&1
check "start path keeps its case" "$(grep -c '^GET /GEN/P0.html' "$dir/gen.log")" "1"

[ $fail -eq 0 ] && echo "all passed"
exit $fail

#!/usr/bin/env bash
# velmara-cli formfill: a page file shown at the engine's address, the site
# rule, inserts, the submit string, pages of a local server, exit codes.
set -u
bin="$1"
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/../fixtures/formfill"
dir=$(mktemp -d)
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/config" XDG_DATA_HOME="$dir/home/data" XDG_RUNTIME_DIR="$dir/run"
export LC_ALL=C.UTF-8 QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=offscreen
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmara-test-no-bus
mkdir -p "$dir/run" && chmod 700 "$dir/run"
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: got [$2] want [$3]"; fail=1; else echo "ok $1"; fi; }
# One field's property of the JSON on stdin: field NAME KEY.
field() { python3 -c 'import json,sys; d=json.load(sys.stdin); print(next((str(f[sys.argv[2]]) for f in d["fields"] if f["name"]==sys.argv[1]), "-"))' "$1" "$2"; }
top() { python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }

python3 "$here/../servers/form_server.py" > "$dir/port" &
server=$!
for _ in $(seq 50); do grep -q PORT "$dir/port" 2>/dev/null && break; sleep 0.1; done
port=$(awk '{print $2}' "$dir/port")

"$bin/velmara-cli" project build "$fixtures/project.json" "$dir/p.vlp" > /dev/null || { echo "FAIL project"; exit 1; }
cat > "$dir/engines.json" <<JSON
{"date": "12152026", "engines": [
 {"Name": "Lokal", "PageUrl": "http://www.engine.de/eintragen.html", "ManualOnly": 1, "RequestTemplate": "", "CountryIndex": 0, "Categories": null, "Comment": "", "SpecialType": 0, "KeywordCountLimit": 0, "KeywordLengthLimit": 0, "DescriptionWordLimit": 0, "DescriptionLengthLimit": 0, "Reserved1": 0, "Reserved2": 0, "DeselectAfterSuccess": 0, "KeywordSeparator": "", "TitleLengthLimit": 0, "TopRank": 0},
 {"Name": "Server", "PageUrl": "http://127.0.0.1:$port/form", "ManualOnly": 1, "RequestTemplate": "", "CountryIndex": 0, "Categories": null, "Comment": "", "SpecialType": 0, "KeywordCountLimit": 0, "KeywordLengthLimit": 0, "DescriptionWordLimit": 0, "DescriptionLengthLimit": 0, "Reserved1": 0, "Reserved2": 0, "DeselectAfterSuccess": 0, "KeywordSeparator": "", "TitleLengthLimit": 0, "TopRank": 0}]}
JSON
"$bin/velmara-cli" db build "$dir/engines.json" "$dir/e.vlr" > /dev/null || { echo "FAIL db"; exit 1; }
printf '[NOVALUES]\r\n[TRIM]\r\n' > "$dir/Velmara.ini"
ff() { "$bin/velmara-cli" formfill --project "$dir/p.vlp" --db "$dir/e.vlr" "$@" 2> "$dir/err"; }

# The file shown at the engine's address: filled as the window fills it.
out=$(ff --engine Lokal "$fixtures/form.html")
check "exit 0" "$?" "0"
check "url" "$(echo "$out" | top url)" "http://www.engine.de/eintragen.html"
check "site" "$(echo "$out" | top site)" "True"
check "caption" "$(echo "$out" | top caption)" "Formular geprüft und ausgefüllt, falls möglich."
check "company intact" "$(echo "$out" | field firma value)" 'Bäckerei "Süß" </script> \'
check "filled mark" "$(echo "$out" | field firma filled)" "True"
check "no category: the value stays" "$(echo "$out" | field ort value)" "alt"
check "password shown as stars" "$(echo "$out" | field pw value)" "************"
check "no password to another site" "$(echo "$out" | field pw2 filled)" "False"
check "list: the option's text" "$(echo "$out" | field land value)" "Deutschland"
check "text area" "$(echo "$out" | field beschreibung value)" "Frisches Brot"

# Shown at an address elsewhere: nothing is filled.
out=$(ff --engine Lokal --as http://www.other.de/form.html "$fixtures/form.html")
check "elsewhere: exit 0" "$?" "0"
check "elsewhere: site" "$(echo "$out" | top site)" "False"
check "elsewhere: nothing" "$(echo "$out" | field firma value)" ""
check "elsewhere: caption" "$(echo "$out" | top caption)" \
    "Die Seite gehört nicht zur Website der Suchmaschine, das Formular wird nicht ausgefüllt."

# Inserts into a named field, with and without Shift; the password only where it belongs.
out=$(ff --engine Lokal --no-fill --focus ort --insert 0 "$fixtures/form.html")
check "insert replaces" "$(echo "$out" | field ort value)" 'Bäckerei "Süß" </script> \'
check "no fill" "$(echo "$out" | field email value)" ""
out=$(ff --engine Lokal --no-fill --focus ort --insert 6 --shift "$fixtures/form.html")
check "Shift appends" "$(echo "$out" | field ort value)" "alt Köln"
out=$(ff --engine Lokal --no-fill --focus ort --insert 16 "$fixtures/form.html")
check "the first URL" "$(echo "$out" | field ort value)" "http://www.site.de/"
out=$(ff --engine Lokal --no-fill --focus pw2 --insert 14 "$fixtures/form.html")
check "password refused elsewhere" "$(echo "$out" | top message)" \
    "Wählen Sie ein Feld, in das dieser Wert eingetragen werden soll!"
out=$(ff --engine Lokal --no-fill --focus pw --insert 14 "$fixtures/form.html")
check "password button" "$(echo "$out" | field pw value)" "************"

# The submit string of the page as it is.
out=$(ff --engine Lokal --no-fill --submit-string "$fixtures/form.html")
check "submit string" "$(echo "$out" | python3 -c 'import json,sys; print(json.load(sys.stdin)["submitString"].split("\r\n")[3])')" \
    "[POST]http://www.engine.de/add?firma=[PLATZHALTER]&email=[PLATZHALTER]&ort=alt&pw=[PLATZHALTER]&beschreibung=[PLATZHALTER]&land=Österreich"

# Pages of a server: a redirect within the site fills, one to another address does not.
out=$(ff --engine Server "http://127.0.0.1:$port/here")
check "server: same site" "$(echo "$out" | field FIRMA filled)" "True"
out=$(ff --engine Server "http://127.0.0.1:$port/away")
check "server: redirected away" "$(echo "$out" | top url)" "http://127.0.0.2:$port/form"
check "server: nothing there" "$(echo "$out" | field FIRMA value)" ""
ff --engine Server --timeout 2 "http://127.0.0.1:$port/slow" > /dev/null
check "not in time" "$?" "1"

# Bad input.
ff --engine Lokal > /dev/null
check "no page" "$?" "2"
ff --engine Nirgends "$fixtures/form.html" > /dev/null
check "unknown engine" "$?" "2"
ff --engine Lokal --focus ort --insert 22 "$fixtures/form.html" > /dev/null
check "insert out of range" "$?" "2"
ff --engine Lokal "$dir/missing.html" > /dev/null
check "missing page" "$?" "2"
exit $fail

#!/usr/bin/env bash
# velmara-cli submit against a local test server: progress lines, exit codes,
# the three reports, --save, bad input, and Ctrl-C in the middle of a run.
set -u
bin=${1:?usage: test_submit.sh BIN_FOLDER}
cli=$bin/velmara-cli
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME/Velmara" "$work/datafolder"
# Reports without --out go below the data folder.
printf '[Options]\nDataPath=%s\n' "$work/datafolder" > "$XDG_CONFIG_HOME/Velmara/1.0.conf"
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

# The server ends when its stdin (the fifo) closes.
mkfifo "$work/server.in"
python3 "$src/tests/servers/http_server.py" < "$work/server.in" > "$work/server.port" 2>/dev/null &
server=$!
exec 3> "$work/server.in"
cleanup() { exec 3>&-; kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
for _ in $(seq 1 300); do [ -s "$work/server.port" ] && break; sleep 0.1; done
port=$(head -1 "$work/server.port")
check "the test server started" "[ -n '$port' ]"
base="http://127.0.0.1:$port"

# A database of five engines and projects that select some of them.
python3 - "$work" "$base" <<'PY'
import json, sys
work, base = sys.argv[1], sys.argv[2]
def engine(name, template, categories=None, deselect=0):
    return {"Name": name, "Reserved1": 0, "PageUrl": "http://engines.example/" + name, "RequestTemplate": template,
            "CountryIndex": 99, "Categories": categories, "Comment": "", "SpecialType": 0, "ManualOnly": 0,
            "KeywordCountLimit": 0, "KeywordLengthLimit": 0, "DescriptionWordLimit": 0, "DescriptionLengthLimit": 0,
            "Reserved2": 0, "DeselectAfterSuccess": deselect, "KeywordSeparator": "", "TitleLengthLimit": 0,
            "TopRank": 0}
db = {"date": "06152008", "engines": [
    engine("Good", base + "/status/200?u=<URL>"),
    engine("Also Good", base + "/echo?u=<URL>&c=<CATEGORY>", ["Kunst [art]", "Sport [sport]"]),
    engine("Broken", base + "/status/500?u=<URL>"),
    engine("Slow", base + "/inflight?delay=20000&u=<URL>"),
    engine("Slower", base + "/inflight?delay=20000&u=<URL>"),
    engine("Slowest", base + "/inflight?delay=20000&u=<URL>"),
]}
json.dump(db, open(f"{work}/db.json", "w", encoding="utf-8"))
def project(name, selected):
    return {"ProjectName": name, "PageTitle": "Brot & <Butter>",
            "URLs": [{"URL": "http://www.site.example/", "StartPageInURL": 0, "StartPage": "index.htm"},
                     {"URL": "http://www.site.example/b.htm", "StartPageInURL": 1, "StartPage": ""}],
            "SelectedEngines": [{"Name": n, "Selected": True, "CategoryIndex": c, "LastSubmission": 0}
                                for n, c in selected]}
json.dump(project("Gemischt", [("Good", 0), ("Also Good", 1), ("Broken", 0)]), open(f"{work}/mixed.json", "w"))
json.dump(project("Gut", [("Good", 0), ("Also Good", 0)]), open(f"{work}/good.json", "w"))
json.dump(project("Langsam", [("Slow", 0), ("Slower", 0), ("Slowest", 0)]), open(f"{work}/slow.json", "w"))
json.dump(project("Leer", []), open(f"{work}/none.json", "w"))
PY
"$cli" db build "$work/db.json" "$work/db.vlr" || fail=1
for p in mixed good slow none; do "$cli" project build "$work/$p.json" "$work/$p.vlp" || fail=1; done

# A failing engine: exit 1, one line per engine, the HTML report.
"$cli" submit "$work/mixed.vlp" --db "$work/db.vlr" --threads 5 --timeout 5 --report html --out "$work/html" \
    > "$work/out" 2> "$work/err"
check "a failing engine exits 1" "[ $? -eq 1 ]"
check "one line per engine" "[ \$(wc -l < '$work/out') -eq 3 ]"
check "Good is OK" "grep -qxP 'Good\tOK' '$work/out'"
check "Also Good is OK" "grep -qxP 'Also Good\tOK' '$work/out'"
check "Broken is Not Found" "grep -qxP 'Broken\tNot Found' '$work/out'"
check "the report is named on stderr" "grep -q 'Report: .*/html/report.htm' '$work/err'"
check "the HTML report and six answer pages" "[ -f '$work/html/report.htm' ] && [ -f '$work/html/5.htm' ] && [ ! -f '$work/html/6.htm' ]"
check "the report counts six URLs" "grep -q '&Uuml;bermittelte URLs:.*>6</font>' '$work/html/report.htm'"
check "the category value was sent" "grep -ql 'PATH: /echo?u=http%3A%2F%2Fwww.site.example%2F&c=sport' '$work/html/'*.htm"

# All good: exit 0; --save stores the dates; the text and Word reports.
"$cli" submit "$work/good.vlp" --db "$work/db.vlr" --threads 5 --report text --out "$work/text" --save > "$work/out" 2> "$work/err"
check "all OK exits 0" "[ $? -eq 0 ]"
check "the text report" "grep -q 'Suchmaschine     : Also Good' '$work/text/report.txt' && grep -q 'Anzahl Suchmaschinen      : 2' '$work/text/report.txt'"
"$cli" project dump "$work/good.vlp" > "$work/dump.json"
check "--save stored the submission dates" "python3 -c \"import json,sys; d=json.load(open('$work/dump.json')); sys.exit(0 if all(e['LastSubmission'] > 40000 for e in d['SelectedEngines'] if e['Selected']) else 1)\""
"$cli" submit "$work/good.vlp" --db "$work/db.vlr" --report docx --out "$work/word" > /dev/null 2>&1
check "the Word report is a sound archive" "unzip -tq '$work/word/report.docx' > /dev/null"
check "the Word report holds the text report's lines" "unzip -p '$work/word/report.docx' word/document.xml | grep -q 'Suchmaschine     : Good'"
# Without --out the report goes to the report folder of the settings: by
# default below the user's own data folder, never the program or data folder.
"$cli" submit "$work/good.vlp" --db "$work/db.vlr" --report html > /dev/null 2> "$work/err"
check "without --out: the user's data folder's Report/<project>" "[ -f '$XDG_DATA_HOME/Velmara/Report/Gut/report.htm' ] && [ ! -e '$work/datafolder/Report' ]"

# Bad input: exit 2 with a message.
bad() {
    "$cli" submit "$@" > /dev/null 2> "$work/err"
    local rc=$?
    [ $rc -eq 2 ] && [ -s "$work/err" ]
}
check "a missing project" "bad '$work/nothing.vlp' --db '$work/db.vlr'"
check "a missing database" "bad '$work/good.vlp' --db '$work/nothing.vlr'"
check "threads out of range" "bad '$work/good.vlp' --db '$work/db.vlr' --threads 0"
check "an unknown report type" "bad '$work/good.vlp' --db '$work/db.vlr' --report pdf"
check "no project" "bad --db '$work/db.vlr'"
check "nothing selected" "bad '$work/none.vlp' --db '$work/db.vlr'"

# Ctrl-C while two engines wait for their answers: both end as failures, the
# third never starts, and the report is still written.
"$cli" submit "$work/slow.vlp" --db "$work/db.vlr" --threads 2 --timeout 60 --report html --out "$work/cancel" \
    > "$work/out" 2> "$work/err" &
run=$!
for _ in $(seq 1 300); do
    curl -s --noproxy '*' "$base/stats" | grep -q '^current 2' && break
    sleep 0.1
done
kill -INT "$run"
wait "$run"
rc=$?
check "a cancelled run exits 1" "[ $rc -eq 1 ]"
check "the two engines in flight end with failures" "[ \$(grep -cP '^Slow(er)?\t1xKeine Eintragung, 1xNot Found$' '$work/out') -eq 2 ]"
check "the waiting engine never started" "! grep -q '^Slowest' '$work/out'"
check "the report is still written" "[ -f '$work/cancel/report.htm' ]"

exit $fail

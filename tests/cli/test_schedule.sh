#!/usr/bin/env bash
# velmara-cli schedule: the timetable's commands with the window's rules, and
# run-due against a local test server: list order, a missing project, reports
# and dates, an idle second run, and two concurrent runs sending each request once.
set -u
bin=${1:?usage: test_schedule.sh BIN_FOLDER}
cli=$bin/velmara-cli
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data HOME=$work TZ=Europe/Berlin
# The scheduler must find no NetworkManager and no logind, never the machine's own.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/velmara-test DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmara-test
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
mkdir -p "$XDG_CONFIG_HOME/Velmara" "$work/reports"
printf '[Report%%20Settings]\nReportDirectory=%s\n[Internet%%20Settings]\nThreads=5\nTimeout=20\n' "$work/reports" \
    > "$XDG_CONFIG_HOME/Velmara/1.0.conf"
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }
json() { python3 -c "import json,sys; d=json.load(open('$1')); sys.exit(0 if ($2) else 1)"; }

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
count() { curl -s --noproxy '*' "$base/stats" | sed -n 's/^count //p'; }

python3 - "$work" "$base" <<'PY'
import json, sys
work, base = sys.argv[1], sys.argv[2]
def engine(name, template):
    return {"Name": name, "Reserved1": 0, "PageUrl": "http://engines.example/" + name, "RequestTemplate": template,
            "CountryIndex": 99, "Categories": None, "Comment": "", "SpecialType": 0, "ManualOnly": 0,
            "KeywordCountLimit": 0, "KeywordLengthLimit": 0, "DescriptionWordLimit": 0, "DescriptionLengthLimit": 0,
            "Reserved2": 0, "DeselectAfterSuccess": 0, "KeywordSeparator": "", "TitleLengthLimit": 0, "TopRank": 0}
json.dump({"date": "06152008", "engines": [engine("Quick", base + "/inflight?delay=200&u=<URL>")]},
          open(f"{work}/db.json", "w"))
for name in ["Alpha", "Beta", "Gamma", "Delta"]:
    json.dump({"ProjectName": name, "URLs": [{"URL": "http://www.site.example/" + name, "StartPageInURL": 0, "StartPage": ""}],
               "SelectedEngines": [{"Name": "Quick", "Selected": True, "CategoryIndex": 0, "LastSubmission": 0}]},
              open(f"{work}/{name}.json", "w"))
PY
"$cli" db build "$work/db.json" "$work/db.vlr" || fail=1
for p in Alpha Beta Gamma Delta; do "$cli" project build "$work/$p.json" "$work/$p.vlp" || fail=1; done
cp "$work/Gamma.vlp" "$work/Gamma2.vlp"

"$cli" schedule list > "$work/out"
check "an empty timetable lists as []" "json '$work/out' 'd == []'"

# Adding: the window's rules.
"$cli" schedule add "$work/Alpha.vlp" --at 2026-01-15T09:00:00 --report html > "$work/out"
check "add exits 0" "[ $? -eq 0 ]"
check "the new entry waits" "json '$work/out' 'd[0][\"state\"] == \"waiting\" and d[0][\"ProjectName\"] == \"Alpha\" and d[0][\"start\"] == \"2026-01-15T09:00:00\" and d[0][\"CreateReport\"] and d[0][\"HtmlReport\"]'"
"$cli" schedule add "$work/Gamma.vlp" --at 2026-01-15T09:05:00 --report text > /dev/null
"$cli" schedule add "$work/Gamma2.vlp" --at 2026-01-15T09:05:00 > /dev/null 2> "$work/err"
check "a second project of the same name is refused" "[ $? -eq 2 ] && grep -q 'Das Projekt wurde bereits hinzugefügt!' '$work/err'"
"$cli" schedule add "$work/nothing.vlp" --at 2026-01-15T09:05:00 > /dev/null 2>&1
check "an unreadable project is refused" "[ $? -eq 2 ]"
"$cli" schedule add "$work/Beta.vlp" --at morgen > /dev/null 2>&1
check "a bad time is refused" "[ $? -eq 2 ]"
"$cli" schedule add "$work/Beta.vlp" --at 2026-01-15T09:10:00 --report none > /dev/null
"$cli" schedule add "$work/Delta.vlp" --at 2099-01-01T00:00:00 > /dev/null
check "the stored text keeps its form" "grep -q 'S0=.*Alpha.vlp||46037[.,]375<>1100' '$XDG_CONFIG_HOME/Velmara/1.0.conf'"

"$cli" schedule due --at 2026-01-15T09:06:00 > "$work/out"
check "due --at lists what is due then, in list order" "json '$work/out' '[e[\"index\"] for e in d] == [0, 1]'"
"$cli" schedule due --at 2026-01-15T07:59:00+00:00 > "$work/out"
check "due --at with an offset: 08:59 here" "json '$work/out' '[e[\"index\"] for e in d] == []'"
"$cli" schedule due --at 2026-01-15T08:00:00Z > "$work/out"
check "due --at in UTC: 09:00 here" "json '$work/out' '[e[\"index\"] for e in d] == [0]'"

# A time inside the DST gap is kept as written and falls due just after the gap.
"$cli" schedule edit 3 --at 2026-03-29T02:30:00 > /dev/null
"$cli" schedule due --at 2026-03-29T00:59:59Z > "$work/out"
check "in the DST gap: not due at 01:59:59" "json '$work/out' '3 not in [e[\"index\"] for e in d]'"
"$cli" schedule due --at 2026-03-29T01:00:00Z > "$work/out"
check "in the DST gap: due at 03:00" "json '$work/out' '3 in [e[\"index\"] for e in d]'"
"$cli" schedule edit 3 --at 2099-01-01T00:00:00 > /dev/null

# A project that has gone stays in the list as missing.
mv "$work/Gamma.vlp" "$work/Gamma.away"
"$cli" schedule list > "$work/out"
check "a missing project is kept and listed as missing" "json '$work/out' 'len(d) == 4 and d[1][\"state\"] == \"missing\"'"

# run-due: Alpha, then the missing Gamma fails, then Beta; Delta is not due yet.
"$cli" schedule run-due --db "$work/db.vlr" --no-shutdown > "$work/run" 2> "$work/err"
check "a failed entry makes run-due exit 1" "[ $? -eq 1 ]"
check "one JSON line per due entry, in list order" "python3 -c \"import json,sys; l=[json.loads(x) for x in open('$work/run')]; sys.exit(0 if [(e['index'], e['state']) for e in l] == [(0,'done'), (1,'failed'), (2,'done')] else 1)\""
check "each due project was sent once" "[ \"\$(count)\" = 2 ]"
check "the HTML report of Alpha" "[ -f '$work/reports/Alpha/report.htm' ]"
"$cli" project dump "$work/Alpha.vlp" > "$work/dump.json"
check "Alpha's submission date was saved" "json '$work/dump.json' 'd[\"SelectedEngines\"][0][\"LastSubmission\"] > 46000'"
"$cli" schedule list > "$work/out"
check "the entries are stored done, failed, done, waiting" "json '$work/out' '[(e[\"Done\"], e[\"Running\"]) for e in d] == [(True, False), (False, True), (True, False), (False, False)]'"
check "the log names the failure" "grep -qP '\tfailed\t.*Gamma.vlp\t' '$XDG_CONFIG_HOME/Velmara/scheduler.log'"

"$cli" schedule run-due --db "$work/db.vlr" --no-shutdown > "$work/run" 2> "$work/err"
rc=$?
check "a second run-due is idle and exits 0" "[ $rc -eq 0 ] && [ ! -s '$work/run' ] && [ \"\$(count)\" = 2 ]"

# Editing makes a done or failed entry wait again; removing takes it out.
mv "$work/Gamma.away" "$work/Gamma.vlp"
"$cli" schedule edit 1 --at 2026-01-15T10:00:00 > "$work/out"
check "edit clears Done and Running" "json '$work/out' 'd[0][\"state\"] == \"waiting\" and not d[0][\"Running\"] and d[0][\"start\"] == \"2026-01-15T10:00:00\"'"
"$cli" schedule edit 0 --report text > "$work/out"
check "edit without --at keeps the time" "json '$work/out' 'd[0][\"state\"] == \"waiting\" and d[0][\"start\"] == \"2026-01-15T09:00:00\" and not d[0][\"HtmlReport\"]'"
"$cli" schedule edit 9 --at 2026-01-15T10:00:00 > /dev/null 2>&1
check "edit of an entry that does not exist exits 2" "[ $? -eq 2 ]"
"$cli" schedule remove 3 > /dev/null
"$cli" schedule list > "$work/out"
check "remove takes the entry out" "json '$work/out' 'len(d) == 3 and all(e[\"ProjectName\"] != \"Delta\" for e in d)'"

# Two concurrent runs: every due entry runs once, whoever gets the lock.
"$cli" schedule run-due --db "$work/db.vlr" --no-shutdown > "$work/run1" 2>/dev/null &
first=$!
"$cli" schedule run-due --db "$work/db.vlr" --no-shutdown > "$work/run2" 2>/dev/null
second=$?
wait $first
firstrc=$?
check "two concurrent run-due send each request once" "[ \"\$(count)\" = 4 ]"
check "both exit 0 or one found the lock held (1)" "[ \$((firstrc + second)) -le 1 ]"
check "each entry is reported done exactly once" "[ \$(cat '$work/run1' '$work/run2' | grep -c '\"state\":\"done\"') -eq 2 ]"

"$cli" schedule frobnicate > /dev/null 2>&1
check "an unknown subcommand exits 2" "[ $? -eq 2 ]"
exit $fail

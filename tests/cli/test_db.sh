#!/usr/bin/env bash
# velmara-cli db: the shipped database and crafted files survive dump and build
# byte for byte; bad input is refused with exit code 2.
set -uo pipefail
BIN=${1:?usage: test_db.sh BIN_FOLDER}
CLI="$BIN/velmara-cli"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expect_exit() { # expected command...
    local want=$1; shift
    "$@" >"$WORK/out" 2>"$WORK/err"
    local got=$?
    [ "$got" -eq "$want" ] || fail "exit $got instead of $want: $* ($(head -c 300 "$WORK/err"))"
    if [ "$want" -ne 0 ] && [ ! -s "$WORK/err" ]; then fail "no message on stderr: $*"; fi
}

roundtrip() { # file.vlr label
    expect_exit 0 "$CLI" db dump "$1"
    cp "$WORK/out" "$WORK/dumped.json"
    expect_exit 0 "$CLI" db build "$WORK/dumped.json" "$WORK/rebuilt.vlr"
    cmp -s "$1" "$WORK/rebuilt.vlr" || fail "$2: dump and build changed the bytes"
}

# The shipped database is the one its JSON source gives, and survives a round trip.
[ -f "$BIN/Velmara.vlr" ] || fail "the shipped database $BIN/Velmara.vlr is missing"
expect_exit 0 "$CLI" db build "$SRC/data/engines.json" "$WORK/fromsource.vlr"
cmp -s "$BIN/Velmara.vlr" "$WORK/fromsource.vlr" || fail "Velmara.vlr is not built from data/engines.json"
roundtrip "$WORK/fromsource.vlr" "shipped database"

# Its engines are usable: IndexNow templates for the automatic ones, https pages,
# a German comment for every engine.
expect_exit 0 "$CLI" db dump "$WORK/fromsource.vlr"
python3 - "$WORK/out" <<'PY' || fail "shipped engines"
import json, sys
db = json.load(open(sys.argv[1], encoding="utf-8"))
engines = db["engines"]
auto = [e for e in engines if e["ManualOnly"] == 0]
manual = [e for e in engines if e["ManualOnly"] != 0]
assert len(auto) >= 6 and len(manual) >= 6, (len(auto), len(manual))
for e in auto:
    t = e["RequestTemplate"]
    assert t.startswith("https://") and "/indexnow?url=<URL>&key=<INDEXNOWKEY>" in t, t
    assert e["TopRank"] < 0, e["Name"]
for e in manual:
    assert e["RequestTemplate"] == "", e["Name"]
for e in engines:
    assert e["PageUrl"].startswith("https://"), e["Name"]
    assert len(e["Comment"]) > 20, e["Name"]
    assert e["SpecialType"] in range(20) and (e["CountryIndex"] in range(18) or e["CountryIndex"] == 99), e["Name"]
assert len({e["Name"].lower() for e in engines}) == len(engines), "duplicate names"
assert any(e["Categories"] for e in engines), "no engine with categories"
PY

# Texts with quotes, backslashes, control and C1 characters, every field set.
cat >"$WORK/crafted.json" <<'JSON'
{"date": "01022003", "engines": [
 {"Name": "Q \"x\" \\ y", "Reserved1": 255, "PageUrl": "https://e.org/?a=1&b=2",
  "RequestTemplate": "<POST>https://e.org/add?u=<URL>´`https://e.org/b", "CountryIndex": 17,
  "Categories": ["A [a]", "", "~B~ [b~]", "\u0000\u0001\t\n\r\u001f\u0081\u008d\u008f\u0090\u009d\u00ff€"],
  "Comment": "Zeile 1\r\nZeile 2 ÄÖÜß", "SpecialType": 19, "ManualOnly": 1,
  "KeywordCountLimit": 65535, "KeywordLengthLimit": 1, "DescriptionWordLimit": 2, "DescriptionLengthLimit": 3,
  "Reserved2": 128, "DeselectAfterSuccess": 1, "KeywordSeparator": "^", "TitleLengthLimit": 40, "TopRank": -128},
 {"Name": "Nur ein Name"},
 {"Name": "Nur ein Name", "KeywordSeparator": "€", "TopRank": 127}
]}
JSON
expect_exit 0 "$CLI" db build "$WORK/crafted.json" "$WORK/crafted.vlr"
roundtrip "$WORK/crafted.vlr" "crafted database"
expect_exit 0 "$CLI" db dump "$WORK/crafted.vlr"
python3 - "$WORK/out" <<'PY' || fail "crafted dump"
import json, sys
db = json.load(open(sys.argv[1], encoding="utf-8"))
assert db["date"] == "01022003"
e = db["engines"]
assert [x["Name"] for x in e] == ['Q "x" \\ y', "Nur ein Name", "Nur ein Name"]  # file order, duplicates kept
assert e[0]["Categories"][3] == "\x00\x01\t\n\r\x1f\x81\x8d\x8f\x90\x9d\xff€"
assert e[0]["KeywordSeparator"] == "^" and e[0]["TopRank"] == -128 and e[0]["Reserved1"] == 255
assert e[1]["Categories"] is None and e[1]["CountryIndex"] == 99 and e[1]["KeywordSeparator"] == ""
assert e[2]["KeywordSeparator"] == "€"
assert list(e[0].keys())[:3] == ["Name", "Reserved1", "PageUrl"]
PY

# Bad input: exit code 2 and a message.
expect_exit 2 "$CLI" db
expect_exit 2 "$CLI" db dump
expect_exit 2 "$CLI" db dump "$WORK/missing.vlr"
printf 'KDEGCAX4442' >"$WORK/other.vlr"
expect_exit 2 "$CLI" db dump "$WORK/other.vlr"
head -c 100 "$WORK/crafted.vlr" >"$WORK/cut.vlr"
expect_exit 2 "$CLI" db dump "$WORK/cut.vlr"
grep -q "Fehler aufgetreten" "$WORK/err" || fail "cut file: not the reading error"
bad_json() { printf '%s' "$2" >"$WORK/bad.json"; expect_exit 2 "$CLI" db build "$WORK/bad.json" "$WORK/bad.vlr"; [ ! -e "$WORK/bad.vlr" ] || fail "$1: file written"; }
bad_json "not JSON" '{"date": "01022003", "engines": [}'
bad_json "no engines" '{"date": "01022003"}'
bad_json "bad date" '{"date": "1022003", "engines": []}'
bad_json "unknown field" '{"date": "01022003", "engines": [{"Name": "a", "Colour": 1}]}'
bad_json "no name" '{"date": "01022003", "engines": [{"Comment": "a"}]}'
bad_json "out of range" '{"date": "01022003", "engines": [{"Name": "a", "TopRank": 128}]}'
bad_json "fraction" '{"date": "01022003", "engines": [{"Name": "a", "CountryIndex": 1.5}]}'
bad_json "long separator" '{"date": "01022003", "engines": [{"Name": "a", "KeywordSeparator": "ab"}]}'
bad_json "not Windows-1252" '{"date": "01022003", "engines": [{"Name": "\u4e2d"}]}'
bad_json "categories not a list" '{"date": "01022003", "engines": [{"Name": "a", "Categories": "x"}]}'
python3 -c 'import json; print(json.dumps({"date": "01022003", "engines": [{"Name": "a", "Comment": "x" * 65536}]}))' >"$WORK/long.json"
expect_exit 2 "$CLI" db build "$WORK/long.json" "$WORK/long.vlr"
python3 -c 'import json; print(json.dumps({"date": "01022003", "engines": [{"Name": "a", "Comment": "x" * 65535}]}))' >"$WORK/long.json"
expect_exit 0 "$CLI" db build "$WORK/long.json" "$WORK/long.vlr"

# The work ran but the file could not be written: exit code 1.
expect_exit 1 "$CLI" db build "$WORK/crafted.json" "$WORK/no/such/folder/x.vlr"

[ "$failures" -eq 0 ] && echo "test_db: all passed"
exit $((failures > 0))

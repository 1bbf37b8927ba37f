#!/usr/bin/env bash
# velmara-cli db keygen/sign/update-build/update-dump/update: a key made here,
# update files built from JSON, signed and applied; refusals exit 1 and say
# why; a "db update" killed at random moments of a 20,000-engine merge leaves
# the old database or the new one, byte for byte.
set -uo pipefail
BIN=${1:?usage: test_update.sh BIN_FOLDER}
CLI="$BIN/velmara-cli"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" LC_ALL=C.UTF-8 TZ=Europe/Berlin
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY
mkdir -p "$HOME" "$WORK/data"
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expect_exit() { # expected command...
    local want=$1; shift
    "$@" >"$WORK/out" 2>"$WORK/err"
    local got=$?
    [ "$got" -eq "$want" ] || fail "exit $got instead of $want: $* ($(head -c 300 "$WORK/err"))"
    if [ "$want" -ne 0 ] && [ ! -s "$WORK/err" ] && [ "$want" -ne 1 ]; then fail "no message on stderr: $*"; fi
}

# A test key: the secret seed exists only in this run's folder.
expect_exit 0 "$CLI" db keygen "$WORK/test.key"
PUB=$(cat "$WORK/out")
[ "$(stat -c %a "$WORK/test.key")" = 600 ] || fail "the key file is not 0600"
expect_exit 1 "$CLI" db keygen "$WORK/test.key" # never replaced

cat >"$WORK/db.json" <<'JSON'
{"date": "06152008", "engines": [
  {"Name": "Alpha", "PageUrl": "https://alpha.example/"},
  {"Name": "Beta", "Categories": ["Lesezeichen [bm]", "~x~"]},
  {"Name": "Gamma", "ManualOnly": 1}
]}
JSON
expect_exit 0 "$CLI" db build "$WORK/db.json" "$WORK/data/Velmara.vlr"
cp "$WORK/data/Velmara.vlr" "$WORK/original.vlr"

cat >"$WORK/changes.json" <<'JSON'
{"date": "07012008", "engines": [
  {"Action": 1, "Name": "Delta", "Comment": "neu – äöü"},
  {"Action": 2, "Name": "Beta", "Comment": "geändert"},
  {"Action": 0, "Name": "Gamma"},
  {"Action": 1, "Name": "alpha"}
]}
JSON
printf '[TRIM]\r\n0=Beta\r\n' >"$WORK/new.ini"
expect_exit 0 "$CLI" db update-build "$WORK/changes.json" "$WORK/data/a.vlu" --ini "$WORK/new.ini"
expect_exit 0 "$CLI" db update-dump "$WORK/data/a.vlu" --key "$PUB"
grep -q '"signature": "unsigned"' "$WORK/out" || fail "an unbuilt file shows as signed"
expect_exit 0 "$CLI" db sign "$WORK/data/a.vlu" --secret "$WORK/test.key"
expect_exit 0 "$CLI" db update-dump "$WORK/data/a.vlu" --key "$PUB"
python3 - "$WORK/out" <<'PY' || fail "update-dump"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["date"] == "07012008" and d["signature"] == "valid", d
assert d["ini"] == "[TRIM]\r\n0=Beta\r\n", d["ini"]
assert [(e["Action"], e["Name"]) for e in d["engines"]] == [(1, "Delta"), (2, "Beta"), (0, "Gamma"), (1, "alpha")]
assert d["engines"][0]["Comment"] == "neu – äöü"
PY

# An unsigned copy and the signed file, named by update.lst; the unsigned one is refused.
cp "$WORK/data/a.vlu" "$WORK/data/b.vlu"
python3 - "$WORK/data/b.vlu" <<'PY'
import sys
p = sys.argv[1]; d = bytearray(open(p, "rb").read())
h = d[0] | d[1] << 8
for i in list(range(2 + h, 2 + h + 12)) + list(range(2 + h + 16, 2 + h + 68)):
    d[i] = 0
open(p, "wb").write(bytes(d))
PY
printf 'b.vlu\r\nnotes.txt\r\na.vlu\r\n' >"$WORK/data/update.lst"
expect_exit 1 "$CLI" db update --data "$WORK/data" --key "$PUB"
python3 - "$WORK/out" <<'PY' || fail "db update summary"
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
assert (r["date"], r["rewritten"], r["added"], r["changed"], r["deleted"], r["ini"]) == ("07012008", True, 1, 1, 1, True), r
b, a = r["files"]
assert b["file"].endswith("b.vlu") and b["status"] == "unsigned", b
assert a["status"] == "applied" and a["added"] == ["Delta"] and a["changed"] == ["Beta"], a
assert a["deleted"] == ["Gamma"] and a["ignored"] == ["alpha"], a
PY
cmp -s "$WORK/data/Velmara.ini" "$WORK/new.ini" || fail "the embedded Velmara.ini was not installed"
expect_exit 0 "$CLI" db dump "$WORK/data/Velmara.vlr"
grep -q '"date": "07012008"' "$WORK/out" || fail "the database does not carry the update's date"

# Applying the same file again is fine (same date); with another key it is refused.
expect_exit 0 "$CLI" db update --data "$WORK/data" --key "$PUB" "$WORK/data/a.vlu"
"$CLI" db keygen "$WORK/other.key" >"$WORK/other.pub" 2>/dev/null
expect_exit 1 "$CLI" db update --data "$WORK/data" --key "$(cat "$WORK/other.pub")" "$WORK/data/a.vlu"
grep -q '"status": "bad-signature"' "$WORK/out" || fail "another key's file was not refused as bad-signature"
expect_exit 2 "$CLI" db update --data "$WORK/data" --key "not-a-key" "$WORK/data/a.vlu"
expect_exit 2 "$CLI" db update-build "$WORK/db.json" "$WORK/x.vlu" # no Action
expect_exit 2 "$CLI" db sign "$WORK/data/a.vlu" --secret "$WORK/new.ini"

# --- update run: the stand-in updater fetches a signed file from a local server ----
SERVERS=$(cd "$(dirname "$0")/../servers" && pwd)
mkdir -p "$WORK/run/prog" "$WORK/run/data" "$WORK/run/site/OU/130" "$HOME/run" "$HOME/config/Velmara"
chmod 700 "$HOME/run"
export XDG_RUNTIME_DIR="$HOME/run"
cp "$SERVERS/aktualis_standin.py" "$WORK/run/prog/Aktualis" && chmod 700 "$WORK/run/prog/Aktualis"
cp "$WORK/original.vlr" "$WORK/run/data/Velmara.vlr"
cp "$WORK/data/a.vlu" "$WORK/run/site/OU/130/a.vlu"
python3 "$SERVERS/site_server.py" --root "$WORK/run/site" >"$WORK/run/port" 2>/dev/null </dev/null &
server=$!
for _ in $(seq 50); do grep -q PORT "$WORK/run/port" && break; sleep 0.1; done
printf '[Options]\nUpdateServer=http://127.0.0.1:%s\n' "$(awk '/PORT/ {print $2}' "$WORK/run/port")" \
    >"$HOME/config/Velmara/1.0.conf"
VELMARA_STANDIN_FILES=a.vlu VELMARA_STANDIN_LOG="$WORK/run/standin.json" \
    expect_exit 0 "$CLI" update run --data "$WORK/run/data" --program-folder "$WORK/run/prog" --key "$PUB"
kill "$server"
python3 - "$WORK/out" "$WORK/run/standin.json" <<'PY' || fail "update run"
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
log = json.load(open(sys.argv[2]))
assert "error" not in log, log
assert (r["NewData"], r["RestartRequired"], r["DataDate"], r["installed"]) == (True, False, 39629, True), r
assert r["summary"]["added"] == 1 and r["summary"]["files"][0]["status"] == "applied", r
PY
expect_exit 1 "$CLI" update run --data "$WORK/run/data" --program-folder "$WORK/nowhere" --key "$PUB"
grep -q "Fehler beim Ausführen" "$WORK/err" || fail "a missing updater is not reported"

# --- killed at random moments ------------------------------------------------
python3 - "$WORK" <<'PY'
import json, sys
work = sys.argv[1]
engines = [{"Name": "Suche %05d" % i, "PageUrl": "https://s%d.example/add" % i,
            "RequestTemplate": "https://s%d.example/cgi?u=<URL>&t=<PAGETITLE>&d=<DESCRIPTIONSHORT>" % i,
            "Comment": "Allgemeine Suchmaschine Nummer %d mit redaktioneller Prüfung." % i,
            "Categories": ["Kategorie %d [%d]" % (k, k) for k in range(20)] if i % 5 == 0 else None}
           for i in range(20000)]
json.dump({"date": "06152008", "engines": engines}, open(work + "/big.json", "w"))
changes = []
for i in range(5000):
    if i % 5 == 0:
        changes.append({"Action": 0, "Name": "Suche %05d" % (i * 4)})
    elif i % 5 in (1, 2):
        changes.append({"Action": 2, "Name": "Suche %05d" % (i * 4), "Comment": "geändert %d" % i})
    else:
        changes.append({"Action": 1, "Name": "Neu %05d" % i, "PageUrl": "https://n%d.example/" % i})
json.dump({"date": "07012008", "engines": changes}, open(work + "/bigchanges.json", "w"))
PY
mkdir -p "$WORK/big"
expect_exit 0 "$CLI" db build "$WORK/big.json" "$WORK/big/old.vlr"
expect_exit 0 "$CLI" db update-build "$WORK/bigchanges.json" "$WORK/big/u.vlu"
expect_exit 0 "$CLI" db sign "$WORK/big/u.vlu" --secret "$WORK/test.key"
cp "$WORK/big/old.vlr" "$WORK/big/Velmara.vlr"
start=$(date +%s%N)
expect_exit 0 "$CLI" db update --data "$WORK/big" --key "$PUB" "$WORK/big/u.vlu"
took_ms=$(( ($(date +%s%N) - start) / 1000000 ))
cp "$WORK/big/Velmara.vlr" "$WORK/big/new.vlr"
cmp -s "$WORK/big/old.vlr" "$WORK/big/new.vlr" && fail "the big update changed nothing"
old_seen=0; new_seen=0
for round in $(seq 1 25); do
    cp "$WORK/big/old.vlr" "$WORK/big/Velmara.vlr"
    # Spread over the whole run and a little past it, with some jitter.
    delay_ms=$(( round * took_ms * 13 / 250 + RANDOM % 40 ))
    "$CLI" db update --data "$WORK/big" --key "$PUB" "$WORK/big/u.vlu" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if cmp -s "$WORK/big/Velmara.vlr" "$WORK/big/old.vlr"; then
        old_seen=$((old_seen + 1))
    elif cmp -s "$WORK/big/Velmara.vlr" "$WORK/big/new.vlr"; then
        new_seen=$((new_seen + 1))
    else
        fail "round $round (killed after ${delay_ms} ms): Velmara.vlr is neither the old nor the new database"
    fi
done
echo "killed runs: $old_seen left the old database, $new_seen the new one (a run takes ${took_ms} ms)"
# The next run cleans what a killed one left and completes.
cp "$WORK/big/old.vlr" "$WORK/big/Velmara.vlr"
expect_exit 0 "$CLI" db update --data "$WORK/big" --key "$PUB" "$WORK/big/u.vlu"
cmp -s "$WORK/big/Velmara.vlr" "$WORK/big/new.vlr" || fail "a run after killed ones does not give the new database"

[ "$failures" -eq 0 ] && echo "all update command checks passed"
exit $((failures > 0))

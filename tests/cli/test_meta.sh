#!/usr/bin/env bash
# velmara-cli catalogue and meta, locally and over FTP. $1: the folder of the built programs.
set -euo pipefail
cli="$1/velmara-cli"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_rc() { # expected-code command...
    local want="$1"; shift
    set +e; "$@" >"$work/out" 2>"$work/err"; local rc=$?; set -e
    [ "$rc" = "$want" ] || { cat "$work/err" >&2; fail "exit $rc instead of $want: $*"; }
}

cat >"$work/cat.json" <<'JSON'
{"entries": [
 {"Name": "description", "Shown": true, "EditType": 1},
 {"Name": "keywords", "Shown": true, "EditType": 7, "Options": ["a", "b"]},
 {"Name": "content-type", "Shown": false, "EditType": 2, "HttpEquiv": true, "Reserved": "0102"}
]}
JSON
"$cli" catalogue build "$work/cat.json" "$work/cat.vlg"
"$cli" catalogue dump "$work/cat.vlg" >"$work/dump.json"
"$cli" catalogue build "$work/dump.json" "$work/again.vlg"
cmp "$work/cat.vlg" "$work/again.vlg" || fail "catalogue dump and build do not round-trip"
grep -q '"Options": "a\\r\\nb\\r\\n"' "$work/dump.json" || fail "list items not stored with CR LF"
head -c 7 "$work/cat.vlg" >"$work/cut.vlg"
expect_rc 2 "$cli" catalogue dump "$work/cut.vlg"

printf '<html><head><meta charset="utf-8"><title>Gr\xc3\xbc\xc3\x9fe</title>\n<meta name="description" content="Sch\xc3\xb6n">\n</head><body>\xc3\xa4</body></html>\n' >"$work/u.html"
expect_rc 0 "$cli" meta read --catalogue "$work/cat.vlg" "$work/u.html"
grep -q '"encoding":"utf-8"' "$work/out" || fail "UTF-8 not detected: $(cat "$work/out")"
grep -q '"title":"Grüße"' "$work/out" || fail "title: $(cat "$work/out")"
grep -q '"description":"Schön"' "$work/out" || fail "description: $(cat "$work/out")"

cp "$work/u.html" "$work/orig.html"
expect_rc 0 "$cli" meta write --catalogue "$work/cat.vlg" --backup 2 --backup-ext .old \
    --set "description=Größer" --set keywords=k "$work/u.html"
cmp "$work/orig.html" "$work/u.old" || fail "backup copy differs"
grep -q 'content="Größer"' "$work/u.html" || fail "new value not written in UTF-8"
[[ "$(tail -c 35 "$work/u.html")" == *'</head><body>'* ]] || fail "rest of the file changed"
grep -q '"result":"written"' "$work/out" || fail "write outcome: $(cat "$work/out")"
# A file whose values do not change is left alone, time and all; a missing one is reported.
cp "$work/orig.html" "$work/same.html"
touch -d '2001-01-01 00:00' "$work/same.html"
expect_rc 1 "$cli" meta write --catalogue "$work/cat.vlg" --set "description=Schön" "$work/same.html" "$work/gone.html"
grep -q '"file":"'"$work"'/same.html","reason":"","result":"unchanged"' "$work/out" || fail "unchanged: $(cat "$work/out")"
grep -q '"file":"'"$work"'/gone.html","reason":"Kann Datei .* nicht zum Lesen öffnen!.*","result":"failed"' "$work/out" \
    || fail "failed: $(cat "$work/out")"
[ "$(stat -c %Y "$work/same.html")" = "$(date -d '2001-01-01 00:00' +%s)" ] || fail "unchanged file touched"
[ ! -e "$work/same.bak" ] || fail "backup of an unchanged file"
expect_rc 2 "$cli" meta write --catalogue "$work/cat.vlg" --set nosuchtag=x "$work/u.html"
expect_rc 1 "$cli" meta read --catalogue "$work/cat.vlg" "$work/missing.html"
grep -q 'nicht zum Lesen öffnen' "$work/err" || fail "missing file not reported"
# Two files: no title.
expect_rc 0 "$cli" meta read --catalogue "$work/cat.vlg" "$work/u.html" "$work/orig.html"
[ "$(grep -c '"title"' "$work/out")" = 0 ] || fail "title given for two files"

# SIGINT ends a write run after the file being written; the rest stay as they
# were and the ones before are in place. The signal goes out as soon as the
# first new file appears beside its page, long before 1,500 are done.
mkdir -p "$work/many"
for i in $(seq -w 1 1500); do cp "$work/orig.html" "$work/many/p$i.html"; done
set +e
python3 - "$work/many" "$work/out" "$work/err" "$cli" meta write --catalogue "$work/cat.vlg" --backup 0 \
    --set keywords=neu "$work/many/"*.html <<'PY'
import os, signal, subprocess, sys, time
folder, out, err, cmd = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
with open(out, "wb") as o, open(err, "wb") as e:
    writer = subprocess.Popen(cmd, stdout=o, stderr=e)
    deadline = time.monotonic() + 60
    while writer.poll() is None and time.monotonic() < deadline:
        with os.scandir(folder) as entries:
            if any(x.name.startswith(".") for x in entries):
                writer.send_signal(signal.SIGINT)
                break
    sys.exit(writer.wait())
PY
rc=$?
set -e
[ "$rc" = 1 ] || fail "interrupted write exited $rc"
grep -q '"result":"written"' "$work/out" || fail "nothing written before the stop"
last=$(grep '"result":"not-attempted"' "$work/out" | tail -1 | sed 's/.*"file":"\([^"]*\)".*/\1/')
[ -n "$last" ] || fail "no file left out after SIGINT"
cmp "$work/orig.html" "$last" || fail "a file not attempted was changed"
# grep -m1 rather than head: under pipefail a writer cut off by head fails the script.
first=$(grep -m1 '"result":"written"' "$work/out" | sed 's/.*"file":"\([^"]*\)".*/\1/')
grep -q 'neu' "$first" || fail "a file reported written is not"
[ "$(ls -A "$work/many" | grep -c '^\.')" = 0 ] || fail "temporary files left behind"
[ "$(wc -l <"$work/out")" = 1500 ] || fail "not one line per file"

# The date button's text, on any locale.
LC_ALL=C expect_rc 0 "$cli" meta date 'dddd, dd mmm yyyy' --at 2008-06-05T10:00:00
[ "$(cat "$work/out")" = "Thursday, 05 Jun 2008" ] || fail "meta date: $(cat "$work/out")"
expect_rc 1 "$cli" meta date "dd 'x" --at 2008-06-05T10:00:00
grep -q 'Die Maske ist ungültig!' "$work/err" || fail "bad mask not reported"

# FTP, when pyftpdlib is there.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
mkdir -p "$work/root/site"
cp "$work/orig.html" "$work/root/site/index.html"
# The server ends when its standard input closes, that is when this script ends.
mkfifo "$work/stdin" "$work/port"
"$python" "$here/../servers/ftp_server.py" "$work/root" <"$work/stdin" >"$work/port" &
server_pid=$!
exec 3>"$work/stdin"
read -r port <"$work/port"
url="ftp://user@127.0.0.1:$port/site/index.html"
expect_rc 2 "$cli" meta read --catalogue "$work/cat.vlg" "ftp://user:secret@127.0.0.1:$port/site/index.html"
VELMARA_FTP_PASSWORD=secret expect_rc 0 "$cli" meta read --catalogue "$work/cat.vlg" "$url"
grep -q '"description":"Schön"' "$work/out" || fail "FTP read: $(cat "$work/out")"
VELMARA_FTP_PASSWORD=secret expect_rc 0 "$cli" meta write --catalogue "$work/cat.vlg" --active --set description=Neu "$url"
grep -q 'content="Neu"' "$work/root/site/index.html" || fail "FTP write"
[ ! -e "$work/root/site/index.bak" ] || fail "backup made on the server"
VELMARA_FTP_PASSWORD=wrong expect_rc 1 "$cli" meta read --catalogue "$work/cat.vlg" "$url"
# The browser's listing: folders first, then files, each by name.
mkdir -p "$work/root/site/zdir" "$work/root/site/Adir"
VELMARA_FTP_PASSWORD=secret expect_rc 0 "$cli" ftp list "ftp://user@127.0.0.1:$port/site/"
[ "$(cat "$work/out")" = '{"entries":[{"name":"Adir","type":"Directory"},{"name":"zdir","type":"Directory"},{"name":"index.html","type":"File"}],"folder":"/site"}' ] \
    || fail "ftp list: $(cat "$work/out")"
VELMARA_FTP_PASSWORD=secret expect_rc 0 "$cli" ftp list --active "ftp://user@127.0.0.1:$port/"
grep -q '"folder":"/"' "$work/out" || fail "ftp list root: $(cat "$work/out")"
VELMARA_FTP_PASSWORD=wrong expect_rc 1 "$cli" ftp list "ftp://user@127.0.0.1:$port/"
grep -q 'Fehler beim FTP-Zugriff: ' "$work/err" || fail "wrong password not reported"
echo "test_meta: all passed"

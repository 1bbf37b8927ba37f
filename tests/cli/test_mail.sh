#!/usr/bin/env bash
# velmara-cli mail fetch against tests/servers/pop3_server.py: the JSON lines,
# the files, what the server keeps, and the password in no output with every
# log switched on.
set -u
bin=$1
cli=$bin/velmara-cli
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data HOME=$work LC_ALL=C.UTF-8 TZ=Europe/Berlin
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
mkdir -p "$XDG_CONFIG_HOME" "$work/box"
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

printf 'From: robot@engine.example\r\nTo: <info@example.com>\r\nSubject: Bitte best\xc3\xa4tigen\r\n\r\nLink: http://x/\r\n' > "$work/box/1.eml"
printf 'From: robot@engine.example\r\nTo: info@example.com\r\nSubject: mit Bild\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nHallo\r\n--B\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n--B--\r\n' > "$work/box/2.eml"

python3 "$here/tests/servers/pop3_server.py" --maildir "$work/box" --state "$work/state" --log "$work/pop3.log" \
    --password 'Pw-9f3a§x' --lifetime 600 < /dev/null > "$work/port" &
server_pid=$!
for _ in $(seq 100); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.2; done
port=$(sed -n 's/^PORT //p' "$work/port")
check "server started" '[ -n "$port" ]'

cat > "$work/p.json" <<JSON
{"ProjectName": "Post", "POP3": {"HostName": "127.0.0.1", "Port": "$port", "Username": "user", "DeleteMails": false}}
JSON
"$cli" project build "$work/p.json" "$work/p.vlp"

# Without a password nothing happens.
VELMARA_POP3_PASSWORD= "$cli" mail fetch --project "$work/p.vlp" --out "$work/out" > /dev/null 2>&1
check "no password: exit 2" '[ $? -eq 2 ]'

# Every log on: curl's conversation, Qt's debug output.
VELMARA_POP3_PASSWORD='Pw-9f3a§x' QT_LOGGING_RULES='*.debug=true' \
    "$cli" mail fetch --project "$work/p.vlp" --out "$work/out" --delete --verbose > "$work/json" 2> "$work/err"
rc=$?
check "fetch: exit 0" '[ $rc -eq 0 ]'
check "two JSON lines" '[ "$(wc -l < "$work/json")" -eq 2 ]'
check "first mail" "python3 -c 'import json,sys; l=[json.loads(x) for x in open(\"$work/json\")]; a=l[0]; sys.exit(not(a[\"n\"]==1 and a[\"to\"]==\"info@example.com\" and a[\"subject\"]==\"Bitte bestätigen\" and a[\"stored\"] and a[\"deleted\"] and a[\"raw\"]==\"\" and a[\"file\"].endswith(\"/out/example.com[0].txt\")))'"
check "second mail kept raw" "python3 -c 'import json,sys; a=[json.loads(x) for x in open(\"$work/json\")][1]; sys.exit(not(a[\"raw\"].endswith(\"/out/example.com[1].eml\") and a[\"stored\"] and a[\"deleted\"]))'"
check "text file" '[ "$(cat "$work/out/example.com[1].txt")" = "Hallo" ]'
check "raw file is the mail" 'cmp -s "$work/out/example.com[1].eml" "$work/box/2.eml"'
check "server empty after QUIT" '[ ! -s "$work/state" ]'
check "protocol on stderr" 'grep -q "Es wurden 2 Nachrichten für den Empfang markiert." "$work/err"'
check "conversation traced" 'grep -q "> PASS \*\*\*\*" "$work/err"'
check "password in no output" '! grep -rqF "Pw-9f3a" "$work/json" "$work/err" "$work/out"'
check "nor its base64" '! grep -qF "$(printf %s "Pw-9f3a§x" | base64)" "$work/err"'

# An empty mailbox, again: nothing to do.
VELMARA_POP3_PASSWORD='Pw-9f3a§x' "$cli" mail fetch --project "$work/p.vlp" --out "$work/out" > "$work/json2" 2> "$work/err2"
check "empty mailbox: exit 0" '[ $? -eq 0 ]'
check "empty mailbox: no lines" '[ ! -s "$work/json2" ]'
check "empty mailbox: protocol" 'grep -q "Es wurden 0 Nachrichten" "$work/err2"'

# A wrong password: exit 1 and the error on stderr.
VELMARA_POP3_PASSWORD='falsch' "$cli" mail fetch --project "$work/p.vlp" --out "$work/out" > /dev/null 2> "$work/err3"
check "wrong password: exit 1" '[ $? -eq 1 ]'
check "wrong password: reported" 'grep -q "Fehler beim Herstellen der Verbindung" "$work/err3"'
exit $fail

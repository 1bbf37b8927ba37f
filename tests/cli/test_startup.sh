#!/usr/bin/env bash
# Start-up of the real program: a database that cannot be read ends it with
# exit code 1 after its box; a second instance reports and ends with 0; the
# idle window leaves the libraries of single commands unloaded.
set -u
# Never the machine's own logind or NetworkManager: the program finds no bus at all.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/velmara-no-bus DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmara-no-bus
bin=$1
work=$(mktemp -d)
first= a= b=
trap 'kill $first $a $b 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=offscreen VELMARA_MSGBOX_ANSWERS=ok
mkdir -p "$XDG_CONFIG_HOME/Velmara" "$XDG_RUNTIME_DIR" "$work/baddata"
chmod 700 "$XDG_RUNTIME_DIR"
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

conf=$XDG_CONFIG_HOME/Velmara/1.0.conf
write_conf() { # DataPath
    cat > "$conf" <<CONF
[Options]
DataPath=$1
FirstHelp=0
FirstAssistentVisible=0
LastUpdate=$(( $(date +%s) / 86400 + 25569 )).0
CONF
}

# A database with the wrong magic.
printf 'NOTAVELMARADB12345678' > "$work/baddata/Velmara.vlr"
printf '[NOVALUES]\n[TRIM]\n' > "$work/baddata/Velmara.ini"
write_conf "$work/baddata"
timeout 60 "$bin/velmara" > "$work/out1" 2> "$work/err1"
rc=$?
check "bad database exits with 1 (got $rc)" "[ $rc -eq 1 ]"
check "bad database shows the version message" "grep -q 'ist keine Datei, die für Velmara in dieser Version angelegt wurde' '$work/err1'"

# A missing database.
write_conf "$work/nothing-here"
timeout 60 "$bin/velmara" > /dev/null 2> "$work/err2"
rc=$?
check "missing database exits with 1 (got $rc)" "[ $rc -eq 1 ]"
check "missing database asks to reinstall" "grep -q 'nicht öffnen. Installieren Sie Velmara neu!' '$work/err2'"

# Waits (up to two minutes, however loaded the machine) until the instance
# writing to file $1 says its window is shown and idle.
wait_ready() {
    for _ in $(seq 1 1200); do
        grep -q ready-at-ms "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The shipped database: the first instance runs, a second one ends at once.
write_conf ""
VELMARA_PRINT_READY=1 "$bin/velmara" > "$work/out3" 2> "$work/err3" &
first=$!
check "first instance gets ready" "wait_ready '$work/out3'"
timeout 60 "$bin/velmara" > /dev/null 2> "$work/err4"
rc=$?
check "second instance exits with 0 (got $rc)" "[ $rc -eq 0 ]"
check "second instance says so" "grep -q 'Velmara läuft bereits! Nutzen Sie die vorhandene Instanz.' '$work/err4'"
check "first instance still runs" "kill -0 $first"
# What only some commands need is loaded by them, not by an idle window.
for library in libcurl libzip libsodium libgumbo libgmime libQt6Multimedia libQt6Network libcrypto libqscintilla2_qt6 libQt6PrintSupport; do
    check "the idle window has not loaded $library" "! grep -q '/$library[.-]' /proc/$first/maps"
done
# A first instance that died without cleaning up does not block the next start.
kill -9 $first; wait $first 2>/dev/null
VELMARA_QUIT_WHEN_READY=1 timeout 60 "$bin/velmara" > "$work/out5" 2> "$work/err5"
rc=$?
check "start after a crashed instance runs (got $rc)" "[ $rc -eq 0 ] && grep -q ready-at-ms '$work/out5'"

# Two instances started at the same moment: exactly one stays, the other
# ends with the notice.
VELMARA_PRINT_READY=1 "$bin/velmara" > "$work/outa" 2> "$work/erra" &
a=$!
VELMARA_PRINT_READY=1 "$bin/velmara" > "$work/outb" 2> "$work/errb" &
b=$!
for _ in $(seq 1 1200); do
    { ! kill -0 $a 2>/dev/null || ! kill -0 $b 2>/dev/null; } && break
    sleep 0.1
done
if kill -0 $a 2>/dev/null && kill -0 $b 2>/dev/null; then
    check "of two at once, one ends" "false"
    kill $b; wait $b 2>/dev/null
fi
if kill -0 $a 2>/dev/null; then running=$a; ended=$b; out=$work/outa; err=$work/errb; else running=$b; ended=$a; out=$work/outb; err=$work/erra; fi
wait $ended; rc=$?
check "of two at once, one ends with 0 (got $rc)" "[ $rc -eq 0 ]"
check "of two at once, the one that ended says so" "grep -q 'Velmara läuft bereits!' '$err'"
check "of two at once, the other runs and gets ready" "kill -0 $running && wait_ready '$out'"
kill $running 2>/dev/null; wait $running 2>/dev/null

[ $fail -eq 0 ] && echo "startup: all checks passed"
exit $fail

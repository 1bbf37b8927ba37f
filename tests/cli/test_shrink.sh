#!/usr/bin/env bash
# velmara-cli shrink: rows, totals, exit codes, backup and the replacement list.
set -u
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: got [$2] want [$3]"; fail=1; else echo "ok $1"; fi; }

printf '<p>Gr\xf6\xdfe  x</p>\r\n<p>y</p>' > "$dir/a.htm"
printf '<p>a</p><script>x' > "$dir/b.htm"
out=$(LC_ALL=C "$bin/velmara-cli" shrink --action 3 --bak "$dir/a.htm" "$dir/b.htm" 2>"$dir/err")
rc=$?
check "exit code with an unclosed script" "$rc" "1"
check "row of a.htm" "$(echo "$out" | sed -n 2p)" "$(printf 'a.htm\t25 Byte\t33 Byte\t-32\t2\t0')"
check "totals" "$(echo "$out" | sed -n 4,5p)" "$(printf 'Summen\n2 Datei(en)\t42 Byte\t50 Byte\t-19\t2\t0')"
check "converted and compressed" "$(cat "$dir/a.htm")" "<p>Gr&ouml;&szlig;e x</p><p>y</p>"
check "backup" "$(od -An -tx1 "$dir/a.htm.bak" | tr -d ' \n' | cut -c1-14)" "3c703e4772f6df"
check "script message" "$(grep -c 'fehlt das Ende des Scripts' "$dir/err")" "1"

printf '[Find HTML Code]\r\n0=<br>\r\n[Replace HTML Code]\r\n0=<br />\r\n' > "$dir/list.ini"
printf 'a<br><br>b' > "$dir/c.htm"
out=$("$bin/velmara-cli" shrink --action 0 --replace-list "$dir/list.ini" "$dir/c.htm")
check "replacement exit" "$?" "0"
check "replacement" "$(cat "$dir/c.htm")" "a<br /><br />b"
check "replacement count" "$(echo "$out" | sed -n 2p | cut -f6)" "2"

# Halves that do not pair up: exit 1, the file and the list stay as they are.
printf '[Find HTML Code]\r\n0=<br>\r\n1=<b>\r\n[Replace HTML Code]\r\n0=<br />\r\n' > "$dir/odd.ini"
cp "$dir/odd.ini" "$dir/odd.orig"
printf 'a<br>b' > "$dir/d.htm"
"$bin/velmara-cli" shrink --action 0 --replace-list "$dir/odd.ini" "$dir/d.htm" 2>"$dir/err" >/dev/null
check "uneven list exit" "$?" "1"
check "uneven list message" "$(grep -c "odd.ini: 2 Einträge im Abschnitt \[Find HTML Code\], aber 1" "$dir/err")" "1"
check "uneven list leaves the file" "$(cat "$dir/d.htm")" "a<br>b"
check "uneven list leaves the list" "$(cmp -s "$dir/odd.ini" "$dir/odd.orig" && echo same)" "same"

"$bin/velmara-cli" shrink --action 9 "$dir/c.htm" 2>/dev/null
check "bad action" "$?" "2"

# A folder with subfolders, a hidden folder and a link back up; JSON rows and totals.
mkdir -p "$dir/site/sub" "$dir/site/.git"
printf '<p>a</p>\r\n<p>b</p>' > "$dir/site/A.HTML"
printf '<p>c</p>\r\n' > "$dir/site/sub/c.htm"
printf '<p>h</p>\r\n' > "$dir/site/.git/h.htm"
ln -s "$dir/site" "$dir/site/sub/up"
out=$("$bin/velmara-cli" shrink --action 2 --json --bak --folder "$dir/site" --subfolders "$dir/site/A.HTML")
check "folder exit" "$?" "0"
check "folder json" "$(echo "$out" | python3 -c '
import json, sys
lines = [json.loads(l) for l in sys.stdin]
print(" ".join(r["fileName"] + ":" + str(r["oldSize"]) + ">" + str(r["newSize"]) for r in lines[:-1]), lines[-1]["totals"]["files"])')" \
    "A.HTML:18>16 c.htm:10>8 2"
check "backup of the first pass only" "$(od -An -c "$dir/site/A.HTML.bak" | tr -d ' \n')" '<p>a</p>\r\n<p>b</p>'
check "hidden folder untouched" "$(od -An -c "$dir/site/.git/h.htm" | tr -d ' \n')" '<p>h</p>\r\n'

"$bin/velmara-cli" shrink --action 2 --subfolders "$dir/c.htm" 2>/dev/null
check "subfolders without folder" "$?" "2"

[ $fail -eq 0 ] && echo "all passed"
exit $fail

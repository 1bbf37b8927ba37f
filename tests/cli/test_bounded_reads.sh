#!/usr/bin/env bash
# Every reader of the tool refuses what is not a regular file, and a file far
# past its format's size, before reading it: with a message naming the file,
# exit 2, and no runaway memory (the address space is limited to 1 GiB, so a
# reader that tried to take /dev/zero whole would be killed instead).
set -u
bin=$1
cli=$bin/velmara-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data LC_ALL=C.UTF-8
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

mkfifo "$work/pipe"
mkdir "$work/folder"
# Sparse: far past every limit, yet it costs no disk.
truncate -s 3G "$work/huge"

for target in /dev/zero "$work/folder" "$work/pipe" "$work/huge"; do
    for cmd in "db dump" "catalogue dump" "project dump" "db build @ $work/out.vlr" \
               "catalogue build @ $work/out.vlg" "project build @ $work/out.vlp"; do
        args=${cmd/@/$target}
        [ "$args" = "$cmd" ] && args="$cmd $target"
        # A guard against a reader that hangs, not a measurement.
        ( ulimit -v 1048576; timeout 20 "$cli" $args > /dev/null 2> "$work/err" )
        rc=$?
        name=$(basename "$target")
        check "$cmd on $name: exit 2 (got $rc)" "[ $rc -eq 2 ]"
        check "$cmd on $name: the message names it" "grep -q '$name' '$work/err'"
    done
done
# The page readers: the run goes on past such a file and ends with exit 1.
printf '{"entries": [{"Name": "robots", "Shown": true, "EditType": 1}]}' > "$work/cat.json"
"$cli" catalogue build "$work/cat.json" "$work/cat.vlg" || fail=1
for target in /dev/zero "$work/folder" "$work/pipe" "$work/huge"; do
    for cmd in "meta read --catalogue $work/cat.vlg" "meta write --catalogue $work/cat.vlg --backup 0 --set robots=x" \
               "shrink --action 2"; do
        # meta write reports its files on stdout.
        ( ulimit -v 1048576; timeout 20 "$cli" $cmd "$target" > "$work/err" 2>&1 )
        rc=$?
        name=$(basename "$target")
        check "${cmd%% --*} on $name: exit 1 (got $rc)" "[ $rc -eq 1 ]"
        check "${cmd%% --*} on $name: the message names it" "grep -q '$name' '$work/err'"
    done
done
[ "$(stat -c %s "$work/huge")" = 3221225472 ] && [ "$(find "$work/folder" | wc -l)" = 1 ]
check "nothing written over the refused files" "[ $? -eq 0 ]"

[ $fail -eq 0 ] && echo "bounded reads: all checks passed"
exit $fail

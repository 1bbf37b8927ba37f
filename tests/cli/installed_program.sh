#!/usr/bin/env bash
# Runs the installed tool and program under PREFIX (a DESTDIR's or an unpacked
# package's usr folder) with a fresh home, while the folders given after it
# (the build and the source folder) are hidden under empty mounts, so that
# nothing of the build can be found. Prints "ok -"/"FAIL -" lines; exit 1 on a
# failure. Used by test_install.sh and test_deb.sh, which pass:
#   PREFIX VERSION REFERENCE_DUMP HIDDEN_FOLDER...
set -u
# Never the machine's own logind or NetworkManager: the program finds no bus at all.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/velmara-no-bus DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmara-no-bus
prefix=$1 version=$2 reference=$3
shift 3
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

# Out of reach: a private mount namespace with empty file systems over the
# build and source folders (as root, or in a user namespace where allowed).
if [ -z "${VELMARA_HIDDEN:-}" ]; then
    for mode in "-m" "-r -m"; do
        # shellcheck disable=SC2086
        if unshare $mode --propagation private true 2>/dev/null; then
            # shellcheck disable=SC2086
            VELMARA_HIDDEN=1 exec unshare $mode --propagation private bash "$0" "$prefix" "$version" "$reference" "$@"
        fi
    done
    echo "note - no mount namespace here: the build folder stays visible; RUNPATH is checked instead"
else
    for folder in "$@"; do
        [ -d "$folder" ] && mount -t tmpfs -o size=1m,mode=0755 velmara-hidden "$folder"
    done
    for folder in "$@"; do
        check "$folder is out of reach" "[ -z \"\$(ls -A '$folder' 2>/dev/null)\" ]"
    done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # the folder we were started in may be one of the hidden ones
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run
export LC_ALL=C.UTF-8 TZ=Europe/Berlin QT_QPA_PLATFORM=offscreen
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY all_proxy ALL_PROXY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cli=$prefix/bin/velmara-cli
shipped=$prefix/share/velmara

out=$("$cli" --version 2>&1)
check "velmara-cli --version says $version ($out)" "[ \"\$out\" = 'velmara-cli $version' ]"

"$cli" db dump "$shipped/Velmara.vlr" > "$work/dump.json" 2> "$work/dump.err"
rc=$?
check "db dump of the installed database exits 0 (got $rc)" "[ $rc -eq 0 ]"
check "db dump of the installed database equals the build's" "cmp -s '$work/dump.json' '$reference'"

mkdir -p "$work/site"
printf '<html><head><title>Start</title></head><body>Brötchen</body></html>\n' > "$work/site/index.html"
cat > "$work/project.json" <<JSON
{"ProjectName": "Bäckerei Süß", "WebFolder": "$work/site", "FolderLocation": 1,
 "URLs": [{"URL": "http://www.baeckerei.de/", "StartPageInURL": 0, "StartPage": "index.html"}],
 "PageTitle": "Brot & Brötchen", "Keywords": "brot, brötchen", "Ort": "Köln"}
JSON
"$cli" project build "$work/project.json" "$work/Bäckerei.vlp" 2> "$work/build.err"
rc=$?
check "project build exits 0 (got $rc)" "[ $rc -eq 0 ] && [ -s '$work/Bäckerei.vlp' ]"
"$cli" project dump "$work/Bäckerei.vlp" > "$work/project-back.json" 2> "$work/dump2.err"
check "project reads back" "python3 - '$work/project-back.json' <<'PY'
import json, sys
p = json.load(open(sys.argv[1], encoding='utf-8'))
ok = (p['ProjectName'], p['PageTitle'], p['Ort'], p['URLs'][0]['URL']) == (
    'Bäckerei Süß', 'Brot & Brötchen', 'Köln', 'http://www.baeckerei.de/')
sys.exit(0 if ok else 1)
PY"

# The program: a returning user's settings, nothing else in the home. It is
# started with the project, shows its window, opens the project and closes.
mkdir -p "$XDG_CONFIG_HOME/Velmara"
cat > "$XDG_CONFIG_HOME/Velmara/1.0.conf" <<CONF
[Options]
FirstHelp=0
FirstAssistentVisible=0
LastUpdate=$(( $(date +%s) / 86400 + 25569 )).0
CONF
before=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)
VELMARA_QUIT_WHEN_READY=1 VELMARA_MSGBOX_ANSWERS=ok timeout 120 "$prefix/bin/velmara" "$work/Bäckerei.vlp" \
    > "$work/run.out" 2> "$work/run.err"
rc=$?
check "the program starts, shows its window and ends with 0 (got $rc)" "[ $rc -eq 0 ] && grep -q ready-at-ms '$work/run.out'"
[ $rc -eq 0 ] || sed 's/^/    /' "$work/run.err"
check "the per-user data folder holds the shipped database" \
    "cmp -s '$XDG_DATA_HOME/Velmara/Velmara.vlr' '$shipped/Velmara.vlr' && [ -f '$XDG_DATA_HOME/Velmara/Velmara.ini' ]"
check "the project given on the command line was opened" \
    "grep -q 'Bäckerei.vlp' '$XDG_CONFIG_HOME/Velmara/1.0.conf'"
after=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)
check "nothing under the installation was written" "[ \"\$before\" = \"\$after\" ]"

exit $fail

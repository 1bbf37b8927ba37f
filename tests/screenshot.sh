#!/usr/bin/env bash
# Takes screenshots of the real program under Xvfb, for a person to look at:
# the first-start notice of a new user, the main window of a returning one,
# the main window with an open project after a finished run, the META page
# and its dialogs, and the FTP folder browser.
# Usage: tests/screenshot.sh [OUTDIR]   (default: build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
out=${1:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() { # name settle-seconds [conf]
    local name=$1 wait=$2
    rm -rf "$work/home"; mkdir -p "$work/home/config/Velmara" "$work/home/run"; chmod 700 "$work/home/run"
    [ -n "${3:-}" ] && printf '%s\n' "$3" > "$work/home/config/Velmara/1.0.conf"
    cat > "$work/run.sh" <<RUN
export XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/home/run
"$bin/velmara" & pid=\$!
sleep $wait
import -window root "$out/$name.png"
kill \$pid; wait \$pid 2>/dev/null || true
RUN
    xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/run.sh"
    echo "$out/$name.png"
}

shoot first-start 3
shoot main-window 3 "[Options]
FirstHelp=0
FirstAssistentVisible=0
LastUpdate=$(( $(date +%s) / 86400 + 25569 )).0"

# The main window with an open project after a finished run against a local server.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_mainscreen" > /dev/null
echo "$out/project-after-run.png"

# The META page of a mixed folder, its value and catalogue dialogs, and the FTP folder browser.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_metapage" > /dev/null
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_ftpbrowser" > /dev/null
echo "$out/meta-page.png $out/meta-value-dialog.png $out/meta-catalogue-dialog.png $out/ftp-browser.png"

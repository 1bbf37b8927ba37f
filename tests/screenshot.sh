#!/usr/bin/env bash
# Takes screenshots of the real program under Xvfb, for a person to look at:
# the first-start notice of a new user, the main window of a returning one,
# the main window with an open project after a finished run, and the
# installed program started from its desktop entry with a project file.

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

shoot() { # name settle-seconds [conf]; SCREEN and SCALE choose the display
    local name=$1 wait=$2 screen=${SCREEN:-1280x900} scale=${SCALE:-1}
    rm -rf "$work/home"; mkdir -p "$work/home/config/Velmara" "$work/home/run"; chmod 700 "$work/home/run"
    [ -n "${3:-}" ] && printf '%s\n' "$3" > "$work/home/config/Velmara/1.0.conf"
    cat > "$work/run.sh" <<RUN
export XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/home/run
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/velmara-screenshot DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmara-screenshot
export QT_SCALE_FACTOR=$scale
"$bin/velmara" & pid=\$!
sleep $wait
import -window root "$out/$name.png"
kill \$pid; wait \$pid 2>/dev/null || true
RUN
    xvfb-run -a -s "-screen 0 ${screen}x24" bash "$work/run.sh"
    echo "$out/$name.png"
}

shoot first-start 3
shoot main-window 3 "[Options]
FirstHelp=0
FirstAssistentVisible=0
LastUpdate=$(( $(date +%s) / 86400 + 25569 )).0"

# A small screen, and a large one at scale factor 2: the main window fits both.
returning="[Options]
FirstHelp=0
FirstAssistentVisible=0
LastUpdate=$(( $(date +%s) / 86400 + 25569 )).0"
SCREEN=1024x768 shoot main-window-1024x768 3 "$returning"
SCREEN=1280x800 SCALE=2 shoot main-window-scale2 3 "$returning"

# Qt's file dialog in German, and the report of a run through a refusing proxy.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_german" qtDialogsSpeakGerman > /dev/null
echo "$out/file-dialog.png"
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_mainscreen" reportOfARefusingProxy > /dev/null
echo "$out/refusing-proxy-report.png"

# The main window with an open project after a finished run against a local server.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_mainscreen" projectAfterARun > /dev/null
echo "$out/project-after-run.png"

# The tool windows with content: the link checker after a scan of the fixture
# site, the shrinker after a run, the source editor with a page.
for t in tst_linkchecker tst_shrinker tst_sourcecode; do
    QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/$t" > /dev/null
done
echo "$out/linkchecker.png"
echo "$out/shrinker.png"
echo "$out/source-editor.png"

# The project window's page "IndexNow" with one host that has the key file and one that lacks it.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_indexnowpage" checkUploadGatherSubmit > /dev/null
echo "$out/indexnow-page.png"

# The mail retrieval's password prompt and protocol window, and the error report window.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_mail" \
    passwordDialog retrievalKeepsTheWindowAliveAndCannotBeClosed errorReportPostsWithoutFreezing > /dev/null
echo "$out/password-dialog.png"
echo "$out/mail-client.png"
echo "$out/error-report.png"

# The installed program (cmake --install into a temporary folder), started the
# way a desktop does it: from its menu entry, with a project file as argument.
dest=$work/installed
DESTDIR=$dest cmake --install "$root/build" --prefix /usr > /dev/null
mkdir -p "$work/site"
printf '<html><head><title>Start</title></head><body></body></html>\n' > "$work/site/index.html"
printf '{"ProjectName": "Bäckerei Süß", "WebFolder": "%s", "FolderLocation": 1}' "$work/site" > "$work/project.json"
"$dest/usr/bin/velmara-cli" project build "$work/project.json" "$work/Bäckerei.vlp"
rm -rf "$work/home"; mkdir -p "$work/home/config/Velmara" "$work/home/run"; chmod 700 "$work/home/run"
printf '[Options]\nFirstHelp=0\nFirstAssistentVisible=0\nLastUpdate=%s.0\n' $(( $(date +%s) / 86400 + 25569 )) \
    > "$work/home/config/Velmara/1.0.conf"
cat > "$work/run.sh" <<RUN
export XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/home/run
export PATH=$dest/usr/bin:\$PATH XDG_DATA_DIRS=$dest/usr/share:/usr/share
gio launch "$dest/usr/share/applications/velmara.desktop" "$work/Bäckerei.vlp"
sleep 4
import -window root "$out/installed-from-desktop-entry.png"
# The desktop started it on its own: find it by the installed program's path.
for p in /proc/[0-9]*; do
    [ "\$(readlink "\$p/exe" 2>/dev/null)" = "$dest/usr/bin/velmara" ] && kill "\${p#/proc/}"
done
# The loop's last test is false for every other process: not a failure.
exit 0
RUN
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/run.sh"
echo "$out/installed-from-desktop-entry.png"

# The "Planer" with waiting, done and failed rows, its two dialogs and "Verbindungsaufbau"
# (NetworkManager played by dbusmock on a private bus the test starts).
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_scheduler" screenshots > /dev/null
for n in planer planer-entry planer-connection verbindungsaufbau; do echo "$out/$n.png"; done

# The META page of a mixed folder, its value and catalogue dialogs, and the FTP folder browser.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_metapage" > /dev/null
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_ftpbrowser" > /dev/null
echo "$out/meta-page.png $out/meta-value-dialog.png $out/meta-catalogue-dialog.png $out/ftp-browser.png"

# The installation dialog of the online update, half way.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_onlineupdate" dialogRefusesToCloseWhileInstalling > /dev/null
echo "$out/update-installation.png"

# The search engine profiles: the commands in a column beside the list.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_profiles" screenshot > /dev/null
echo "$out/profiles.png"
# A one-line question for an address: its whole title and a whole address.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tst_screenfit" questionsShowTheirTitleAndAnswer > /dev/null
echo "$out/address-question.png"
# The companion browser over a local page: with the engine's information
# pop-up, and in diagnostic mode with its "Submit-String" button.
QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x900x24" \
    "$bin/tst_velnavwindow" informationPopUp diagnosticModeShowsSubmitString > /dev/null
echo "$out/velnav-popup.png $out/velnav-diagnostic.png"

# The manual entry toolbar, and the browser window's form filling: a filled
# form with the insert tool bars, search and replace, the submit string.
QT_QPA_PLATFORM=xcb VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/tst_entrytoolbar" > /dev/null
echo "$out/entry-toolbar.png"
QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 VELMARA_SCREENSHOT_DIR=$out xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$bin/tst_velnavformfill" fillsTheEnginesSiteOnly searchAndReplace diagnosticModeFillsNothingAndShowsTheSubmitString > /dev/null
echo "$out/browser-filled-form.png $out/browser-search-replace.png $out/browser-submit-string.png"

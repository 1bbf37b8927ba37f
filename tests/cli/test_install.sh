#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR: the layout, a RUNPATH that points
# into the installation only, valid desktop entry, AppStream data, project
# file type, manual pages and completion; then the installed tool and program
# run from there with the build and source folders out of reach.
set -u
bin=$1
build=$(cd "$bin/.." && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

DESTDIR=$work/root cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1
rc=$?
check "cmake --install into DESTDIR exits 0 (got $rc)" "[ $rc -eq 0 ]"
[ $rc -eq 0 ] || { cat "$work/install.log"; exit 1; }
usr=$work/root/usr

for f in bin/velmara bin/velmara-cli \
    share/velmara/Velmara.vlr share/velmara/Velmara.vlg share/velmara/Velmara.ini share/velmara/Browser.ini \
    share/applications/velmara.desktop share/mime/packages/velmara.xml share/metainfo/velmara.metainfo.xml \
    share/icons/hicolor/48x48/apps/velmara.png share/icons/hicolor/128x128/apps/velmara.png \
    share/icons/hicolor/256x256/apps/velmara.png share/icons/hicolor/scalable/apps/velmara.svg \
    share/man/man1/velmara.1.gz share/man/man1/velmara-cli.1.gz \
    share/bash-completion/completions/velmara-cli share/doc/velmara/copyright; do
    check "installs $f" "[ -s '$usr/$f' ]"
done
# The browser library and the plug-ins, in the private library folder.
for library in libvelnav.so libvelmara_sound.so libvelmara_editor.so libvelmara_print.so; do
    check "installs $library in the private library folder" "ls '$usr'/lib/*/velmara/$library > /dev/null 2>&1"
done
check "installs nothing beside the programs in bin" "[ \"\$(ls '$usr/bin')\" = \"\$(printf 'velmara\nvelmara-cli')\" ]"
for size in 48 128 256; do
    check "the ${size}px icon is ${size}x${size}" \
        "[ \"\$(python3 -c 'import struct,sys; d=open(sys.argv[1],\"rb\").read(24); print(*struct.unpack(\">II\", d[16:24]))' '$usr/share/icons/hicolor/${size}x${size}/apps/velmara.png')\" = '$size $size' ]"
done

for program in velmara velmara-cli; do
    runpath=$(readelf -d "$usr/bin/$program" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    check "$program searches libraries in the installation only (RUNPATH '$runpath')" \
        "case \"\$runpath\" in '\$ORIGIN/../lib/'*velmara) true ;; *) false ;; esac"
done

check "desktop-file-validate passes" "desktop-file-validate '$usr/share/applications/velmara.desktop'"
check "the desktop entry opens project files in velmara" \
    "grep -qx 'Exec=velmara %F' '$usr/share/applications/velmara.desktop' && grep -qx 'MimeType=application/x-velmara-project;' '$usr/share/applications/velmara.desktop'"
check "appstreamcli validate passes" "appstreamcli validate --no-net '$usr/share/metainfo/velmara.metainfo.xml' > '$work/appstream.log' 2>&1"
check "the AppStream release is $version" "grep -q 'release version=\"$version\"' '$usr/share/metainfo/velmara.metainfo.xml'"
check "xmllint passes on the file type" "xmllint --noout '$usr/share/mime/packages/velmara.xml'"
mkdir -p "$work/mime/packages"
cp "$usr/share/mime/packages/velmara.xml" "$work/mime/packages/"
check "the file type maps *.vlp to application/x-velmara-project" \
    "update-mime-database '$work/mime' > '$work/mime.log' 2>&1 && grep -q 'application/x-velmara-project:\*\.vlp' '$work/mime/globs2'"
for page in velmara velmara-cli; do
    check "manual page $page renders without warnings and names $version" \
        "MANWIDTH=80 man --warnings -l '$usr/share/man/man1/$page.1.gz' 2> '$work/man.err' | grep -q 'Velmara $version' && [ ! -s '$work/man.err' ]"
done
if [ -f /usr/share/bash-completion/bash_completion ]; then
    completion=$(bash -c "
        source /usr/share/bash-completion/bash_completion
        source '$usr/share/bash-completion/completions/velmara-cli'
        complete_line() { COMP_LINE=\$1; COMP_POINT=\${#COMP_LINE}; read -ra COMP_WORDS <<< \"\$COMP_LINE\"
            [[ \$COMP_LINE == *' ' ]] && COMP_WORDS+=('')
            COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1)); _velmara_cli; echo \"\${COMPREPLY[*]}\"; }
        complete_line 'velmara-cli d'
        complete_line 'velmara-cli db '
        complete_line 'velmara-cli submit --rep'" 2>&1)
    check "bash completion offers the commands ($(echo $completion))" \
        "[ \"\$completion\" = \"\$(printf 'db\ndump build\n--report')\" ]"
fi

"$bin/velmara-cli" db dump "$bin/Velmara.vlr" > "$work/reference.json"
cp "$(dirname "$0")/installed_program.sh" "$work/"
bash "$work/installed_program.sh" "$usr" "$version" "$work/reference.json" "$build" "$source" || fail=1

[ $fail -eq 0 ] && echo "install: all checks passed"
exit $fail

#!/usr/bin/env bash
# The Debian package that CPack builds: its name, dependencies computed from
# the binaries, no maintainer scripts, no lintian errors; unpacked with
# dpkg-deb -x, its tool and program run from there with the build and source
# folders out of reach.
set -u
bin=$1
build=$(cd "$bin/.." && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/pkg/velmara_${version}_amd64.deb

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1
rc=$?
check "cpack exits 0 (got $rc)" "[ $rc -eq 0 ]"
check "the package is named velmara_${version}_amd64.deb" "[ -s '$deb' ]"
[ -s "$deb" ] || { cat "$work/cpack.log"; exit 1; }

dpkg-deb -I "$deb" > "$work/info"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
echo "    Depends: $depends"
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6multimedia6 libcurl4 libsodium23 libzip4 libgumbo1 libgmime-3.0-0 \
    qt6-qpa-plugins qt6-translations-l10n; do
    check "depends on $package" "echo '$depends' | tr ',' '\n' | grep -q '^ *$package\\b'"
done
check "version $version, architecture amd64" \
    "grep -qx ' Version: $version' '$work/info' && grep -qx ' Architecture: amd64' '$work/info'"
dpkg-deb -e "$deb" "$work/control"
check "no maintainer scripts" "[ -z \"\$(ls '$work/control' | grep -E '^(pre|post)(inst|rm)$')\" ]"
dpkg-deb -c "$deb" > "$work/contents"
check "every file belongs to root" "! awk '{print \$2}' '$work/contents' | grep -qv '^root/root$'"
check "the binaries are stripped" \
    "dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/bin/velmara > '$work/velmara' && ! readelf -S '$work/velmara' | grep -q '\.debug_info'"

lintian --tag-display-limit 0 "$deb" > "$work/lintian" 2>&1
sed 's/^/    lintian: /' "$work/lintian"
check "lintian shows no errors" "! grep -q '^E:' '$work/lintian'"

dpkg-deb -x "$deb" "$work/root"
"$bin/velmara-cli" db dump "$bin/Velmara.vlr" > "$work/reference.json"
cp "$(dirname "$0")/installed_program.sh" "$work/"
bash "$work/installed_program.sh" "$work/root/usr" "$version" "$work/reference.json" "$build" "$source" || fail=1

[ $fail -eq 0 ] && echo "deb: all checks passed"
exit $fail

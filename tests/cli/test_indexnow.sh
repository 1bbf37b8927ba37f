#!/usr/bin/env bash
# velmara-cli indexnow against a local site and a local IndexNow endpoint: the
# key file written and checked per host, a dry run that sends nothing, a real
# run, a second run that sends only what changed, a refusal's exit code, and
# bad input.
set -u
bin=${1:?usage: test_indexnow.sh BIN_FOLDER}
cli=$bin/velmara-cli
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data LC_ALL=C
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
mkdir -p "$XDG_CONFIG_HOME/Velmara" "$work/site"
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

# Both servers end when their stdin (a fifo each) closes.
start() { # name script args...
    local name=$1 script=$2; shift 2
    mkfifo "$work/$name.in"
    python3 "$src/tests/servers/$script" "$@" < "$work/$name.in" > "$work/$name.port" 2>/dev/null &
    eval "${name}_pid=$!"
}
start site site_server.py --root "$work/site" --log "$work/site.log"
exec 3> "$work/site.in"
start ep indexnow_endpoint.py --log "$work/posts.log"
exec 4> "$work/ep.in"
cleanup() { exec 3>&- 4>&-; kill "$site_pid" "$ep_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
for _ in $(seq 1 300); do [ -s "$work/site.port" ] && [ -s "$work/ep.port" ] && break; sleep 0.1; done
site="http://127.0.0.1:$(head -1 "$work/site.port" | cut -d' ' -f2)"
ep="http://127.0.0.1:$(head -1 "$work/ep.port" | cut -d' ' -f2)"
check "the servers started" "[ '$site' != 'http://127.0.0.1:' ] && [ '$ep' != 'http://127.0.0.1:' ]"

key=0123456789abcdef0123456789abcdef
printf '<p>a</p>' > "$work/site/a.html"
printf '<p>b</p>' > "$work/site/b.html"
printf '<?xml version="1.0"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9"><url><loc>%s/a.html</loc></url><url><loc>%s/b.html</loc></url></urlset>' \
    "$site" "$site" > "$work/site/sitemap.xml"
cat > "$work/p.json" <<JSON
{"ProjectName": "Seite", "WebFolder": "$work/site", "IndexNowKey": "$key",
 "URLs": [{"URL": "$site/a.html", "StartPageInURL": 1, "StartPage": ""}]}
JSON
"$cli" project build "$work/p.json" "$work/p.vlp" || fail=1

# Before the key file exists: the check says missing, submit sends nothing.
"$cli" indexnow keyfile --project "$work/p.vlp" --check > "$work/out" 2> "$work/err"
check "a missing key file exits 1" "[ $? -eq 1 ]"
check "the host's line says missing" "grep -q '\"state\":\"missing\"' '$work/out' && grep -q '\"url\":\"$site/$key.txt\"' '$work/out'"
"$cli" indexnow submit --project "$work/p.vlp" --endpoint "$ep" > "$work/out" 2> "$work/err"
check "submit without a key file exits 1" "[ $? -eq 1 ]"
check "nothing reached the endpoint" "[ ! -s '$work/posts.log' ]"

# Writing the key file, then checking it.
"$cli" indexnow keyfile --project "$work/p.vlp" > "$work/out" 2> "$work/err"
check "keyfile writes and checks: exit 0" "[ $? -eq 0 ]"
check "the file holds exactly the key" "[ \"\$(cat '$work/site/$key.txt')\" = '$key' ] && [ \$(stat -c %s '$work/site/$key.txt') -eq 32 ]"
check "the write and the host are reported" "grep -q '\"outcome\":\"written\"' '$work/out' && grep -q '\"state\":\"found\"' '$work/out'"
printf 'mine' > "$work/site/$key.txt"
"$cli" indexnow keyfile --project "$work/p.vlp" --write > "$work/out" 2> "$work/err"
check "another file of that name is kept: exit 1" "[ $? -eq 1 ] && [ \"\$(cat '$work/site/$key.txt')\" = mine ]"
"$cli" indexnow keyfile --project "$work/p.vlp" --write --replace > /dev/null 2>&1
check "--replace replaces it" "[ \"\$(cat '$work/site/$key.txt')\" = '$key' ]"

# A dry run prints the request and sends nothing.
"$cli" indexnow submit --project "$work/p.vlp" --endpoint "$ep" --dry-run > "$work/out" 2> "$work/err"
check "the dry run exits 0" "[ $? -eq 0 ]"
check "the dry run prints the request body" "grep -q '\"body\":{\"host\":\"127.0.0.1\",\"key\":\"$key\",\"urlList\":\[\"$site/a.html\",\"$site/b.html\"\]}' '$work/out'"
check "the dry run sent nothing and kept no ledger" "[ ! -s '$work/posts.log' ] && [ ! -e '$work/p.indexnow' ]"

# The real run, then a second one after b changed.
"$cli" indexnow submit --project "$work/p.vlp" --endpoint "$ep" > "$work/out" 2> "$work/err"
check "the run exits 0" "[ $? -eq 0 ]"
check "both URLs new and sent with 200" "[ \$(grep -c '\"reason\":\"neu\",\"sent\":true,\"status\":200' '$work/out') -eq 2 ]"
check "the summary counts them" "grep -q '\"summary\":{.*\"accepted\":2' '$work/out'"
printf '<p>b, new</p>' > "$work/site/b.html"
"$cli" indexnow submit --project "$work/p.vlp" --endpoint "$ep" > "$work/out" 2> "$work/err"
check "the second run exits 0" "[ $? -eq 0 ]"
check "only b was sent" "[ \$(wc -l < '$work/posts.log') -eq 2 ] && tail -1 '$work/posts.log' | grep -q '\"urlList\": \[\"$site/b.html\"\]'"
check "a is unchanged" "grep -q '\"reason\":\"unverändert\",\"sent\":false,\"status\":0,\"url\":\"$site/a.html\"' '$work/out'"

# --all sends everything; a refusal exits 1.
curl -s --noproxy '*' "$ep/control?queue=422" > /dev/null
"$cli" indexnow submit --project "$work/p.vlp" --endpoint "$ep" --all > "$work/out" 2> "$work/err"
check "a refused request exits 1" "[ $? -eq 1 ]"
check "the answer is named" "grep -q '422 URLs gehören nicht zu diesem Host' '$work/out'"

# Bad input.
"$cli" indexnow submit > /dev/null 2>&1
check "no project is bad usage" "[ $? -eq 2 ]"
"$cli" indexnow submit --project "$work/nothere.vlp" > /dev/null 2>&1
check "an unreadable project is bad input" "[ $? -eq 2 ]"
"$cli" indexnow submit --project "$work/p.vlp" --endpoint ftp://x > /dev/null 2>&1
check "an endpoint that is not http(s) is bad usage" "[ $? -eq 2 ]"

exit $fail

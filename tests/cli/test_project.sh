#!/usr/bin/env bash
# velmara-cli project dump/build round trip, its refusals, and the request
# command on a small database.
set -u
bin=$1
cli=$bin/velmara-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME"
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }

cat > "$work/in.json" <<'JSON'
{
  "ProjectName": "Bäckerei Süß",
  "Comment": "Ein Kommentar",
  "WebFolder": "/htdocs",
  "URLs": [
    {"URL": "http://www.baeckerei.de/", "StartPageInURL": 0, "StartPage": "index.htm"},
    {"URL": "http://www.baeckerei.de/brot.htm", "StartPageInURL": 1, "StartPage": ""}
  ],
  "EMail": "info@baeckerei.de",
  "PageTitle": "Brot & Brötchen",
  "ShortDescription": "Frisches Brot",
  "Description": "Frisches Brot jeden Tag",
  "Keywords": "brot, brötchen, kuchen",
  "SiteType": 2,
  "Anrede": "Frau",
  "Firma": "Bäckerei Süß",
  "Vorname": "Anna",
  "Nachname": "Süß",
  "Strasse": "Hauptstr. 1",
  "Ort": "Köln",
  "PLZ": "50667",
  "Bundesland": "NRW",
  "Land": "Schweiz",
  "VorwahlInternational": "+41",
  "VorwahlNational": "044",
  "Telefonnummer": "123456",
  "FAXNum": "654321",
  "UserName": "anna",
  "Password": "konto geheim",
  "Sprache": "deutsch",
  "EngineDatabaseDate": "15062008",
  "Reserved1": "",
  "Reserved2": "0000ff",
  "IndexNowKey": "bakery-key-0001",
  "FTP": {"Server": "ftp.baeckerei.de", "UserName": "ftpanna", "Password": "ftp geheim", "Passive": true},
  "FolderLocation": 2,
  "SelectedEngines": [
    {"Name": "Alpha", "Selected": true, "CategoryIndex": 1, "LastSubmission": 39614.4375},
    {"Name": "Beta", "Selected": true, "CategoryIndex": 0, "LastSubmission": 0},
    {"Name": "Gamma", "Selected": false, "CategoryIndex": -1, "LastSubmission": 0}
  ],
  "ManualEngines": [{"Name": "Hand", "LastSubmission": 39000.5, "Reserved": []}],
  "Profiles": [{"Name": "Alle", "Engines": [{"Name": "Alpha", "Selected": true, "CategoryIndex": 1, "Reserved": "5a"}]}],
  "POP3": {"HostName": "pop.baeckerei.de", "Port": "110", "Username": "anna", "DeleteMails": true}
}
JSON

"$cli" project build "$work/in.json" "$work/p.vlp" 2> "$work/err"
check "build exits 0" "[ $? -eq 0 ]"
check "build writes the whole format" "[ \$(stat -c %s '$work/p.vlp') -gt 12257 ]"
check "no password stands in the file in clear" "! grep -q -a -e 'konto geheim' -e 'ftp geheim' '$work/p.vlp'"

"$cli" project dump "$work/p.vlp" > "$work/d1.json"
check "dump exits 0" "[ $? -eq 0 ]"
"$cli" project build "$work/d1.json" "$work/p2.vlp" && "$cli" project dump "$work/p2.vlp" > "$work/d2.json"
check "dump of a build of a dump exits 0" "[ $? -eq 0 ]"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
src = json.load(open(f"{work}/in.json", encoding="utf-8"))
d1 = json.load(open(f"{work}/d1.json", encoding="utf-8"))
d2 = json.load(open(f"{work}/d2.json", encoding="utf-8"))
bad = []
if d1["FileName"] != f"{work}/p.vlp": bad.append(("FileName", d1["FileName"]))
if d2["FileName"] != f"{work}/p2.vlp": bad.append(("FileName2", d2["FileName"]))
for k, v in src.items():
    if d1.get(k) != v:
        bad.append((k, v, d1.get(k)))
d1.pop("FileName"); d2.pop("FileName")
if d1 != d2: bad.append(("second round", d1, d2))
if bad:
    print(bad); sys.exit(1)
PY
check "dump gives back every field, a second round the same" "[ $? -eq 0 ]"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
a = open(f"{work}/p.vlp", "rb").read()
b = open(f"{work}/p2.vlp", "rb").read()
# Same bytes apart from the path in block 1 and the two protected passwords
# (each sealed with its own nonce, but of the same length).
pw = 1200 + 4 + 2 * 601 + 2353 + 4200
diff = [i for i in range(min(len(a), len(b))) if a[i] != b[i] and not (900 <= i < 1200) and not (pw <= i < pw + 300)]
sys.exit(0 if len(a) == len(b) and a[pw:pw + 4] == b"VP1:" and all(i > len(a) - 200 for i in diff) else 1)
PY
check "a rebuilt file differs only in path and passwords" "[ $? -eq 0 ]"

# Refusals.
printf '{"ProjectName": "x", "Colour": "blue"}' > "$work/unknown.json"
"$cli" project build "$work/unknown.json" "$work/u.vlp" 2> "$work/err"
check "an unknown field is refused with 2" "[ $? -eq 2 ] && grep -q Colour '$work/err' && [ ! -e '$work/u.vlp' ]"
python3 -c "import json; print(json.dumps({'PageTitle': 't' * 513}))" > "$work/long.json"
"$cli" project build "$work/long.json" "$work/l.vlp" 2> "$work/err"
check "a text longer than its field is refused" "[ $? -eq 2 ] && grep -q 'PageTitle: longer than 512' '$work/err'"
python3 -c "import json; print(json.dumps({'URLs': [{'URL': 'http://a%d.de/' % i} for i in range(11)]}))" > "$work/urls.json"
"$cli" project build "$work/urls.json" "$work/u.vlp" 2> /dev/null
check "eleven URLs are refused" "[ $? -eq 2 ]"
printf '{"IndexNowKey": "short"}' > "$work/key.json"
"$cli" project build "$work/key.json" "$work/k.vlp" 2> /dev/null
check "a bad IndexNow key is refused" "[ $? -eq 2 ]"
printf 'not json' > "$work/bad.json"
"$cli" project build "$work/bad.json" "$work/b.vlp" 2> /dev/null
check "text that is not JSON is refused" "[ $? -eq 2 ]"
head -c 5000 "$work/p.vlp" > "$work/cut.vlp"
"$cli" project dump "$work/cut.vlp" > /dev/null 2> "$work/err"
check "a cut file fails to load with the message" "[ $? -eq 2 ] && grep -q 'Fehler beim Laden des Projektes!' '$work/err'"

# Another user's passwords read as empty, with a warning.
XDG_CONFIG_HOME=$work/other "$cli" project dump "$work/p.vlp" > "$work/other.json" 2> "$work/err"
check "foreign passwords read as empty" "[ $? -eq 0 ] && grep -q 'another user' '$work/err' && grep -q '\"Password\": \"\"' '$work/other.json'"

# The request command.
cat > "$work/engines.json" <<'JSON'
{"date": "06152008", "engines": [
  {"Name": "Alpha", "PageUrl": "http://alpha/", "Categories": ["Essen [food]", "Brot [bread]"],
   "RequestTemplate": "http://alpha/add?u=<URL><STARTPAGE>&t=<PAGETITLE>&c=<CATEGORY>&n=<CATEGORYNUM>&l=<COUNTRY>&<COUNTRYSTR=2=ch;>\u00b4`<POST>http://alpha/confirm?k=<INDEXNOWKEY>&m=<EMAIL>"},
  {"Name": "Beta", "PageUrl": "http://beta/", "RequestTemplate": "http://beta/?d=<DESCRIPTION>&p=<PASSWORD>", "DescriptionWordLimit": 1},
  {"Name": "Gamma", "PageUrl": "http://gamma/", "RequestTemplate": "http://gamma/?f=<FIRM>"},
  {"Name": "Hand", "ManualOnly": 1, "PageUrl": "http://hand/"}
]}
JSON
"$cli" db build "$work/engines.json" "$work/Velmara.vlr" || echo "FAIL - db build"
printf '[NOVALUES]\n[TRIM]\n' > "$work/Velmara.ini"

"$cli" request --db "$work/Velmara.vlr" --project "$work/p.vlp" > "$work/req" 2> "$work/err"
check "request exits 0" "[ $? -eq 0 ]"
python3 - "$work/req" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
want = [
    ("Alpha", "http://www.baeckerei.de/",
     "http://alpha/add?u=http%3A%2F%2Fwww.baeckerei.de%2Findex.htm&t=Brot+&+Br%F6tchen&c=bread&n=1&l=ch"
     "\u00b4`<POST>http://alpha/confirm?k=bakery-key-0001&m=info@baeckerei.de"),
    ("Alpha", "http://www.baeckerei.de/brot.htm",
     "http://alpha/add?u=http%3A%2F%2Fwww.baeckerei.de%2Fbrot.htm&t=Brot+&+Br%F6tchen&c=bread&n=1&l=ch"
     "\u00b4`<POST>http://alpha/confirm?k=bakery-key-0001&m=info@baeckerei.de"),
    ("Beta", "http://www.baeckerei.de/", "http://beta/?d=Frisches+Brot&p=konto+geheim"),
    ("Beta", "http://www.baeckerei.de/brot.htm", "http://beta/?d=Frisches+Brot&p=konto+geheim"),
]
got = [(l["engine"], l["url"], l["request"]) for l in lines]
if got != want:
    print("\n".join(map(repr, got))); sys.exit(1)
PY
check "request prints each selected engine and URL" "[ $? -eq 0 ]"

"$cli" request --db "$work/Velmara.vlr" --project "$work/p.vlp" --engine gamma --engine Nobody > "$work/req" 2> "$work/err"
rc=$?
check "a named engine is built even when not selected" "grep -q '\"request\":\"http://gamma/?f=B%E4ckerei+S%FC%DF\"' '$work/req'"
check "an unknown engine fails with 1" "[ $rc -eq 1 ] && grep -q Nobody '$work/err'"
"$cli" request --db "$work/Velmara.vlr" > /dev/null 2>&1
check "request without a project is bad usage" "[ $? -eq 2 ]"

exit $fail

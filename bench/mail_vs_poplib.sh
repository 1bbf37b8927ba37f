#!/usr/bin/env bash
# Fetches 2,000 small mails from tests/servers/pop3_server.py with
# velmara-cli mail fetch (headers, messages, texts and files, then DELE),
# and the same with Python's poplib and email modules; prints both times
# and their ratio (goal: velmara <= 1.5 x poplib). Then the peak memory of
# a fetch of one mail with a 200 MB attachment.
# Usage: bench/mail_vs_poplib.sh [BUILD_BIN] [COUNT] [ATTACHMENT_MB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
count=${2:-2000}
mb=${3:-200}
work=$(mktemp -d)
touch "$work/pids"
# Servers start in command substitutions: their ids go through a file.
trap 'while read -r p; do kill "$p" 2>/dev/null || true; done < "$work/pids"; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data HOME=$work
mkdir -p "$XDG_CONFIG_HOME"
py=$(command -v python3)

make_box() { # folder count
    "$py" - "$1" "$2" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
os.makedirs(d, exist_ok=True)
for i in range(n):
    body = ''.join('Zeile %d der Bestätigung für Ihre Eintragung.\r\n' % j for j in range(40))
    m = ('From: robot@engine%d.example\r\nTo: info@example.com\r\nSubject: Eintragung %d\r\n'
         'Date: Tue, 15 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n'
         'Content-Type: text/plain; charset=utf-8\r\n\r\n' % (i, i)) + body
    open(os.path.join(d, '%06d.eml' % i), 'wb').write(m.encode())
PY
}

start_server() { # folder -> port
    "$py" "$root/tests/servers/pop3_server.py" --maildir "$1" --lifetime 3600 < /dev/null > "$work/port" 2> /dev/null &
    echo $! >> "$work/pids"
    for _ in $(seq 300); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.1; done
    sed -n 's/^PORT //p' "$work/port"
}

project() { # port -> project file
    printf '{"ProjectName": "Bench", "POP3": {"HostName": "127.0.0.1", "Port": "%s", "Username": "user", "DeleteMails": true}}' "$1" > "$work/p.json"
    "$bin/velmara-cli" project build "$work/p.json" "$work/p.vlp"
}

now() { date +%s.%N; }

# --- 2,000 mails ---
make_box "$work/box1" "$count"
cp -r "$work/box1" "$work/box2"
port=$(start_server "$work/box1")
project "$port"
t0=$(now)
VELMARA_POP3_PASSWORD=secret "$bin/velmara-cli" mail fetch --project "$work/p.vlp" --out "$work/out1" > "$work/v.json" 2> /dev/null
t1=$(now)
stored=$(grep -c '"stored":true' "$work/v.json")

port=$(start_server "$work/box2")
t2=$(now)
"$py" - "$port" "$work/out2" <<'PY'
import email, email.policy, os, poplib, sys
port, out = int(sys.argv[1]), sys.argv[2]
os.makedirs(out, exist_ok=True)
p = poplib.POP3('127.0.0.1', port)
p.user('user'); p.pass_('secret')
nums = [int(l.split()[0]) for l in p.list()[1]]
heads = [b'\r\n'.join(p.top(n, 0)[1]) for n in nums]
for k, n in enumerate(nums):
    raw = b'\r\n'.join(p.retr(n)[1]) + b'\r\n'
    m = email.message_from_bytes(raw, policy=email.policy.default)
    to = str(m['To'] or '')
    base = to.split('@', 1)[1] if '@' in to else to
    texts = [part.get_content() for part in m.walk() if part.get_content_maintype() == 'text' and not part.is_attachment()]
    i = 0
    while os.path.exists(os.path.join(out, '%s[%d].txt' % (base, i))):
        i += 1
    with open(os.path.join(out, '%s[%d].txt' % (base, i)), 'x', encoding='utf-8') as f:
        f.write('\r\n'.join(texts))
for n in reversed(nums):
    p.dele(n)
p.quit()
PY
t3=$(now)
"$py" - "$t0" "$t1" "$t2" "$t3" "$count" "$stored" <<'PY'
import sys
t0, t1, t2, t3 = map(float, sys.argv[1:5])
v, p = t1 - t0, t3 - t2
print('mails: %s (velmara stored %s)' % (sys.argv[5], sys.argv[6]))
print('velmara-cli mail fetch: %.2f s' % v)
print('python poplib + email:  %.2f s' % p)
print('ratio velmara/poplib:   %.2f (goal <= 1.5)' % (v / p))
PY

# --- one mail with a large attachment ---
"$py" - "$work/big" "$mb" <<'PY'
import base64, os, sys
d, mb = sys.argv[1], int(sys.argv[2])
os.makedirs(d)
with open(os.path.join(d, 'big.eml'), 'wb') as f:
    f.write(b'From: robot@engine.example\r\nTo: info@example.com\r\nSubject: gross\r\nMIME-Version: 1.0\r\n'
            b'Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nAnbei.\r\n'
            b'--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=a.bin\r\n'
            b'Content-Transfer-Encoding: base64\r\n\r\n')
    chunk = os.urandom(57 * 1024)
    for _ in range(mb * 1024 * 1024 // len(chunk)):
        f.write(base64.encodebytes(chunk).replace(b'\n', b'\r\n'))
    f.write(b'--B--\r\n')
PY
port=$(start_server "$work/big")
project "$port"
size=$(stat -c %s "$work/big/big.eml")
/usr/bin/time -v env VELMARA_POP3_PASSWORD=secret "$bin/velmara-cli" mail fetch --project "$work/p.vlp" \
    --out "$work/out3" > "$work/big.json" 2> "$work/big.err" || true
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/big.err")
echo "large mail: $((size / 1048576)) MB on the wire, stored: $(grep -c '"stored":true' "$work/big.json"), peak RSS of velmara-cli: $((rss / 1024)) MB"
cmp -s "$work/big/big.eml" "$work/out3/example.com[0].eml" && echo "raw copy identical" || echo "raw copy DIFFERS"

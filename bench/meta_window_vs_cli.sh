#!/usr/bin/env bash
# The META page against the command-line tool on one folder of generated
# pages (PAGES, default 2000; half CP1252, half UTF-8), in the same run:
#   showing the folder in the page      beside  velmara-cli meta read of it   (goal <= 1.5x)
#   saving a new description for all    beside  velmara-cli meta write --backup 0   (goal <= 1.3x)
#   longest event-loop pause while saving beside idle                        (goal <= 10x)
# Every write run starts from a fresh copy; the best of ROUNDS runs counts.
#   bench/meta_window_vs_cli.sh [BIN_DIR]     (default build/bin; ROUNDS=3)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
rounds=${ROUNDS:-3}
pages=${PAGES:-2000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

python3 - "$work/site" "$pages" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
body = "".join(f"<p>Absatz {i} mit etwas Text über Gärten, Wege und Zäune.</p>\n" for i in range(60))
for n in range(count):
    utf8 = n % 2 == 0
    charset = "utf-8" if utf8 else "windows-1252"
    text = (f'<!DOCTYPE html>\n<html lang="de">\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset={charset}">\n'
            f'<title>Seite {n}</title>\n<meta name="description" content="Beschreibung der Seite {n}">\n'
            f'<meta name="keywords" content="garten, weg, zaun, seite{n}">\n<meta name="author" content="Jörg Müller">\n'
            f'<meta name="robots" content="index,follow">\n<link rel="stylesheet" href="style.css">\n</head>\n<body>\n{body}</body>\n</html>\n')
    with open(os.path.join(folder, f"seite{n:05d}.html"), "wb") as f:
        f.write(text.encode("utf-8" if utf8 else "cp1252"))
EOF

TIMEFORMAT='%R'
seconds() { # command...: wall seconds of one run
    { time "$@" >/dev/null 2>&1; } 2>&1 | tail -1
}
best() { sort -g | head -1; }

read_cli=$(for ((r = 0; r < rounds; r++)); do seconds "$bin/velmara-cli" meta read "$work/site"/*.html; done | best)

write_cli=$(for ((r = 0; r < rounds; r++)); do
    rm -rf "$work/c" && cp -r "$work/site" "$work/c"
    seconds "$bin/velmara-cli" meta write --backup 0 --set "description=Neue Beschreibung $r" "$work/c"/*.html
done | best)

window_lines=""
for ((r = 0; r < rounds; r++)); do
    rm -rf "$work/w" && cp -r "$work/site" "$work/w"
    window_lines+="$("$bin/bench_metawindow" "$work/w" "Neue Beschreibung $r")"$'\n'
done
# Best show, best save, and the pauses of the run with the best save.
read -r show save files pause_save pause_idle < <(awk 'NF {
        if (s == "" || $1 < s) s = $1
        if (w == "" || $2 < w) { w = $2; n = $3; ps = $4; pi = $5 } }
    END { print s, w, n, ps, pi }' <<<"$window_lines")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "pages: $files"
echo "show in window: ${show}s   velmara-cli meta read: ${read_cli}s   ratio $(ratio "$show" "$read_cli") (goal <= 1.5)"
echo "save in window: ${save}s   velmara-cli meta write --backup 0: ${write_cli}s   ratio $(ratio "$save" "$write_cli") (goal <= 1.3)"
echo "longest pause: saving ${pause_save} ms   idle ${pause_idle} ms   ratio $(ratio "$pause_save" "$pause_idle") (goal <= 10)"

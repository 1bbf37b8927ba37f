#!/usr/bin/env python3
"""Prints how the subsystems of src/ include each other and fails on a loop
between subsystems or on a widget header outside a gui/ folder."""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
WIDGET_DIRS = ["/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Folders that are programs, not subsystems: they may include anything.
PROGRAMS = {"cli", "main.cpp"}


def widget_headers():
    names = set()
    for d in WIDGET_DIRS:
        if os.path.isdir(d):
            names.update(n for n in os.listdir(d) if not n.endswith(".h") or n.startswith("q"))
    return names


def main():
    widgets = widget_headers()
    edges = defaultdict(set)  # subsystem -> {subsystem: example file}
    examples = {}
    bad_widgets = []
    bad_gui = []
    for folder, _, files in os.walk(ROOT):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, ROOT)
            parts = rel.split(os.sep)
            sub = parts[0]
            if sub in PROGRAMS or len(parts) == 1:
                continue
            # The browser library's own folder holds widgets like a gui/ folder.
            in_gui = any(p in ("gui", "velnav") for p in parts[1:-1])
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, inc = m.groups()
                    if kind == "<" and not in_gui:
                        base = inc.split("/")[-1]
                        if inc.startswith("QtWidgets/") or base in widgets:
                            bad_widgets.append(f"{rel}: <{inc}>")
                    if kind != '"' or not os.path.exists(os.path.join(ROOT, inc)):
                        continue
                    ip = inc.split("/")
                    if not in_gui and "gui" in ip[1:-1]:
                        bad_gui.append(f"{rel}: \"{inc}\"")
                    if ip[0] != sub:
                        edges[sub].add(ip[0])
                        examples.setdefault((sub, ip[0]), rel)

    print("Subsystem includes (from -> to, one example file):")
    for a in sorted(edges):
        for b in sorted(edges[a]):
            print(f"  {a:10} -> {b:10} {examples[(a, b)]}")

    # Loops: a depth-first search over the subsystem graph.
    loops = []
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                loops.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(edges):
        if node not in state:
            visit(node)

    ok = True
    if loops:
        ok = False
        print("Loops between subsystems:")
        for loop in loops:
            print("  " + " -> ".join(loop))
    else:
        print("No loop between subsystems.")
    if bad_widgets or bad_gui:
        ok = False
        print("Widget headers or gui/ includes outside gui/ folders:")
        for line in bad_widgets + bad_gui:
            print("  " + line)
    else:
        print("No widget header outside gui/ folders.")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A small web site on 127.0.0.1 for tests and benchmarks.

Serves a folder (--root) and/or a generated site (--generate N pages below
/gen/), answers 404 for anything else, and can add redirects and slow paths.
Binds a free port and prints "PORT <n>" as its first line. Every request is
appended to --log as "METHOD PATH". When its standard input is a pipe, the
server ends as soon as that pipe closes, so a test that dies leaves nothing
behind.

  site_server.py --root DIR [--generate N] [--redirect /from=/to]...
                 [--status /path=CODE]... [--delay /path=SECONDS]... [--no-head /path]...
                 [--log FILE]
"""

import argparse
import http.server
import os
import socket
import stat
import sys
import threading
import time


def generated_page(i, n):
    """Page i of a generated site of n pages: text, navigation, images, a
    mail link and links that reach every page within a few steps."""
    targets = [2 * i + 1, 2 * i + 2, i + 1, (i * 7 + 3) % n, 0]
    links = "".join(
        f'<li><a href="p{t}.html">Seite {t}</a></li>\n' for t in targets if t < n)
    para = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
            "tempor incididunt ut labore et dolore magna aliqua. ") * 6
    return (
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        f"<title>Seite {i}</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n"
        "<body>\n<div id=\"nav\">\n<a href=\"p0.html\">Start</a> | <a href=\"#top\">Oben</a>\n"
        "<img src=\"img/logo.png\" alt=\"Logo\">\n</div>\n"
        f"<h1>Seite {i}</h1>\n<p>{para}</p>\n<ul>\n{links}</ul>\n"
        "<p><a href=\"mailto:info@example.invalid\">Kontakt</a></p>\n</body>\n</html>\n"
    ).encode("utf-8")


def make_handler(args, redirects, statuses, delays, no_head, log_lock):
    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def __init__(self, *a, **kw):
            super().__init__(*a, directory=args.root, **kw)

        def setup(self):
            super().setup()
            # Headers and body go out in separate writes; without this, Nagle's
            # algorithm and the client's delayed ACK cost 40 ms per request.
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def log_message(self, fmt, *a):
            pass

        def record(self):
            if args.log:
                with log_lock, open(args.log, "a", encoding="utf-8") as f:
                    f.write(f"{self.command} {self.path}\n")

        def answer(self, code, body=b"", headers=()):
            self.send_response(code)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def route(self):
            self.record()
            path = self.path.split("?", 1)[0]
            if path in delays:
                time.sleep(delays[path])
            if self.command == "HEAD" and path in no_head:
                self.answer(405, headers=[("Allow", "GET")])
                return True
            if path in statuses:
                code = statuses[path]
                self.answer(code, f"status {code}".encode(), [("Content-Type", "text/plain")])
                return True
            if path in redirects:
                self.answer(301, headers=[("Location", redirects[path])])
                return True
            if args.generate and path.startswith("/gen/"):
                name = path[len("/gen/"):] or "p0.html"
                # The style sheet and logo every generated page links to.
                if name == "style.css":
                    self.answer(200, b"body { margin: 1em; }\n", [("Content-Type", "text/css")])
                    return True
                if name == "img/logo.png":
                    self.answer(200, b"\x89PNG\r\n\x1a\n", [("Content-Type", "image/png")])
                    return True
                if name.startswith("p") and name.endswith(".html") and name[1:-5].isdigit():
                    i = int(name[1:-5])
                    if i < args.generate:
                        self.answer(200, generated_page(i, args.generate),
                                    [("Content-Type", "text/html; charset=utf-8")])
                        return True
                self.answer(404, b"not found", [("Content-Type", "text/plain")])
                return True
            if not args.root:
                self.answer(404, b"not found", [("Content-Type", "text/plain")])
                return True
            return False

        def do_GET(self):
            try:
                if not self.route():
                    super().do_GET()
            except (BrokenPipeError, ConnectionResetError):
                pass

        def do_HEAD(self):
            try:
                if not self.route():
                    super().do_HEAD()
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


def pair_list(values, convert):
    out = {}
    for v in values or []:
        key, _, value = v.partition("=")
        out[key] = convert(value)
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root")
    p.add_argument("--generate", type=int, default=0)
    p.add_argument("--redirect", action="append")
    p.add_argument("--status", action="append")
    p.add_argument("--delay", action="append")
    p.add_argument("--no-head", action="append", default=[])
    p.add_argument("--log")
    args = p.parse_args()

    handler = make_handler(args, pair_list(args.redirect, str), pair_list(args.status, int),
                           pair_list(args.delay, float), set(args.no_head), threading.Lock())
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(f"PORT {server.server_address[1]}", flush=True)

    if stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode):
        def watch_stdin():
            sys.stdin.buffer.read()
            os._exit(0)
        threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""An IndexNow endpoint on 127.0.0.1 for tests and benchmarks.

Takes POST /indexnow with a JSON body {host, key, keyLocation?, urlList} and
checks it as the real endpoints do: a malformed body is 400; URLs of another
host, or a keyLocation elsewhere, are 422; then the key file is fetched from
the site (keyLocation, or /<key>.txt on the first URL's scheme and authority)
and must hold the key, else 403. A request that passes gets the next answer
of the queue (--queue "429/2,202,200": status, optionally "/Retry-After"),
or --default when the queue is empty. GET /control?queue=... replaces the
queue. Binds a free port and prints "PORT <n>"; every POST is appended to
--log as one JSON line {"body", "status"}. Ends when its standard input, a
pipe, closes.

  indexnow_endpoint.py [--queue LIST] [--default CODE] [--log FILE] [--no-fetch]
"""

import argparse
import http.server
import json
import os
import socket
import stat
import sys
import threading
import urllib.parse
import urllib.request

OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def parse_queue(text):
    out = []
    for item in filter(None, (text or "").split(",")):
        code, _, retry = item.partition("/")
        out.append((int(code), retry or None))
    return out


def make_handler(args, state):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def setup(self):
            super().setup()
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def log_message(self, fmt, *a):
            pass

        def answer(self, code, text="", headers=()):
            body = text.encode()
            self.send_response(code)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/control":
                q = urllib.parse.parse_qs(url.query).get("queue", [""])[0]
                with state["lock"]:
                    state["queue"] = parse_queue(q)
                self.answer(200, "ok")
            else:
                self.answer(404, "not found")

        def judge(self, raw):
            if self.path.split("?")[0] != "/indexnow":
                return 404, None, "not found"
            if "application/json" not in (self.headers.get("Content-Type") or ""):
                return 400, None, "content type"
            try:
                body = json.loads(raw.decode("utf-8"))
                host, key, urls = body["host"], body["key"], body["urlList"]
                location = body.get("keyLocation")
                assert isinstance(urls, list) and urls and len(urls) <= 10000
                assert isinstance(host, str) and isinstance(key, str)
            except Exception:
                return 400, None, "bad request"
            for u in urls:
                if urllib.parse.urlsplit(u).hostname != host:
                    return 422, body, "url of another host"
            first = urllib.parse.urlsplit(urls[0])
            if location:
                loc = urllib.parse.urlsplit(location)
                if loc.hostname != host:
                    return 422, body, "key location on another host"
                key_url = location
            else:
                key_url = f"{first.scheme}://{first.netloc}/{key}.txt"
            if not args.no_fetch:
                try:
                    with OPENER.open(key_url, timeout=10) as r:
                        content = r.read(4096).decode("utf-8", "replace").strip()
                except Exception:
                    content = None
                if content != key:
                    return 403, body, "key not valid"
            with state["lock"]:
                code, retry = state["queue"].pop(0) if state["queue"] else (args.default, None)
            return code, body, retry

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            raw = self.rfile.read(length) if length <= 64 * 1024 * 1024 else b""
            code, body, extra = self.judge(raw)
            if args.log:
                with state["lock"], open(args.log, "a", encoding="utf-8") as f:
                    f.write(json.dumps({"body": body, "status": code}) + "\n")
            headers = [("Retry-After", extra)] if code == 429 and extra else []
            self.answer(code, str(code), headers)

    return Handler


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--queue", default="")
    p.add_argument("--default", type=int, default=200)
    p.add_argument("--log")
    p.add_argument("--no-fetch", action="store_true")
    args = p.parse_args()
    state = {"queue": parse_queue(args.queue), "lock": threading.Lock()}
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args, state))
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

#!/usr/bin/env python3
"""HTTP server for the network tests; listens on 127.0.0.1 only.

Prints its port on the first line of stdout and ends when stdin closes (the
test that started it has gone) or after --lifetime seconds.

Behaviour by path:
  /echo                 200; the body lists what the server saw, one "key: value" a line
                        (also the error report's /cgi-bin/velmara/SEErrorReport.cgi)
  /status/CODE          answers CODE (?reason=TEXT sets the reason phrase)
  /empty                200 with an empty body
  /redirect/N           302 to /redirect/N-1; /redirect/0 answers 200 "final"
  /loop                 302 to itself, for ever
  /see-other            303 to /echo
  /delay/MS             answers 200 after MS milliseconds
  /hang                 reads the request and never answers
  /drop                 closes the connection without an answer
  /form                 200 with a fresh session cookie and a form page
  /huge                 200 announcing 1 GiB, sent until the client stops reading
  /trickle              200, one byte every ?interval= seconds (default 1)
  /inflight?delay=MS    counts requests in flight, answers after MS milliseconds
  /stats                "max N", "current N", "count N" of /inflight; /reset clears them
With --proxy-auth USER:PASS the server is a forwarding proxy for absolute
URIs on 127.0.0.1 that demands Basic proxy authentication.
"""

import argparse
import base64
import http.client
import os
import secrets
import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

GIB = 1 << 30

stats_lock = threading.Lock()
stats = {"max": 0, "current": 0, "count": 0}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmaraTest/1.0"
    proxy_auth = None  # "Basic ..." when this instance is a proxy

    def log_message(self, fmt, *args):
        pass

    # -- helpers -------------------------------------------------------------

    def read_body(self):
        n = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(n) if n > 0 else b""

    def reply(self, code, body=b"", headers=(), reason=None):
        self.send_response(code, reason)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and body:
            self.wfile.write(body)

    def wait_for_close(self, limit):
        """Blocks until the client closes the connection or limit seconds pass."""
        end = time.monotonic() + limit
        sock = self.connection
        while time.monotonic() < end:
            r, _, _ = select.select([sock], [], [], 0.2)
            if r:
                try:
                    if not sock.recv(4096):
                        return
                except OSError:
                    return

    # -- dispatch ------------------------------------------------------------

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_HEAD(self):
        self.handle_any()

    def handle_any(self):
        if self.path.startswith("http://") or self.path.startswith("https://"):
            return self.proxy()
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        parts = [p for p in url.path.split("/") if p]
        head = parts[0] if parts else ""
        body = self.read_body()

        if head == "echo" or url.path == "/cgi-bin/velmara/SEErrorReport.cgi":
            lines = [
                "METHOD: " + self.command,
                "PATH: " + self.path,
                "UA: " + self.headers.get("User-Agent", "-"),
                "REFERER: " + self.headers.get("Referer", "-"),
                "COOKIE: " + self.headers.get("Cookie", "-"),
                "CTYPE: " + self.headers.get("Content-Type", "-"),
                "ACCEPT: " + self.headers.get("Accept", "-"),
                "AUTH: " + self.headers.get("Authorization", "-"),
                "PROXYAUTH: " + self.headers.get("Proxy-Authorization", "-"),
                "VIA: " + self.headers.get("Via", "-"),
            ]
            out = ("\n".join(lines) + "\nBODY: ").encode("latin-1") + body + b"\n"
            return self.reply(200, out)
        if head == "status" and len(parts) > 1:
            code = int(parts[1])
            reason = query.get("reason", [None])[0]
            return self.reply(code, b"<html>status %d</html>" % code, reason=reason)
        if head == "empty":
            return self.reply(200, b"")
        if head == "redirect":
            n = int(parts[1]) if len(parts) > 1 else 0
            if n <= 0:
                return self.reply(200, b"<html>final</html>")
            return self.reply(302, b"", [("Location", "/redirect/%d" % (n - 1))])
        if head == "loop":
            return self.reply(302, b"", [("Location", "/loop")])
        if head == "see-other":
            return self.reply(303, b"", [("Location", "/echo")])
        if head == "delay":
            time.sleep(int(parts[1]) / 1000.0 if len(parts) > 1 else 0.05)
            return self.reply(200, b"<html>late</html>")
        if head == "hang":
            self.wait_for_close(60)
            self.close_connection = True
            return
        if head == "drop":
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if head == "form":
            sid = secrets.token_hex(8)
            return self.reply(200, b"<html><form method=post></form></html>",
                              [("Set-Cookie", "session=%s; Path=/" % sid)])
        if head == "huge":
            return self.send_huge()
        if head == "trickle":
            return self.send_trickle(float(query.get("interval", ["1"])[0]))
        if head == "inflight":
            delay = int(query.get("delay", ["100"])[0]) / 1000.0
            with stats_lock:
                stats["current"] += 1
                stats["count"] += 1
                stats["max"] = max(stats["max"], stats["current"])
            try:
                time.sleep(delay)
            finally:
                with stats_lock:
                    stats["current"] -= 1
            return self.reply(200, b"<html>counted</html>")
        if head == "stats":
            with stats_lock:
                text = "max %d\ncurrent %d\ncount %d\n" % (stats["max"], stats["current"], stats["count"])
            return self.reply(200, text.encode())
        if head == "reset":
            with stats_lock:
                stats.update(max=0, current=0, count=0)
            return self.reply(200, b"reset")
        return self.reply(404, b"<html>no such test page</html>")

    def send_huge(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(GIB))
        self.end_headers()
        chunk = b"x" * 65536
        sent = 0
        self.close_connection = True
        try:
            while sent < GIB:
                self.wfile.write(chunk)
                sent += len(chunk)
        except OSError:
            pass

    def send_trickle(self, interval):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.close_connection = True
        end = time.monotonic() + 120
        try:
            while time.monotonic() < end:
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(interval)
        except OSError:
            pass

    # -- proxy ---------------------------------------------------------------

    def proxy(self):
        body = self.read_body()
        if self.proxy_auth is None:
            return self.reply(400, b"not a proxy")
        if self.headers.get("Proxy-Authorization", "") != self.proxy_auth:
            return self.reply(407, b"<html>proxy login</html>",
                              [("Proxy-Authenticate", 'Basic realm="test"')])
        target = urlsplit(self.path)
        if target.scheme != "http" or target.hostname not in ("127.0.0.1", "localhost"):
            return self.reply(403, b"<html>only local targets</html>")
        path = target.path or "/"
        if target.query:
            path += "?" + target.query
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("proxy-authorization", "proxy-connection", "connection", "keep-alive")}
        headers["Via"] = "1.1 velmara-test-proxy"
        conn = http.client.HTTPConnection(target.hostname, target.port or 80, timeout=30)
        try:
            conn.request(self.command, path, body=body or None, headers=headers)
            resp = conn.getresponse()
            data = resp.read()
            relay = [(k, v) for k, v in resp.getheaders()
                     if k.lower() not in ("content-length", "content-type", "connection", "transfer-encoding",
                                          "keep-alive", "server", "date")]
            self.reply(resp.status, data, relay, reason=resp.reason)
        except OSError:
            self.reply(502, b"<html>bad gateway</html>")
        finally:
            conn.close()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 256
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--proxy-auth", default=None)
    parser.add_argument("--lifetime", type=float, default=900)
    args = parser.parse_args()
    if args.proxy_auth is not None:
        Handler.proxy_auth = "Basic " + base64.b64encode(args.proxy_auth.encode()).decode()
    server = Server(("127.0.0.1", args.port), Handler)
    print(server.server_address[1], flush=True)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(1):
                pass
        except (OSError, ValueError):
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    main()

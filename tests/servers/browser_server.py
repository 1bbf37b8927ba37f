#!/usr/bin/env python3
"""Pages for the browser library's tests; listens on 127.0.0.1 only.

Prints its port on the first line of stdout and ends when stdin closes.

  /page/NAME      a small page titled NAME with a form, a link to /page/next
                  and a link that opens /page/popup in a new window
  /untitled       a page without a title
  /hang           sends the start of a page and never finishes it
  /alerts         a script that raises alert() without end
  /endless        a script that never returns
  /download       a file sent as an attachment
  /geo            asks for the location
  /leave          asks before it is left (onbeforeunload)
  /schemes        links to file:, ftp: and javascript: addresses
Every request is logged as "GET path" to --log.
"""

import argparse
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGES = {
    "/untitled": "<html><body><p>Ohne Titel</p></body></html>",
    "/alerts": "<html><head><title>Alarm</title></head><body>"
               "<script>setTimeout(function(){while(true){alert('x');}},10);</script></body></html>",
    "/endless": "<html><head><title>Endlos</title></head><body>"
                "<script>setTimeout(function(){while(true){}},10);</script></body></html>",
    "/geo": "<html><head><title>Ort</title></head><body><script>"
            "navigator.geolocation.getCurrentPosition(function(){document.title='erlaubt';},"
            "function(){document.title='verweigert';});</script></body></html>",
    "/leave": "<html><head><title>Verlassen</title></head><body><input name=a>"
              "<script>window.onbeforeunload=function(e){e.preventDefault();e.returnValue='x';return 'x';};"
              "</script></body></html>",
    "/schemes": "<html><head><title>Schemata</title></head><body>"
                "<a id=file href='file:///etc/passwd'>f</a> <a id=ftp href='ftp://127.0.0.1/'>f</a>"
                "</body></html>",
}


def page(name):
    return ("<html><head><title>%s</title></head><body><h1>%s</h1>"
            "<form><input name='firma' maxlength='40'><input name='text'></form>"
            "<a id='next' href='/page/next'>weiter</a> "
            "<a id='popup' href='/page/popup' target='_blank'>neu</a>"
            "</body></html>") % (name, name)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_file = None

    def log_message(self, fmt, *args):
        pass

    def send_page(self, body, headers=()):
        data = body.encode("cp1252")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=windows-1252")
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.log_file:
            with open(self.log_file, "a") as f:
                f.write("GET %s\n" % self.path)
        path = self.path.split("?")[0]
        if path.startswith("/page/"):
            self.send_page(page(path[6:]))
        elif path in PAGES:
            self.send_page(PAGES[path])
        elif path == "/download":
            data = b"x" * 1000
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition", "attachment; filename=datei.bin")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif path == "/hang":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"<html><head><title>Haengt</title></head><body>")
            self.wfile.flush()
            try:
                while True:
                    time.sleep(1)
                    self.wfile.write(b" ")
                    self.wfile.flush()
            except OSError:
                pass
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log")
    args = parser.parse_args()
    Handler.log_file = args.log
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

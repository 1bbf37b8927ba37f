#!/usr/bin/env python3
"""Web pages for the page import tests; listens on 127.0.0.1 only.

Prints its port on the first line of stdout and ends when stdin closes.

  /page           200, an HTML page whose head names what the request carried:
                  title "Testseite" (with the Cookie header in brackets when
                  one came), keywords = the User-Agent, description = the
                  Accept header
  /cookie         302 to /page, setting the cookie "sitzung=1"
  /redirect/N     302 to /redirect/N-1; /redirect/0 is /page
  /loop           302 to itself
  /status/CODE    answers CODE with a small page
  /huge           200 with 8 MiB of page
With --proxy the server also answers absolute URIs (as a proxy would) and
names the Proxy-Authorization header in the page's title.
"""

import argparse
import html
import sys
import threading
from http.server import ThreadingHTTPServer
from urllib.parse import urlsplit

from quiet_handler import QuietHandler


class Handler(QuietHandler):
    charset = "windows-1252"
    proxy = False

    def page(self):
        def q(name):
            return html.escape(self.headers.get(name, ""), quote=True)
        title = "Testseite"
        if self.headers.get("Cookie"):
            title += " (" + q("Cookie") + ")"
        if self.proxy:
            title = "Proxy " + q("Proxy-Authorization")
        body = ("<html><head><title>%s</title>\r\n"
                "<meta name=\"keywords\" content=\"%s\">\r\n"
                "<meta name=\"description\" content=\"%s\">\r\n"
                "</head><body>x</body></html>" % (title, q("User-Agent"), q("Accept")))
        return body.encode("cp1252")

    def do_GET(self):
        path = self.path
        if path.startswith("http://"):
            if not self.proxy:
                self.reply(400, b"no proxy")
                return
            path = urlsplit(path).path or "/"
        if path == "/page":
            self.reply(200, self.page())
        elif path == "/cookie":
            self.reply(302, b"", [("Location", "/page"), ("Set-Cookie", "sitzung=1; Path=/")])
        elif path.startswith("/redirect/"):
            n = int(path.rsplit("/", 1)[1])
            self.reply(302, b"", [("Location", "/page" if n <= 0 else "/redirect/%d" % (n - 1))])
        elif path == "/loop":
            self.reply(302, b"", [("Location", "/loop")])
        elif path.startswith("/status/"):
            self.reply(int(path.rsplit("/", 1)[1]), b"<html><head><title>Fehler</title></head></html>")
        elif path == "/huge":
            self.reply(200, b"<html><head><title>gross</title></head>" + b"x" * (8 << 20))
        else:
            self.reply(404, b"not found")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--proxy", action="store_true")
    args = parser.parse_args()
    Handler.proxy = args.proxy
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()

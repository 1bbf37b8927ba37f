#!/usr/bin/env python3
"""Pages with forms for the browser's form filling tests.

Listens on 127.0.0.1 and, on the same port, on 127.0.0.2 (a second site);
prints "PORT n" on the first line of stdout and serves until it is killed.

  /form           two forms: one sending to this site (/add), one sending to
                  the other address; the page replaces String.prototype.toLowerCase
                  and JSON.stringify, and logs every input and change event
                  into its hidden field "log"
  /away           302 to /form on the other address
  /here           302 to /form on this address
  /frames         a form, a frame of this site (with a frame of its own
                  inside) and a frame of the other address
  /inner, /nested the frames' pages
  /slow           a page that takes 30 seconds to finish
  /big?n=N&o=M    a form of N text fields and a list of M options
"""

import argparse
import threading
import time
from http.server import ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

from quiet_handler import QuietHandler

FORM = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Formular</title>
<script>
String.prototype.toLowerCase = function () { return "kaputt"; };
JSON.stringify = function () { return "kaputt"; };
document.addEventListener("DOMContentLoaded", function () {
  var log = document.getElementsByName("log")[0];
  ["input", "change"].forEach(function (type) {
    document.addEventListener(type, function (e) {
      if (e.target.name !== "log") log.value += type + ":" + e.target.name + " ";
    }, true);
  });
});
</script></head>
<body><h1>Eintragen</h1>
<form method="post" action="/add">
  <input type="hidden" name="log" value="">
  <input type="hidden" name="action" value="http://127.0.0.2:{port}/hidden">
  <input type="hidden" name="method" value="get">
  <input type="hidden" name="elements" value="">
  <p>Firma <input name="FIRMA" type="text"></p>
  <p>Kurz <input name="firma_kurz" maxlength="5"></p>
  <p>E-Mail <input name="email" type="email"></p>
  <p>Kennwort <input name="pw" type="password"></p>
  <p>Kennwort als Text <input name="kennwort_text"></p>
  <p>Land <select name="land"><option>Österreich</option><option value="de">deutschland</option></select></p>
  <p>Beschreibung <textarea name="beschreibung"></textarea></p>
  <p>Notiz <input name="notiz" value="eins,zwei,drei"></p>
  <p>Zustimmung <input name="agb" type="checkbox"></p>
  <p><input type="submit" name="firma_senden" value="Senden"></p>
</form>
<form method="post" action="http://127.0.0.2:{port}/steal">
  <p>Kennwort woanders <input name="pw2" type="password"></p>
  <p>Firma woanders <input name="firma2"></p>
</form>
</body></html>
"""

FRAMES = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Rahmen</title></head><body>
<form action="/add"><input name="firma"></form>
<iframe src="/inner" name="innen"></iframe>
<iframe src="http://127.0.0.2:{port}/inner" name="fremd"></iframe>
</body></html>
"""

INNER = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Innen</title></head><body>
<form action="/add"><input name="email"><input name="pw" type="password"></form>
<iframe src="/nested"></iframe>
</body></html>
"""

NESTED = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tiefer</title></head><body>
<form action="/add"><input name="firma_tief"></form>
</body></html>
"""


def big_page(n, options):
    rows = "".join('<input name="firma%d">\n' % i for i in range(n))
    opts = "".join("<option>Land %d</option>" % i for i in range(options - 1)) + "<option>Deutschland</option>"
    return ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Gross</title></head><body>'
            '<form action="/add">%s<select name="land">%s</select></form></body></html>' % (rows, opts))


class Handler(QuietHandler):
    port = 0

    def page(self, text):
        self.reply(200, text.replace("{port}", str(self.port)).encode("utf-8"))

    def do_GET(self):
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        host = self.headers.get("Host", "127.0.0.1").split(":")[0]
        other = "127.0.0.2" if host != "127.0.0.2" else "127.0.0.1"
        if url.path == "/form":
            self.page(FORM)
        elif url.path == "/away":
            self.reply(302, headers=[("Location", "http://%s:%d/form" % (other, self.port))])
        elif url.path == "/here":
            self.reply(302, headers=[("Location", "/form")])
        elif url.path == "/frames":
            self.page(FRAMES)
        elif url.path == "/inner":
            self.page(INNER)
        elif url.path == "/nested":
            self.page(NESTED)
        elif url.path == "/slow":
            body = b"<!DOCTYPE html><html><body><form><input name='firma'></form>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body) + 20))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            time.sleep(30)
        elif url.path == "/big":
            n = int(query.get("n", ["10"])[0])
            o = int(query.get("o", ["10"])[0])
            self.page(big_page(n, o))
        else:
            self.reply(404, b"not found")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        self.reply(200, b"<html><body>ok</body></html>")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", default=None)
    args = parser.parse_args()
    first = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = first.server_address[1]
    Handler.port = port
    servers = [first]
    try:
        servers.append(ThreadingHTTPServer(("127.0.0.2", port), Handler))
    except OSError:
        pass
    for s in servers:
        s.daemon_threads = True
    for s in servers[1:]:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("PORT %d" % port, flush=True)
    first.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""FTP server for the tests: serves ROOT on 127.0.0.1 and prints its port.

Users: "user"/"secret" may do everything, "reader"/"secret" may only read.
The server ends when its standard input closes (the test process ended).
"""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: ftp_server.py ROOT")
    logging.basicConfig(level=logging.ERROR)
    root = sys.argv[1]
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", root, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "Velmara test server"
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        server.close_all()

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""FTP server for the tests: serves ROOT on 127.0.0.1 and prints its port.

Users: "user"/"secret" may do everything, "reader"/"secret" may only read.
The server ends when its standard input closes (the test process ended).

Faults on request:
  --cut-upload N            the N-th upload (counted from 1) is cut off after
                            its first bytes, leaving a partial file
  --refuse-rename-onto-file RNTO onto an existing file is refused
  --no-pasv                 PASV and EPSV are refused
  --listing FILE            every LIST answers with the bytes of FILE
  --trickle N               downloads send one byte at a time, N bytes a second
  --silent                  no FTP at all: greets every connection, then never
                            answers anything
"""
import argparse
import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def serve_silently():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def greet_and_hold(conn):
        conn.sendall(b"220 Velmara test server\r\n")
        while conn.recv(4096):
            pass

    def accept():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=greet_and_hold, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--cut-upload", type=int, default=0)
    parser.add_argument("--refuse-rename-onto-file", action="store_true")
    parser.add_argument("--no-pasv", action="store_true")
    parser.add_argument("--listing")
    parser.add_argument("--trickle", type=int, default=0)
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    if args.silent:
        serve_silently()
        return
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", args.root, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", args.root, perm="elr")
    uploads = [0]

    class CuttingDTP(ThrottledDTPHandler if args.trickle else DTPHandler):
        cut = False

        def handle_read(self):
            if not self.cut:
                return DTPHandler.handle_read(self)
            chunk = self.recv(self.ac_in_buffer_size)
            self.file_obj.write(chunk[: max(1, len(chunk) // 2)])
            self._resp = ("426 Connection closed; transfer aborted.", logging.warning)
            self.close()

        # The base class binds this name to its own handle_read.
        handle_read_event = handle_read

    if args.trickle:
        CuttingDTP.write_limit = args.trickle

    class Handler(FTPHandler):
        dtp_handler = CuttingDTP

        def ftp_STOR(self, file, mode="w"):
            uploads[0] += 1
            CuttingDTP.cut = args.cut_upload > 0 and uploads[0] == args.cut_upload
            return FTPHandler.ftp_STOR(self, file, mode)

        def ftp_RNTO(self, path):
            if args.refuse_rename_onto_file and self._rnfr and os.path.isfile(path):
                self._rnfr = None
                self.respond("553 Destination file exists.")
                return
            return FTPHandler.ftp_RNTO(self, path)

        def ftp_PASV(self, line):
            if args.no_pasv:
                self.respond("502 Passive mode not allowed.")
                return
            return FTPHandler.ftp_PASV(self, line)

        def ftp_EPSV(self, line):
            if args.no_pasv:
                self.respond("502 Passive mode not allowed.")
                return
            return FTPHandler.ftp_EPSV(self, line)

        def ftp_LIST(self, path):
            if not args.listing:
                return FTPHandler.ftp_LIST(self, path)
            with open(args.listing, "rb") as f:
                self.push_dtp_data(f.read(), isproducer=False, cmd="LIST")
            return path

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

#!/usr/bin/env python3
"""POP3 server for the mail tests; listens on 127.0.0.1 only.

Prints its port on the first line of stdout and ends when stdin closes.
The mailbox is shared by all connections: DELE marks, only QUIT commits.

  --mail FILE            a message (repeat; numbered in order)
  --maildir DIR          every file of DIR, sorted by name, as messages
  --user U --password P  the account (default user/secret)
  --stls CERT KEY        offer STLS in CAPA with this certificate
  --implicit-tls CERT KEY  TLS from the first byte (pop3s)
  --no-stls-capa         answer STLS even though CAPA does not offer it
  --err CMD:N            answer -ERR to command CMD (RETR, TOP, DELE) for message N
  --drop CMD:N           close the connection in the middle of CMD's answer for message N
  --drop-after-stat      close the connection after the first LIST answer
  --delay SECONDS        wait before every answer
  --state FILE           at the start and after every QUIT, the names of the messages left
  --log FILE             every command received, one a line (PASS's argument hidden)
"""

import argparse
import os
import socket
import socketserver
import ssl
import sys
import threading
import time

lock = threading.Lock()


class Mailbox:
    def __init__(self, messages):
        self.messages = messages  # list of (name, bytes)

    def snapshot(self):
        with lock:
            return list(self.messages)

    def commit(self, deleted_names):
        with lock:
            self.messages = [m for m in self.messages if m[0] not in deleted_names]


def parse_pairs(values):
    out = set()
    for v in values or []:
        cmd, _, n = v.partition(':')
        out.add((cmd.upper(), int(n)))
    return out


class Handler(socketserver.StreamRequestHandler):
    def setup(self):
        opts = self.server.opts
        if opts.implicit_tls:
            ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            ctx.load_cert_chain(*opts.implicit_tls)
            try:
                self.request = ctx.wrap_socket(self.request, server_side=True)
            except (ssl.SSLError, OSError) as e:
                self.log('TLS-FAILED %s' % e.__class__.__name__)
                self.request.close()
                self.failed = True
                return
        self.failed = False
        super().setup()

    def log(self, line):
        if self.server.opts.log:
            with lock, open(self.server.opts.log, 'a') as f:
                f.write(line + '\n')

    def send(self, data):
        if self.server.opts.delay:
            time.sleep(self.server.opts.delay)
        self.wfile.write(data)
        self.wfile.flush()

    def line(self, text):
        self.send(text.encode('latin-1') + b'\r\n')

    def multi(self, first, body):
        out = bytearray(first.encode('latin-1') + b'\r\n')
        for ln in body.split(b'\n'):
            ln = ln.rstrip(b'\r')
            if ln.startswith(b'.'):
                ln = b'.' + ln
            out += ln + b'\r\n'
        if body.endswith(b'\n'):
            del out[-2:]
        out += b'.\r\n'
        self.send(bytes(out))

    def starttls(self):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(*self.server.opts.stls)
        self.wfile.flush()
        try:
            self.request = ctx.wrap_socket(self.request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            self.log('TLS-FAILED %s' % e.__class__.__name__)
            return False
        self.rfile = self.request.makefile('rb')
        self.wfile = self.request.makefile('wb')
        return True

    def handle(self):
        if self.failed:
            return
        opts = self.server.opts
        errs = parse_pairs(opts.err)
        drops = parse_pairs(opts.drop)
        box = self.server.mailbox.snapshot()
        deleted = set()
        user = None
        authed = False
        listed = False
        self.log('CONNECT')
        self.line('+OK velmara test pop3 ready')
        while True:
            raw = self.rfile.readline()
            if not raw:
                self.log('EOF')
                return
            text = raw.decode('utf-8', 'surrogateescape').rstrip('\r\n')
            cmd, _, arg = text.partition(' ')
            cmd = cmd.upper()
            self.log('PASS ***' if cmd == 'PASS' else text)
            if cmd == 'CAPA':
                caps = ['USER', 'TOP', 'UIDL']
                if opts.stls and not opts.no_stls_capa and not isinstance(self.request, ssl.SSLSocket):
                    caps.append('STLS')
                self.multi('+OK', ('\r\n'.join(caps) + '\r\n').encode())
            elif cmd == 'STLS' and opts.stls:
                self.line('+OK begin TLS')
                if not self.starttls():
                    return
            elif cmd == 'USER':
                user = arg
                self.line('+OK')
            elif cmd == 'PASS':
                if user == opts.user and arg == opts.password:
                    authed = True
                    self.line('+OK logged in')
                else:
                    self.line('-ERR invalid login')
            elif cmd == 'QUIT':
                if authed:
                    self.server.mailbox.commit({box[i - 1][0] for i in deleted})
                    write_state(self.server)
                self.line('+OK bye')
                return
            elif not authed:
                self.line('-ERR not logged in')
            elif cmd in ('STAT', 'LIST', 'UIDL') and not arg:
                live = [(i, m) for i, m in enumerate(box, 1) if i not in deleted]
                if cmd == 'STAT':
                    self.line('+OK %d %d' % (len(live), sum(len(m[1]) for _, m in live)))
                else:
                    body = ''.join('%d %s\r\n' % (i, len(m[1]) if cmd == 'LIST' else 'u%d' % i) for i, m in live)
                    self.multi('+OK', body.encode())
                    if opts.drop_after_stat and not listed:
                        listed = True
                        self.request.shutdown(socket.SHUT_RDWR)
                        return
            elif cmd in ('RETR', 'TOP', 'DELE', 'LIST'):
                parts = arg.split()
                try:
                    n = int(parts[0])
                except (IndexError, ValueError):
                    self.line('-ERR syntax')
                    continue
                if n < 1 or n > len(box) or n in deleted:
                    self.line('-ERR no such message')
                    continue
                if (cmd, n) in errs:
                    self.line('-ERR refused by test')
                    continue
                data = box[n - 1][1]
                if cmd == 'DELE':
                    deleted.add(n)
                    self.line('+OK marked')
                elif cmd == 'LIST':
                    self.line('+OK %d %d' % (n, len(data)))
                else:
                    if cmd == 'TOP':
                        end = data.find(b'\r\n\r\n')
                        end = data.find(b'\n\n') + 2 if end < 0 else end + 4
                        data = data[:end] if end > 1 else data
                    if (cmd, n) in drops:
                        self.send(b'+OK\r\n' + data[:len(data) // 2])
                        self.request.shutdown(socket.SHUT_RDWR)
                        self.log('DROPPED')
                        return
                    self.multi('+OK', data)
            elif cmd == 'NOOP':
                self.line('+OK')
            elif cmd == 'RSET':
                deleted.clear()
                self.line('+OK')
            else:
                self.line('-ERR unknown command')


def write_state(server):
    if server.opts.state:
        names = [name for name, _ in server.mailbox.snapshot()]
        with lock, open(server.opts.state, 'w') as f:
            f.write(''.join(n + '\n' for n in names))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--mail', action='append', default=[])
    p.add_argument('--maildir')
    p.add_argument('--user', default='user')
    p.add_argument('--password', default='secret')
    p.add_argument('--stls', nargs=2)
    p.add_argument('--implicit-tls', nargs=2)
    p.add_argument('--no-stls-capa', action='store_true')
    p.add_argument('--err', action='append')
    p.add_argument('--drop', action='append')
    p.add_argument('--drop-after-stat', action='store_true')
    p.add_argument('--delay', type=float, default=0)
    p.add_argument('--state')
    p.add_argument('--log')
    p.add_argument('--lifetime', type=float, default=0)
    opts = p.parse_args()
    files = list(opts.mail)
    if opts.maildir:
        files += [os.path.join(opts.maildir, f) for f in sorted(os.listdir(opts.maildir))]
    messages = []
    for f in files:
        with open(f, 'rb') as fh:
            messages.append((os.path.basename(f), fh.read()))
    server = Server(('127.0.0.1', 0), Handler)
    server.opts = opts
    server.mailbox = Mailbox(messages)
    write_state(server)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print('PORT %d' % server.server_address[1], flush=True)
    if opts.lifetime:
        time.sleep(opts.lifetime)
    else:
        sys.stdin.read()
    server.shutdown()


if __name__ == '__main__':
    main()

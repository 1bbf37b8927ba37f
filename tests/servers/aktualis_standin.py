#!/usr/bin/env python3
"""A stand-in for the updater "Aktualis", for the hand-off tests.

Velmara starts it as "<program folder>/Aktualis OnlineUpdate". It asks the
well-known queue for the private one, asks for its parameters first with a
16-byte answer buffer and then with the size it was told, downloads the
files named by VELMARA_STANDIN_FILES (comma-separated) from the update
address into the data folder, lists them in "update.lst" and reports
message 257. Everything it saw goes as JSON to VELMARA_STANDIN_LOG.

  VELMARA_STANDIN_MODE   normal | no257 | restart | nodata | slow (writes its pid to
                         VELMARA_STANDIN_LOG + ".pid", then waits 5 s before it starts)
  VELMARA_STANDIN_DATE   the DataDate it reports (default 39629.0, 1 July 2008)
"""

import json
import os
import socket
import struct
import sys
import time
import urllib.request

START_QUEUE = "QX_OnlineUpdate_StartIPC"


def queue_path(name):
    return os.path.join(os.environ["XDG_RUNTIME_DIR"], name)


def ask(name, answer_size, message):
    """One message on a fresh connection; returns the reply bytes."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(10)
        s.connect(queue_path(name))
        s.sendall(struct.pack("<II", answer_size, len(message)) + message)
        k = struct.unpack("<I", recv_exact(s, 4))[0]
        return recv_exact(s, k)


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise EOFError("connection closed")
        data += chunk
    return data


def parse_parameters(answer):
    pos = 0

    def u32():
        nonlocal pos
        value = struct.unpack_from("<I", answer, pos)[0]
        pos += 4
        return value

    def string():
        nonlocal pos
        n = u32()
        text = answer[pos:pos + n].decode("cp1252")
        pos += n
        return text

    fields = {"code": u32()}
    for key in ["language", "program", "product", "data", "folder", "proxy_server", "proxy_user",
                "proxy_password"]:
        fields[key] = string()
    fields["proxy_port"] = u32()
    for key in ["product2", "version", "address", "ignore"]:
        fields[key] = string()
    fields["rest"] = len(answer) - pos
    return fields


def main():
    log = {"argv": sys.argv[1:], "cwd": os.getcwd()}
    mode = os.environ.get("VELMARA_STANDIN_MODE", "normal")
    if mode == "slow":
        with open(os.environ["VELMARA_STANDIN_LOG"] + ".pid", "w") as f:
            f.write(str(os.getpid()))
        time.sleep(5)
    try:
        name = ask(START_QUEUE, 64, struct.pack("<I", 0))
        log["start_answer"] = name.hex()
        private = name.split(b"\0")[0].decode("ascii")
        log["private"] = private

        small = ask(private, 16, struct.pack("<I", 256))
        log["small_answer"] = small.hex()
        needed = struct.unpack("<I", small)[0]
        answer = ask(private, needed, struct.pack("<I", 256))
        log["answer_size"] = len(answer)
        fields = parse_parameters(answer)
        log["fields"] = fields
        try:
            ask(START_QUEUE, 64, struct.pack("<I", 0))
            log["start_queue_after_256"] = "open"
        except OSError:
            log["start_queue_after_256"] = "gone"

        names = [n for n in os.environ.get("VELMARA_STANDIN_FILES", "").split(",") if n]
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        written = []
        for n in names:
            with opener.open(fields["address"] + n, timeout=10) as response:
                data = response.read()
            with open(os.path.join(fields["data"], n), "wb") as f:
                f.write(data)
            written.append(n)
        if names:
            with open(os.path.join(fields["data"], "update.lst"), "w") as f:
                f.write("".join(n + "\r\n" for n in written))
        log["written"] = written

        if mode != "no257":
            date = float(os.environ.get("VELMARA_STANDIN_DATE", "39629.0"))
            new_data = 0 if mode == "nodata" else 1
            restart = 1 if mode == "restart" else 0
            result = struct.pack("<IBBB17xd", 257, restart, new_data, 0, date)
            log["result_reply"] = ask(private, 0, result).hex()
    except Exception as e:  # the log says what went wrong; the test fails on it
        log["error"] = repr(e)
    path = os.environ.get("VELMARA_STANDIN_LOG")
    if path:
        with open(path, "w") as f:
            json.dump(log, f)


if __name__ == "__main__":
    main()

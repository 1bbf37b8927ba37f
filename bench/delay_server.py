#!/usr/bin/env python3
"""HTTP/1.1 server for the submission benchmark: answers every request on
127.0.0.1 with a small page after --delay milliseconds, keeping connections
alive. asyncio, so that the server is not what limits the benchmark.

Prints its port on the first line of stdout; ends when stdin closes or after
--lifetime seconds.
"""

import argparse
import asyncio
import os
import sys
import threading

BODY = b"<html>ok</html>"
ANSWER = (b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n" % len(BODY)) + BODY


async def serve(reader, writer, delay):
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":", 1)[1])
            if length:
                await reader.readexactly(length)
            await asyncio.sleep(delay)
            writer.write(ANSWER)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError):
        pass
    finally:
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--delay", type=float, default=50)
    parser.add_argument("--lifetime", type=float, default=900)
    args = parser.parse_args()
    delay = args.delay / 1000.0
    server = await asyncio.start_server(lambda r, w: serve(r, w, delay), "127.0.0.1", 0, backlog=512)
    print(server.sockets[0].getsockname()[1], flush=True)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(1):
                pass
        except (OSError, ValueError):
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())

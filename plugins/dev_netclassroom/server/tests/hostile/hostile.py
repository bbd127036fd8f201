#!/usr/bin/python3
"""Hostile and broken devices against the classroom servers, row by row of a
scenario file. Every loop is bounded in count and time, and nothing is sent
beyond 127.0.0.0/8. Prints one JSON object: per row what happened and
whether that is what the row expects."""
import argparse
import asyncio
import ipaddress
import json
import os
import random
import socket
import struct
import sys
import time

import websockets

HOST = "127.0.0.1"
# The server's frame cap: one byte more is refused.
FRAME_CAP = 102400
TLS_HELLO = bytes.fromhex(
    "16030100a5010000a10303" + "00" * 32 + "00" + "0020" + "c02bc02fc02cc030cca9cca8c013c014009c009d002f0035" +
    "000a" + "0100" + "0056" + "0000000e000c0000096c6f63616c686f7374" + "000b00020100" + "000a000800060017001800" +
    "19" + "000d00140012040308040401050308050501080606010201" + "00230000" + "00170000" + "ff01000100")


def loopback(address):
    if not ipaddress.ip_address(address) in ipaddress.ip_network("127.0.0.0/8"):
        raise SystemExit("refused: %s is not a loopback address" % address)
    return address


class Row:
    def __init__(self, spec, args):
        self.spec = spec
        self.args = args
        self.name = spec["name"]
        self.addresses = [loopback(a) for a in spec.get("addresses", ["127.0.0.2"])]
        self.count = int(spec.get("count", 1))
        self.seconds = float(spec.get("seconds", 10))
        self.deadline = time.monotonic() + self.seconds
        self.stats = {"connections": 0, "refused": 0, "closed_by_server": 0, "left_open": 0, "close_codes": {},
                      "sent_bytes": 0, "errors": 0}

    def address(self, i):
        return self.addresses[i % len(self.addresses)]

    def left(self):
        return max(0.0, self.deadline - time.monotonic())

    def code(self, code):
        key = str(code)
        self.stats["close_codes"][key] = self.stats["close_codes"].get(key, 0) + 1

    async def tcp(self, i, port):
        try:
            reader, writer = await asyncio.wait_for(
                asyncio.open_connection(HOST, port, local_addr=(self.address(i), 0)), max(0.1, self.left()))
        except (OSError, asyncio.TimeoutError):
            self.stats["refused"] += 1
            return None, None
        self.stats["connections"] += 1
        return reader, writer

    async def send(self, writer, data):
        writer.write(data)
        self.stats["sent_bytes"] += len(data)
        await writer.drain()

    # Reads until the server closes or the row's time is up.
    async def until_closed(self, reader, writer, limit=None):
        wait = self.left() if limit is None else min(limit, self.left())
        end = time.monotonic() + wait
        try:
            while time.monotonic() < end:
                data = await asyncio.wait_for(reader.read(65536), max(0.05, end - time.monotonic()))
                if not data:
                    self.stats["closed_by_server"] += 1
                    return True
        except asyncio.TimeoutError:
            pass
        except OSError:
            self.stats["closed_by_server"] += 1
            return True
        self.stats["left_open"] += 1
        return False

    def close(self, writer):
        if writer is not None:
            writer.close()


def hexbytes(args, name):
    return bytes.fromhex(getattr(args, name) or "")


def named_frame(args, name):
    # A framed message the test made: --frame NAME=HEX, or the handshake.
    if name in ("handshake", "wrong_login"):
        return hexbytes(args, name)
    for entry in args.frame or []:
        key, _, value = entry.partition("=")
        if key == name:
            return bytes.fromhex(value)
    raise SystemExit("no frame named %s (give --frame %s=HEX)" % (name, name))


def ws_masked(payload):
    # A client's binary WebSocket frame.
    n = len(payload)
    if n < 126:
        head = bytes([0x82, 0x80 | n])
    elif n < 65536:
        head = bytes([0x82, 0x80 | 126]) + struct.pack(">H", n)
    else:
        head = bytes([0x82, 0x80 | 127]) + struct.pack(">Q", n)
    mask = bytes([0x11, 0x22, 0x33, 0x44])
    return head + mask + bytes(b ^ mask[k % 4] for k, b in enumerate(payload))


def unframed(data):
    # A TCP frame's payload, as a WebSocket message carries it.
    return data[4:]


async def raw_once(row, i, port, payload, per_byte=0.0):
    reader, writer = await row.tcp(i, port)
    if writer is None:
        return
    try:
        if per_byte:
            for b in payload:
                if row.left() <= 0:
                    break
                await row.send(writer, bytes([b]))
                await asyncio.sleep(per_byte)
        else:
            await row.send(writer, payload)
    except OSError:
        pass
    await row.until_closed(reader, writer)
    row.close(writer)


async def after_handshake(row, i, port, frames, chunk=65536):
    reader, writer = await row.tcp(i, port)
    if writer is None:
        return
    try:
        await row.send(writer, hexbytes(row.args, "handshake"))
        await asyncio.sleep(0.05)
        buffer = b"".join(frames)
        for start in range(0, len(buffer), chunk):
            if row.left() <= 0:
                break
            await row.send(writer, buffer[start:start + chunk])
    except OSError:
        pass
    await row.until_closed(reader, writer)
    row.close(writer)


async def ws_connect(row, i):
    try:
        socket = await asyncio.wait_for(
            websockets.connect("ws://%s:%d/" % (HOST, row.args.ws), local_addr=(row.address(i), 0),
                               max_size=None, open_timeout=None, ping_interval=None),
            max(0.1, row.left()))
    except (OSError, asyncio.TimeoutError, websockets.exceptions.InvalidHandshake, websockets.exceptions.InvalidMessage):
        row.stats["refused"] += 1
        return None
    row.stats["connections"] += 1
    return socket


async def ws_until_closed(row, socket):
    try:
        while row.left() > 0:
            await asyncio.wait_for(socket.recv(), row.left())
    except websockets.exceptions.ConnectionClosed:
        pass
    except asyncio.TimeoutError:
        row.stats["left_open"] += 1
        await socket.close()
        return
    row.stats["closed_by_server"] += 1
    row.code(socket.close_code)


async def ws_messages(row, i, messages):
    socket = await ws_connect(row, i)
    if socket is None:
        return
    try:
        for message in messages:
            if row.left() <= 0:
                break
            await socket.send(message)
            row.stats["sent_bytes"] += len(message)
    except (websockets.exceptions.WebSocketException, OSError):
        pass
    await ws_until_closed(row, socket)


async def ws_endless_fragments(row, i):
    socket = await ws_connect(row, i)
    if socket is None:
        return

    async def pieces():
        while row.left() > 0:
            row.stats["sent_bytes"] += 4096
            yield b"\0" * 4096
            await asyncio.sleep(0)

    try:
        await socket.send(pieces())
    except (websockets.exceptions.WebSocketException, OSError):
        pass
    await ws_until_closed(row, socket)


async def slow_reader(row, i, port, web):
    # Logs in, then keeps asking for something and reads nothing: the
    # server's queue for it fills until the server closes it.
    spec = row.spec
    window = int(spec.get("rcvbuf", 4096))
    address = row.address(i)
    try:
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, window)
        sock.setblocking(False)
        sock.bind((address, 0))
        await asyncio.wait_for(asyncio.get_running_loop().sock_connect(sock, (HOST, port)), max(0.1, row.left()))
        reader, writer = await asyncio.open_connection(sock=sock)
    except (OSError, asyncio.TimeoutError):
        row.stats["refused"] += 1
        return
    row.stats["connections"] += 1
    frames = [named_frame(row.args, name) for name in spec.get("send", [])]
    repeat = named_frame(row.args, spec["repeat"]) if spec.get("repeat") else b""
    if web:
        frames = [ws_masked(unframed(f)) for f in frames]
        repeat = ws_masked(unframed(repeat)) if repeat else b""
    try:
        if web:
            request = ("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n").encode()
            await row.send(writer, request)
            answer = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), max(0.1, row.left()))
            if b" 101 " not in answer:
                row.stats["refused"] += 1
                row.close(writer)
                return
        for frame in frames:
            await row.send(writer, frame)
            await asyncio.sleep(float(spec.get("pause", 0.2)))
        interval = float(spec.get("interval", 0.02))
        while row.left() > 0:
            await row.send(writer, repeat or b"\0\0\0\0")
            await asyncio.sleep(interval)
        row.stats["left_open"] += 1
    except (OSError, asyncio.IncompleteReadError, asyncio.TimeoutError):
        row.stats["closed_by_server"] += 1
    row.close(writer)


def mutated(corpus, count, seed):
    rng = random.Random(seed)
    files = []
    for folder in corpus:
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                files.append(f.read())
    out = []
    for n in range(count):
        data = bytearray(files[n % len(files)] if files else b"\0")
        for _ in range(rng.randint(1, 8)):
            if data:
                data[rng.randrange(len(data))] = rng.randrange(256)
        out.append(bytes(data[:FRAME_CAP]))
    return out


async def flood(row, port_of):
    held = []
    i = 0
    try:
        while row.left() > 0 and i < row.count * 1000:
            # Open up to `count` at once across the addresses, then let them go.
            batch = []
            for _ in range(row.count):
                batch.append(row.tcp(i, port_of(i)))
                i += 1
            results = await asyncio.gather(*batch)
            held = [w for _, w in results if w is not None]
            await asyncio.sleep(0.2)
            for w in held:
                w.close()
            held = []
    finally:
        for w in held:
            w.close()


async def run_row(row):
    # A row may start late, so that the attack spans its whole time.
    await asyncio.sleep(float(row.spec.get("start", 0)))
    row.deadline = time.monotonic() + row.seconds
    kind = row.spec["kind"]
    args = row.args
    port = args.ws if row.spec.get("transport") == "ws" else args.tcp
    tasks = []
    for i in range(row.count if kind != "flood" else 1):
        if kind == "random_bytes":
            tasks.append(raw_once(row, i, port, random.Random(i).randbytes(int(row.spec.get("bytes", 4096)))))
        elif kind == "http_request":
            tasks.append(raw_once(row, i, port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
        elif kind == "tls_hello":
            tasks.append(raw_once(row, i, port, TLS_HELLO))
        elif kind == "slow_upgrade":
            request = ("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n").encode()
            tasks.append(raw_once(row, i, port, request, per_byte=float(row.spec.get("interval", 1.0))))
        elif kind == "header_flood":
            request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + b"X-Filler: " + b"a" * 20000 + b"\r\n\r\n"
            tasks.append(raw_once(row, i, port, request))
        elif kind == "huge_length":
            tasks.append(after_handshake(row, i, port, [b"\x7f\xff\xff\xff" + b"\0" * 1024]))
        elif kind == "oversized_frame" and port == args.tcp:
            tasks.append(after_handshake(row, i, port, [struct.pack(">I", FRAME_CAP + 1) + b"\0" * (FRAME_CAP + 1)]))
        elif kind == "oversized_frame":
            tasks.append(ws_messages(row, i, [unframed(hexbytes(args, "handshake")), b"\0" * (FRAME_CAP + 1)]))
        elif kind == "zero_frames":
            tasks.append(after_handshake(row, i, port, [b"\0\0\0\0" * int(row.spec.get("frames", 1000000))]))
        elif kind == "text_frames":
            tasks.append(ws_messages(row, i, ["not binary %d" % n for n in range(int(row.spec.get("frames", 100)))]))
        elif kind == "endless_fragments":
            tasks.append(ws_endless_fragments(row, i))
        elif kind == "mutated_corpus":
            corpus = [os.path.join(args.source, c) for c in row.spec.get("corpus", [])]
            frames = mutated(corpus, int(row.spec.get("frames", 200)), i)
            if port == args.tcp:
                tasks.append(after_handshake(row, i, port, [struct.pack(">I", len(f)) + f for f in frames]))
            else:
                tasks.append(ws_messages(row, i, [unframed(hexbytes(args, "handshake"))] + frames))
        elif kind == "guess_code":
            login = hexbytes(args, "wrong_login")
            tasks.append(after_handshake(row, i, port, [login] * int(row.spec.get("guesses", 3))))
        elif kind == "slow_reader":
            tasks.append(slow_reader(row, i, port, port == args.ws))
        elif kind == "flood":
            both = row.spec.get("transport") == "both"
            tasks.append(flood(row, lambda n: (args.ws if both and n % 2 else port)))
        else:
            raise SystemExit("unknown kind %s in row %s" % (kind, row.name))
    await asyncio.gather(*(guarded(row, t) for t in tasks))


async def guarded(row, task):
    # A peer's way of ending we did not foresee is counted, not fatal: the
    # row's verdict tells whether the server ended it as it should.
    try:
        await task
    except (OSError, websockets.exceptions.WebSocketException, asyncio.TimeoutError) as error:
        row.stats["errors"] += 1
        row.stats.setdefault("error_kinds", {})
        kind = type(error).__name__
        row.stats["error_kinds"][kind] = row.stats["error_kinds"].get(kind, 0) + 1


def verdict(row):
    expect = row.spec.get("expect", "closed")
    s = row.stats
    if expect == "closed":
        return s["left_open"] == 0 and s["closed_by_server"] + s["refused"] >= 1
    if expect.startswith("code "):
        want = expect.split()[1]
        return s["close_codes"].get(want, 0) >= 1 and s["left_open"] == 0
    return True


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tcp", type=int, required=True)
    parser.add_argument("--ws", type=int, required=True)
    parser.add_argument("--scenarios", required=True)
    parser.add_argument("--source", default=".", help="where corpus folders are found")
    parser.add_argument("--handshake", help="a device's framed client handshake, hex")
    parser.add_argument("--wrong_login", help="a framed authentication with a wrong teacher code, hex")
    parser.add_argument("--frame", action="append", help="NAME=HEX: a framed message rows may send by name")
    parser.add_argument("--only", help="run only the rows whose names start with this")
    parser.add_argument("--skip", help="leave out the rows whose names start with this")
    args = parser.parse_args()
    with open(args.scenarios) as f:
        specs = [s for s in json.load(f) if (not args.only or s["name"].startswith(args.only)) and
                 not (args.skip and s["name"].startswith(args.skip))]
    rows = [Row(s, args) for s in specs]
    started = time.monotonic()
    await asyncio.gather(*(run_row(r) for r in rows))
    report = {"seconds": round(time.monotonic() - started, 1),
              "rows": [dict(name=r.name, ok=verdict(r), **r.stats) for r in rows]}
    print(json.dumps(report))
    return 0 if all(r["ok"] for r in report["rows"]) else 1


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))

#!/usr/bin/env python3
"""A UDP peer for the service advertiser's tests, driven line by line.

It receives on 127.0.0.1 (a free port, printed as "port N") and prints every
datagram it gets, decoded with struct and UTF-16BE:
  received size=S version=V length=L type=UUID id=I datalen=D data=HEX name=JSON
Commands on standard input (options are key=value, in any order):
  packet to=PORT [from=ADDR] [type=UUID] [id=N] [count=N] [namehex=UTF8HEX]
         [data=HEX] [version=N] [length=N] [datalen=N] [noterm=1]
      sends `count` packets (ids id, id+1, ...) from a socket bound to ADDR
      (127.0.0.1 by default); answers "sent N"
  raw to=PORT [from=ADDR] hex=HEX      sends the bytes; answers "sent 1"
  flood to=PORT [from=ADDR] seconds=S  sends packets of new ids until "stop",
                                       S seconds (at most 30) or 10**6 packets
  stop                                 ends a flood; answers "stopped N"
  quit
Every datagram goes to 127.0.0.1.
"""
import json
import socket
import struct
import sys
import threading
import time
import uuid

DEFAULT_TYPE = "12345678-9abc-def0-1122-334455667788"
senders = {}
lock = threading.Lock()


def say(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def sender(address):
    if address not in senders:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((address, 0))
        senders[address] = s
    return senders[address]


def build(options, service_id):
    name = bytes.fromhex(options.get("namehex", "")).decode("utf-8")
    if options.get("noterm") == "1":
        name_field = ("n" * 256).encode("utf-16-be")
    else:
        name_field = (name.encode("utf-16-be") + b"\0\0").ljust(512, b"\0")
    data = bytes.fromhex(options.get("data", ""))
    body = data if data else b"\0"
    length = int(options.get("length", 544 + len(body)))
    datalen = int(options.get("datalen", len(data)))
    kind = uuid.UUID(options.get("type", DEFAULT_TYPE))
    return (struct.pack(">II", int(options.get("version", 1)), length) + kind.bytes +
            struct.pack(">I", service_id) + name_field + struct.pack(">I", datalen) + body)


def receive(sock):
    while True:
        try:
            datagram, _ = sock.recvfrom(65536)
        except OSError:
            return
        if len(datagram) < 545:
            say("received size=%d" % len(datagram))
            continue
        version, length = struct.unpack(">II", datagram[0:8])
        kind = uuid.UUID(bytes=datagram[8:24])
        (service_id,) = struct.unpack(">I", datagram[24:28])
        raw_name = datagram[28:540]
        end = 0
        while end < 512 and raw_name[end:end + 2] != b"\0\0":
            end += 2
        name = raw_name[:end].decode("utf-16-be", errors="replace")
        (datalen,) = struct.unpack(">I", datagram[540:544])
        data = datagram[544:544 + datalen]
        say("received size=%d version=%d length=%d type=%s id=%d datalen=%d data=%s name=%s" %
            (len(datagram), version, length, kind, service_id, datalen, data.hex(), json.dumps(name)))


flood_stop = threading.Event()
flood_thread = None
flood_count = [0]


def flood(options):
    target = ("127.0.0.1", int(options["to"]))
    sock = sender(options.get("from", "127.0.0.1"))
    deadline = time.monotonic() + min(float(options.get("seconds", 5)), 30.0)
    service_id = 0
    while not flood_stop.is_set() and time.monotonic() < deadline and service_id < 10**6:
        try:
            sock.sendto(build(options, service_id), target)
        except OSError:
            pass
        service_id += 1
    flood_count[0] = service_id


def main():
    global flood_thread
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.bind(("127.0.0.1", 0))
    threading.Thread(target=receive, args=(receiver,), daemon=True).start()
    say("port %d" % receiver.getsockname()[1])
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        command = words[0]
        options = dict(word.split("=", 1) for word in words[1:])
        if command == "quit":
            break
        if command == "packet":
            sock = sender(options.get("from", "127.0.0.1"))
            first = int(options.get("id", 1))
            count = int(options.get("count", 1))
            for service_id in range(first, first + count):
                sock.sendto(build(options, service_id), ("127.0.0.1", int(options["to"])))
            say("sent %d" % count)
        elif command == "raw":
            sender(options.get("from", "127.0.0.1")).sendto(bytes.fromhex(options.get("hex", "")),
                                                           ("127.0.0.1", int(options["to"])))
            say("sent 1")
        elif command == "flood":
            flood_stop.clear()
            flood_thread = threading.Thread(target=flood, args=(options,), daemon=True)
            flood_thread.start()
            say("flooding")
        elif command == "stop":
            flood_stop.set()
            if flood_thread is not None:
                flood_thread.join()
            say("stopped %d" % flood_count[0])
    flood_stop.set()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""An independent WebSocket peer for the network classroom's WebSocket tests.

Each run plays one case and prints one line per event on standard output.

  web_peer.py client PORT CASE   connects to ws://127.0.0.1:PORT and plays CASE:
      accept     two WebSockets, an odd path, an origin, with and without
                 a subprotocol ("open" for each)
      fragments  one binary message in three fragments ("sent")
      text       a text message, then binary b"after" ("sent")
      close      closes with 1000 and "lesson over" ("closed")
      wait       prints "binary N" per binary message and "close CODE [REASON]"
      big        one message of 102401 bytes ("close CODE")
      flood N M  N WebSockets each sending M messages of 100 KiB ("done")
  web_peer.py server             listens on 127.0.0.1 ("port N"); to each
      WebSocket sends b"whole" in three fragments, the text "text" and
      b"end", then prints "received N" per binary message until it closes.
"""
import asyncio
import sys

import websockets


def say(line):
    print(line, flush=True)


async def wait_close(ws):
    try:
        async for message in ws:
            if isinstance(message, bytes):
                say("binary %d" % len(message))
            else:
                say("text %d" % len(message))
    except websockets.ConnectionClosed:
        pass
    say(("close %s %s" % (ws.close_code, ws.close_reason)).rstrip())


async def client(port, case, args):
    uri = "ws://127.0.0.1:%d" % port
    if case == "accept":
        async with websockets.connect(uri + "/any/path?lesson=1", origin="http://example.invalid",
                                      subprotocols=["ymp"]) as ws:
            say("open")
            await ws.send(b"one")
            async with websockets.connect(uri + "/", max_size=None) as other:
                say("open")
                await other.send(b"two")
                await asyncio.sleep(0.2)
    elif case == "fragments":
        async with websockets.connect(uri) as ws:
            await ws.send([b"abc", b"defg", b"hi"])
            say("sent")
            await wait_close(ws)
    elif case == "text":
        async with websockets.connect(uri) as ws:
            await ws.send("hello")
            await ws.send(b"after")
            say("sent")
            await wait_close(ws)
    elif case == "close":
        async with websockets.connect(uri) as ws:
            await ws.send(b"hi")
            await ws.close(1000, "lesson over")
            say("closed")
    elif case == "wait":
        async with websockets.connect(uri) as ws:
            say("open")
            await wait_close(ws)
    elif case == "big":
        async with websockets.connect(uri) as ws:
            await ws.send(b"x" * 102401)
            await wait_close(ws)
    elif case == "flood":
        count, messages = int(args[0]), int(args[1])

        async def one():
            async with websockets.connect(uri) as ws:
                for _ in range(messages):
                    await ws.send(b"f" * 102400)
                await ws.send(b"last")
                await wait_quiet(ws)

        async def wait_quiet(ws):
            try:
                await asyncio.wait_for(ws.recv(), 60)
            except (asyncio.TimeoutError, websockets.ConnectionClosed):
                pass

        await asyncio.gather(*[one() for _ in range(count)])
        say("done")


async def server():
    async def serve(ws, path=None):
        await ws.send([b"wh", b"o", b"le"])
        await ws.send("text")
        await ws.send(b"end")
        try:
            async for message in ws:
                say("received %d" % len(message))
        except websockets.ConnectionClosed:
            pass
        say("closed %s" % ws.close_code)

    async with websockets.serve(serve, "127.0.0.1", 0) as running:
        say("port %d" % running.sockets[0].getsockname()[1])
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


def main():
    if sys.argv[1] == "client":
        asyncio.run(client(int(sys.argv[2]), sys.argv[3], sys.argv[4:]))
    else:
        asyncio.run(server())


if __name__ == "__main__":
    main()

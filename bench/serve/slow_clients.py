#!/usr/bin/env python3
"""Slow clients beside the load: COUNT connections to 127.0.0.1:PORT, each from an address of
its own block of 127.0.2.0/16 (100 a address), each sending the start of a request head and
then one byte a second, never finishing it; a connection the service closes is opened again.
Runs for SECONDS, then closes every connection. Prints how many connections were opened in
all and how many the service closed.

  slow_clients.py PORT COUNT SECONDS
"""
import selectors
import socket
import sys
import time

port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
head = b"POST /v1/check-order HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Slow: "
selector = selectors.DefaultSelector()
opened = closed = 0


def open_one(index):
    global opened
    source = "127.0.%d.%d" % (2 + index // 25000, (index // 100) % 250 + 1)
    s = socket.socket()
    s.setblocking(True)
    try:
        s.bind((source, 0))
        s.connect(("127.0.0.1", port))
        s.sendall(head)
    except OSError:
        s.close()
        return None
    s.setblocking(False)
    opened += 1
    selector.register(s, selectors.EVENT_READ, index)
    return s


sockets = {i: open_one(i) for i in range(count)}
end = time.monotonic() + seconds
while time.monotonic() < end:
    for key, _ in selector.select(timeout=0.2):
        try:
            data = key.fileobj.recv(4096)
        except OSError:
            data = b""
        if not data:
            selector.unregister(key.fileobj)
            key.fileobj.close()
            closed += 1
            sockets[key.data] = open_one(key.data)
    now = time.monotonic()
    for i, s in list(sockets.items()):
        if s is None:
            sockets[i] = open_one(i)
            continue
        if int(now) != int(now - 0.2):
            try:
                s.send(b"a")
            except OSError:
                pass
for s in sockets.values():
    if s is not None:
        s.close()
print("slow clients: %d connections opened, %d closed by the service" % (opened, closed))

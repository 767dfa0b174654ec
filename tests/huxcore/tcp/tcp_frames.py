#!/usr/bin/env python3
"""Sends hand-built command frames to the command server given on the command
line and checks that valid handshakes are answered and bad frames close the
connection, while the server keeps serving other clients.

Frame layout: u32 length (big-endian, bytes that follow, at most 1 MiB),
u16 IPC version, u16 command type, UTF-8 JSON object.
"""

import json
import socket
import struct
import subprocess
import sys
import time

IPC_VERSION = 123
MAX_LENGTH = 1024 * 1024
TIMEOUT = 5.0

HANDSHAKE = {
    "clientIdentifier": "telvora-server-desktop",
    "clientSize": [1344, 756],
    "options": {"clientVersion": 124, "minServerVersion": 123, "dpi": 96,
                "screen-size": "1920x1080", "flag": True, "none": None, "ratio": 0.7},
}
EXPECTED_REPLY = {
    "responseCode": 1,
    "host": "session-host",
    "port": 3456,
    "sessionUuid": "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
    "shortSessionId": "01234567",
    "streamVersion": 124,
}


def frame(body, version=IPC_VERSION, command_type=30, length=None):
    if isinstance(body, dict):
        body = json.dumps(body).encode("utf-8")
    payload = struct.pack(">HH", version, command_type) + body
    return struct.pack(">I", len(payload) if length is None else length) + payload


def recv_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_reply(sock):
    """The next frame from the server, or None when it closed the connection."""
    header = recv_exactly(sock, 8)
    if header is None:
        return None
    length, version, command_type = struct.unpack(">IHH", header)
    body = recv_exactly(sock, length - 4)
    if body is None:
        return None
    return version, command_type, json.loads(body.decode("utf-8"))


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    sock.settimeout(TIMEOUT)
    return sock


def expect_answers(port, chunks, count=1, delay=0.0):
    with connect(port) as sock:
        for chunk in chunks:
            sock.sendall(chunk)
            time.sleep(delay)
        for _ in range(count):
            reply = read_reply(sock)
            if reply != (IPC_VERSION, 31, EXPECTED_REPLY):
                return "expected the fixed reply, got %r" % (reply,)
    return None


def expect_closed(port, data, half_close=False):
    with connect(port) as sock:
        try:
            sock.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            return None  # closed while we were still sending
        if half_close:
            sock.shutdown(socket.SHUT_WR)
        try:
            rest = sock.recv(65536)
        except ConnectionResetError:
            return None
        except socket.timeout:
            return "connection still open after %.0f s" % TIMEOUT
        if rest:
            return "expected the connection closed, got %r" % rest[:80]
    return None


def main():
    server = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        port = int(server.stdout.readline())
        return run(port, server)
    finally:
        server.stdin.close()  # the server ends when its input closes
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()


def run(port, server):
    valid = frame(HANDSHAKE)
    # padded with blanks to the largest length allowed
    padded_body = json.dumps(HANDSHAKE).encode("utf-8")
    padded_body += b" " * (MAX_LENGTH - 4 - len(padded_body))

    good = [
        ("valid handshake", lambda: expect_answers(port, [valid])),
        ("two frames in one write", lambda: expect_answers(port, [valid + valid], count=2)),
        ("frame split across writes",
         lambda: expect_answers(port, [valid[:3], valid[3:11], valid[11:]], delay=0.05)),
        ("frame of exactly 1 MiB", lambda: expect_answers(port, [frame(padded_body)])),
    ]
    bad = [
        ("length 1 MiB + 1", frame(HANDSHAKE, length=MAX_LENGTH + 1), False),
        ("length 0xffffffff", frame(HANDSHAKE, length=0xFFFFFFFF), False),
        ("length below header", struct.pack(">IH", 2, IPC_VERSION), False),
        ("truncated frame", valid[:-5], True),
        ("truncated header", valid[:6], True),
        ("garbage", b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", False),
        ("other IPC version", frame(HANDSHAKE, version=IPC_VERSION + 1), False),
        ("body not JSON", frame(b"{\"clientIdentifier\": "), False),
        ("body not UTF-8", frame(b"{\"clientIdentifier\": \"\xff\xfe\"}"), False),
        ("body a JSON list", frame(b"[1, 2, 3]"), False),
        ("identifier a number", frame(dict(HANDSHAKE, clientIdentifier=7)), False),
        ("size as text", frame(dict(HANDSHAKE, clientSize="1344x756")), False),
        ("fractional size", frame(dict(HANDSHAKE, clientSize=[1344.5, 756])), False),
        ("option an object", frame(dict(HANDSHAKE, options={"a": {"b": 1}})), False),
        ("options missing", frame({k: v for k, v in HANDSHAKE.items() if k != "options"}), False),
        ("unknown command type", frame(HANDSHAKE, command_type=99), False),
        ("reply sent to the server", frame(EXPECTED_REPLY, command_type=31), False),
    ]

    failures = 0
    for name, check in good:
        error = check()
        print("%-28s %s" % (name, error or "answered"))
        failures += error is not None

    for name, data, half_close in bad:
        # a client that is already connected must still be served afterwards
        with connect(port) as bystander:
            error = expect_closed(port, data, half_close)
            if error is None:
                bystander.sendall(valid)
                if read_reply(bystander) != (IPC_VERSION, 31, EXPECTED_REPLY):
                    error = "server stopped serving the other client"
        print("%-28s %s" % (name, error or "closed"))
        failures += error is not None

    if server.poll() is not None:
        print("server ended with %d" % server.returncode)
        failures += 1
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

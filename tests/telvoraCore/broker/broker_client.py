#!/usr/bin/env python3
"""An independent broker client: sends one client-to-broker handshake to the
broker on 127.0.0.1 and prints the broker's reply fields as JSON (null when
the broker closed the connection without a reply).

Usage: broker_client.py <port> <client identifier> <options as a JSON object> [<CA file>]

With a CA file (the broker's self-signed certificate will do) it speaks TLS
and checks the broker's certificate against it for the name 127.0.0.1.

The command framing comes from the transport's own frame script
(tests/huxcore/tcp/tcp_frames.py), written from the documented layout.
"""

import json
import os
import socket
import ssl
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "huxcore", "tcp"))
from tcp_frames import IPC_VERSION, frame, read_reply  # noqa: E402

BROKER_TO_CLIENT = 31
# each wait on the socket: beyond the broker's own 30 s for a session server
# to be ready, after which it answers in any case
TIMEOUT = 40.0


def main():
    port, identifier, options = int(sys.argv[1]), sys.argv[2], json.loads(sys.argv[3])
    ca_file = sys.argv[4] if len(sys.argv) > 4 else None
    handshake = {"clientIdentifier": identifier, "clientSize": [1344, 756], "options": options}
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as plain:
        sock = plain
        if ca_file:
            context = ssl.create_default_context(cafile=ca_file)
            context.minimum_version = ssl.TLSVersion.TLSv1_2
            sock = context.wrap_socket(plain, server_hostname="127.0.0.1")
        sock.settimeout(TIMEOUT)
        sock.sendall(frame(handshake))
        reply = read_reply(sock)
    if reply is None:
        print("null")
        return 0
    version, command_type, fields = reply
    if version != IPC_VERSION or command_type != BROKER_TO_CLIENT:
        print("unexpected frame: version %d, type %d" % (version, command_type), file=sys.stderr)
        return 1
    print(json.dumps(fields))
    return 0


if __name__ == "__main__":
    sys.exit(main())

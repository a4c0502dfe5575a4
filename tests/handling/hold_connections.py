#!/usr/bin/env python3
"""Holds idle connections to a local stream socket, as a careless or hostile process of the same
user would: it connects up to COUNT times, says nothing on any of them, and keeps them all until
it is ended. It stops connecting once the listener has taken no connection for a second. The
number it holds goes to the READY file."""

import argparse
import errno
import resource
import signal
import socket
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--path", required=True, help="the socket to connect to")
    parser.add_argument("--count", type=int, required=True, help="how many connections to hold")
    parser.add_argument("--ready", required=True, help="where the number held is written")
    args = parser.parse_args()

    # Room for every connection, whatever soft limit the test was started with.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = args.count + 64
    if soft != resource.RLIM_INFINITY and soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))

    held = []
    stalled_since = None
    while len(held) < args.count:
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # A full queue answers at once instead of holding this helper up.
        connection.setblocking(False)
        result = connection.connect_ex(args.path)
        if result == 0:
            held.append(connection)
            stalled_since = None
            continue
        connection.close()
        if result not in (errno.EAGAIN, errno.EWOULDBLOCK):
            raise SystemExit(f"connect {args.path}: {errno.errorcode.get(result, result)}")
        now = time.monotonic()
        stalled_since = stalled_since or now
        if now - stalled_since > 1.0:
            break
        time.sleep(0.005)

    with open(args.ready, "w", encoding="ascii") as ready:
        ready.write(f"{len(held)}\n")
    while True:
        signal.pause()


if __name__ == "__main__":
    main()

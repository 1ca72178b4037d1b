#!/usr/bin/env python3
"""An ICMP echo responder for a namespace whose kernel answers no echo
(net.ipv4.icmp_echo_ignore_all=1), standing in for a link with a long round
trip (the kernel has no netem): each echo request is answered DELAY seconds
after it came, except those whose sequence number is listed after --drop.
Prints "ready" once its socket is open and exits when its standard input
closes.
  delayed_echo.py DELAY [--drop=N[,M...]]"""
import heapq
import os
import select
import socket
import struct
import sys
import threading
import time

ECHO_REQUEST = 8
ECHO_REPLY = 0


def checksum(data):
    if len(data) % 2:
        data += b"\x00"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def reply_to(request):
    # Type and code of a reply, the request's identifier, sequence and data.
    body = bytes([ECHO_REPLY, 0]) + b"\x00\x00" + request[4:]
    return body[:2] + struct.pack("!H", checksum(body)) + body[4:]


def exit_when_parent_goes():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    delay = float(sys.argv[1])
    dropped = set()
    for argument in sys.argv[2:]:
        if argument.startswith("--drop="):
            dropped = {int(n) for n in argument[len("--drop="):].split(",") if n}
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    print("ready", flush=True)
    pending = []  # (due, order, address, reply)
    order = 0
    while True:
        wait = max(0.0, pending[0][0] - time.monotonic()) if pending else None
        readable, _, _ = select.select([sock], [], [], wait)
        if readable:
            packet, (address, _) = sock.recvfrom(65535)
            came = time.monotonic()
            icmp = packet[(packet[0] & 0x0F) * 4:]
            if len(icmp) >= 8 and icmp[0] == ECHO_REQUEST:
                sequence = struct.unpack("!H", icmp[6:8])[0]
                if sequence not in dropped:
                    order += 1
                    heapq.heappush(pending, (came + delay, order, address, reply_to(icmp)))
        while pending and pending[0][0] <= time.monotonic():
            _, _, address, reply = heapq.heappop(pending)
            sock.sendto(reply, (address, 0))


if __name__ == "__main__":
    main()

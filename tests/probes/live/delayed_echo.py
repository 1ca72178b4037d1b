#!/usr/bin/env python3
"""An ICMP and ICMPv6 echo responder for a namespace whose kernel answers no
echo (net.ipv4.icmp_echo_ignore_all=1, net.ipv6.icmp.echo_ignore_all=1),
standing in for a link with a long round trip (the kernel has no netem): each
echo request is answered DELAY seconds after it came, except those whose
sequence number is listed after --drop.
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

# (request, reply) types of each family.
ECHO_TYPES = {socket.AF_INET: (8, 0), socket.AF_INET6: (128, 129)}


def checksum(data):
    if len(data) % 2:
        data += b"\x00"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def reply_to(family, request):
    # Type and code of a reply, the request's identifier, sequence and data.
    # The kernel fills in an ICMPv6 checksum itself (it covers the addresses).
    body = bytes([ECHO_TYPES[family][1], 0]) + b"\x00\x00" + request[4:]
    if family == socket.AF_INET6:
        return body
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
    sockets = {
        socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP): socket.AF_INET,
        socket.socket(socket.AF_INET6, socket.SOCK_RAW, socket.IPPROTO_ICMPV6): socket.AF_INET6,
    }
    print("ready", flush=True)
    pending = []  # (due, order, socket, address, reply)
    order = 0
    while True:
        wait = max(0.0, pending[0][0] - time.monotonic()) if pending else None
        readable, _, _ = select.select(list(sockets), [], [], wait)
        for sock in readable:
            family = sockets[sock]
            packet, source = sock.recvfrom(65535)
            came = time.monotonic()
            # A raw IPv4 socket hands over the IP header too, an ICMPv6 one not.
            icmp = packet[(packet[0] & 0x0F) * 4:] if family == socket.AF_INET else packet
            if len(icmp) >= 8 and icmp[0] == ECHO_TYPES[family][0]:
                sequence = struct.unpack("!H", icmp[6:8])[0]
                if sequence not in dropped:
                    order += 1
                    reply = reply_to(family, icmp)
                    heapq.heappush(pending, (came + delay, order, sock, source, reply))
        while pending and pending[0][0] <= time.monotonic():
            _, _, sock, source, reply = heapq.heappop(pending)
            # Back to the source, in the scope (zone) the request came from.
            sock.sendto(reply, (source[0], 0) + tuple(source[2:]))


if __name__ == "__main__":
    main()

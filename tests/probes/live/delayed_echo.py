#!/usr/bin/env python3
"""An ICMP and ICMPv6 echo responder for a namespace whose kernel answers no
echo (net.ipv4.icmp_echo_ignore_all=1, net.ipv6.icmp.echo_ignore_all=1),
standing in for a link with a long round trip (the kernel has no netem): each
echo request is answered DELAY seconds after it came, except those whose
sequence number is listed after --drop. DELAY may list one delay for each
sequence number, the last standing for the rest. With --after=K the delay of
an echo before the K-th of its run counts from the K-th echo's arrival, so its
reply surely comes after the K-th echo went, however late this responder runs.
Prints "ready" once its socket is open, then a line for each echo that came
and each reply that went, and exits when its standard input closes:
  echo FAMILY IDENTIFIER SEQUENCE CAME
  reply FAMILY IDENTIFIER SEQUENCE BEFORE AFTER
in seconds of the monotonic clock: CAME is the kernel's stamp of the echo's
arrival, BEFORE and AFTER are read around the reply's send.
  delayed_echo.py DELAY[,DELAY...] [--drop=N[,M...]] [--after=K]"""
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
FAMILY_NUMBERS = {socket.AF_INET: 4, socket.AF_INET6: 6}
# Python names neither; their values on Linux with a 64-bit time_t.
SO_TIMESTAMPNS = 35
TIMESPEC = struct.Struct("@qq")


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


def arrival(ancillary):
    # The kernel's receive stamp (wall clock) moved onto the monotonic one.
    for level, kind, data in ancillary:
        if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
            seconds, nanoseconds = TIMESPEC.unpack(data[:TIMESPEC.size])
            offset = time.clock_gettime(time.CLOCK_REALTIME) - time.monotonic()
            return seconds + nanoseconds / 1e9 - offset
    return time.monotonic()


def log(*fields):
    print(*fields, flush=True)


def exit_when_parent_goes():
    sys.stdin.buffer.read()
    os._exit(0)


class Schedule:
    """When each reply is due: DELAY after its own echo, or with --after=K
    after the K-th echo of its run (family and identifier) for those before."""

    def __init__(self, delays, anchor):
        self.delays = delays
        self.anchor = anchor
        self.held = {}  # run -> [(sequence, answer)]

    def delay(self, sequence):
        return self.delays[min(sequence, len(self.delays)) - 1]

    def due(self, run, sequence, came, answer):
        """The (due, sequence, answer) entries this echo releases; answer is
        None for a dropped echo, which still releases those held for it."""
        if sequence < self.anchor:
            if answer is not None:
                self.held.setdefault(run, []).append((sequence, answer))
            return []
        released = self.held.pop(run, []) if sequence == self.anchor else []
        if answer is not None:
            released.append((sequence, answer))
        return [(came + self.delay(s), s, a) for s, a in released]


def main():
    delays = [float(d) for d in sys.argv[1].split(",")]
    dropped = set()
    anchor = 0
    for argument in sys.argv[2:]:
        if argument.startswith("--drop="):
            dropped = {int(n) for n in argument[len("--drop="):].split(",") if n}
        elif argument.startswith("--after="):
            anchor = int(argument[len("--after="):])
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    sockets = {
        socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP): socket.AF_INET,
        socket.socket(socket.AF_INET6, socket.SOCK_RAW, socket.IPPROTO_ICMPV6): socket.AF_INET6,
    }
    for sock in sockets:
        sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    schedule = Schedule(delays, anchor)
    print("ready", flush=True)
    pending = []  # (due, order, run, sequence, socket, address, reply)
    order = 0
    while True:
        wait = max(0.0, pending[0][0] - time.monotonic()) if pending else None
        readable, _, _ = select.select(list(sockets), [], [], wait)
        for sock in readable:
            family = sockets[sock]
            packet, ancillary, _, source = sock.recvmsg(65535, 1024)
            came = arrival(ancillary)
            # A raw IPv4 socket hands over the IP header too, an ICMPv6 one not.
            icmp = packet[(packet[0] & 0x0F) * 4:] if family == socket.AF_INET else packet
            if len(icmp) < 8 or icmp[0] != ECHO_TYPES[family][0]:
                continue
            identifier, sequence = struct.unpack("!HH", icmp[4:8])
            run = (FAMILY_NUMBERS[family], identifier)
            log("echo", *run, sequence, "%.6f" % came)
            answer = None if sequence in dropped else (sock, source, reply_to(family, icmp))
            for due, s, a in schedule.due(run, sequence, came, answer):
                order += 1
                heapq.heappush(pending, (due, order, run, s) + a)
        while pending and pending[0][0] <= time.monotonic():
            _, _, run, sequence, sock, source, reply = heapq.heappop(pending)
            before = time.monotonic()
            # Back to the source, in the scope (zone) the request came from.
            sock.sendto(reply, (source[0], 0) + tuple(source[2:]))
            log("reply", *run, sequence, "%.6f" % before, "%.6f" % time.monotonic())


if __name__ == "__main__":
    main()

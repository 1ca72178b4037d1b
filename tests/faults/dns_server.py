#!/usr/bin/env python3
"""A DNS server for the fault tests, bound to ADDRESS PORT:
  silent                 reads every query and never answers
  servfail               answers every query with SERVFAIL
  servfail-then-address  answers every query with SERVFAIL and then, with
                         the same identifier, with an address
Prints "ready" once bound, then "servfail ID" and "address ID" for each
answer once sent, and exits when its standard input closes."""
import os
import socket
import struct
import sys
import threading


def reply(query, rcode, answers):
    ident = query[:2]
    # QR, the query's opcode and RD kept, RA, the RCODE; the question echoed.
    flags = 0x8000 | (struct.unpack(">H", query[2:4])[0] & 0x7900) | 0x0080 | rcode
    question = query[12:]
    end = question.index(b"\x00") + 5
    counts = struct.pack(">HHHHH", flags, 1, len(answers), 0, 0)
    return ident + counts + question[:end] + b"".join(answers)


def servfail(query):
    return reply(query, 2, [])


def address(query):
    record = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton("10.214.0.9")
    return reply(query, 0, [record])


def exit_when_parent_goes():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    host, port, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    answers = {"silent": [], "servfail": [servfail],
               "servfail-then-address": [servfail, address]}[mode]
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((host, port))
    print("ready", flush=True)
    while True:
        query, peer = server.recvfrom(512)
        if len(query) <= 12:
            continue
        for answer in answers:
            try:
                server.sendto(answer(query), peer)
            except ValueError:
                break
            print(answer.__name__, struct.unpack(">H", query[:2])[0], flush=True)


if __name__ == "__main__":
    main()

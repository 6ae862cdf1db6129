#!/usr/bin/env python3
"""Hostile local clients of Framepicker's web endpoint, for the end-to-end run.

    endpoint_client.py huge PID PATH   a 400 MiB POST: its reply's status and
                                       the rise of the program's resident size
    endpoint_client.py idle PID        50 idle connections, then a request
    endpoint_client.py flood PID       1,100 connections at once, then a request
    endpoint_client.py unread PID      30 s of pipelined requests whose replies
                                       are never read, beside a client that is
                                       answered all along
    endpoint_client.py together PID    80 requests of 948 bytes in one write

Each prints what it saw, one fact a line; a failed expectation ends it with
status 1 and a line saying what failed.
"""
import os
import socket
import sys
import threading
import time

PORT = 5201
HUGE_BYTES = 400 << 20
REQUEST = b"GET /tavi HTTP/1.1\r\nHost: localhost\r\n\r\n"


def fail(text):
    print("FAILED: " + text, flush=True)
    sys.exit(1)


def connect():
    return socket.create_connection(("127.0.0.1", PORT), timeout=10)


def status_kib(pid, name):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return -1


class ResidentWatch:
    """The program's resident size from now to its peak: the kernel's own peak,
    counted afresh ("5" resets it), or where that is not allowed, samples taken
    every `every` seconds until stop()."""

    def __init__(self, pid, every):
        self.pid = pid
        self.peak_field = None
        try:
            with open("/proc/%d/clear_refs" % pid, "w") as clear:
                clear.write("5")
            self.peak_field = "VmHWM"
        except OSError:
            pass
        self.before = status_kib(pid, "VmRSS")
        self.samples = [self.before]
        self.done = threading.Event()
        self.sampler = threading.Thread(target=self.sample, args=(every,))
        self.sampler.start()

    def sample(self, every):
        while not self.done.is_set():
            self.samples.append(status_kib(self.pid, "VmRSS"))
            time.sleep(every)

    def stop(self):
        """The peak, in KiB."""
        self.done.set()
        self.sampler.join()
        return status_kib(self.pid, self.peak_field) if self.peak_field else max(self.samples)


def reply_status(sock, timeout):
    """The status code of the reply on the socket, or 0 when none comes in time."""
    sock.settimeout(timeout)
    received = b""
    try:
        while b"\r\n" not in received:
            chunk = sock.recv(4096)
            if not chunk:
                break
            received += chunk
    except (socket.timeout, ConnectionError):
        pass
    parts = received.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0


def huge(pid, path):
    resident = ResidentWatch(pid, 0.005)
    before = resident.before
    sock = connect()
    sock.sendall(b"POST %s HTTP/1.1\r\nHost: localhost\r\nContent-Length: %d\r\n\r\n" % (path.encode(), HUGE_BYTES))
    chunk = b"a" * (1 << 20)
    sent = 0
    try:
        while sent < HUGE_BYTES:
            sent += sock.send(chunk[: HUGE_BYTES - sent])
    except (ConnectionError, socket.timeout):
        pass
    status = reply_status(sock, 5)
    sock.close()
    peak = resident.stop()
    print("status %d, %d KiB sent, resident %d KiB before, %d KiB at the peak" % (status, sent >> 10, before, peak))
    if status != 413:
        fail("the reply was %d, not 413" % status)
    if sent >= HUGE_BYTES:
        fail("the whole body was read")
    if peak - before >= 1024:
        fail("the resident size rose by %d KiB" % (peak - before))


def idle(pid):
    held = [connect() for _ in range(50)]
    # Half of them begin a request and never end it.
    for sock in held[1::2]:
        sock.sendall(b"GET /tavi?top=1 HTTP/1.1\r\nHost: localhost\r\n")
    time.sleep(0.3)
    start = time.monotonic()
    asker = connect()
    asker.sendall(REQUEST)
    if reply_status(asker, 1) != 0:
        fail("a request was answered while 50 connections were held")
    # The ten served ones are closed after the idle time.
    for sock in held[:10]:
        sock.settimeout(15)
        try:
            if sock.recv(1) != b"":
                fail("a held connection got an answer")
        except ConnectionError:
            pass
    closed_after = time.monotonic() - start
    print("the first ten held connections closed after %.1f s" % closed_after)
    if not 2 <= closed_after <= 10:
        fail("they were closed after %.1f s" % closed_after)
    # The rest go; the request is answered at once.
    for sock in held[10:]:
        sock.close()
    start = time.monotonic()
    status = reply_status(asker, 5)
    print("answered %d %.1f s after the rest went" % (status, time.monotonic() - start))
    if status != 200 or time.monotonic() - start > 2:
        fail("the request was not answered once they went")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def open_files(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def flood(pid):
    baseline = open_files(pid)
    socks = []
    for _ in range(1100):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setblocking(False)
        sock.connect_ex(("127.0.0.1", PORT))
        socks.append(sock)
    time.sleep(0.5)
    most = open_files(pid)
    for sock in socks:
        sock.close()
    deadline = time.monotonic() + 5
    while open_files(pid) > baseline and time.monotonic() < deadline:
        time.sleep(0.05)
    ticks = cpu_ticks(pid)
    time.sleep(1)
    busy = (cpu_ticks(pid) - ticks) / os.sysconf("SC_CLK_TCK")
    start = time.monotonic()
    asker = connect()
    asker.sendall(REQUEST)
    status = reply_status(asker, 5)
    answered = time.monotonic() - start
    print("files open: %d before, %d at most, %d after; %.2f s of CPU in the second after; answered %d in %.2f s"
          % (baseline, most, open_files(pid), busy, status, answered))
    if most - baseline > 20:
        fail("the program held a file for each connection")
    if open_files(pid) > baseline + 1:
        fail("the program kept files of closed connections")
    if busy > 0.1:
        fail("the program stayed busy")
    if status != 200 or answered > 1:
        fail("the request was not answered at once")


def replies(sock, count, timeout):
    """The status codes of up to count replies read one after another."""
    sock.settimeout(timeout)
    received = b""
    statuses = []
    try:
        while len(statuses) < count:
            end = received.find(b"\r\n\r\n")
            if end < 0:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                received += chunk
                continue
            head = received[:end].decode("latin-1")
            length = 0
            for line in head.split("\r\n")[1:]:
                name, _, value = line.partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value)
            if len(received) < end + 4 + length:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                received += chunk
                continue
            statuses.append(int(head.split(" ")[1]))
            received = received[end + 4 + length:]
    except (socket.timeout, ConnectionError):
        pass
    return statuses


def unread(pid):
    resident = ResidentWatch(pid, 0.05)
    before = resident.before
    done = threading.Event()
    flood = {"connections": 0, "held": False}

    def pipeline():
        # About as fast as the endpoint answers, so that the requests do not
        # pile up unread in front of it: it is the replies that would pile up.
        batch = REQUEST * 8
        while not done.is_set():
            try:
                sock = connect()
            except OSError:
                continue
            flood["connections"] += 1
            sock.settimeout(0.2)
            at = 0
            try:
                while not done.is_set():
                    try:
                        # Whole requests only: a send cut short goes on where it stopped.
                        at = (at + sock.send(batch[at:])) % len(batch)
                    except socket.timeout:
                        flood["held"] = True
                    if at == 0:
                        time.sleep(0.001)
            except OSError:
                pass
            sock.close()

    client = threading.Thread(target=pipeline)
    client.start()
    start = time.monotonic()
    asked = 0
    slow = []
    while time.monotonic() - start < 30:
        asked += 1
        began = time.monotonic()
        asker = connect()
        asker.sendall(REQUEST)
        status = reply_status(asker, 5)
        asker.close()
        took = time.monotonic() - began
        if status != 200 or took > 2:
            slow.append("%d after %.1f s" % (status, took))
        time.sleep(0.5)
    done.set()
    client.join()
    peak = resident.stop()
    print("%d requests answered beside it, %d not at once; %d connections of the unread client, its sending held "
          "back: %s; resident %d KiB before, %d KiB at the peak"
          % (asked, len(slow), flood["connections"], flood["held"], before, peak))
    if slow:
        fail("requests beside it were not answered at once: " + ", ".join(slow))
    if flood["connections"] < 2:
        fail("the unread client was never closed")
    if peak - before >= 1024:
        fail("the resident size rose by %d KiB" % (peak - before))


def together(pid):
    head = b"GET /tavi HTTP/1.1\r\nHost: localhost\r\nX-Padding: "
    one = head + b"a" * (948 - len(head) - 4) + b"\r\n\r\n"
    sock = connect()
    sock.sendall(one * 80)
    statuses = replies(sock, 80, 5)
    sock.close()
    print("80 requests of %d bytes in one write: %d replies, %d of them 200"
          % (len(one), len(statuses), statuses.count(200)))
    if statuses != [200] * 80:
        fail("the replies were %s" % statuses)


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    if command == "huge":
        huge(pid, sys.argv[3])
    elif command == "idle":
        idle(pid)
    elif command == "flood":
        flood(pid)
    elif command == "unread":
        unread(pid)
    elif command == "together":
        together(pid)
    else:
        fail("no command " + command)


if __name__ == "__main__":
    main()

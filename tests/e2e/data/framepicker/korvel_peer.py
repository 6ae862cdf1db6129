#!/usr/bin/python3
# Plays Korvel Control on the link to Framepicker: listens on /tmp/korvel
# before Framepicker starts, takes Framepicker's connection, connects back to
# /tmp/korveltavi and sends the screen-and-colour preferences, as Korvel
# Control does.
#
#   korvel_peer.py run FOLDER
#     The preferences name screen $KORVEL_PEER_SCREEN (0 when unset).
#     Notes in FOLDER/peer.log (one line each) "listening", "accepted",
#     "connected" and "got HEX" for every frame Framepicker sends; obeys the
#     lines appended to FOLDER/commands:
#       send HEX   writes those bytes to Framepicker in one write
#       close      closes both connections and ends, as a Korvel Control that has gone
#   korvel_peer.py bench FOLDER COUNT PORT
#     Once connected, sends a status, then COUNT times asks Framepicker's web
#     endpoint for a selection and times the request until its selection
#     frame arrives here; prints "median p99" in milliseconds.
import os
import select
import socket
import statistics
import sys
import time

LISTEN = "/tmp/korvel"
TALK = "/tmp/korveltavi"


def frame(payload):
    f = bytes([len(payload) + 2]) + payload
    return f + bytes([-sum(f) % 256])


def spaced(data):
    return " ".join(f"{b:02X}" for b in data)


mode, folder = sys.argv[1], sys.argv[2]
log = open(os.path.join(folder, "peer.log"), "a", buffering=1)


def note(text):
    log.write(text + "\n")


if os.path.exists(LISTEN):
    os.unlink(LISTEN)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(LISTEN)
os.chmod(LISTEN, 0o700)
listener.listen(1)
note("listening")
connection, _ = listener.accept()
note("accepted")
talk = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
for _ in range(100):
    try:
        talk.connect(TALK)
        break
    except OSError:
        time.sleep(0.05)
note("connected")
# The output screen as Korvel Control's preferences give it (KORVEL_PEER_SCREEN, 0 by default).
screen = int(os.environ.get("KORVEL_PEER_SCREEN", "0"))
talk.sendall(frame(bytes.fromhex("0101F4") + bytes([screen]) + bytes.fromhex("003F3F3F")))

pending = b""


def frames(timeout):
    """The frames Framepicker sent within the time."""
    global pending
    got = []
    ready, _, _ = select.select([connection], [], [], timeout)
    if ready:
        data = connection.recv(4096)
        if not data:
            note("lost Framepicker")
            sys.exit(0)
        pending += data
    while pending and len(pending) >= pending[0] > 0:
        got.append(pending[: pending[0]])
        pending = pending[pending[0]:]
    return got


def length(answer):
    head = answer.split(b"\r\n\r\n", 1)[0].lower()
    for line in head.split(b"\r\n"):
        if line.startswith(b"content-length:"):
            return int(line.split(b":", 1)[1])
    return 0


if mode == "bench":
    count, port = int(sys.argv[3]), int(sys.argv[4])
    # A status with a picture size: the overlay shows and stays.
    talk.sendall(frame(bytes.fromhex("010102 0064 071B 0032 0405 02 0780 0438 0005")))
    time.sleep(0.5)
    times = []
    for i in range(count):
        top = i % 1000
        request = (f"GET /tavi?top={top}&bottom=1029&left=100&right=1819 HTTP/1.1\r\n"
                   "Host: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % port).encode()
        start = time.perf_counter()
        web = socket.create_connection(("127.0.0.1", port))
        web.sendall(request)
        seen = False
        while not seen:
            for f in frames(5):
                seen = seen or (len(f) == 14 and f[3] == 0x00 and f[8:10] == top.to_bytes(2, "big"))
        elapsed = time.perf_counter() - start
        # The answer, as long as its Content-Length says (the server may keep
        # the connection open).
        answer = b""
        while b"\r\n\r\n" not in answer or len(answer.split(b"\r\n\r\n", 1)[1]) < length(answer):
            data = web.recv(4096)
            if not data:
                break
            answer += data
        web.close()
        times.append(elapsed * 1000)
    times.sort()
    print(f"{statistics.median(times):.3f} {times[int(len(times) * 0.99) - 1]:.3f}")
    talk.close()
    connection.close()
    sys.exit(0)

commands = os.path.join(folder, "commands")
open(commands, "a").close()
offset = os.path.getsize(commands)
while True:
    for f in frames(0.05):
        note("got " + spaced(f))
    with open(commands) as c:
        c.seek(offset)
        text = c.read()
    complete = text[: text.rfind("\n") + 1]
    offset += len(complete.encode())
    for line in complete.splitlines():
        verb, _, rest = line.partition(" ")
        if verb == "send":
            talk.sendall(bytes.fromhex(rest))
            note("sent " + rest)
        elif verb == "close":
            note("closing")
            talk.close()
            connection.close()
            sys.exit(0)

#!/usr/bin/python3
# Plays Framepicker on the link for end-to-end runs. Korvel Control starts it
# from its resource folder, as it starts Framepicker. It listens on
# /tmp/korveltavi, connects to /tmp/korvel, and notes in
# $KORVEL_PEER_DIR/peer.log (one line each, led by its process id) what it
# gets, frame by frame. Lines appended to $KORVEL_PEER_DIR/commands after it
# started are obeyed in turn:
#   send HEX   writes those bytes to Korvel Control in one write
#   quit       closes its connection and ends, as Framepicker does when the user quits it
# It ends by itself on the quit frame (kind F0) and when Korvel Control goes.
import os
import select
import socket
import sys

LISTEN = "/tmp/korveltavi"
TALK = "/tmp/korvel"
folder = os.environ["KORVEL_PEER_DIR"]
log = open(os.path.join(folder, "peer.log"), "a", buffering=1)
commands = os.path.join(folder, "commands")


def note(text):
    log.write(f"{os.getpid()} {text}\n")


def spaced(data):
    return " ".join(f"{b:02X}" for b in data)


if os.path.exists(LISTEN):
    os.unlink(LISTEN)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(LISTEN)
listener.listen(1)
talk = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
talk.connect(TALK)
note("connected")

open(commands, "a").close()
offset = os.path.getsize(commands)
connection = None
pending = b""
while True:
    watched = [listener, talk] + ([connection] if connection else [])
    ready, _, _ = select.select(watched, [], [], 0.05)
    if listener in ready:
        connection, _ = listener.accept()
        note("accepted")
    if talk in ready and not talk.recv(1):
        note("lost Korvel Control")
        sys.exit(0)
    if connection and connection in ready:
        data = connection.recv(4096)
        if not data:
            note("lost Korvel Control")
            sys.exit(0)
        pending += data
        while pending and len(pending) >= pending[0] > 0:
            frame, pending = pending[: pending[0]], pending[pending[0]:]
            note("got " + spaced(frame))
            if len(frame) > 3 and frame[3] == 0xF0:
                note("quit")
                sys.exit(0)
    with open(commands) as f:
        f.seek(offset)
        text = f.read()
    complete = text[: text.rfind("\n") + 1]
    offset += len(complete.encode())
    for line in complete.splitlines():
        verb, _, rest = line.partition(" ")
        if verb == "send":
            talk.sendall(bytes.fromhex(rest))
            note("sent " + rest)
        elif verb == "quit":
            note("quitting")
            talk.close()
            sys.exit(0)

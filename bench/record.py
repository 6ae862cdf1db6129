#!/usr/bin/env python3
"""Reads the emulator's frame record (one JSON line per frame: tick in ms
since hid_init, kind, device, frame hex) for bench/run.

  record.py steady RECORD N        exit 0 once N devices are in steady refresh
  record.py discovery RECORD PACE  discovery time of the one device vs. the pacing ideal
  record.py cached RECORD          version reply to the first refresh request
  record.py firmware RECORD PACE   first S-record sent to the end-of-file acknowledgement vs. the pacing ideal
  record.py firmware-done RECORD   exit 0 once the end-of-file acknowledgement is in the record
"""
import json
import sys

# Requests of the description exchange: header, version, menu count, menu
# header, control definition, value-list item. Steady refresh asks values (24).
DESCRIPTION = {5, 7, 16, 18, 20, 22}
VALUE_REQUEST = 24
VERSION_REPLY = 8
# The firmware download: an S-record, its acknowledgement, the end-of-file code.
SRECORD = 84
SRECORD_ACK = 85
END_OF_FILE = 255


def frames(path):
    out = {}
    with open(path) as f:
        for line in f:
            try:
                e = json.loads(line)
            except ValueError:
                continue  # a line being written
            if e.get("kind") not in ("toDevice", "toHost"):
                continue
            b = bytes.fromhex(e["frame"])
            if len(b) < 2:
                continue
            out.setdefault(e["device"], []).append((e["tick"], e["kind"], b[1]))
    return out


def steady_start(fs):
    """Tick of the first value request after the last description request, with
    at least a second of record after it; None before then."""
    sent = [(t, c) for t, k, c in fs if k == "toDevice"]
    last = max((i for i, (_, c) in enumerate(sent) if c in DESCRIPTION), default=-1)
    for t, c in sent[last + 1:]:
        if c == VALUE_REQUEST:
            return t if sent[-1][0] >= t + 1000 else None
    return None


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    rec = frames(path)
    if cmd == "steady":
        n = int(sys.argv[3])
        starts = [steady_start(fs) for fs in rec.values()]
        ready = [s for s in starts if s is not None]
        if len(ready) >= n:
            print(max(ready))
            return 0
        return 1
    if cmd == "discovery":
        pace = int(sys.argv[3])
        (fs,) = rec.values()
        start = steady_start(fs)
        sent = [(t, c) for t, k, c in fs if k == "toDevice"]
        t0 = sent[0][0]
        requests = sum(1 for t, _ in sent if t < start)
        wall = start - t0
        ideal = requests * pace * 2
        gaps = sorted(b[0] - a[0] for a, b in zip(sent, sent[1:]) if b[0] < start)
        print(f"{wall} {ideal} {requests} {gaps[len(gaps) // 2]}")
        return 0
    if cmd == "cached":
        (fs,) = rec.values()
        version = next(t for t, k, c in fs if k == "toHost" and c == VERSION_REPLY)
        start = steady_start(fs)
        described = sum(1 for t, k, c in fs if k == "toDevice" and c in (16, 18, 20, 22))
        print(f"{start - version} {described}")
        return 0
    if cmd in ("firmware", "firmware-done"):
        sent, eof = [], None
        with open(path) as f:
            for line in f:
                try:
                    e = json.loads(line)
                except ValueError:
                    continue
                b = bytes.fromhex(e.get("frame", ""))
                if len(b) < 3:
                    continue
                if e["kind"] == "toDevice" and b[1] == SRECORD:
                    sent.append(e["tick"])
                elif e["kind"] == "toHost" and b[1] == SRECORD_ACK and b[2] == END_OF_FILE and eof is None:
                    eof = e["tick"]
        if eof is None or not sent:
            return 1
        if cmd == "firmware-done":
            return 0
        pace = int(sys.argv[3])
        print(f"{eof - sent[0]} {len(sent) * pace * 2} {len(sent)}")
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())

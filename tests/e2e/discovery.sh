#!/usr/bin/env bash
# The real program on emulated devices: two present at start are found by the
# first scan and reach steady refresh, one plugged in later is found within a
# scan period, and one unplugged is closed (no frame goes to it afterwards).
source "$(dirname "$0")/lib.sh"
app=$1
standin=$3
resources=$4
e2e_start "$2"

config=$E2E_HOME/devices.json
cat >"$config" <<JSON
{"devices": [
  {"label": "A", "description": "$resources/emulator/scaler.json", "productString": "Korvel 3.0",
   "productId": 2064, "protocolVersion": 3,
   "plug": [{"atMs": 0, "event": "plugIn"}, {"atMs": 6000, "event": "unplug"}]},
  {"label": "B", "description": "$resources/emulator/mixer.json", "productString": "Korvel",
   "productId": 2048, "protocolVersion": 2},
  {"label": "C", "description": "$resources/emulator/scaler.json", "productString": "korvel 2.0",
   "productId": 2049, "protocolVersion": 3, "serialNumber": "C-0003",
   "plug": [{"atMs": 3000, "event": "plugIn"}]}
]}
JSON
record=$E2E_OUT/discovery-record.jsonl
rm -f "$record"
LD_LIBRARY_PATH=$standin KORVEL_EMULATOR_CONFIG=$config KORVEL_EMULATOR_RECORD=$record \
  "$app" >"$E2E_OUT/discovery.log" 2>&1 &
E2E_APP=$!
e2e_wait_window "Korvel Control" 30 >/dev/null
sleep 20
e2e_screenshot discovery
kill -0 "$E2E_APP"

python3 - "$record" <<'PY'
import json, sys
frames = {}
plugged = {}
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["kind"] == "plugIn":
        plugged.setdefault(e["device"], e["tick"])
    if e["kind"] == "unplug":
        plugged[e["device"] + ":unplug"] = e["tick"]
    if e["kind"] == "toDevice":
        frames.setdefault(e["device"], []).append((e["tick"], bytes.fromhex(e["frame"])))
end = max(t for fs in frames.values() for t, _ in fs)
fail = []
def check(ok, what):
    if not ok: fail.append(what)
for d in "ABC":
    check(d in frames, f"{d}: no frame reached it")
if not fail:
    # Found by the first scan: identification starts at once.
    for d in "AB":
        check(frames[d][0][0] < 1500, f"{d}: first frame at {frames[d][0][0]} ms")
    # Found by a later scan. Scans are 500 idle ticks apart, and ticks on which
    # another device awaits an answer do not count, so with two devices in
    # steady refresh a scan period spans several seconds.
    check(frames["C"][0][0] - plugged["C"] < 12000, f"C: found {frames['C'][0][0] - plugged['C']} ms after plug-in")
    # Steady refresh: value requests (command 24) still go out at the end of the run.
    for d in "BC":
        late = [f for t, f in frames[d] if t > end - 1000]
        check(any(f[1] == 24 for f in late), f"{d}: no value requests in the last second")
    # Unplugged: closed, so nothing more is written to it.
    check(all(t < plugged["A:unplug"] + 200 for t, _ in frames["A"]), "A: frames after its unplug")
if fail:
    print("\n".join(fail)); sys.exit(1)
print("discovery, steady refresh, late plug-in and unplug as expected")
PY

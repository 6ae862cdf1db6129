#!/usr/bin/env bash
# Firmware updates of emulated devices in the real program, files chosen
# through the dialog seam:
#  1. a damaged file (a bad S-record checksum) is refused with its message and
#     nothing goes to the device; then a file whose S-records objcopy made
#     updates the device: go-to-kernel, erase, every record in order with its
#     acknowledgement, reset; the device comes back with the file's version.
#  2. a device with the co-processor takes the file's newer co-processor image
#     through its bootloader and the (stand-in) tool first.
#  3. a device pulled out in the middle of the download: the engine's line,
#     and after Cancel the device is found again.
source "$(dirname "$0")/lib.sh"
app=$1
resources=$(cd "$3" && pwd)
standin_tool=$4
e2e_start "$2"
e2e_standin "$app"
command -v objcopy >/dev/null || { echo "objcopy (binutils) is needed"; exit 1; }

root=$E2E_HOME/program
files=$E2E_HOME/files
mkdir -p "$root/bin" "$root/Resources" "$files"
cp "$app" "$root/bin/korvel-control"
cp "$resources/menuNameIconMap.json" "$root/Resources/"
cp -r "$resources/menuIcons" "$root/Resources/"
cp "$standin_tool" "$root/Resources/blhost"
chmod 755 "$root/Resources/blhost"

# ---- Software files ----------------------------------------------------------
# The device image: 1 KiB of a fixed pattern as S-records of 16 bytes, by objcopy.
python3 -c "import sys; sys.stdout.buffer.write(bytes((i * 7 + 3) & 0xFF for i in range(1024)))" >"$files/image.bin"
(cd "$files" && objcopy -I binary -O srec --srec-len=16 image.bin image.s19)
# wrap SCRIPT HARDWARE S19 [VANTOR_VERSION VANTOR_S19] > FILE: the software file layout.
wrap() {
  printf '%s\n' gokernel "pause 1" erase hexdump reset endscript vstart
  printf '%s\n' "$2" end "start hex"
  tr -d '\r' <"$3"
  echo end
  if [ -n "${4:-}" ]; then
    printf '%s\n' startVantorHeader "{\"version\": \"$4\"}" endVantorHeader startVantorHex
    tr -d '\r' <"$5"
    echo endVantorHex
  fi
}
wrap x "C" "$files/image.s19" >"$files/update.msf"
# The same with one record's checksum broken.
python3 - "$files/image.s19" "$files/broken.s19" <<'PY'
import sys
lines = open(sys.argv[1]).read().split()
r = lines[5]
lines[5] = r[:-2] + ("00" if r[-2:] != "00" else "01")
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PY
wrap x "C" "$files/broken.s19" >"$files/damaged.msf"
head -c 200 "$files/image.bin" >"$files/vantor.bin"
(cd "$files" && objcopy -I binary -O srec --srec-len=16 vantor.bin vantor.s19)
wrap x "B C VantorSupport" "$files/image.s19" 1.10 "$files/vantor.s19" >"$files/vantor.msf"
records=$(grep -c '^S' "$files/image.s19")

fail=()
check() { "$@" || fail+=("$*"); }

# run TAG CONFIG_JSON ANSWERS...: starts the program on the emulated devices.
run() {
  local tag=$1 config=$2; shift 2
  printf '%s\n' "$@" >"$E2E_HOME/$tag-answers"
  echo "$config" >"$E2E_HOME/$tag-devices.json"
  rm -f "$E2E_OUT/$tag-record.jsonl" "$E2E_OUT/$tag-dialogs.jsonl" "$E2E_HOME/$tag-blhost.jsonl"
  LD_LIBRARY_PATH=$standin KORVEL_EMULATOR_CONFIG=$E2E_HOME/$tag-devices.json \
    KORVEL_EMULATOR_RECORD=$E2E_OUT/$tag-record.jsonl KORVEL_BLHOST_RECORD=$E2E_HOME/$tag-blhost.jsonl \
    KORVEL_DIALOG_RECORD=$E2E_OUT/$tag-dialogs.jsonl KORVEL_DIALOG_ANSWERS=$E2E_HOME/$tag-answers \
    "$root/bin/korvel-control" >"$E2E_OUT/$tag.log" 2>&1 &
  E2E_APP=$!
  win=$(e2e_wait_window "Korvel Control" 30)
  eval "$(xdotool getwindowgeometry --shell "$win")"
}
stop() {
  kill -KILL "$E2E_APP" 2>/dev/null || true
  wait "$E2E_APP" 2>/dev/null || true
  E2E_APP=
}
# Waits until the record shows the device in steady refresh (value requests).
wait_refresh() {
  for _ in $(seq 300); do
    grep -qE '"frame":"[0-9A-F]{2} 18 ' "$E2E_OUT/$1-record.jsonl" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# The File menu's "Update Korvel Software…", from the bottom of the menu:
# Quit, Load Simulated Korvels, Preferences…, Get Korvel Software Updates…, it.
update_command() {
  select_first_row "$1"
  sleep 0.3
  xdotool key --clearmodifiers alt+f
  sleep 0.5
  xdotool key Up Up Up Up Up
  sleep 0.3
  e2e_screenshot "$1-menu"
  xdotool key Return
}
# Selects the device in the list's first row (the list's top is where its
# right-edge divider begins under the toolbar).
select_first_row() {
  local top=""
  for _ in $(seq 50); do
    e2e_screenshot "$1-main"
    top=$(convert "$E2E_OUT/$1-main.png" -crop "1x200+$((X + 251))+$((Y + 20))" +repage -depth 8 txt:- |
      awk -v top=$((Y + 20)) -F'[,:]' '/^[0-9]/ && tolower($0) ~ /#8f8f8f/ { print top + $2; exit }' || true)
    [ -n "$top" ] && break
    sleep 0.2
  done
  xdotool mousemove --sync $((X + 120)) $((${top:-$((Y + 60))} + 26)) click 1
}
wait_update_window() {
  uwin=$(e2e_wait_window "Update Software for $1" 15)
  eval "$(xdotool getwindowgeometry --shell --prefix U "$uwin")"
}
click_in_update() { xdotool mousemove --sync $((UX + $1)) $((UY + $2)) click 1; }
choose_file() { click_in_update 317 173; sleep 0.5; }
load_software() { click_in_update 405 273; }
exit_button() { click_in_update 285 273; }
window_gone() { ! xdotool search --name "^$1\$" >/dev/null 2>&1; }
wait_dialog() {  # TAG TEXT SECONDS
  for _ in $(seq $(($3 * 10))); do
    grep -qF "$2" "$E2E_OUT/$1-dialogs.jsonl" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# ---- 1. a damaged file, then an update -------------------------------------------
plain='{"label": "Plain", "description": "'$resources'/emulator/scaler.json", "productString": "Korvel 3.0",
   "productId": 2064, "kernelFast": "fs", "swVersionAfterUpdate": "3.5.0", "resetGapMs": 2500}'
run plain "{\"devices\": [$plain]}" Continue "$files/damaged.msf" OK "$files/update.msf" OK
check wait_refresh plain
update_command plain
wait_update_window "Scaler 1"
choose_file
check wait_dialog plain "appears to be damaged." 5
sleep 1
before_update=$(wc -l <"$E2E_OUT/plain-record.jsonl")
choose_file
load_software
# A picture of the window while the records go.
for _ in $(seq 300); do
  [ "$(tail -n +"$before_update" "$E2E_OUT/plain-record.jsonl" | grep '"toDevice"' | grep -cE '"frame":"[0-9A-F]{2} 54 ')" -ge 25 ] && break
  sleep 0.1
done
e2e_screenshot firmware-progress
check wait_dialog plain "Upgrade Complete." 120
sleep 6
e2e_screenshot firmware-done
python3 - "$E2E_OUT/plain-record.jsonl" "$files/image.s19" "$E2E_OUT/plain-dialogs.jsonl" <<'PY' || fail+=("update: frame record")
import json, sys
entries = [json.loads(l) for l in open(sys.argv[1])]
records = [l.strip() for l in open(sys.argv[2]) if l.strip()]
dialogs = [json.loads(l) for l in open(sys.argv[3])]
damaged = [i for i, d in enumerate(dialogs) if "appears to be damaged." in d["text"]]
fail = []
frames = [(e["kind"], bytes.fromhex(e["frame"])) for e in entries if e["kind"] in ("toDevice", "toHost")]
body = lambda f: f[1:-1]
firmware = [(k, body(f)) for k, f in frames if body(f)[:1] in (b"\x56", b"\x5c", b"\x54", b"\x58", b"\x55", b"\x57", b"\x59", b"\x5d")]
sent = [b for k, b in firmware if k == "toDevice"]
if not damaged: fail.append("no damaged-file message")
if sent[:2] != [b"\x56", b"\x5c"]: fail.append(f"first messages {sent[:2]}")
got = [b[1:-1].decode() for b in sent if b[:1] == b"\x54"]
if got != records: fail.append(f"records sent {len(got)} of {len(records)}, in order: {got == records[:len(got)]}")
if sent[-1:] != [b"\x58"]: fail.append(f"last message {sent[-1:]}")
# Each record waits for its acknowledgement: 54 then 55 alternate.
seq = [b[:1] for k, b in firmware if b[:1] in (b"\x54", b"\x55")]
if seq != [b"\x54", b"\x55"] * len(records): fail.append("records and acknowledgements do not alternate")
acks = [b for k, b in firmware if k == "toHost" and b[:1] == b"\x55"]
if acks[-1:] != [b"\x55\xff"] or any(a != b"\x55\x00" for a in acks[:-1]): fail.append("acknowledgement codes")
# Back with the file's version: a version reply carrying 3.5.0 after the reset.
reset_at = max(i for i, (k, f) in enumerate(frames) if k == "toDevice" and body(f) == b"\x58")
if not any(k == "toHost" and body(f)[:1] == b"\x08" and b"3.5.0" in f for k, f in frames[reset_at:]):
    fail.append("no version reply with 3.5.0 after the reset")
if fail: print("\n".join(fail)); sys.exit(1)
print(f"update: {len(records)} records acknowledged in order, back with 3.5.0")
PY
# Nothing went to the device between the damaged file and the good one.
check [ "$(head -n "$before_update" "$E2E_OUT/plain-record.jsonl" | grep '"toDevice"' | grep -cE '"frame":"[0-9A-F]{2} (56|5C|54|58) ')" -eq 0 ]
# "Done" (the default button now) closes the window for good and shows the main
# window again. Only the press is sent: the window is gone before a release could reach it.
xdotool keydown --window "$uwin" Return
sleep 1
check e2e_wait_window "Korvel Control" 5 >/dev/null
check window_gone "Update Software for Scaler 1"
stop

# ---- 2. the co-processor first -----------------------------------------------------
enh='{"label": "Enhanced", "description": "'$resources'/emulator/mixer.json", "productString": "Korvel Enhanced",
   "productId": 2064, "kernel": {"productString": "Korvel Enhanced", "productId": 2064},
   "vantor": {"serialNumber": "VS-9", "swVersion": "1.02", "hwVersion": "B"},
   "vantorSwVersionAfterBootloader": "1.10", "swVersionAfterUpdate": "1.9.0", "bootloaderMs": 10000}'
run vantor "{\"devices\": [$enh]}" "$files/vantor.msf" OK OK OK OK OK
check wait_refresh vantor
update_command vantor
wait_update_window "Mixer 1"
choose_file
load_software
check wait_dialog vantor "Upgrade Complete." 150
e2e_screenshot firmware-vantor
python3 - "$E2E_HOME/vantor-blhost.jsonl" "$E2E_OUT/vantor-record.jsonl" <<'PY' || fail+=("co-processor: tool runs and frames")
import json, sys
runs = [json.loads(l) for l in open(sys.argv[1])]
entries = [json.loads(l) for l in open(sys.argv[2])]
fail = []
cmds = [r[2] for r in runs]
if cmds != ["flash-erase-all-unsecure", "flash-image", "write-memory", "write-memory", "reset"]: fail.append(f"tool runs {cmds}")
elif not runs[1][3].endswith("/vantor-update.s19"): fail.append(f"image {runs[1][3]}")
elif runs[2][3:] != ["0x0001FF00", "{{56532D3900}}"]: fail.append(f"serial stamp {runs[2][3:]}")
frames = [(e["kind"], bytes.fromhex(e["frame"])) for e in entries if e["kind"] in ("toDevice", "toHost")]
sent = [f[1:-1] for k, f in frames if k == "toDevice"]
if b"\x80\xf0" not in sent: fail.append("no go-to-bootloader [128, 240]")
if b"\x80\x10" not in sent or b"\x80\xf2" not in sent: fail.append("kernel and reset not through the co-processor")
plugs = [e.get("note") for e in entries if e["kind"] == "plugIn"]
if "Kinetis Bootloader" not in plugs: fail.append(f"no bootloader on the bus: {plugs}")
# The co-processor's header reply after the update carries 1.10.
if not any(k == "toHost" and f[1:3] == b"\x80\x41" and b"1.10" in f for k, f in frames): fail.append("co-processor not at 1.10")
if fail: print("\n".join(fail)); sys.exit(1)
print("co-processor: five tool runs, bootloader, back at 1.10")
PY
stop

# ---- 3. pulled out midway ------------------------------------------------------------
pulled='{"label": "Pulled", "description": "'$resources'/emulator/scaler.json", "productString": "Korvel 3.0",
   "productId": 2064, "kernelFast": "fs", "unplugAfterRecord": 20, "replugGapMs": 1500}'
run pulled "{\"devices\": [$pulled]}" Continue "$files/update.msf"
check wait_refresh pulled
update_command pulled
wait_update_window "Scaler 1"
choose_file
load_software
for _ in $(seq 300); do grep -q "LostCommunication(): Bad!?" "$E2E_OUT/pulled.log" && break; sleep 0.1; done
check grep -q "_ERR: ProgramFirmware.LostCommunication(): Bad!?" "$E2E_OUT/pulled.log"
sleep 2
e2e_screenshot firmware-pulled
exit_button
sleep 1
check e2e_wait_window "Korvel Control" 5 >/dev/null
check window_gone "Update Software for Scaler 1"
# Found again: a new plug-in of the device gets requests after the Cancel.
python3 - "$E2E_OUT/pulled-record.jsonl" <<'PY' || fail+=("pulled: not found again")
import json, sys
entries = [json.loads(l) for l in open(sys.argv[1])]
plugs = [i for i, e in enumerate(entries) if e["kind"] == "plugIn"]
last = plugs[-1]
path = entries[last]["path"]
# The device came back in its kernel; identification requests reach it there.
if len(plugs) < 3 or not any(e["kind"] == "toDevice" and e["path"] == path for e in entries[last:]):
    print("plug-ins:", len(plugs)); sys.exit(1)
print("pulled out and found again")
PY
stop

if [ ${#fail[@]} -gt 0 ]; then printf 'failed: %s\n' "${fail[@]}"; exit 1; fi
echo "firmware updates as expected; screenshots in $E2E_OUT"

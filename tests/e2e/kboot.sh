#!/usr/bin/env bash
# The KBOOT programmer on an emulated device that sits in its bootloader,
# with the stand-in tool in the program's resource folder: a double-click on
# the device opens the programmer; "Program Module" runs the five tool
# commands in order with the typed stamps and path; Return closes the window
# once the run has ended. A second window keeps the module's values; its run
# meets a tool that hangs, which is ended at the (shortened) time-out, and the
# run fails with a beep; Done closes it and the device is found again.
source "$(dirname "$0")/lib.sh"
app=$1
resources=$(cd "$3" && pwd)
standin_tool=$4
e2e_start "$2"
e2e_standin "$app"

root=$E2E_HOME/program
mkdir -p "$root/bin" "$root/Resources" "$E2E_HOME/images"
cp "$app" "$root/bin/korvel-control"
cp "$resources/menuNameIconMap.json" "$root/Resources/"
cp -r "$resources/menuIcons" "$root/Resources/"
cp "$standin_tool" "$root/Resources/blhost"
chmod 755 "$root/Resources/blhost"
image="$E2E_HOME/images/co processor.s19"
printf 'S00600004844521B\nS9030000FC\n' >"$image"

config=$E2E_HOME/devices.json
cat >"$config" <<JSON
{"devices": [
  {"label": "Boot", "description": "$resources/emulator/scaler.json", "bootloaderMs": -1,
   "plug": [{"atMs": 0, "event": "plugIn", "mode": "bootloader"}]}
]}
JSON
record=$E2E_HOME/blhost.jsonl
settings=$E2E_HOME/blhost.settings
dialogs=$E2E_OUT/kboot-dialogs.jsonl
: >"$settings"
rm -f "$dialogs" "$record"
touch "$E2E_HOME/answers"
LD_LIBRARY_PATH=$standin KORVEL_EMULATOR_CONFIG=$config KORVEL_BLHOST_RECORD=$record \
  KORVEL_BLHOST_SETTINGS=$settings KORVEL_BLHOST_TIMEOUT_MS=1500 \
  KORVEL_DIALOG_RECORD=$dialogs KORVEL_DIALOG_ANSWERS=$E2E_HOME/answers \
  "$root/bin/korvel-control" >"$E2E_OUT/kboot.log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Korvel Control" 30)
eval "$(xdotool getwindowgeometry --shell "$win")"

# The list's top: where its right-edge divider begins under the toolbar.
list_top=""
for _ in $(seq 100); do
  e2e_screenshot kboot-main
  list_top=$(convert "$E2E_OUT/kboot-main.png" -crop "1x200+$((X + 251))+$((Y + 20))" +repage -depth 8 txt:- |
    awk -v top=$((Y + 20)) -F'[,:]' '/^[0-9]/ && tolower($0) ~ /#8f8f8f/ { print top + $2; exit }' || true)
  [ -n "$list_top" ] && break
  sleep 0.2
done
[ -n "$list_top" ] || { echo "no device list found"; exit 1; }

fail=()
check() { "$@" || fail+=("$*"); }
lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
wait_lines() {  # FILE N SECONDS
  for _ in $(seq $(($3 * 10))); do [ "$(lines "$1")" -ge "$2" ] && return 0; sleep 0.1; done
  return 1
}
# Double-clicks the first row until the programmer shows (the device may not
# be listed yet).
open_programmer() {
  kwin=""
  for _ in $(seq 20); do
    xdotool mousemove --sync $((X + 120)) $((list_top + 26)) click --repeat 2 --delay 80 1
    kwin=$(e2e_wait_window "KBOOT Programmer" 1 2>/dev/null) && break
  done
  [ -n "$kwin" ] || { echo "the programmer did not open"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell --prefix K "$kwin")"
}
type_into() {  # X Y TEXT
  xdotool mousemove --sync $((KX + $1)) $((KY + $2)) click 1
  xdotool type --delay 20 "$3"
}
gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^KBOOT Programmer$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# First window: stamps and a path typed, then Program Module.
open_programmer
type_into 190 427 "abc"
type_into 190 453 "B"
type_into 400 505 "$image"
xdotool mousemove --sync $((KX + 707)) $((KY + 542)) click 1
check wait_lines "$record" 5 30
sleep 2  # the last pause after the reset
e2e_screenshot kboot-success
python3 - "$record" "$image" <<'PY' || fail+=("success run: command lines")
import json, sys
runs = [json.loads(l) for l in open(sys.argv[1])]
u = ["-u", "0x15a2,0x0073"]
want = [u + ["flash-erase-all-unsecure"], u + ["flash-image", sys.argv[2]],
        u + ["write-memory", "0x0001FF00", "{{61626300}}"], u + ["write-memory", "0x0001FF10", "{{4200}}"],
        u + ["reset"]]
if runs != want:
    print("runs:", runs); sys.exit(1)
PY
# Return closes the window once the Done button shows.
xdotool key --window "$kwin" Return
check gone

# Second window: fresh fields, the module's values kept; the serial-number
# step hangs and is ended at the time-out.
rm -f "$record"
echo "KORVEL_BLHOST_HANG=write-memory" >"$settings"
open_programmer
xdotool mousemove --sync $((KX + 707)) $((KY + 542)) click 1
check wait_lines "$record" 3 30
sleep 3  # the hung step's 1.5 s time-out
e2e_screenshot kboot-failure
check [ "$(lines "$record")" -eq 3 ]
check grep -q '"kind":"beep"' "$dialogs"
check grep -q '{{61626300}}' "$record"
# Done ("Failed!") closes the window and rebuilds the list: the device is
# found again, and a double-click opens the programmer once more.
xdotool mousemove --sync $((KX + 720)) $((KY + 617)) click 1
check gone
open_programmer
e2e_screenshot kboot-again
kill -0 "$E2E_APP"
kill -KILL "$E2E_APP"
if [ ${#fail[@]} -gt 0 ]; then printf 'failed: %s\n' "${fail[@]}"; exit 1; fi
echo "KBOOT programmer as expected; screenshots in $E2E_OUT"

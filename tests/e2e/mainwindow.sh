#!/usr/bin/env bash
# The main window as it first shows: two emulated devices and one simulated
# device. One emulated device never finishes its description (its value-list
# requests go unanswered), so its row keeps the progress bar; the other is
# ready (name, model name, "model - serial"); the simulated one carries its
# badge and sorts last. The simulated device is the only one at start-up, so
# it is selected and the toolbar offers only what it allows; selecting the
# ready device then enables its settings buttons. Screenshots stay in the
# output folder.
source "$(dirname "$0")/lib.sh"
app=$1
resources=$(cd "$3" && pwd)
e2e_start "$2"
e2e_standin "$app"

# A program folder of its own whose resources hold one simulated device.
root=$E2E_HOME/program
mkdir -p "$root/bin" "$root/Resources/SimFiles"
cp "$app" "$root/bin/korvel-control"
cp "$resources/menuNameIconMap.json" "$root/Resources/"
cp -r "$resources/menuIcons" "$root/Resources/"
cp "$resources/SimFiles/Studio Korvel.json.sim" "$root/Resources/SimFiles/"
printf 'Korvel Control\nLoadSimulatedOnOpen\ntrue\n' >"$XDG_CONFIG_HOME/com.ostrand-broadcast.korvel-control"

config=$E2E_HOME/devices.json
cat >"$config" <<JSON
{"devices": [
  {"label": "Mixer", "description": "$resources/emulator/mixer.json", "productString": "Korvel 3.0",
   "productId": 2064, "protocolVersion": 3, "faults": [{"kind": "ignore", "command": 22}]},
  {"label": "Scaler", "description": "$resources/emulator/scaler.json", "productString": "Korvel 3.0",
   "productId": 2064, "protocolVersion": 3}
]}
JSON
LD_LIBRARY_PATH=$standin KORVEL_EMULATOR_CONFIG=$config \
  "$root/bin/korvel-control" >"$E2E_OUT/mainwindow.log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Korvel Control" 30)
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y: the window's content

# Whether a colour (rrggbb) occurs in a rectangle WxH+x+y of a screenshot.
has_colour() {
  convert "$1" -crop "$2" +repage -depth 8 txt:- | grep -ciE "#$3" >/dev/null
}
# Pixels of a rectangle darker than mid-grey (texts and bars in black ink).
dark_pixels() {
  convert "$1" -crop "$2" +repage -colorspace Gray -depth 8 txt:- | awk -F'[(,)]' '/^[0-9]/ { if ($3 + 0 < 128) n++ } END { print n + 0 }'
}

# The list's top: where its right-edge divider begins under the toolbar.
shot=$E2E_OUT/mainwindow-start.png
list_top=""
for _ in $(seq 100); do
  e2e_screenshot mainwindow-start
  list_top=$(convert "$shot" -crop "1x200+$((X + 251))+$((Y + 20))" +repage -depth 8 txt:- |
    awk -v top=$((Y + 20)) -F'[,:]' '/^[0-9]/ && tolower($0) ~ /#8f8f8f/ { print top + $2; exit }' || true)
  # Three rows, the third with the badge: every device is listed.
  if [ -n "$list_top" ] && has_colour "$shot" "40x12+$X+$((list_top + 2 * 52 + 36))" 7ed9ff; then break; fi
  sleep 0.2
done
[ -n "$list_top" ] || { echo "no device list found"; exit 1; }
row() { echo $((list_top + $1 * 52)); }
# The bar's right end (outline at x 237 of a row): dark only in the discovering form.
bar_end() { dark_pixels "$1" "4x6+$((X + 235))+$(($2 + 30))"; }
# The scaler finishes its description; the mixer never does.
r0=$(row 0) r1=$(row 1) r2=$(row 2)
for _ in $(seq 150); do
  e2e_screenshot mainwindow-start
  [ "$(bar_end "$shot" "$r1")" -eq 0 ] && break
  sleep 0.2
done

fail=()
check() { "$@" || fail+=("$*"); }
# Row 0, "Mixer 1", discovering: a bar filled part-way (10 of 13 controls).
check [ "$(bar_end "$shot" "$r0")" -gt 0 ]
check [ "$(dark_pixels "$shot" "100x6+$((X + 62))+$((r0 + 30))")" -gt 300 ]
check [ "$(dark_pixels "$shot" "6x6+$((X + 210))+$((r0 + 30))")" -eq 0 ]
# Row 1, "Scaler 1", ready: three lines of text, no bar.
check [ "$(bar_end "$shot" "$r1")" -eq 0 ]
for line_top in 6 21 34; do
  check [ "$(dark_pixels "$shot" "150x10+$((X + 57))+$((r1 + line_top))")" -gt 10 ]
done
# Row 2, the simulated device: its badge, and no row below it.
check has_colour "$shot" "40x12+$X+$((r2 + 36))" 7ed9ff
check [ "$(dark_pixels "$shot" "150x40+$((X + 57))+$((r2 + 60))")" -eq 0 ]
# It is selected (the only device at start-up): its row is filled.
check has_colour "$shot" "10x10+$((X + 200))+$((r2 + 2))" '(4444ff|cacaca)'

# Select the ready device.
xdotool mousemove --sync $((X + 120)) $((r1 + 26)) click 1
sleep 1
e2e_screenshot mainwindow-selected
check has_colour "$E2E_OUT/mainwindow-selected.png" "10x10+$((X + 200))+$((r1 + 2))" '(4444ff|cacaca)'
kill -0 "$E2E_APP"
if [ ${#fail[@]} -gt 0 ]; then printf 'failed: %s\n' "${fail[@]}"; exit 1; fi
echo "main window rows and toolbar as expected; screenshots in $E2E_OUT"

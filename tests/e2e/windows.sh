#!/usr/bin/env bash
# The device windows of the real program on two emulated devices: the
# information window shows a device's texts (co-processor included); the
# console sends a typed line as a console message and shows the device's
# answer; the Settings window stores its choices in the preference file,
# re-sorts the device list and empties the menu cache; the rename dialog sends
# the rename request and the list shows the new name once the device has
# answered. Texts are read back through the clipboard, frames from the
# emulator's record; no message box may appear (dialog record). Screenshots
# stay in the output folder.
source "$(dirname "$0")/lib.sh"
app=$1
standin=$3
e2e_start "$2"
command -v xclip >/dev/null || { echo "xclip is not installed"; exit 1; }

config=$(cd "$(dirname "$0")" && pwd)/data/windows/devices.json
record=$E2E_OUT/windows-record.jsonl
dialogs=$E2E_OUT/windows-dialogs.jsonl
prefs=$XDG_CONFIG_HOME/com.ostrand-broadcast.korvel-control
cache=$XDG_CACHE_HOME/com.ostrand-broadcast.korvel-control
rm -f "$record" "$dialogs" "$E2E_OUT"/windows-*.png
LD_LIBRARY_PATH=$standin KORVEL_EMULATOR_CONFIG=$config KORVEL_EMULATOR_RECORD=$record \
  KORVEL_DIALOG_RECORD=$dialogs "$app" >"$E2E_OUT/windows.log" 2>&1 &
E2E_APP=$!

fails=()
check() { "$@" || fails+=("$*"); }
shot() { import -window root "$E2E_OUT/windows-$1.png"; }
finish() {
  if [ ${#fails[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${fails[@]}"
    echo "--- log:"; tail -20 "$E2E_OUT/windows.log"
    exit 1
  fi
}
# Frames to the device as the record writes them (upper-case hex, single blanks).
sent() { grep -F '"kind":"toDevice"' "$record" 2>/dev/null | grep -cE "\"frame\":\"$1\"" || true; }
echoed() { grep -F '"kind":"toHost"' "$record" 2>/dev/null | grep -cE "\"frame\":\"$1\"" || true; }
wait_for() {  # wait_for SECONDS COMMAND... : until the command prints a number above 0
  local limit=$1; shift
  for _ in $(seq $((limit * 5))); do
    [ "$("$@")" -gt 0 ] && return 0
    sleep 0.2
  done
  return 1
}
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true; }
gone() { for _ in $(seq 25); do [ -z "$(visible "$1")" ] && return 0; sleep 0.2; done; return 1; }
# The text of the field at (x, y) of a window: clicked, selected and copied.
field_text() {
  local win=$1 x=$2 y=$3
  printf '' | xclip -selection clipboard -i
  xdotool mousemove --sync --window "$win" "$x" "$y" click 1
  sleep 0.2
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  xclip -selection clipboard -o 2>/dev/null || true
}
# A preference as the file holds it: the line after its key.
pref() { awk -v k="$1" 'p == k { v = $0 } { p = $0 } END { print v }' "$prefs" 2>/dev/null; }
expect_text() {  # expect_text WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || { fails+=("$1: '$2', expected '$3'"); return 0; }
}

main=$(e2e_wait_window "Korvel Control" 30)
# Both descriptions are in once both menu caches are written.
for _ in $(seq 150); do
  [ "$(ls "$cache" 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.2
done
[ "$(ls "$cache" 2>/dev/null | wc -l)" -ge 2 ] || { fails+=("the devices were not discovered"); finish; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
MX=$X MY=$Y
shot list
list_top=$(first_row_of "$E2E_OUT/windows-list.png" $((MX + 2)) 'ffffff|cacaca|4444ff' 40)
[ -n "$list_top" ] || { fails+=("no device list"); finish; }
row_y() { echo $((list_top + $1 * 52 + 26)); }
select_row() { xdotool mousemove --sync $((MX + 120)) "$(row_y "$1")" click 1; sleep 0.5; }
# A row's icon and texts, clear of the borders it shares with its neighbours.
row_sum() { crop_sum "$1" "200x40+$((MX + 10))+$((list_top + $2 * 52 + 6))"; }
rows_sum() { echo "$(row_sum "$1" 0) $(row_sum "$1" 1)"; }

# ---- Information window: the mixer (by name the first row) ----------------
select_row 0
xdotool key ctrl+i
info=$(e2e_wait_window "Mixer 1 Info" 10) || fails+=("no window titled 'Mixer 1 Info'")
if [ -n "$info" ]; then
  sleep 0.5
  shot info
  eval "$(xdotool getwindowgeometry --shell "$info")"
  check [ "$WIDTH" -eq 360 ] && check [ "$HEIGHT" -eq 428 ]
  expect_text "Name" "$(field_text "$info" 200 26)" "Mixer 1"
  expect_text "Model" "$(field_text "$info" 200 60)" "KV 31"
  expect_text "Description" "$(field_text "$info" 200 93)" "Audio Mixer"
  expect_text "Serial Number" "$(field_text "$info" 200 126)" "KV31-1102"
  expect_text "SW Version" "$(field_text "$info" 200 158)" "1.8.0"
  expect_text "HW Version" "$(field_text "$info" 200 190)" "B"
  expect_text "USB PID" "$(field_text "$info" 150 222)" "802"
  expect_text "co-processor SW Version" "$(field_text "$info" 230 314)" "1.02"
  expect_text "co-processor Serial Number" "$(field_text "$info" 230 347)" "VN-7731"
  expect_text "co-processor HW Version" "$(field_text "$info" 230 380)" "B"
  xdotool key ctrl+w
  check gone "Mixer 1 Info"
fi

# ---- Console: the scaler ----------------------------------------------------
select_row 1
# The console command is offered while Option (Alt) is held: here from the
# list's context menu, whose last entry it then is.
xdotool keydown alt
xdotool mousemove --sync $((MX + 120)) "$(row_y 1)" click 3
sleep 0.5
xdotool keyup alt
shot console-menu
xdotool key Up Return
console=$(e2e_wait_window "Scaler 1 .KV20-0417. - KV 20 - Console" 10) ||
  fails+=("no window titled 'Scaler 1 (KV20-0417) - KV 20 - Console'")
if [ -n "$console" ]; then
  xdotool mousemove --sync --window "$console" 300 405 click 1
  xdotool type --delay 40 "status"
  xdotool key Return
  # 62 73 74 61 74 75 73 00: the line and its zero, framed.
  wait_for 10 sent "0A 62 73 74 61 74 75 73 00 [0-9A-F]{2}" || fails+=("the console line did not reach the device")
  wait_for 10 echoed "0D 62 6F 6B 2C 20 34 31 20 43 0D 0A [0-9A-F]{2}" || fails+=("the device did not answer the line")
  sleep 0.5
  shot console
  expect_text "console area" "$(field_text "$console" 300 100)" "ok, 41 C"
  xdotool key ctrl+w
  check gone "Scaler 1 .KV20-0417. - KV 20 - Console"
fi

# ---- Settings -------------------------------------------------------------
# Without a window manager nothing makes the main window active again.
select_row 1
xdotool key ctrl+comma
settings=$(e2e_wait_window "Korvel Control Settings" 10) || fails+=("no window titled 'Korvel Control Settings'")
if [ -n "$settings" ]; then
  # Placed where it leaves the device list in view.
  xdotool windowmove --sync "$settings" 700 520
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  bar=$((HEIGHT - 417))  # the toolbar above the pages
  shot settings
  by_name=$E2E_OUT/windows-settings.png
  # Sort by Model: the scaler (KV 20) comes before the mixer (KV 31).
  xdotool mousemove --sync --window "$settings" 225 $((bar + 34)) click 1
  sleep 0.5
  xdotool key Down Return
  sleep 0.8
  shot by-model
  check [ "$(pref KVListSortOrder)" = 1 ]
  check [ "$(row_sum "$E2E_OUT/windows-by-model.png" 0)" = "$(row_sum "$by_name" 1)" ]
  check [ "$(row_sum "$E2E_OUT/windows-by-model.png" 1)" = "$(row_sum "$by_name" 0)" ]
  # And back to names.
  xdotool mousemove --sync --window "$settings" 225 $((bar + 34)) click 1
  sleep 0.5
  xdotool key Up Return
  sleep 0.8
  shot by-name-again
  check [ "$(pref KVListSortOrder)" = 0 ]
  check [ "$(rows_sum "$E2E_OUT/windows-by-name-again.png")" = "$(rows_sum "$by_name")" ]
  # Load simulated devices on open.
  xdotool mousemove --sync --window "$settings" 175 $((bar + 77)) click 1
  sleep 0.5
  check [ "$(pref LoadSimulatedOnOpen)" = true ]
  # Clear Menu Cache: the folder stays, empty.
  check [ "$(ls -A "$cache" | wc -l)" -ge 2 ]
  xdotool mousemove --sync --window "$settings" 397 $((bar + 123)) click 1
  sleep 0.5
  check [ -d "$cache" ]
  check [ "$(ls -A "$cache" | wc -l)" -eq 0 ]
  # The Selection page.
  xdotool mousemove --sync --window "$settings" 100 $((bar / 2)) click 1
  sleep 0.5
  shot settings-selection
  xdotool key ctrl+w
  check gone "Korvel Control Settings"
fi

# ---- Rename: the scaler, still selected ------------------------------------
select_row 1
shot before-rename
xdotool key ctrl+alt+r
rename=$(e2e_wait_window "Rename Korvel" 10) || { shot rename-missing; fails+=("no window titled 'Rename Korvel'"); }
if [ -n "$rename" ]; then
  sleep 0.3
  shot rename-open
  # The current name is selected: typing replaces it.
  xdotool type --delay 40 "Booth 9"
  shot rename-typed
  xdotool key Return
  check gone "Rename Korvel"
  wait_for 10 sent "0B 09 42 6F 6F 74 68 20 39 00 [0-9A-F]{2}" || fails+=("the rename request did not reach the device")
  wait_for 10 echoed "03 0A F3" || fails+=("the device did not acknowledge the rename")
  # Sorted by name again, "Booth 9" now comes first: the rows trade places.
  renamed=""
  for _ in $(seq 50); do
    # Active again, as it was before, so its rows are drawn alike; a click
    # below the rows leaves the selection as it is.
    xdotool mousemove --sync $((MX + 120)) $((list_top + 4 * 52)) click 1
    sleep 0.2
    shot renamed
    [ "$(row_sum "$E2E_OUT/windows-renamed.png" 1)" = "$(row_sum "$E2E_OUT/windows-before-rename.png" 0)" ] &&
      renamed=1 && break
    sleep 0.2
  done
  check [ -n "$renamed" ]
  select_row 0
  xdotool key ctrl+i
  e2e_wait_window "Booth 9 Info" 10 >/dev/null || fails+=("no window titled 'Booth 9 Info'")
  shot renamed-info
fi

# No message box along the way.
check [ ! -s "$dialogs" ]
kill -0 "$E2E_APP" || fails+=("the program ended")
# Quit by the program's own command.
select_row 0
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$E2E_APP" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$E2E_APP" 2>/dev/null; then
  fails+=("Quit did not end the program")
  kill -KILL "$E2E_APP"
fi
wait "$E2E_APP" 2>/dev/null || true
E2E_APP=""
finish
echo "windows as expected; screenshots in $E2E_OUT"

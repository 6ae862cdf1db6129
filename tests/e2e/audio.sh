#!/usr/bin/env bash
# The bundled emulated mixer: its inputs page shows one audio level widget of
# each layout (four, two and eight channel toggles). A click on a channel
# toggle asks the device to switch that flag; the device switches it in its
# assignment control and echoes it, and the toggle shows the echo. A level
# changed at the device itself moves the fader. Screenshots and the frame
# record stay in the output folder.
source "$(dirname "$0")/lib.sh"
app=$1
resources=$(cd "$3" && pwd)
e2e_start "$2"
e2e_standin "$app"
export LD_LIBRARY_PATH=$standin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
config=$E2E_HOME/devices.json
cat >"$config" <<JSON
{"devices": [
  {"label": "Mixer 1", "description": "$resources/emulator/mixer.json", "productString": "Korvel Enhanced",
   "productId": 2050, "protocolVersion": 3}
]}
JSON
export KORVEL_EMULATOR_CONFIG=$config
record=$E2E_OUT/audio-record.jsonl
input=$E2E_HOME/device-input.jsonl
rm -f "$record"
: >"$input"
export KORVEL_EMULATOR_RECORD=$record KORVEL_EMULATOR_INPUT=$input

"$app" >"$E2E_OUT/audio.log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Korvel Control" 30)
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y of the window's content

fail() {
  echo "$1"
  [ -e "$record" ] && { echo "--- last frames:"; tail -12 "$record"; }
  exit 1
}
shot() { import -window root "$E2E_OUT/audio-$1.png"; }
# Frames as the record writes them: upper-case hex bytes with single blanks.
sent() { grep -F '"kind":"toDevice"' "$record" 2>/dev/null | grep -cF "\"frame\":\"$1" || true; }
echoed() { grep -F '"kind":"toHost"' "$record" 2>/dev/null | grep -cF "\"frame\":\"$1" || true; }
wait_for() {  # wait_for COMMAND... : up to 10 s until it prints a number above 0
  for _ in $(seq 50); do
    [ "$("$@")" -gt 0 ] && return 0
    sleep 0.2
  done
  return 1
}
# Whether a colour (rrggbb, or a pattern of them) occurs in a rectangle
# WxH+x+y of a screenshot.
has_colour() { convert "$1" -crop "$2" +repage -depth 8 txt:- | grep -ciE "#($3)" >/dev/null; }
# A toggle that is on: green, paler while the window is not the active one.
on='009701|5b975b'
off=d8d8d8

# The device is listed once discovered; select it once its description is in.
e2e_select_first_device audio || { cat "$E2E_OUT/audio.log"; fail "the mixer was not listed, or its panel did not appear"; }
panel_left=$((X + 252))
row0=$PANEL_ROW0

# The inputs page: three widgets of 120 x 230, 130 apart from the page's origin.
px=$((panel_left + 218))
py=$((row0 + 10))
xdotool mousemove --sync $((panel_left + 100)) $((row0 + 26)) click 1
sleep 1.5
shot panel
widget() { echo "120x230+$((px + $1 * 130))+$py"; }
# Every widget has toggles on (green) and off (light grey): 4 channels with
# channels 1 and 2 on, 2 channels with Tie on, 8 channels with 1 to 6, Tie
# and Invert on.
for i in 0 1 2; do
  has_colour "$E2E_OUT/audio-panel.png" "$(widget $i)" "$on" || fail "widget $i shows no toggle that is on"
  has_colour "$E2E_OUT/audio-panel.png" "$(widget $i)" "$off" || fail "widget $i shows no toggle that is off"
done
# The eight-channel widget's toggle 7 (left column, fourth row) is off, 6 is on.
has_colour "$E2E_OUT/audio-panel.png" "14x10+$((px + 260 + 69))+$((py + 150))" "$off" || fail "channel 7 is not off"
has_colour "$E2E_OUT/audio-panel.png" "14x10+$((px + 260 + 92))+$((py + 127))" "$on" || fail "channel 6 is not on"

# "Ch 3" of the four-channel widget (control 20, assignment control 21):
# the block names the flag of weight 4 in mode 6; the device switches that
# bit of its value 3 and echoes 7.
ch3="31x16+$((px + 72))+$((py + 124))"
has_colour "$E2E_OUT/audio-panel.png" "$ch3" "$off" || fail "Ch 3 is not off at first"
xdotool mousemove --sync $((px + 70 + 17)) $((py + 122 + 10)) click 1
wait_for sent "2A 1A 15 00 04 06 00 00" || fail "the channel toggle's flag block was not sent"
wait_for echoed "07 19 15 00 07 00" || fail "the device did not echo the switched assignment"
sleep 0.5
shot toggled
has_colour "$E2E_OUT/audio-toggled.png" "$ch3" "$on" || fail "Ch 3 does not show the echoed flag"

# A level set at the device: "Program" (control 24) from -12 dB to +12 dB.
fader="21x139+$((px + 260 + 21))+$((py + 54))"
before=$(crop_sum "$E2E_OUT/audio-toggled.png" "$fader")
echo '{"device": "Mixer 1", "control": 24, "value": 120}' >>"$input"
wait_for echoed "07 19 18 00 78 00" || fail "the device's new level was not reported"
sleep 0.5
shot level
[ "$(crop_sum "$E2E_OUT/audio-level.png" "$fader")" != "$before" ] || fail "the fader did not move"

kill -0 "$E2E_APP" || fail "the program ended"
kill -KILL "$E2E_APP"
echo "three audio level layouts shown; a channel toggle switched the device's flag and shows its echo;"
echo "a level set at the device moved the fader; screenshots and the frame record in $E2E_OUT"

#!/usr/bin/env bash
# An emulated device whose panel holds every device control widget: its pages
# are shown (screenshots), then a user clicks its check box, picks an item of
# its pop-up, holds a direction arrow and centres the screen selection. The emulator's frame record must show
# the blocks those widgets build, and the panel the values the device echoes.
source "$(dirname "$0")/lib.sh"
app=$1
e2e_start "$2"
here=$(cd "$(dirname "$0")" && pwd)
e2e_standin "$app"
export LD_LIBRARY_PATH=$standin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export KORVEL_EMULATOR_CONFIG=$here/data/widgets2/devices.json
record=$E2E_OUT/widgets2-record.jsonl
rm -f "$record"
export KORVEL_EMULATOR_RECORD=$record

"$app" >"$E2E_OUT/widgets2.log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Korvel Control" 30)
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y of the window's content

fail() {
  echo "$1"
  [ -e "$record" ] && { echo "--- frames to the device:"; grep -F '"kind":"toDevice"' "$record" | tail -20; }
  exit 1
}
shot() { import -window root "$E2E_OUT/widgets2-$1.png"; }
# Frames as the record writes them: upper-case hex bytes with single blanks.
sent() { grep -F '"kind":"toDevice"' "$record" 2>/dev/null | grep -cF "\"frame\":\"$1\"" || true; }
echoed() { grep -F '"kind":"toHost"' "$record" 2>/dev/null | grep -cF "\"frame\":\"$1\"" || true; }
wait_for() {  # wait_for COMMAND... : up to 10 s until it prints a number above 0
  for _ in $(seq 50); do
    [ "$("$@")" -gt 0 ] && return 0
    sleep 0.2
  done
  return 1
}

# The device is listed once discovered; select it once its description is in.
listed=""
for _ in $(seq 100); do
  shot list
  list_top=$(first_row_of "$E2E_OUT/widgets2-list.png" $((X + 2)) 'ffffff|cacaca|4444ff' 40)
  if [ -n "$list_top" ]; then
    spread=$(convert "$E2E_OUT/widgets2-list.png" -crop "200x40+$((X + 40))+$list_top" +repage \
      -format '%[fx:standard_deviation>0.02?1:0]' info:)
    [ "$spread" = 1 ] && { listed=1; break; }
  fi
  sleep 0.2
done
[ -n "$listed" ] || fail "the device was not listed"
panel_left=$((X + 252))
for _ in $(seq 60); do
  xdotool mousemove --sync $((X + 100)) $((list_top + 20)) click 1
  sleep 0.5
  shot selected
  row0=$(first_row_of "$E2E_OUT/widgets2-selected.png" $((panel_left + 150)) '4444ff|cacaca' 40)
  [ -n "$row0" ] && break
  sleep 0.5
done
[ -n "${row0:-}" ] || { cat "$E2E_OUT/widgets2.log"; fail "the device's panel did not appear"; }

# Page origin on the screen; the widgets' places are those of the menus'
# layout codes (rows 80 apart, 172 between 164-wide widgets).
px=$((panel_left + 218))
py=$((row0 + 10))
page_menu() {  # shows menu n's page
  xdotool mousemove --sync $((panel_left + 100)) $((row0 + $1 * 52 + 26)) click 1
  sleep 0.7
}

# The whole panel: both pages. Every value has been confirmed by now.
page_menu 1
shot numbers
page_menu 0
sleep 1
shot switches

checkbox="140x20+$((px + 8))+$((py + 80 + 30))"
popup="149x20+$((px + 172 + 8))+$((py + 80 + 30))"
before_box=$(crop_sum "$E2E_OUT/widgets2-switches.png" "$checkbox")
before_popup=$(crop_sum "$E2E_OUT/widgets2-switches.png" "$popup")

# A click on the check box (control 7, unchecked) asks for 1; the device
# echoes 1 and the box shows it.
xdotool mousemove --sync $((px + 8 + 30)) $((py + 80 + 40)) click 1
wait_for sent "07 1A 07 00 01 00 D7" || fail "the check box's block was not sent"
wait_for echoed "07 19 07 00 01 00 D8" || fail "the device did not echo the check box's value"
sleep 0.5
shot checked
[ "$(crop_sum "$E2E_OUT/widgets2-checked.png" "$checkbox")" != "$before_box" ] ||
  fail "the check box does not show the echoed value"

# Pick the third item of the pop-up (control 2): its row index goes out.
xdotool mousemove --sync $((px + 172 + 8 + 60)) $((py + 80 + 40)) click 1
sleep 1
shot popup-open
xdotool key Down Down Return
wait_for sent "07 1A 02 00 02 00 DB" || fail "the pop-up's block was not sent"
wait_for echoed "07 19 02 00 02 00 DC" || fail "the device did not echo the pop-up's value"
sleep 0.5
shot picked
[ "$(crop_sum "$E2E_OUT/widgets2-picked.png" "$popup")" != "$before_popup" ] ||
  fail "the pop-up does not show the chosen item"

# Hold the right arrow of the direction pad (control 1) for a second: moves
# with growing counts, then the stop when it is let go.
xdotool mousemove --sync $((px + 344 + 104 + 16)) $((py + 80 + 64 + 16)) mousedown 1
sleep 1.2
xdotool mouseup 1
wait_for sent "07 1A 01 01 00 08 D5" || fail "the direction pad's stop was not sent"
[ "$(sent "07 1A 01 01 01 08 D4")" -gt 0 ] || fail "the direction pad sent no first move"
last_pad=$(grep -F '"kind":"toDevice"' "$record" | grep -oE '"frame":"07 1A 01 [0-9A-F]{2} [0-9A-F]{2} 08 [0-9A-F]{2}"' | tail -1)
[ "$last_pad" = '"frame":"07 1A 01 01 00 08 D5"' ] || fail "the stop is not the pad's last block ($last_pad)"
sleep 1
[ "$(sent "07 1A 01 01 00 08 D5")" -eq 1 ] || fail "the stop went out more than once"
shot after

# "Center" of the full-screen control: half the device's 1920 x 1080 picture,
# centred, with its aspect code 2, as a screen-selection block.
xdotool mousemove --sync $((px + 172 + 86 + 36)) $((py + 240 + 19 + 22)) click 1
wait_for sent "11 40 0E 01 01 00 01 E0 05 A0 01 0E 03 2A 02 2C AF" || fail "the centred selection was not sent"

kill -0 "$E2E_APP" || fail "the program ended"
echo "panel of every widget shown; check box, pop-up and direction pad sent their blocks and show the echoes;"
echo "screenshots and the frame record in $E2E_OUT"

#!/usr/bin/env bash
# The real Korvel Control, on an emulated screen-capture device, starts the
# real Framepicker on one screen under each desktop: openbox without and with
# picom; xfwm4 in a D-Bus session with its own compositor, without it, and
# without it but with picom; picom with no window manager. On each, while the
# frame's band crosses the control window: the control window shows in front
# of the band; its clicks do their job ("4:3" and "16:9" send their
# selection to the device, register 3 its recall, "Ignore Clicks" stores the
# preference, and off again it brings a new overlay that the control window
# stays in front of); a press on the band away from the control window still
# reaches the overlay (its release sends a selection); and after the control
# window is moved (by its title bar where a window manager draws one) the
# same holds where it now lies.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/framepicker_windows.sh"
e2e_private_paths "$@"
app=$1
e2e_start "$2"
here=$(cd "$(dirname "$0")" && pwd)
e2e_standin "$app"
export LD_LIBRARY_PATH=$standin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# A device whose picture is the screen's own size (no warning in the frame).
config=$E2E_HOME/devices.json
cat >"$config" <<JSON
{"devices": [
  {"label": "Capture 1", "description": "$here/data/selection_link/capture.json", "productString": "Korvel 3.0",
   "productId": 2064, "protocolVersion": 3,
   "tavi": {"screenWidth": 1280, "screenHeight": 1024, "cropLeft": 200, "cropRight": 999, "cropTop": 200,
            "cropBottom": 799, "aspect": 1}}
]}
JSON
export KORVEL_EMULATOR_CONFIG=$config
record=$E2E_OUT/stacking-record.jsonl
export KORVEL_EMULATOR_RECORD=$record
log=$E2E_OUT/stacking.log
: >"$log"
DESKTOP=""

stop_all() {
  [ -n "${E2E_APP:-}" ] && kill -KILL "$E2E_APP" 2>/dev/null || true
  desktop_stop
  e2e_stop
}
trap stop_all EXIT
fail() {
  echo "$DESKTOP: $1"
  echo "--- program log:"; tail -20 "$log"
  echo "--- last frames:"; tail -6 "$record"
  exit 1
}

# The frame in a colour no window of the desktop has: red.
printf '%s\n' "v" "frameColor" "&h00CC3333" >"$XDG_CONFIG_HOME/com.ostrand-broadcast.korvel-control"

# Frames sent to the device since the last mark; sent_since FRAME: one of them is it.
mark() { MARK=$(wc -l <"$record"); }
sent_since() { tail -n +$((MARK + 1)) "$record" | grep -F '"kind":"toDevice"' | grep -qF "\"frame\":\"$1\""; }
# The device message that carries an IPC frame (device command 64).
to_device() { frame "40 $(frame "$1")"; }
hex16() { printf '%02X %02X' $((($1 >> 8) & 255)) $(($1 & 255)); }
# selection LEFT RIGHT TOP BOTTOM ASPECT: the Selection frame's payload.
selection() { echo "01 01 00 $(hex16 "$1") $(hex16 "$2") $(hex16 "$3") $(hex16 "$4") $(printf %02X "$5")"; }
# Selections of any edges and aspect sent since the last mark.
selections_since() { tail -n +$((MARK + 1)) "$record" | grep -F '"kind":"toDevice"' | grep -cF '"frame":"11 40 0E 01 01 00 ' || true; }
some_selection_since() { [ "$(selections_since)" -gt 0 ]; }

# Whether a colour rrggbb is the band's red, blended with whatever lies below.
reddish() { local c=$1; [ $((16#${c:0:2} - 16#${c:2:2})) -gt 60 ]; }
shot() { SHOT=$E2E_OUT/stacking-$DESKTOP-$1.png; import -window root "$SHOT"; }

# aim: the device's crop is set through Framepicker's web endpoint so that
# the frame's bottom band (the 14 rows below the crop) crosses the control
# window's content at rows 21 to 34, those of its buttons; the frame shows it
# once the device's status comes back.
LEFT=200 RIGHT=999 TOP=150 BOTTOM=0 ASPECT=1
aim() {
  BOTTOM=$((CY + 20))
  mark
  curl -s -o /dev/null "http://127.0.0.1:5201/tavi?top=$TOP&bottom=$BOTTOM&left=$LEFT&right=$RIGHT" ||
    fail "the web endpoint did not answer"
  wait_for sent_since "$(to_device "$(selection $LEFT $RIGHT $TOP $BOTTOM $ASPECT)")" ||
    fail "the web selection did not reach the device"
  wait_for band_shown || fail "the frame did not move to the web selection"
}
# The band shows left of the control window, at the rows that cross it.
band_shown() {
  shot band
  reddish "$(pixel "$SHOT" $((CX - 20)) $((BOTTOM + 7)))"
}

# in_front: while the band crosses it, no pixel of the control window's
# content is the band's, and its lit and unlit parts are its own.
in_front() {
  local c
  [ $((CX - 20)) -gt $((LEFT - 14)) ] && [ "$BOTTOM" -lt "$((CY + 62))" ] || fail "the band does not cross the control window"
  shot front
  for c in $(colours "$SHOT" "724x62+$CX+$CY"); do
    reddish "$c" && fail "the band shows over the control window (#$c); see $SHOT"
  done
  reddish "$(pixel "$SHOT" $((CX - 20)) $((BOTTOM + 7)))" || fail "no band beside the control window; see $SHOT"
}

# clicks: each control clicked where the band crosses the window does its
# job, and a press on the band away from the window reaches the overlay.
clicks() {
  mark
  click $aspect_4_3
  ASPECT=0
  wait_for sent_since "$(to_device "$(selection $LEFT $RIGHT $TOP $BOTTOM 0)")" || fail "4:3 sent no selection"
  mark
  xdotool mousemove --sync $((CX - 20)) $((BOTTOM + 7)) click 1
  wait_for some_selection_since || fail "a press on the band did not reach the overlay"
  mark
  click $register_3
  wait_for sent_since "$(to_device "01 01 05 03")" || fail "register 3 was not recalled"
  # The overlay is hidden until the device's status has settled, then shown again.
  wait_for mapped || fail "the overlay did not come back after the recall"
  click $ignore_clicks
  wait_for lock_is locked || fail "Ignore Clicks did not store locked"
  # Off again: a new overlay, and the control window in front of it too.
  click $ignore_clicks
  wait_for lock_is unlocked || fail "Ignore Clicks did not store unlocked"
  wait_for find_windows || fail "no overlay after Ignore Clicks was turned off"
  sleep 0.5
  in_front
  mark
  click $aspect_16_9
  ASPECT=2
  wait_for sent_since "$(to_device "$(selection $LEFT $RIGHT $TOP $BOTTOM 2)")" ||
    fail "16:9 sent no selection to the new overlay's side"
}

# moved: the control window dragged by its title bar (moved by the window
# system where no window manager draws one) to a new place.
move_window() {
  local from_x=$CX from_y=$CY
  if [ "${DESKTOP%%+*}" = picom ]; then
    xdotool windowmove --sync "$win" $((CX - 100)) $((CY - 400))
  else
    # The title bar lies above the content.
    xdotool mousemove --sync $((CX + 200)) $((CY - 10)) mousedown 1
    for step in 1 2 3 4 5 6; do
      xdotool mousemove --sync $((CX + 200 - step * 17)) $((CY - 10 - step * 67))
      sleep 0.05
    done
    xdotool mouseup 1
  fi
  moved_away() { find_windows && [ $((from_y - CY)) -gt 300 ]; }
  wait_for moved_away || fail "the control window did not move (from $from_x,$from_y to $CX,$CY)"
}

run_desktop() {
  DESKTOP=$1
  desktop_start "$DESKTOP" || fail "the desktop did not start"
  "$app" >>"$log" 2>&1 &
  E2E_APP=$!
  local main
  main=$(e2e_wait_window "Korvel Control" 30) || fail "Korvel Control did not start"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  e2e_select_first_device "stacking-$DESKTOP" || fail "the device was not listed, or its panel did not appear"
  # The Framepicker button of the toolbar, 110 points in from the window's right.
  xdotool mousemove --sync $((X + WIDTH - 110)) $((Y + 45)) click 1
  wait_for find_windows || fail "the control window and the overlay did not both appear"
  case $DESKTOP in
    *picom | *compositor) wait_for unshaped || fail "with a compositor the overlay is shaped to the frame" ;;
    *) wait_for shaped || fail "without a compositor the overlay is not shaped to the frame" ;;
  esac
  ASPECT=1
  aim
  in_front
  clicks
  move_window
  aim
  in_front
  mark
  click $aspect_4_3
  wait_for sent_since "$(to_device "$(selection $LEFT $RIGHT $TOP $BOTTOM 0)")" ||
    fail "4:3 sent no selection after the control window moved"
  ASPECT=0

  # Korvel Control gone, Framepicker ends too; the next desktop starts afresh.
  kill -KILL "$E2E_APP"
  wait "$E2E_APP" 2>/dev/null || true
  E2E_APP=""
  wait_for bash -c '! xdotool search --class Framepicker >/dev/null 2>&1' || fail "Framepicker did not end with Korvel Control"
  desktop_stop
  rm -f "$(framepicker_prefs)"
  echo "$DESKTOP: control window in front, its clicks and the overlay's as expected"
}

# E2E_DESKTOPS: some of them only (while looking into one).
for desktop in ${E2E_DESKTOPS:-openbox openbox+picom xfwm4+compositor xfwm4 xfwm4+picom picom}; do
  run_desktop "$desktop"
done
echo "screenshots and the frame record in $E2E_OUT"

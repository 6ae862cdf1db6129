#!/usr/bin/env bash
# Framepicker's overlay on two screens side by side, with a script playing
# Korvel Control on the two sockets: the screen-and-colour message alone
# makes the overlay and the program waits for the device's status; the
# status draws the frame on the chosen screen (screenshots of both screens);
# a drag of the frame's right edge sends a selection with the new edges; a
# status without a picture size ends the program.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/framepicker_peer.sh"
e2e_private_paths "$@"
fp=$1
E2E_SCREENS="-screen 0 1280x1024x24 -screen 1 1024x768x24"
e2e_start "$2"
trap 'remove_sockets; e2e_stop' EXIT
peer_setup framepicker

# One screen's picture: shot NAME SCREEN.
shot() { DISPLAY=$DISPLAY.$2 import -window root "$E2E_OUT/framepicker-$1.png"; }
# The frame's band, red &hCC3333 at the overlay's opacity 0.85, on a bare X
# server (no compositor): the window's own premultiplied colours; where it is
# clear, the overlay, shaped to the frame, shows the black root window.
is_band() { case $(pixel "$1" "$2" "$3") in ad2b2b|ae2b2b|ad2c2c|ae2c2c) return 0 ;; *) return 1 ;; esac; }
is_clear() { [ "$(pixel "$1" "$2" "$3")" = 000000 ]; }

start_framepicker

# Screen 1 and a red frame. No status yet: the picture size is still 0 by
# 0, and the program waits for the device rather than ending.
peer_command "send $(frame "01 01 F4 01 00 CC 33 33")"
sleep 1.5
kill -0 "$FP" 2>/dev/null || fail "Framepicker ended before the device's first status"

# The device's status: left 100, right 700, top 100, bottom 500, Manual, a
# 1024 x 768 picture (the screen's own size: no warning), register 1 stored.
peer_command "send $(frame "01 01 02 00 64 02 BC 00 64 01 F4 01 04 00 03 00 00 01")"
sleep 1
shot screen1 1
shot screen0 0
s1=$E2E_OUT/framepicker-screen1.png
# Frame 100..700 x 100..500: the band is 85..714 x 85..514, the crop window 99..700 x 99..500.
is_band "$s1" 92 200 || fail "no band left of the frame on screen 1: #$(pixel "$s1" 92 200)"
is_band "$s1" 707 200 || fail "no band right of the frame on screen 1: #$(pixel "$s1" 707 200)"
is_band "$s1" 200 507 || fail "no band below the frame on screen 1: #$(pixel "$s1" 200 507)"
is_clear "$s1" 400 300 || fail "the crop window is not clear: #$(pixel "$s1" 400 300)"
is_clear "$s1" 900 700 || fail "the overlay is not clear outside the frame: #$(pixel "$s1" 900 700)"
# Manual: the top tab (oval at 388, 79) stands out of the band.
is_band "$s1" 400 82 || fail "no middle tab in Manual: #$(pixel "$s1" 400 82)"
# Screen 0 carries the control window and no frame.
s0=$E2E_OUT/framepicker-screen0.png
is_band "$s0" 92 200 && fail "the frame is on screen 0 too"
win=$(e2e_wait_window Framepicker 10) || fail "no control window"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$SCREEN" = 0 ] || fail "the control window is on screen $SCREEN"

# Drag the right edge from 700 to 800 (press in the band at the middle row).
xdotool mousemove --screen 1 705 300
sleep 0.2
xdotool mousedown 1
sleep 0.2
peer_has "got 05 01 01 F2 07" || wait_for peer_has "got 05 01 01 F2 07" || fail "the press sent no busy signal"
for x in 730 760 790 805; do
  xdotool mousemove --screen 1 "$x" 300
  sleep 0.1
done
sleep 0.3
shot dragging 1
xdotool mouseup 1
wait_for peer_has "got $(frame "01 01 00 00 64 03 20 00 64 01 F4 01")" || fail "the drag did not send left 100, right 800, top 100, bottom 500, Manual"
sleep 0.5
shot dragged 1
s2=$E2E_OUT/framepicker-dragged.png
is_band "$s2" 807 200 || fail "the band did not follow the edge: #$(pixel "$s2" 807 200)"
is_clear "$s2" 750 300 || fail "the crop window did not grow: #$(pixel "$s2" 750 300)"

# The device reports no picture: the overlay goes and the program ends.
peer_command "send $(frame "01 01 02 00 64 03 20 00 64 01 F4 01 00 00 00 00 00 01")"
wait_for bash -c "! kill -0 $FP 2>/dev/null" || { kill -9 "$FP"; fail "Framepicker did not end without a picture"; }
code=0
wait "$FP" || code=$?
[ "$code" = 0 ] || fail "Framepicker ended with $code, not 0"
kill "$PEER" 2>/dev/null || true
cp "$peerlog" "$E2E_OUT/framepicker-peer.log"
echo "overlay on screen 1, edge drag and end as expected; screenshots in $E2E_OUT"

#!/usr/bin/env bash
# Framepicker's overlay and control window on one screen under a window
# manager (openbox), over a known window, with a script playing Korvel
# Control on the two sockets. Without a compositing manager the overlay is
# shaped to the frame: the window below shows everywhere but in the frame's
# band, and a press away from the frame reaches that window; the control
# window stays in front of the overlay, and "Ignore Clicks", an aspect button
# and a register button work while the frame crosses the window. With
# xcompmgr started, the overlay follows: it covers the screen but for the
# control window and takes a press anywhere else, and the same clicks still
# reach the control window; when xcompmgr stops, the overlay is shaped again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/framepicker_peer.sh"
source "$(dirname "$0")/framepicker_windows.sh"
e2e_private_paths "$@"
fp=$1
e2e_start "$2"
BELOW= CM= PEER= FP=
stop_all() {
  local pid
  for pid in $FP $PEER $CM $BELOW; do kill "$pid" 2>/dev/null || true; done
  desktop_stop
  remove_sockets
  e2e_stop
}
trap stop_all EXIT
peer_setup framepicker-desktop

# mark: what the peer noted so far; new_has TEXT: a line noted since then has it.
mark() { MARK=$(wc -l <"$peerlog"); }
new_has() { tail -n +$((MARK + 1)) "$peerlog" | grep -qF -- "$1"; }

busy=$(frame "01 01 F2")
# The window below: one colour, and clicks on it do nothing.
below=3366cc
# The device's status: left 200, right 1000, top 200, bottom 930, Manual, a
# 1280 x 1024 picture (the screen's own size: no warning), registers 1 and 3.
status=$(frame "01 01 02 00 C8 03 E8 00 C8 03 A2 01 05 00 04 00 00 05")
# The frame's band: 185..1014 x 185..944, its tabs 20 more; the crop window
# 199..1000 x 199..930. The bottom band crosses the control window.
band_box="rectangle 160,160 1040,970"
# The selection with those edges, by aspect.
selection() { frame "01 01 00 00 C8 03 E8 00 C8 03 A2 $1"; }

desktop_start openbox || fail "openbox did not start"
xmessage -name below -title below -buttons "" -bg "#$below" -fg "#$below" -xrm "*borderWidth: 0" -geometry 1280x1004+0+0 " " &
BELOW=$!
e2e_wait_window below 10 >/dev/null || fail "the window below did not appear"

start_framepicker
# Screen 0 and a red frame, then the device's status.
peer_command "send $(frame "01 01 F4 00 00 CC 33 33")"
peer_command "send $status"

wait_for find_windows || fail "the control window and the overlay did not both appear"
wait_for shaped || fail "without a compositor the overlay is not shaped"
sleep 0.5

# What shows: the band in the frame colour over the window below, the window
# below everywhere else, and the control window in front of the band.
shot=$E2E_OUT/framepicker-desktop-shaped.png
import -window root "$shot"
got=$(pixel "$shot" 192 500)
case $got in ad2b2b | ae2b2b | ad2c2c | ae2c2c) ;; *) fail "no band left of the frame: #$got" ;; esac
# (The control window covers the crop window's bottom rows.)
got=$(colours "$shot" 790x640+205+205)
[ "$got" = "$below" ] || fail "the crop window does not show the window below: $(echo $got)"
# The band and the control window (with its title bar) painted over, the
# window below is all that is left (its title bar aside).
covered=$E2E_OUT/framepicker-desktop-covered.png
convert "$shot" -fill "#$below" -draw "$band_box" \
  -draw "rectangle $((CX - 2)),$((CY - 22)) $((CX + 726)),$((CY + 64))" "$covered"
got=$(colours "$covered" 1260x980+10+40)
[ "$got" = "$below" ] || fail "outside the band the screen is not the window below: $(echo $got)"
# Register bar 1 (lit) lies under the bottom band, in the control window.
got=$(pixel "$shot" $((CX + 312)) $((CY + 55)))
[ "$got" = 009900 ] || fail "the control window is not in front of the band: register bar 1 is #$got"

# A press inside the crop window reaches the window below, not Framepicker;
# then the 4:3 button, in front of the overlay, sends its selection (events
# are handled in order, so a busy signal from the first press would come
# before it).
mark
xdotool mousemove --sync 600 500 click 1
click $aspect_4_3
wait_for new_has "got $(selection 00)" || fail "the 4:3 button sent no selection"
new_has "got $busy" && fail "a press away from the frame, or on the control window, reached the overlay"
# A press on the band reaches the overlay.
mark
xdotool mousemove --sync 192 500 click 1
wait_for new_has "got $busy" || fail "a press on the band did not reach the overlay"
# Register 3 recalls; the overlay waits for the settled status (sent seven times).
mark
click $register_3
wait_for new_has "got 06 01 01 05 03 F0" || fail "register 3 was not recalled"
peer_command "send $status $status $status $status $status $status $status"
wait_for mapped || fail "the overlay did not come back after the recall"
# Ignore Clicks: the preference, and a press on the band passes through.
click $ignore_clicks
wait_for lock_is locked || fail "Ignore Clicks did not store locked"
mark
xdotool mousemove --sync 192 500 click 1
click $aspect_16_9
wait_for new_has "got $(selection 02)" || fail "the 16:9 button sent no selection"
new_has "got $busy" && fail "a press on the band reached the overlay that ignores clicks"

# A compositing manager starts: the overlay is unshaped, translucent.
xcompmgr >/dev/null 2>&1 &
CM=$!
wait_for unshaped || fail "with a compositor the overlay is still shaped"
# Ignore Clicks off: a new overlay that takes presses, now anywhere on the screen.
click $ignore_clicks
wait_for lock_is unlocked || fail "Ignore Clicks did not store unlocked"
wait_for find_windows || fail "no overlay after Ignore Clicks was turned off"
shaped && fail "the new overlay is shaped with a compositor running"
sleep 0.5
import -window root "$E2E_OUT/framepicker-desktop-composited.png"
mark
xdotool mousemove --sync 600 500 click 1
wait_for new_has "got $busy" || fail "with a compositor a press away from the frame did not reach the overlay"
mark
click $aspect_4_3
wait_for new_has "got $(selection 00)" || fail "with a compositor the 4:3 button sent no selection"
click $register_3
wait_for new_has "got 06 01 01 05 03 F0" || fail "with a compositor register 3 was not recalled"
peer_command "send $status $status $status $status $status $status $status"
wait_for mapped || fail "with a compositor the overlay did not come back after the recall"
click $ignore_clicks
wait_for lock_is locked || fail "with a compositor Ignore Clicks did not store locked"
new_has "got $busy" && fail "with a compositor a click on the control window reached the overlay"

# The compositing manager stops: the overlay is shaped again, and the screen
# is not black behind it.
kill "$CM"
wait "$CM" 2>/dev/null || true
CM=
wait_for shaped || fail "after the compositor stopped the overlay is not shaped again"
sleep 0.5
shot=$E2E_OUT/framepicker-desktop-reshaped.png
import -window root "$shot"
got=$(colours "$shot" 790x640+205+205)
[ "$got" = "$below" ] || fail "after the compositor stopped the crop window is $(echo $got)"
cp "$peerlog" "$E2E_OUT/framepicker-desktop-peer.log"
echo "control window in front, shaped and unshaped overlay as expected; screenshots in $E2E_OUT"

#!/usr/bin/env bash
# Framepicker's link and web endpoint, with a script playing Korvel Control
# on the two sockets: the control window appears on the first message and
# shows the device's registers; a request to the web endpoint answers with
# its page and its selection reaches Korvel Control's socket, a request for
# another host is refused; the aspect, full-screen and register buttons send
# their frames; the program ends on the quit frame and when Korvel Control's
# connection is lost.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/framepicker_peer.sh"
e2e_private_paths "$@"
fp=$1
# The overlay goes on the second screen, the control window opens on the
# main one (framepicker_desktop.sh has both on one screen).
E2E_SCREENS="-screen 0 1280x1024x24 -screen 1 1024x768x24"
export KORVEL_PEER_SCREEN=1
e2e_start "$2"
trap 'remove_sockets; e2e_stop' EXIT
peer_setup framepicker-link

# ended_with CODE: Framepicker has ended, with that exit code.
ended_with() {
  wait_for bash -c "! kill -0 $FP 2>/dev/null" || { kill -9 "$FP"; fail "Framepicker did not end"; }
  local code=0
  wait "$FP" || code=$?
  [ "$code" = "$1" ] || fail "Framepicker ended with $code, not $1"
}

start_framepicker
# The device's status: left 100, right 1819, top 50, bottom 1029, 16:9, a
# 1920 x 1080 picture, registers 1 and 3 stored.
peer_command "send $(frame "01 01 02 00 64 07 1B 00 32 04 05 02 07 80 04 38 00 05")"
win=""
for _ in $(seq 50); do
  for id in $(xdotool search --onlyvisible --name '^Framepicker$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$WIDTH" = 724 ] && [ "$HEIGHT" = 62 ] && { win=$id; break 2; }
  done
  sleep 0.2
done
[ -n "$win" ] || fail "the control window did not appear"
eval "$(xdotool getwindowgeometry --shell "$win")"
# Opened 100 in from the bottom right of the 1280 x 1024 screen.
[ "$X,$Y" = "$((1280 - 724 - 100)),$((1024 - 62 - 100))" ] || fail "the control window is at $X,$Y"
sleep 0.5
e2e_screenshot framepicker-link-window
# Registers 1 and 3 lit, 2 not (the bars 25 x 6 at top 52, 4 in from each button).
for reg in "0 009900" "1 e5e5e5" "2 009900"; do
  set -- $reg
  lefts=(300 341 383)
  got=$(pixel "$E2E_OUT/framepicker-link-window.png" $((X + ${lefts[$1]} + 12)) $((Y + 55)))
  [ "$got" = "$2" ] || fail "register bar $(($1 + 1)) is #$got, not #$2"
done

# The web endpoint: the page, and the selection on Korvel Control's socket;
# left and right are given in desktop pixels, the output screen starting at 1280.
page=$(curl -s "http://127.0.0.1:5201/tavi?top=10&bottom=500&left=1300&right=1980")
expected="<html><head><title>Tavi Control</title></head><body><ul><li>Top: 10</li><li>Bottom: 500</li><li>Left: 20</li><li>Right: 700</li></ul></body></html>"
[ "$page" = "$expected" ] || fail "the endpoint answered: $page"
wait_for peer_has "got $(frame "01 01 00 00 14 02 BC 00 0A 01 F4 02")" || fail "the web selection did not reach the peer"
status=$(curl -s -o /dev/null -w '%{http_code}' -H "Host: evil.example" "http://127.0.0.1:5201/tavi?top=11")
[ "$status" = 403 ] || fail "a request for another host got $status"
status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:5201/tavi?top=%zz&bottom=99999999999999999999999")
[ "$status" = 200 ] || fail "a malformed query got $status"
wait_for peer_has "got $(frame "01 01 00 00 14 02 BC 00 00 FF FF 02")" || fail "the saturated selection did not reach the peer"

# The buttons: 4:3, Full Screen, a click on register 3, a hold on register 2.
click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }
click 120 33
wait_for peer_has "got $(frame "01 01 00 00 14 02 BC 00 00 FF FF 00")" || fail "the aspect button sent no selection"
click 670 15
wait_for peer_has "got 05 01 01 03 F6" || fail "Full Screen sent nothing"
click 395 33
wait_for peer_has "got 06 01 01 05 03 F0" || fail "register 3 was not recalled"
xdotool mousemove --sync $((X + 353)) $((Y + 33)) mousedown 1
sleep 1.3
xdotool mouseup 1
wait_for peer_has "got 06 01 01 04 02 F2" || fail "holding register 2 did not store it"
peer_has "got 06 01 01 05 02" && fail "the hold of register 2 also recalled it"
click 670 41
wait_for peer_has "got 05 01 01 F5 04" || fail "Options sent nothing"

# The quit frame ends Framepicker.
peer_command "send 05 01 01 F0 09"
ended_with 0
kill "$PEER" 2>/dev/null || true

# So does the loss of Korvel Control's connection.
start_framepicker
peer_command "send $(frame "01 01 02 00 64 07 1B 00 32 04 05 02 07 80 04 38 00 05")"
sleep 1
kill -0 "$FP" || fail "Framepicker ended before the connection was lost"
peer_command close
ended_with 0
grep -qF "_ERR: IPC Listen Error: 102" "$log" || fail "no log line for the lost connection"
cp "$peerlog" "$E2E_OUT/framepicker-link-peer.log"
echo "link, endpoint and buttons as expected; screenshot and logs in $E2E_OUT"

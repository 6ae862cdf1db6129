#!/usr/bin/env bash
# Korvel Control's side of the Framepicker link against an emulated screen-
# capture device, on an X server with two screens. A small script plays
# Framepicker: the program starts it from its resource folder, as it starts
# Framepicker, and the two talk over "/tmp/korvel" and "/tmp/korveltavi".
# Checked: the device's selection indicator (screenshots against its
# layout); a socket file of another user in the way, then a stale one of
# ours; the preferences frame and the device's status relayed unchanged; two
# frames written together both reaching the device; the peer's quit and a new
# start; the Settings window on request, whose screen chooser shows both
# screens, and a choice that restarts Framepicker on the new screen; the quit
# frame when the program quits.
source "$(dirname "$0")/lib.sh"
e2e_private_paths "$@"
app=$1
E2E_SCREENS="-screen 0 1280x1024x24 -screen 1 1024x768x24"
e2e_start "$2"
here=$(cd "$(dirname "$0")" && pwd)
e2e_standin "$app"

# A program tree of its own: the program beside a resource folder whose
# Framepicker is the peer script.
tree=$E2E_HOME/tree
mkdir -p "$tree/bin"
cp "$app" "$tree/bin/korvel-control"
cp -r "$(dirname "$app")/../Resources" "$tree/Resources"
cp "$here/data/selection_link/framepicker_peer.py" "$tree/Resources/Framepicker"
chmod +x "$tree/Resources/Framepicker"

export KORVEL_PEER_DIR=$E2E_HOME/peer
mkdir -p "$KORVEL_PEER_DIR"
: >"$KORVEL_PEER_DIR/commands"
peerlog=$KORVEL_PEER_DIR/peer.log
: >"$peerlog"
export LD_LIBRARY_PATH=$standin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export KORVEL_EMULATOR_CONFIG=$here/data/selection_link/devices.json
record=$E2E_OUT/selection-record.jsonl
dialogs=$E2E_OUT/selection-dialogs.jsonl
rm -f "$record" "$dialogs"
export KORVEL_EMULATOR_RECORD=$record KORVEL_DIALOG_RECORD=$dialogs
log=$E2E_OUT/selection.log

fail() {
  echo "$1"
  cp "$peerlog" "$E2E_OUT/selection-peer.log"
  echo "--- program log:"; tail -20 "$log"
  echo "--- peer log:"; tail -20 "$peerlog"
  exit 1
}
shot() { import -window root "$E2E_OUT/selection-$1.png"; }
peer_has() { grep -qF -- "$1" "$peerlog"; }
peer_command() { echo "$1" >>"$KORVEL_PEER_DIR/commands"; }
sent() { grep -F '"kind":"toDevice"' "$record" 2>/dev/null | grep -qF "\"frame\":\"$1\""; }
# The bounding box "WxH+X+Y" of one colour in a screenshot.
box_of() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%@' info:; }

# A socket file of another user where ours goes.
python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("/tmp/korvel")'
chown nobody /tmp/korvel

"$tree/bin/korvel-control" >"$log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Korvel Control" 30)
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y, WIDTH of the window's content

# Select the device once it is listed with its description.
e2e_select_first_device selection || fail "the device was not listed, or its panel did not appear"
panel_left=$((X + 252))
row0=$PANEL_ROW0

# The indicator is the page's first widget, at the page's origin (218 right
# of the list, 20 below the list's first row); its canvas lies at (8, 22) in it.
# The device's crop (480..1439, 270..809 of 1920 x 1080) is drawn at
# (80, 45, 160, 90) on a 320 x 180 canvas: its fill lies 2 inside that frame.
canvas_x=$((panel_left + 218 + 8))
canvas_y=$((row0 + 20 + 22))
indicator() {  # indicator NAME LEFT TOP: the selection's fill where it belongs
  local expected="156x86+$((canvas_x + $2 + 2))+$((canvas_y + $3 + 2))"
  for _ in $(seq 50); do
    shot "$1"
    [ "$(box_of "$E2E_OUT/selection-$1.png" '#426A94')" = "$expected" ] && return 0
    sleep 0.2
  done
  echo "selection drawn at $(box_of "$E2E_OUT/selection-$1.png" '#426A94'), expected $expected"
  return 1
}
indicator indicator 80 45 || fail "the indicator does not show the device's crop"
[ "$(box_of "$E2E_OUT/selection-indicator.png" '#628BB6')" = "318x178+$((canvas_x + 1))+$((canvas_y + 1))" ] ||
  fail "the indicator's picture is not 320 x 180 at its place"

# The Framepicker button of the toolbar, 110 points in from the window's right.
framepicker_button() { xdotool mousemove --sync $((X + WIDTH - 110)) $((Y + 45)) click 1; }

# Another user's socket is left alone, and the user is told.
framepicker_button
wait_for grep -qF "Framepicker could not be started: cannot listen on /tmp/korvel: /tmp/korvel belongs to another user" "$dialogs" ||
  fail "no message for a socket file of another user"
[ "$(stat -c %U /tmp/korvel)" = nobody ] || fail "another user's socket file was removed"
[ -s "$peerlog" ] && fail "Framepicker was started although its socket could not be made"

# A stale socket of ours is taken over.
rm -f /tmp/korvel
python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("/tmp/korvel")'
framepicker_button
wait_for peer_has " accepted" || fail "Korvel Control did not connect back to the peer"
[ "$(stat -c '%U %a' /tmp/korvel)" = "root 700" ] || fail "the listening socket is not owner-only: $(stat -c '%U %a' /tmp/korvel)"
prefs=$(frame "01 01 F4 00 00 3F 3F 3F")
wait_for peer_has "got $prefs" || fail "no selection preferences ($prefs)"

# The device's status blocks reach the peer unchanged.
wait_for peer_has " got 14 01 01 02" || fail "no selection status relayed"
python3 - "$record" "$peerlog" <<'EOF' || fail "a relayed status differs from every status the device sent"
import json, sys
blocks = set()
for line in open(sys.argv[1]):
    entry = json.loads(line)
    frame = entry["frame"].split()
    if entry["kind"] == "toHost" and len(frame) > 3 and frame[1] == "41":
        blocks.add(" ".join(frame[2:-1]))
relayed = [line.split(" got ", 1)[1].strip() for line in open(sys.argv[2]) if " got 14 01 01 02" in line]
sys.exit(0 if relayed and all(block in blocks for block in relayed) else 1)
EOF

# Two frames in one write: a register store and a new selection (left 100,
# right 1059, top 50, bottom 589, 16:9); both reach the device as they are.
store=$(frame "01 01 04 01")
selection=$(frame "01 01 00 00 64 04 23 00 32 02 4D 02")
peer_command "send $store $selection"
wait_for sent "$(frame "40 $store")" || fail "the register store did not reach the device"
wait_for sent "$(frame "40 $selection")" || fail "the selection written with it did not reach the device"
indicator moved 16 8 || fail "the indicator does not show the new crop"

# The peer quits: the link goes back to rest and the switch starts it anew.
peer_command quit
wait_for grep -qF "IPC Listen Error: 102" "$log" || fail "the peer's quit was not noticed"
framepicker_button
wait_for bash -c "[ \$(grep -c ' accepted' '$peerlog') -eq 2 ]" || fail "Framepicker was not started again"

# The peer asks for the Settings window: it opens on its Selection page,
# whose screen chooser shows both screens side by side at a fifth of their
# size (2304 x 1024 into 450 x 200): the main one chosen, with its menu bar,
# and the second one (1024 x 768) to its right.
peer_command "send $(frame "01 01 F5")"
settings=$(e2e_wait_window "Korvel Control Settings" 10) || fail "the Settings window did not open"
eval "$(xdotool getwindowgeometry --shell "$settings" | sed 's/^/S_/')"
screen_box() {  # screen_box NAME COLOUR: where a colour fills the chooser
  convert "$E2E_OUT/selection-$1.png" -crop "${S_WIDTH}x${S_HEIGHT}+${S_X}+${S_Y}" +repage png:- |
    box_of png:- "$2" | awk -F'[x+]' -v x="$S_X" -v y="$S_Y" '{ print $1 "x" $2 "+" $3 + x "+" $4 + y }'
}
for _ in $(seq 25); do
  shot chooser
  second_box=$(screen_box chooser '#8BA0B5')
  [ "${second_box%%+*}" = 198x148 ] && break
  sleep 0.2
done
[ "${second_box%%+*}" = 198x148 ] || fail "the chooser does not show the second screen (${second_box})"
IFS='x+' read -r _ _ bx by <<<"$second_box"
[ "$(screen_box chooser '#628BB6')" = "248x192+$((bx - 250))+$((by + 6))" ] ||
  fail "the chooser does not show the main screen as chosen ($(screen_box chooser '#628BB6'))"

# Choosing the second screen restarts Framepicker, which learns it when it connects.
xdotool mousemove --sync $((bx + 99)) $((by + 74)) click 1
wait_for bash -c "[ \$(grep -c ' accepted' '$peerlog') -eq 3 ]" || fail "Framepicker was not restarted"
wait_for peer_has "got $(frame "01 01 F4 01 00 3F 3F 3F")" || fail "the restarted Framepicker did not get the second screen"
for _ in $(seq 25); do
  shot chosen
  [ "$(screen_box chosen '#628BB6')" = "$second_box" ] && break
  sleep 0.2
done
[ "$(screen_box chosen '#628BB6')" = "$second_box" ] || fail "the chooser does not show the second screen as chosen"
latest=$(grep ' accepted' "$peerlog" | tail -n1 | cut -d' ' -f1)

# Quitting the program sends the quit frame first.
xdotool key ctrl+q
wait_for grep -qF "$latest got 05 01 01 F0 09" "$peerlog" || fail "no quit frame when the program quit"
wait_for bash -c "! kill -0 $E2E_APP 2>/dev/null" || { kill -9 "$E2E_APP"; fail "the program did not quit"; }
E2E_APP=""
cp "$peerlog" "$E2E_OUT/selection-peer.log"
echo "indicator, link and relay as expected; screenshots, frame record and peer log in $E2E_OUT"

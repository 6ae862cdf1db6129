#!/usr/bin/env bash
# Framepicker's web endpoint against hostile local clients, with a script
# playing Korvel Control on the two sockets: a 400 MiB POST, to its path and
# to another, gets 413 and hardly raises the program's resident size; 50
# idle connections hold a request back until the served ones time out and
# the rest go; 1,100 connections at once leave nothing behind once they
# close; and a reply declares no content type.
source "$(dirname "$0")/lib.sh"
e2e_private_paths "$@"
fp=$1
e2e_start "$2"
remove_sockets() {
  local path
  for path in /tmp/korvel /tmp/korveltavi; do
    if [ -S "$path" ] && [ -O "$path" ]; then rm -f "$path"; fi
  done
}
# Framepicker and the peer go with the run, whatever ends it.
stop_programs() {
  [ -n "${FP:-}" ] && kill "$FP" 2>/dev/null
  [ -n "${PEER:-}" ] && kill "$PEER" 2>/dev/null
  return 0
}
trap 'stop_programs; remove_sockets; e2e_stop' EXIT
here=$(cd "$(dirname "$0")" && pwd)
peer_script=$here/data/framepicker/korvel_peer.py
client=$here/data/framepicker/endpoint_client.py
export KORVEL_PEER_DIR=$E2E_HOME/peer
mkdir -p "$KORVEL_PEER_DIR"
peerlog=$KORVEL_PEER_DIR/peer.log
log=$E2E_OUT/framepicker-http.log
: >"$log"
: >"$peerlog"
: >"$KORVEL_PEER_DIR/commands"

fail() {
  echo "$1"
  echo "--- program log:"; tail -20 "$log"
  echo "--- peer log:"; tail -20 "$peerlog"
  exit 1
}
wait_for() {  # wait_for COMMAND... : up to 10 s until it succeeds
  for _ in $(seq 50); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
peer_has() { grep -qF -- "$1" "$peerlog"; }

python3 "$peer_script" run "$KORVEL_PEER_DIR" &
PEER=$!
wait_for peer_has listening || fail "the peer did not listen"
"$fp" >>"$log" 2>&1 &
FP=$!
wait_for peer_has connected || fail "Framepicker did not connect to the peer"
wait_for curl -s -o /dev/null "http://127.0.0.1:5201/tavi" || fail "the endpoint did not answer"

head=$(curl -s -D - -o /dev/null "http://127.0.0.1:5201/tavi")
echo "$head" | grep -qi '^content-type' && fail "a reply declared a content type: $head"

for path in /tavi /nowhere; do
  python3 "$client" huge "$FP" "$path" || fail "a 400 MiB POST to $path"
done
python3 "$client" idle "$FP" || fail "50 idle connections"
python3 "$client" flood "$FP" || fail "1,100 connections at once"
kill -0 "$FP" 2>/dev/null || fail "Framepicker ended"
echo "framepicker_http: ok"

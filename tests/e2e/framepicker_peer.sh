# Shared steps of the runs in which a script (data/framepicker/korvel_peer.py)
# plays Korvel Control on the two sockets for the real Framepicker. Sourced
# after lib.sh's e2e_start; `fp` names the Framepicker binary.

# The peer's and Framepicker's socket files go with the run, so that a later
# script finds the paths free.
remove_sockets() {
  local path
  for path in /tmp/korvel /tmp/korveltavi; do
    if [ -S "$path" ] && [ -O "$path" ]; then rm -f "$path"; fi
  done
}

# peer_setup NAME: the peer's folder, and the program's log as NAME.log.
peer_setup() {
  RUN_NAME=$1
  peer_script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/data/framepicker/korvel_peer.py
  export KORVEL_PEER_DIR=$E2E_HOME/peer
  mkdir -p "$KORVEL_PEER_DIR"
  peerlog=$KORVEL_PEER_DIR/peer.log
  log=$E2E_OUT/$RUN_NAME.log
  : >"$log"
}

fail() {
  echo "$1"
  cp "$peerlog" "$E2E_OUT/$RUN_NAME-peer.log" 2>/dev/null || true
  echo "--- program log:"; tail -20 "$log"
  echo "--- peer log:"; tail -20 "$peerlog"
  exit 1
}
peer_has() { grep -qF -- "$1" "$peerlog"; }
peer_command() { echo "$1" >>"$KORVEL_PEER_DIR/commands"; }

# start_framepicker: a new peer, then Framepicker, connected both ways.
start_framepicker() {
  : >"$peerlog"
  : >"$KORVEL_PEER_DIR/commands"
  python3 "$peer_script" run "$KORVEL_PEER_DIR" &
  PEER=$!
  wait_for peer_has listening || fail "the peer did not listen"
  "$fp" >>"$log" 2>&1 &
  FP=$!
  wait_for peer_has connected || fail "Framepicker did not connect to the peer"
}

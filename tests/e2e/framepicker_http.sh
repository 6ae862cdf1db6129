#!/usr/bin/env bash
# Framepicker's web endpoint against hostile local clients, with a script
# playing Korvel Control on the two sockets: a 400 MiB POST, to its path and
# to another, gets 413 and hardly raises the program's resident size; 50
# idle connections hold a request back until the served ones time out and
# the rest go; 1,100 connections at once leave nothing behind once they
# close; 30 s of pipelined requests whose replies are never read hardly
# raise the resident size while another client is answered; 80 requests in
# one write get 80 answers; and a reply declares no content type.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/framepicker_peer.sh"
e2e_private_paths "$@"
fp=$1
e2e_start "$2"
# Framepicker and the peer go with the run, whatever ends it.
stop_programs() {
  [ -n "${FP:-}" ] && kill "$FP" 2>/dev/null
  [ -n "${PEER:-}" ] && kill "$PEER" 2>/dev/null
  return 0
}
trap 'stop_programs; remove_sockets; e2e_stop' EXIT
client=$(cd "$(dirname "$0")" && pwd)/data/framepicker/endpoint_client.py
peer_setup framepicker-http

start_framepicker
wait_for curl -s -o /dev/null "http://127.0.0.1:5201/tavi" || fail "the endpoint did not answer"

head=$(curl -s -D - -o /dev/null "http://127.0.0.1:5201/tavi")
echo "$head" | grep -qi '^content-type' && fail "a reply declared a content type: $head"

for path in /tavi /nowhere; do
  python3 "$client" huge "$FP" "$path" || fail "a 400 MiB POST to $path"
done
python3 "$client" idle "$FP" || fail "50 idle connections"
python3 "$client" flood "$FP" || fail "1,100 connections at once"
python3 "$client" together "$FP" || fail "80 requests in one write"
python3 "$client" unread "$FP" || fail "a client that never reads its replies"
kill -0 "$FP" 2>/dev/null || fail "Framepicker ended"
echo "framepicker_http: ok"

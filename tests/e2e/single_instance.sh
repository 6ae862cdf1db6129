#!/usr/bin/env bash
# A second start while one runs shows the refusal and exits 0.
source "$(dirname "$0")/lib.sh"
app=$1
e2e_start "$2"
"$app" >"$E2E_OUT/first.log" 2>&1 &
E2E_APP=$!
e2e_wait_window "Korvel Control" 30 >/dev/null
record=$E2E_OUT/second-dialogs.jsonl
rm -f "$record"
set +e
# A second start that hangs is ended by SIGKILL, as every run is (see
# e2e_stop): SIGTERM would open its report window.
KORVEL_DIALOG_RECORD=$record timeout -s KILL 30 "$app" >"$E2E_OUT/second.log" 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || { echo "second instance exited $status"; exit 1; }
expected='Sorry, Korvel Control can'"'"'t launch,  another instance is already running.'
grep -qF "\"text\":\"$expected\"" "$record" || { echo "refusal not shown:"; cat "$record"; exit 1; }
kill -0 "$E2E_APP" || { echo "first instance did not survive"; exit 1; }
echo "second instance refused with the message and exit code 0"

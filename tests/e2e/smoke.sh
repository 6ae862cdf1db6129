#!/usr/bin/env bash
# Starts the real program under Xvfb and checks that its main window appears.
source "$(dirname "$0")/lib.sh"
app=$1
e2e_start "$2"
"$app" >"$E2E_OUT/smoke.log" 2>&1 &
E2E_APP=$!
e2e_wait_window "Korvel Control" 30 >/dev/null
sleep 0.5
e2e_screenshot smoke
kill -0 "$E2E_APP"
echo "main window shown; screenshot in $E2E_OUT/smoke.png"

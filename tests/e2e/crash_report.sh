#!/usr/bin/env bash
# The crash report end to end, on the real program under Xvfb:
# - SIGTERM: the program shows the report itself; with 3 of the 5 test hosts
#   resolving, Send posts the form (text, reason) over HTTPS to a local server
#   whose certificate comes from a test authority given in KORVEL_CA_FILE;
# - SIGSEGV sent from outside: a fresh report-only process shows the report;
#   with 2 hosts resolving the button saves; a save onto a symbolic link is
#   refused, the next one writes Report.txt whole;
# - an exception thrown by the (stand-in) hidapi library inside the event
#   loop: the report names its class, message and throw site, and is sent;
# - a second fault while a report is shown, in the program or in the report
#   process, ends the program at once.
# The program exits with status 1 after each report. Screenshots stay in the
# output folder.
source "$(dirname "$0")/lib.sh"
app=$1
e2e_start "$2"
e2e_standin "$app"
ulimit -c 0
work=$E2E_HOME/work
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- A test authority, a server certificate for localhost, an HTTPS server ----
cd "$work"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Korvel Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
openssl req "${ec[@]}" -keyout server.key -out server.csr -subj /CN=localhost 2>/dev/null
echo subjectAltName=DNS:localhost >ext.cnf
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
  -extfile ext.cnf 2>/dev/null
cat >server.py <<'PY'
import http.server, json, ssl, sys, urllib.parse
posts = sys.argv[1]
class Reports(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"])).decode()
        fields = {k: v[0] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True).items()}
        with open(posts, "a") as f:
            f.write(json.dumps({"path": self.path, "type": self.headers["Content-Type"],
                                "names": list(fields), **fields}) + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"OK")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Reports)
tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
tls.load_cert_chain("server.pem", "server.key")
server.socket = tls.wrap_socket(server.socket, server_side=True)
open("port", "w").write(str(server.server_address[1]))
server.serve_forever()
PY
python3 server.py "$work/posts.jsonl" &
server=$!
trap 'kill "$server" 2>/dev/null; e2e_stop' EXIT
for _ in $(seq 100); do [ -s port ] && break; sleep 0.1; done
[ -s port ] || fail "the report server did not start"
export KORVEL_REPORT_URL="https://localhost:$(cat port)/report/korvel-control.php"
export KORVEL_CA_FILE=$work/ca.pem
# localhost and numeric addresses resolve on any machine; names under .invalid
# never do (and fail at once in the isolate, which has no network).
three_resolve=localhost,one.invalid,127.0.0.2,two.invalid,127.0.0.3
two_resolve=localhost,one.invalid,two.invalid,127.0.0.2,three.invalid

# ---- Helpers -------------------------------------------------------------------------
# start_app NAME [VAR=VALUE...]: the program with its dialogs recorded and answered.
start_app() {
  local name=$1; shift
  touch "$work/$name-answers.txt"
  env "$@" KORVEL_DIALOG_RECORD="$work/$name-dialogs.jsonl" KORVEL_DIALOG_ANSWERS="$work/$name-answers.txt" \
    "$app" >"$E2E_OUT/crash-$name.log" 2>&1 &
  E2E_APP=$!
  e2e_wait_window "Korvel Control" 30 >/dev/null
}
# report_window: waits for the report window; sets win, X, Y, WIDTH, HEIGHT.
report_window() {
  win=$(e2e_wait_window "Korvel Control Bug Reporter" 30)
  sleep 0.5  # the first paint
  eval "$(xdotool getwindowgeometry --shell "$win")"
}
click_button() { xdotool mousemove --sync $((X + 520)) $((Y + 390)) click 1; }
type_description() {
  xdotool mousemove --sync $((X + 300)) $((Y + 180)) click 1
  xdotool type --delay 20 "$1"
}
# await_exit LIMIT_S: sets status to the program's exit status; a failure
# when it still runs after LIMIT_S seconds.
await_exit() {
  local limit=$1
  for _ in $(seq $((limit * 10))); do kill -0 "$E2E_APP" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$E2E_APP" 2>/dev/null && fail "the program still runs after ${limit}s"
  status=0
  wait "$E2E_APP" || status=$?
  E2E_APP=
}
last_post() { tail -n1 "$work/posts.jsonl"; }

# ---- SIGTERM: the program's own report, sent ---------------------------------------------
start_app sigterm KORVEL_REACHABILITY_HOSTS=$three_resolve
kill -TERM "$E2E_APP"
report_window
type_description "Pressed the big button"
e2e_screenshot crash-sigterm
click_button
await_exit 30
[ "$status" = 1 ] || fail "SIGTERM: exit status $status"
python3 - "$(last_post)" "$(hostname)" <<'PY' || fail "SIGTERM: the post"
import json, sys
post = json.loads(sys.argv[1])
host = sys.argv[2]
assert post["path"] == "/report/korvel-control.php", post["path"]
assert post["type"] == "application/x-www-form-urlencoded", post["type"]
assert post["names"] == ["text", "reason"], post["names"]
assert post["reason"] == "Signal 15 on Linux", post["reason"]
lines = post["text"].split("\n")
assert lines[:8] == ["Reason: Signal 15 on Linux", "Name: ", "Company: ", "Email: ", "Computer: " + host,
                     "Product: Korvel Control 3.2.1 (849)", "Classification: ", ""], lines[:8]
assert lines[8:11] == ["Description:", "Pressed the big button", ""], lines[8:11]
details = lines.index("Details:")
assert lines[details + 1] == "Signal 15 on Linux", lines[details + 1]
for want in ["Executable Name: korvel-control", "Version: 3.2.1.849", "Computer name: " + host,
             "Class: MainWindow", "Title: Korvel Control", " Connected Korvels:", "Recent Log:",
             "System Backtrace:"]:
    assert want in lines, want
assert post["text"].endswith("\n") and not post["text"].endswith("\n\n\n"), repr(post["text"][-20:])
PY

# ---- SIGSEGV from outside: the report-only process's report, saved ------------------------
# Answers in turn: each save dialog a path, each message box its button.
printf '%s\nOK\n%s\nOK\n' "$work/link/Report.txt" "$work/saved/Report.txt" >"$work/sigsegv-answers.txt"
mkdir -p "$work/link" "$work/saved"
echo "not to be touched" >"$work/precious.txt"
ln -s "$work/precious.txt" "$work/link/Report.txt"
start_app sigsegv KORVEL_REACHABILITY_HOSTS=$two_resolve
kill -SEGV "$E2E_APP"
report_window
[ "$(xdotool getwindowpid "$win")" != "$E2E_APP" ] || fail "SIGSEGV: the failed process showed the report itself"
e2e_screenshot crash-sigsegv
click_button  # refused: a symbolic link
sleep 1
kill -0 "$E2E_APP" || fail "SIGSEGV: the program ended after a refused save"
click_button
await_exit 30
[ "$status" = 1 ] || fail "SIGSEGV: exit status $status"
[ "$(cat "$work/precious.txt")" = "not to be touched" ] || fail "SIGSEGV: written through the link"
[ -L "$work/link/Report.txt" ] || fail "SIGSEGV: the link was replaced"
python3 - "$work/saved/Report.txt" "$work/sigsegv-dialogs.jsonl" "$(hostname)" <<'PY' || fail "SIGSEGV: the saved report"
import json, sys
host = sys.argv[3]
text = open(sys.argv[1], "rb").read().decode("utf-8")
lines = text.split("\n")
assert text.endswith("\n\n"), repr(text[-20:])
assert lines[:9] == ["Reason: Signal 11 on Linux", "Name: ", "Company: ", "Email: ", "Computer: " + host,
                     "Product: Korvel Control 3.2.1 (849)", "Classification: ", "", "Description:"], lines[:9]
for heading in ["Steps:", "Comment:", "Details:"]:
    assert lines[lines.index(heading) - 1] == "", heading
details = lines.index("Details:")
assert lines[details + 1] == "Signal 11 on Linux"
for want in ["Executable Name: korvel-control", "CommandLine: ", "System Backtrace:", "Recent Log:"]:
    assert any(l.startswith(want) for l in lines), want
assert not any(l.startswith("Class: ") for l in lines)
dialogs = [json.loads(l) for l in open(sys.argv[2])]
kinds = [(d["kind"], d["text"]) for d in dialogs]
assert kinds == [("save", "Report.txt"), ("message", "Failed to create text file."), ("save", "Report.txt"),
                 ("message", "The file was saved. Please email it to . Thank you.")], kinds
PY

# ---- An exception of the hidapi library in the event loop: reported and sent -------------
printf 'Korvel Control\nLoadSimulatedOnOpen\ntrue\n' >"$XDG_CONFIG_HOME/com.ostrand-broadcast.korvel-control"
echo '{"devices": []}' >"$work/no-devices.json"
start_app exception KORVEL_REACHABILITY_HOSTS=$three_resolve LD_LIBRARY_PATH="$standin" \
  KORVEL_EMULATOR_CONFIG="$work/no-devices.json" KORVEL_EMULATOR_THROW_AT_MS=1500
report_window
e2e_screenshot crash-exception
click_button
await_exit 30
[ "$status" = 1 ] || fail "exception: exit status $status"
python3 - "$(last_post)" <<'PY' || fail "exception: the post"
import json, sys
post = json.loads(sys.argv[1])
assert post["reason"] == "std::runtime_error", post["reason"]
lines = post["text"].split("\n")
assert lines[0] == "Reason:  std::runtime_error", lines[0]
at = lines.index("Exception Type: std::runtime_error")
assert lines[at + 1:at + 5] == ["Message: emulated hidapi failure", "Error Number: 0", "", "Quarnet Backtrace:"]
stack = lines[at + 5:lines.index("", at + 5)]
# The throw came from the library, below the program's HID seam.
assert "libhidapi-hidraw.so.0" in stack[0] and "HidapiBackend::enumerate()" in stack[1], stack
assert "System Backtrace:" not in lines
state = lines.index(" Connected Korvels:")
assert lines[state + 1] != "", "the simulated devices"
PY

# ---- A second fault while a report is shown ends the program --------------------------------
start_app second KORVEL_REACHABILITY_HOSTS=$three_resolve
kill -TERM "$E2E_APP"
report_window
kill -SEGV "$E2E_APP"
await_exit 10
[ "$status" = $((128 + 11)) ] || fail "second fault in the program: exit status $status"

start_app second-report-process KORVEL_REACHABILITY_HOSTS=$three_resolve
kill -SEGV "$E2E_APP"
report_window
kill -SEGV "$(xdotool getwindowpid "$win")"
await_exit 10
[ "$status" = 1 ] || fail "second fault in the report process: exit status $status"

cp "$work/saved/Report.txt" "$E2E_OUT/crash-Report.txt"
cp "$work/posts.jsonl" "$E2E_OUT/crash-posts.jsonl"
echo "crash reports shown, sent and saved; screenshots, the saved report and the posts in $E2E_OUT/crash-*"

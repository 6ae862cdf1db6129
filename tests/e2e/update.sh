#!/usr/bin/env bash
# The update check of the real program against a local HTTPS server with a
# certificate authority of its own (made here with openssl and trusted
# through KORVEL_CA_FILE; verification stays on). The first launch checks
# nothing; the second offers the newer version in the "Software Update"
# window; Return (Install Update) downloads the installer, which passes its
# length and MD5 checks and goes to the desktop's opener (a stand-in
# xdg-open that records the path), and the program quits with 0. An opener
# that ends with status 3 is told as a launch failure and the program stays.
# Then a wrong length, a wrong MD5, a 404, a redirect to http and an http address
# each end in their message and hand nothing over.
source "$(dirname "$0")/lib.sh"
app=$1
e2e_start "$2"
here=$(cd "$(dirname "$0")" && pwd)

# ---- The server's authority, certificate and files ----------------------------
tls=$E2E_HOME/tls
mkdir -p "$tls"
(
  cd "$tls"
  ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Korvel Test Authority" 2>/dev/null
  openssl req "${ec[@]}" -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile server.ext -out server.pem 2>/dev/null
)
docroot=$E2E_HOME/www
mkdir -p "$docroot/korvel-control"
printf 'KORVEL INSTALLER e2e\n' >"$docroot/install.bin"
size=$(stat -c %s "$docroot/install.bin")
sum=$(md5sum "$docroot/install.bin" | cut -d' ' -f1)

requests=$E2E_HOME/requests.txt
: >"$requests"
python3 "$here/data/update/https_server.py" "$docroot" "$tls/server.pem" "$tls/server.key" \
  "$E2E_HOME/port" "$requests" &
server=$!
disown "$server"
trap 'kill -9 $server 2>/dev/null || true; e2e_stop' EXIT
for _ in $(seq 100); do [ -s "$E2E_HOME/port" ] && break; sleep 0.1; done
port=$(cat "$E2E_HOME/port")
base=https://127.0.0.1:$port

# The feed offers 3.3.0 with the given download address, length and MD5.
write_feed() {
  cat >"$docroot/korvel-control/appcast-mac.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel>
  <title>Korvel Control</title>
  <item>
   <title>Version 3.3.0</title>
   <sparkle:releaseNotesLink>$base/notes.html</sparkle:releaseNotesLink>
   <enclosure sparkle:shortVersionString="3.3.0" urlWin64="$1" lengthWin64="$2" MD5Win64="$3"/>
  </item>
 </channel>
</rss>
XML
}
printf '<h1>Korvel Control 3.3.0</h1><p>Level meters answer faster.</p>\n' >"$docroot/notes.html"

# ---- The program's surroundings ----------------------------------------------
export KORVEL_UPDATE_HOST=127.0.0.1:$port KORVEL_CA_FILE=$tls/ca.pem
unset https_proxy HTTPS_PROXY http_proxy HTTP_PROXY
standin=$E2E_HOME/standin
mkdir -p "$standin"
opened=$E2E_HOME/opened.txt
: >"$opened"
opener_status=$E2E_HOME/opener-status
cat >"$standin/xdg-open" <<SH
#!/bin/sh
echo "\$1" >>"$opened"
cp "\$1" "$E2E_HOME/handed-over.bin"
exit \$(cat "$opener_status" 2>/dev/null || echo 0)
SH
chmod +x "$standin/xdg-open"
export PATH=$standin:$PATH
dialogs=$E2E_HOME/dialogs.jsonl

stop_app() {
  kill -9 "$E2E_APP" 2>/dev/null || true
  wait "$E2E_APP" 2>/dev/null || true
  E2E_APP=
}

# ---- First launch: no check ----------------------------------------------------
write_feed "$base/install.bin" "$size" "$sum"
"$app" >"$E2E_OUT/first.log" 2>&1 &
E2E_APP=$!
e2e_wait_window "Korvel Control" 30 >/dev/null
sleep 1
stop_app
if grep -q appcast "$requests"; then echo "the first launch fetched the feed"; exit 1; fi

# ---- Second launch: the offer, the download and the hand-over ------------------
"$app" >"$E2E_OUT/second.log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Software Update" 30)
for _ in $(seq 50); do grep -q /notes.html "$requests" && break; sleep 0.1; done
sleep 0.5
e2e_screenshot update-offer
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key --window "$win" Return
set +e
for _ in $(seq 300); do kill -0 "$E2E_APP" 2>/dev/null || break; sleep 0.1; done
wait "$E2E_APP"
status=$?
set -e
E2E_APP=
[ "$status" -eq 0 ] || { echo "the program did not quit with 0 after the hand-over (status $status)"; exit 1; }
[ "$(wc -l <"$opened")" -eq 1 ] || { echo "the installer was not handed over once:"; cat "$opened"; exit 1; }
installer=$(cat "$opened")
case "$installer" in
  "$TMPDIR"/korvel-update-*/install.exe) ;;
  *) echo "installer written outside a private folder: $installer"; exit 1 ;;
esac
[ "$(stat -c %a "$(dirname "$installer")")" = 700 ] || { echo "the installer's folder is not private"; exit 1; }
cmp -s "$E2E_HOME/handed-over.bin" "$docroot/install.bin" || { echo "the handed-over installer differs"; exit 1; }
grep -q '^/install.bin$' "$requests" || { echo "the installer was not downloaded"; exit 1; }
echo "offer shown, installer checked and handed over: $installer"

# ---- The desktop cannot open the installer: told, and the program stays ---------
echo 3 >"$opener_status"
: >"$opened"
rm -f "$dialogs"
KORVEL_DIALOG_RECORD=$dialogs "$app" >"$E2E_OUT/opener-fails.log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Software Update" 30)
xdotool key --window "$win" Return
for _ in $(seq 100); do [ -s "$dialogs" ] && break; sleep 0.1; done
sleep 0.3
kill -0 "$E2E_APP" || { echo "opener-fails: the program ended"; exit 1; }
stop_app
rm -f "$opener_status"
python3 - "$dialogs" <<'PY'
import json, sys
texts = [json.loads(line)["text"] for line in open(sys.argv[1])]
if texts != ["Failed to launch the updater. Error 3"]:
    sys.exit("opener-fails: messages %r" % texts)
PY
[ "$(wc -l <"$opened")" -eq 1 ] || { echo "opener-fails: the installer was not handed over once"; exit 1; }
echo "opener-fails: Failed to launch the updater. Error 3, the program stays"

# ---- Failures: each gives its message and hands nothing over ----------------------
expect_failure() {
  local name=$1 url=$2 length=$3 md5=$4 message=$5
  write_feed "$url" "$length" "$md5"
  : >"$opened"
  rm -f "$dialogs"
  KORVEL_DIALOG_RECORD=$dialogs "$app" >"$E2E_OUT/$name.log" 2>&1 &
  E2E_APP=$!
  local win
  win=$(e2e_wait_window "Software Update" 30)
  xdotool key --window "$win" Return
  for _ in $(seq 100); do [ -s "$dialogs" ] && break; sleep 0.1; done
  sleep 0.3
  e2e_screenshot "update-$name"
  kill -0 "$E2E_APP" || { echo "$name: the program ended"; exit 1; }
  stop_app
  python3 - "$dialogs" "$message" "$name" <<'PY'
import json, sys
records = [json.loads(line) for line in open(sys.argv[1])] if __import__("os").path.exists(sys.argv[1]) else []
texts = [r["text"] for r in records]
if texts != [sys.argv[2]]:
    sys.exit("%s: messages %r, expected %r" % (sys.argv[3], texts, [sys.argv[2]]))
PY
  [ ! -s "$opened" ] || { echo "$name: an installer was handed over"; exit 1; }
  echo "$name: $(printf '%s' "$message" | head -n1) ..."
}

network='Download failed with a network error.'
expect_failure wrong-length "$base/install.bin" $((size + 1)) "$sum" \
  'Failed to download file. We got less bytes than we should.'
expect_failure wrong-md5 "$base/install.bin" "$size" 0123456789abcdef0123456789abcdef \
  'Failed to download file. The file does not match the checksum.'
expect_failure not-found "$base/missing.bin" "$size" "$sum" \
  "$network"$'\n\nResult: 0 Response: 404\nFile not found on server.'
expect_failure redirect-to-http "$base/to-http" "$size" "$sum" \
  "$network"$'\n\nResult: 1 Response: 302\n'
expect_failure http-address "http://127.0.0.1:$port/install.bin" "$size" "$sum" \
  "$network"$'\n\nResult: 1 Response: 0\n'
echo "screenshots in $E2E_OUT"

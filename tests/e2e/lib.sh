# Shared steps of the end-to-end scripts: a private X server, a temporary
# home, waiting for a window or a condition, taking and reading screenshots,
# and the framing of IPC frames and device messages.
set -euo pipefail

# e2e_private_paths "$@": the scripts on the programs' socket paths, which are
# fixed in /tmp, run again in a /tmp of their own where the system allows a
# mount namespace (root, as in CI), and with a loopback of their own where it
# also allows a network namespace (Framepicker's web endpoint has a fixed
# port). Files another user left at those paths, or another user's
# Framepicker still running, then neither fail the run nor get touched by it.
# Elsewhere, or when the script's own files lie under /tmp, it runs on the
# shared /tmp, and is skipped when another user's file holds one of the paths.
e2e_private_paths() {
  [ -z "${E2E_PRIVATE_PATHS:-}" ] || return 0
  export E2E_PRIVATE_PATHS=1
  local arg shared=
  for arg in "$0" "$@"; do
    case $(realpath -m -- "$arg") in /tmp | /tmp/*) shared=1 ;; esac
  done
  if [ -z "$shared" ] && unshare --mount true 2>/dev/null; then
    local net=
    command -v ip >/dev/null && unshare --mount --net true 2>/dev/null && net=--net
    # A network namespace starts with its loopback down.
    E2E_OWN_LOOPBACK=$net exec unshare --mount $net bash -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
      if [ -n "$E2E_OWN_LOOPBACK" ]; then ip link set lo up || exit 1; fi
      exec "$0" "$@"' "$0" "$@"
  fi
  for arg in /tmp/korvel /tmp/korveltavi; do
    if [ -e "$arg" ] && [ ! -O "$arg" ]; then
      echo "skipped: $arg belongs to another user, and this system gives the run no /tmp of its own"
      exit 77
    fi
  done
}

# e2e_standin APP: sets `standin` to the folder of the stand-in hidapi library
# built beside APP's bin folder, through which the programs meet emulated
# devices; the run fails when it is not built.
e2e_standin() {
  standin=$(cd "$(dirname "$1")/.." && pwd)/lib/hidapi-emulator
  [ -e "$standin/libhidapi-hidraw.so.0" ] || { echo "the device emulator is not built"; exit 1; }
}

e2e_start() {
  E2E_OUT=$1
  mkdir -p "$E2E_OUT"
  E2E_HOME=$(mktemp -d)
  # The run's temporary files, the programs' own among them (an installer
  # left for the opener, a firmware image of a program ended by a kill), go
  # with the home when the run ends.
  export HOME=$E2E_HOME XDG_DATA_HOME=$E2E_HOME/data XDG_CACHE_HOME=$E2E_HOME/cache XDG_CONFIG_HOME=$E2E_HOME/config \
    TMPDIR=$E2E_HOME/tmp
  mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$TMPDIR"
  unset QT_QPA_PLATFORM
  # The X server makes its socket folder when there is none and leaves it
  # behind; a folder this run made goes again when it ends.
  E2E_X11_FOLDER_MADE=
  [ -e /tmp/.X11-unix ] || E2E_X11_FOLDER_MADE=1
  # E2E_SCREENS: the X server's screens, one 1280 x 1024 screen unless a script says otherwise.
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 ${E2E_SCREENS:--screen 0 1280x1024x24} -nolisten tcp 3>"$E2E_HOME/display" >/dev/null 2>&1 &
  E2E_XVFB=$!
  for _ in $(seq 100); do [ -s "$E2E_HOME/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$E2E_HOME/display")
  trap e2e_stop EXIT
}

# Korvel Control is stopped by SIGKILL, never SIGTERM: SIGTERM makes it show
# its crash report window, which would wait for a click.
e2e_stop() {
  [ -n "${E2E_APP:-}" ] && kill -KILL "$E2E_APP" 2>/dev/null || true
  [ -n "${E2E_APP:-}" ] && wait "$E2E_APP" 2>/dev/null || true
  kill "$E2E_XVFB" 2>/dev/null || true
  wait "$E2E_XVFB" 2>/dev/null || true
  # Only while it is empty: another X server's socket keeps it.
  [ -n "${E2E_X11_FOLDER_MADE:-}" ] && rmdir /tmp/.X11-unix 2>/dev/null || true
  rm -rf "$E2E_HOME"
}

# e2e_wait_window TITLE [SECONDS]: prints the window id once it is mapped.
e2e_wait_window() {
  local title=$1 limit=${2:-30}
  for _ in $(seq $((limit * 10))); do
    local id
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "window '$title' did not appear within ${limit}s" >&2
  # The usual cause: another Korvel Control of this user refused our start.
  pgrep -u "$(id -u)" -x "Korvel Control" -a >&2 && echo "(another Korvel Control of this user is running)" >&2
  return 1
}

e2e_screenshot() {
  import -window root "$E2E_OUT/$1.png"
}

# Screenshot helpers for scripts that have read the window's geometry with
# `eval "$(xdotool getwindowgeometry --shell "$win")"` (X, Y, WIDTH, HEIGHT).
#
# The first screen row, from the window's top down, where at column x a run
# of at least `run` pixels of the colours (a pattern: ffffff|cacaca) begins;
# empty when none.
first_row_of() {
  local shot=$1 x=$2 colour=$3 run=${4:-1}
  convert "$shot" -crop "1x$HEIGHT+$x+$Y" +repage -depth 8 txt:- |
    awk -v c="#(${colour^^})" -v top="$Y" -v run="$run" '
      /^#/ { next }
      { split($1, p, /[,:]/); y = p[2] }
      $0 ~ c { if (start == "") start = y; if (!found && y - start + 1 >= run) found = top + start; next }
      { start = "" }
      END { if (found != "") print found }'
}
# A checksum of one area ("WxH+X+Y") of a screenshot, to tell whether it changed.
crop_sum() { convert "$1" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1; }

wait_for() {  # wait_for COMMAND... : up to 10 s until it succeeds
  for _ in $(seq 50); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
# An IPC frame around a payload (hex bytes), as hex text; the same length byte
# and checksum make a device message around its bytes.
frame() { python3 -c 'import sys; b = bytes.fromhex(sys.argv[1]); f = bytes([len(b) + 2]) + b; print(" ".join("%02X" % x for x in f + bytes([-sum(f) % 256])))' "$1"; }
# One pixel's colour of a screenshot, as rrggbb.
pixel() { convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk '/^0/ { print tolower(substr($3, 2, 6)) }'; }
# The colours of an area ("WxH+X+Y") of a screenshot, one rrggbb a line.
colours() { convert "$1" -crop "$2" +repage -depth 8 -unique-colors txt:- | awk '/^[0-9]/ { print tolower(substr($3, 2, 6)) }'; }

# e2e_select_first_device NAME: in the main window, whose geometry has been
# read into X, Y and HEIGHT, waits until the first device of the list is
# listed with its description and selects it. Sets LIST_TOP (the list's first
# row) and PANEL_ROW0 (the first row of the device's menu list, right of the
# list); the screenshots are NAME-list.png and NAME-selected.png.
e2e_select_first_device() {
  local shot=$E2E_OUT/$1 spread
  LIST_TOP="" PANEL_ROW0=""
  for _ in $(seq 100); do
    import -window root "$shot-list.png"
    LIST_TOP=$(first_row_of "$shot-list.png" $((X + 2)) 'ffffff|cacaca|4444ff' 40)
    if [ -n "$LIST_TOP" ]; then
      # A listed row has its name drawn; an empty one is one colour.
      spread=$(convert "$shot-list.png" -crop "200x40+$((X + 40))+$LIST_TOP" +repage \
        -format '%[fx:standard_deviation>0.02?1:0]' info:)
      [ "$spread" = 1 ] && break
    fi
    LIST_TOP=""
    sleep 0.2
  done
  [ -n "$LIST_TOP" ] || return 1
  for _ in $(seq 60); do
    xdotool mousemove --sync $((X + 100)) $((LIST_TOP + 20)) click 1
    sleep 0.5
    import -window root "$shot-selected.png"
    PANEL_ROW0=$(first_row_of "$shot-selected.png" $((X + 252 + 150)) '4444ff|cacaca' 40)
    [ -n "$PANEL_ROW0" ] && return 0
    sleep 0.5
  done
  return 1
}

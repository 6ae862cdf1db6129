# Shared steps of the runs that look at Framepicker's windows on a desktop:
# the desktop itself (a window manager and a compositing manager), the
# control window and the overlay, the overlay's shape, clicks on the control
# window and Framepicker's preference "selectFrameLock". Sourced after
# lib.sh's e2e_start.

# The window manager, the compositing manager and the D-Bus session of the
# desktop under way; each started in a process group of its own.
DESKTOP_PIDS=()

# desktop_start DESKTOP: one of
#   openbox, openbox+picom: openbox, without or with picom;
#   xfwm4+compositor: xfwm4 with its own compositor, as Xfce runs it;
#   xfwm4, xfwm4+picom: xfwm4 without its compositor, without or with picom;
#   picom: picom and no window manager.
# Returns once the window manager manages and the compositing manager owns
# the screen's _NET_WM_CM_S0 selection.
desktop_start() {
  local wm=${1%%+*}
  case $1 in
    openbox*)
      setsid openbox >/dev/null 2>&1 &
      DESKTOP_PIDS+=($!) ;;
    xfwm4*)
      # In a D-Bus session of its own, as Xfce starts it.
      local compositor=off
      [ "$1" = xfwm4+compositor ] && compositor=on
      setsid dbus-run-session -- xfwm4 --compositor=$compositor >/dev/null 2>&1 &
      DESKTOP_PIDS+=($!) ;;
  esac
  if [ "$wm" != picom ]; then
    wait_for bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || return 1
  fi
  case $1 in
    *picom)
      setsid picom --backend xrender >/dev/null 2>&1 &
      DESKTOP_PIDS+=($!) ;;
  esac
  case $1 in
    *picom | *compositor) wait_for compositor_running || return 1 ;;
    *) ! compositor_running || return 1 ;;
  esac
}

# Stops the desktop's programs, and waits until no window manager is left.
desktop_stop() {
  local pid
  for pid in "${DESKTOP_PIDS[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  for pid in "${DESKTOP_PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  DESKTOP_PIDS=()
}

# Whether a compositing manager owns the first X screen's _NET_WM_CM_S0.
compositor_running() {
  python3 - <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
if not display:
    sys.exit(2)
sys.exit(0 if x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_WM_CM_S0", 0)) else 1)
EOF
}

# find_windows: the control window (724 x 62) and the overlay (the whole
# 1280 x 1024 screen) when both are shown: their ids in `win` and `overlay`,
# the control window's top-left corner in CX and CY.
find_windows() {
  local id
  win="" overlay=""
  for id in $(xdotool search --onlyvisible --class Framepicker 2>/dev/null); do
    eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { print "WX=" $4 } /Absolute upper-left Y/ { print "WY=" $4 }
      /^  Width/ { print "WW=" $2 } /^  Height/ { print "WH=" $2 }')"
    [ "$WW,$WH" = 724,62 ] && { win=$id; CX=$WX; CY=$WY; }
    [ "$WW,$WH" = 1280,1024 ] && overlay=$id
  done
  [ -n "$win" ] && [ -n "$overlay" ]
}
mapped() { xwininfo -id "$overlay" | grep -q IsViewable; }

# The overlay's shape: the frame's band (its extents lie inside the screen),
# or, with a compositor, the whole screen but for the control window (whole
# extents, or no shape where that window lies on another screen).
extents() { xwininfo -shape -id "$overlay" | awk '/Window shape extents/ { print $4 }'; }
shaped() { local e; e=$(extents); [ -n "$e" ] && [ "$e" != 1280x1024+0+0 ]; }
unshaped() { ! shaped; }

# click X Y: a click at a point of the control window's content. (The
# server takes the move and the click in order; waiting for the move would
# wait for ever where the pointer is already there.)
click() { xdotool mousemove $((CX + $1)) $((CY + $2)) click 1; }
# Where the control window's controls are, in its content.
ignore_clicks="50 33"
aspect_4_3="120 33"
aspect_16_9="250 33"
register_3="395 33"

# lock_is TEXT: Framepicker's preference "selectFrameLock" holds the text.
framepicker_prefs() { echo "$XDG_CONFIG_HOME/com.ostrand-broadcast.framepicker"; }
lock_is() { [ "$(grep -A1 -x selectFrameLock "$(framepicker_prefs)" 2>/dev/null | sed -n 2p)" = "$1" ]; }

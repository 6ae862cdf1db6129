#!/usr/bin/env bash
# An emulated device with several menus, every layout code and every widget
# code: selecting it shows its panel, and choosing each menu shows its page.
# Screenshots of every page are left in the output folder.
source "$(dirname "$0")/lib.sh"
app=$1
e2e_start "$2"
here=$(cd "$(dirname "$0")" && pwd)
e2e_standin "$app"
export LD_LIBRARY_PATH=$standin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export KORVEL_EMULATOR_CONFIG=$here/data/panel/devices.json

"$app" >"$E2E_OUT/panel.log" 2>&1 &
E2E_APP=$!
win=$(e2e_wait_window "Korvel Control" 30)
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y of the window's content

# The colour of one screen pixel of a screenshot, as rrggbb.
pixel() { convert "$1" -format '%[hex:p{'"$2,$3"'}]' info: | cut -c1-6 | tr 'A-F' 'a-f'; }

# The device's row appears in the list once the emulated device is discovered.
listed=""
for _ in $(seq 100); do
  e2e_screenshot list
  # The list's rows are white, or filled when selected.
  list_top=$(first_row_of "$E2E_OUT/list.png" $((X + 2)) 'ffffff|cacaca|4444ff' 40)
  if [ -n "$list_top" ]; then
    spread=$(convert "$E2E_OUT/list.png" -crop "200x40+$((X + 40))+$list_top" +repage -format '%[fx:standard_deviation>0.02?1:0]' info:)
    [ "$spread" = 1 ] && { listed=1; break; }
  fi
  sleep 0.2
done
[ -n "$listed" ] || { echo "the device was not listed"; exit 1; }

# Select the device; its link has to finish the description first.
panel_left=$((X + 252))
for _ in $(seq 60); do
  xdotool mousemove --sync $((X + 100)) $((list_top + 20)) click 1
  sleep 0.5
  e2e_screenshot selected
  row0=$(first_row_of "$E2E_OUT/selected.png" $((panel_left + 150)) '4444ff|cacaca' 40)
  [ -n "$row0" ] && break
  sleep 0.5
done
[ -n "${row0:-}" ] || { echo "the device's panel did not appear"; cat "$E2E_OUT/panel.log"; exit 1; }

# Choose every menu in turn; each shows its own page and highlights its row.
page="510x415+$((panel_left + 218))+$((row0 + 10))"
declare -A seen
for menu in 0 1 2 3 4; do
  y=$((row0 + menu * 52 + 26))
  xdotool mousemove --sync $((panel_left + 100)) $y click 1
  sleep 0.7
  e2e_screenshot "menu$menu"
  fill=$(pixel "$E2E_OUT/menu$menu.png" $((panel_left + 150)) $((y + 20)))
  [ "$fill" = 4444ff ] || [ "$fill" = cacaca ] || { echo "menu $menu: row not selected ($fill)"; exit 1; }
  sum=$(crop_sum "$E2E_OUT/menu$menu.png" "$page")
  [ -z "${seen[$sum]:-}" ] || { echo "menu $menu shows the page of menu ${seen[$sum]}"; exit 1; }
  seen[$sum]=$menu
done
kill -0 "$E2E_APP"
echo "panel shown; five pages, each on its own; screenshots in $E2E_OUT"

# Confirming the program's message box as a player does, with Return or a click on its OK
# button. Sourced after e2e_common.bash by the tests that end in a box.
#
# Each SDL shows the box its own way, all titled "Lumora" with one OK button:
# - SDL 2.26 and 2.32 draw it themselves: the text, and OK centred below it;
# - SDL 3.4.14 (sdl2-compat) shows zenity's dialog where zenity is installed (an icon, the text
#   and OK at the bottom right) and draws its own box only where zenity is missing (icon and
#   text in one row, OK centred below).
# So the button is found in the box as shown, never at a place one of them puts it.

# Activates the box and waits until it has the keyboard focus.
focus_message_box() {
  box_focused() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ] && return 0
    wmctrl -i -a "$1"
    return 1
  }
  wait_until 5 "the message box to take the focus" box_focused "$1"
}

# The screen point at the middle of the box's OK button: the lowest band of rows that hold
# anything but the box's background colour (its most common one) is the row of buttons, and
# the button is that band's extent from left to right.
ok_button_centre() {
  local info left top width height
  info="$(xwininfo -id "$1" 2>/dev/null)" || return 1
  left="$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")"
  top="$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
  width="$(awk '/^ *Width:/ {print $2}' <<<"$info")"
  height="$(awk '/^ *Height:/ {print $2}' <<<"$info")"
  import -window root -crop "${width}x${height}+${left}+${top}" -depth 8 txt:- 2>/dev/null |
    awk -F'[(),: ]+' -v left="$left" -v top="$top" -v w="$((width - 1))" -v h="$((height - 1))" '
      NR > 1 { r[$1, $2] = $3; g[$1, $2] = $4; b[$1, $2] = $5; count[$3 " " $4 " " $5]++ }
      function differs(x, y) {
        return (r[x, y] - back[1]) ^ 2 > 576 || (g[x, y] - back[2]) ^ 2 > 576 ||
          (b[x, y] - back[3]) ^ 2 > 576
      }
      END {
        for (c in count) if (count[c] > most) { most = count[c]; split(c, back, " ") }
        bottom = -1; minX = w + 1; maxX = -1
        for (y = h; y >= 0; y--) {
          lit = 0
          for (x = 0; x <= w; x++) if (differs(x, y)) { lit = 1; if (x < minX) minX = x; if (x > maxX) maxX = x }
          if (lit && bottom < 0) bottom = y
          if (lit) upper = y
          else if (bottom >= 0) break
        }
        if (bottom < 0) exit 1
        print left + int((minX + maxX) / 2), top + int((upper + bottom) / 2)
      }'
}

# Confirms the box the way named: "Return" or "click" (on OK). Both go through XTEST, as from
# a real keyboard and mouse: a key sent to the window itself (xdotool key --window) is a
# synthetic event, which zenity's GTK 3 dialog, SDL 3.4.14's box, never acts on, so the box
# stayed open and the program waited for ever.
confirm_message_box() {
  local box="$1" how="$2" x y
  focus_message_box "$box"
  case "$how" in
    Return) xdotool key Return ;;
    click)
      read -r x y < <(ok_button_centre "$box") || fail "no OK button found in the message box"
      note "OK button at ($x, $y)"
      xdotool mousemove "$x" "$y"
      sleep 0.1
      xdotool click 1
      ;;
    *) fail "unknown way to confirm the message box: $how" ;;
  esac
}

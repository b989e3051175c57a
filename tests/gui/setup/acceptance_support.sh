# What the setup dialogs' acceptance scripts share, sourced after the harness: the
# bounded wait for a named window (sets WID), the main window (sets MAIN), a click that
# lets the program answer, text typed safely in any script, and the login dialog filled
# in and confirmed.

wait_window() {
    local pattern=$1 deadline=$((SECONDS + ${2:-30}))
    while [ $SECONDS -lt $deadline ]; do
        WID=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1)
        [ -n "$WID" ] && return 0
        sleep 0.2
    done
    acc_fail "no window '$pattern'"
}
current_main() { MAIN=$(xdotool search --onlyvisible --name '^Quorel Zovevaze Client$' 2>/dev/null | head -1); }
click() { acc_click "$1" "$2" "$3"; sleep 0.6; }
# Types into the focused field. The first character of a new keyboard mapping (as for
# Cyrillic letters) may be lost while the program learns the mapping: one such
# character is typed and erased first (nothing to erase when it was lost).
type_text() {
    xdotool type --delay 40 "${1:0:1}" && sleep 0.3 && xdotool key BackSpace
    xdotool type --delay 40 "$1"
}
login() {
    wait_window '^Dialog$'
    local dlg=$WID
    xdotool mousemove --window "$dlg" 384 115 click --repeat 3 1 && xdotool type --delay 20 "$1"
    xdotool mousemove --window "$dlg" 384 160 click 1 && type_text "$2"
    xdotool key Return
    acc_wait_gone '^Dialog$'
    sleep 1
}

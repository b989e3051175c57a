#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with a simulated recorder, as
# ./run.sh sets them up: the login dialog, admin's window with the application menu,
# tabs added and renamed through the tab bar, Mini and Maximized, the exit through the
# application menu, the stored mode at the next start, the lock over all windows
# switched on and off through the user's setting, and a user without setup, playback
# and export rights.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4
ADMIN_PW=Acc-admin-7
GUEST_PW=Acc-guest-7
ACCENT=#1692e8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_window "$ADMIN_PW"
ADMIN_ID=$(acc_sql "$QUOREL_DB_NAME" "SELECT id FROM public.\"Users\" WHERE username = 'admin'")

# Waits for a visible window whose name matches; sets WID.
wait_window() {
    local pattern=$1 timeout=${2:-30} deadline=$((SECONDS + ${2:-30}))
    while [ $SECONDS -lt $deadline ]; do
        WID=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
        [ -n "$WID" ] && return 0
        sleep 0.2
    done
    acc_fail "no window '$pattern' within ${timeout}s"
}
# The main window; switching "on top" re-creates its X window, so it is looked up anew.
current_main() {
    MAIN=$(xdotool search --onlyvisible --name '^Quorel Zovevaze Client$' 2>/dev/null | head -1)
}
# The window's geometry as "X Y W H".
geometry() {
    current_main
    [ -n "$MAIN" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$MAIN")"
    echo "$X $Y $WIDTH $HEIGHT"
}
wait_geometry() {
    local expected=$1 deadline=$((SECONDS + 10)) now=""
    while [ $SECONDS -lt $deadline ]; do
        now=$(geometry)
        [ "$now" = "$expected" ] && return 0
        sleep 0.2
    done
    acc_fail "window at '$now', expected '$expected'"
}
start_client() {
    acc_start "$1" "$CLIENT"
    wait_window '^Quorel Zovevaze Client$'
    MAIN=$WID
}
login() {
    wait_window '^Dialog$'
    local dlg=$WID
    acc_grab_styled screen - "$ACC_OUT/$3.png" "$ACCENT"
    xdotool mousemove --window "$dlg" 384 115 click --repeat 3 1 && xdotool type --delay 20 "$1"
    xdotool mousemove --window "$dlg" 384 160 click 1 && xdotool type --delay 20 "$2"
    xdotool key Return
    acc_wait_gone '^Dialog$'
    sleep 1
}
# Clicks a point of the main window (window coordinates).
click() { current_main; acc_click "$MAIN" "$1" "$2"; sleep 0.5; }
close_through_menu() {
    # On a loaded machine the menu may not be open yet when Close is clicked: try again
    # while the program still runs.
    local try deadline
    for try in 1 2 3 4 5; do
        click 55 38                 # MENU
        sleep 0.5
        click 132 "${2:-376}"       # Close, the last entry shown
        deadline=$((SECONDS + 6))
        while acc_is_running "$1" && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
        acc_is_running "$1" || break
        grep -q -F "START EXIT!!!!!!!!" "$ACC_OUT/$1.log" && break
    done
    acc_wait_exit "$1" 30
    [ "$ACC_STATUS" -eq 0 ] || acc_fail "$1 ended with $ACC_STATUS"
    local at=0 line n
    for line in "START EXIT!!!!!!!!" "CLOSE" "FINAL SAVING:" "~FINAL SAVING" "~CLOSE" "~EXIT!!!!!!" \
                "START DESTROYING" "XXX DESTROYED XXX"; do
        n=$(grep -n -F -m1 "$line" <(tail -n +$((at + 1)) "$ACC_OUT/$1.log") | cut -d: -f1)
        [ -n "$n" ] || acc_fail "$1: no '$line' after line $at"
        at=$((at + n))
    done
}

# First start: the login dialog over the window; admin logs in.
start_client first
login admin "$ADMIN_PW" login
[ "$(geometry)" = "28 128 1224 768" ] || acc_fail "first start at $(geometry)"
acc_grab_styled window "$MAIN" "$ACC_OUT/admin.png" "$ACCENT"
# The application menu with Setup opened.
click 55 38
xdotool mousemove --window "$MAIN" 99 196
sleep 1
acc_grab_screen "$ACC_OUT/admin-appmenu.png"
acc_key "$MAIN" Escape Escape
sleep 0.5

# Two tabs through the bar menu, the first renamed through its tab menu.
for n in 1 2; do
    xdotool mousemove --window "$MAIN" 900 75 click 3 && sleep 0.5 && xdotool key Down Return
    sleep 0.5
done
xdotool mousemove --window "$MAIN" 290 75 click 3 && sleep 0.5
acc_grab_screen "$ACC_OUT/tab-menu.png"
xdotool key Down Return
wait_window '^Dialog$'
acc_grab_screen "$ACC_OUT/tab-rename.png"
xdotool mousemove --window "$WID" 123 75 click --repeat 3 1 && xdotool type --delay 20 "Entrance" && xdotool key Return
acc_wait_gone '^Dialog$'
sleep 0.5
acc_grab_styled window "$MAIN" "$ACC_OUT/tabs.png" "#e5484d"   # the live tabs' icons

# Mini from Normal, back to Normal by the maximize button, then Maximized.

click 794 39
sleep 0.5
acc_grab_screen "$ACC_OUT/mini.png"
[ "$(geometry)" = "28 128 1224 768" ] || acc_fail "mini at $(geometry)"
click 1176 17                   # maximize: Mini came from Normal, so Normal
sleep 0.5
current_main
acc_grab_window "$MAIN" "$ACC_OUT/normal-again.png"
click 1176 17                   # maximize
wait_geometry "0 0 1280 1023"
acc_grab_screen "$ACC_OUT/maximized.png"
close_through_menu first

# The next start restores Maximized; admin logs in automatically from now on, with
# the lock over all windows switched on through the setting.
acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Users\" SET autologin = (username = 'admin')"
acc_sql "$QUOREL_DB_NAME" "DELETE FROM public.\"Settings\" WHERE \"UserId\" = $ADMIN_ID AND \"Name\" = 'vs_enable_over_all_windows_mode'"
acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"Settings\" (\"Name\", \"Value\", \"UserId\") VALUES ('vs_enable_over_all_windows_mode', 'true', $ADMIN_ID)"
start_client locked
wait_geometry "0 0 1280 1024"
sleep 1
acc_grab_screen "$ACC_OUT/locked.png"
# Alt+F4 reaches nothing: the window stays.
current_main
acc_key "$MAIN" alt+F4
sleep 0.5
acc_is_running locked || acc_fail "Alt+F4 ended the locked program"
# The locked menu has no Close: the program ends by its termination signal.
kill -TERM "${ACC_PID_OF[locked]}"
acc_wait_exit locked 30
[ "$ACC_STATUS" -eq 0 ] || acc_fail "locked copy ended with $ACC_STATUS"

acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Settings\" SET \"Value\" = 'false' WHERE \"UserId\" = $ADMIN_ID AND \"Name\" = 'vs_enable_over_all_windows_mode'"
start_client unlocked
wait_geometry "0 0 1280 1023"
acc_grab_screen "$ACC_OUT/unlocked.png"
close_through_menu unlocked

# A user without setup, playback and export rights.
GUEST_HASH=$(printf '%s\n' "$GUEST_PW" | "$DBTOOL" hash-password) || acc_fail "no password hash"
acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"Users\" (username, password, autologin) VALUES ('guest', '$GUEST_HASH', true)"
acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Users\" SET autologin = (username = 'guest')"
acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"UserRights\" (\"UserId\") SELECT id FROM public.\"Users\" WHERE username = 'guest'"
start_client guest
sleep 1
click 55 38
acc_grab_screen "$ACC_OUT/guest.png"
current_main
acc_key "$MAIN" Escape
sleep 0.5
close_through_menu guest 190

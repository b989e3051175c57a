#!/usr/bin/env bash
# Under Xvfb, the login dialog with the real controller against a throw-away database,
# the skin and a language loaded beside the program: grabbed to PNG, checked to be
# styled, used through the X server.  Arguments: the login gallery program.
. "$ACC_HARNESS" || { echo "FAIL: no harness at ${ACC_HARNESS:-}" >&2; exit 1; }
GALLERY=$1
acc_start_xvfb

# The dialog's background and the LOGIN button's colour in our skin.
BACKGROUND=#1b1f25
ACCENT=#1692e8
# The message dialog's title bar.
TITLE=#15181d

show() {
    local name=$1
    shift
    acc_start "$name" "$GALLERY" "$@"
    acc_wait_line "$name" 'WINDOW ' 40
    WIN=${ACC_LINE#WINDOW }
    acc_grab_window "$WIN" "$ACC_OUT/$name.png"
    acc_check_colours "$ACC_OUT/$name.png" "$BACKGROUND" "$ACCENT"
}

click() {
    local name=$1 target=$2 window=${3:-$WIN} line
    line=$(grep -m1 "^AT $target " "$ACC_OUT/$name.log") || acc_fail "$name has no visible $target"
    set -- $line
    acc_click "$window" "$3" "$4"
}

expect_exit() {
    local name=$1 code=$2
    acc_wait_exit "$name" 30
    [ "$ACC_STATUS" -eq "$code" ] || acc_fail "$name ended with $ACC_STATUS, expected $code: $(tail -5 "$ACC_OUT/$name.log")"
}

# English: a wrong password shows the error icon; the right one logs admin in.
show login
click login passEdit
xdotool type --delay 30 "wrong" || acc_fail "typing failed"
click login loginButton
acc_wait_line login 'ERROR ' 20
acc_grab_window "$WIN" "$ACC_OUT/login-error.png"
acc_check_colours "$ACC_OUT/login-error.png" "$BACKGROUND" "$ACCENT"
click login passEdit
acc_key "$WIN" ctrl+a
xdotool type --delay 30 "pw-admin" || acc_fail "typing failed"
acc_key "$WIN" Return
expect_exit login 1
grep -q '^USER admin$' "$ACC_OUT/login.log" || acc_fail "admin is not logged in: $(cat "$ACC_OUT/login.log")"

# German: Escape asks whether to quit; OK ends the dialog rejected and asks to quit.
show login-de 1
acc_key "$WIN" Escape
acc_wait_line login-de 'QUESTION ' 20
QUESTION=${ACC_LINE#QUESTION }
acc_grab_window "$QUESTION" "$ACC_OUT/login-de-question.png"
acc_check_colours "$ACC_OUT/login-de-question.png" "$TITLE" "$ACCENT"
click login-de question.acceptButton "$QUESTION"
expect_exit login-de 0
grep -q '^QUIT$' "$ACC_OUT/login-de.log" || acc_fail "no quit request: $(cat "$ACC_OUT/login-de.log")"

echo "grabs in $ACC_OUT"

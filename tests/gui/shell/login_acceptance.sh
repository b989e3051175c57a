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
    acc_grab_styled window "$WIN" "$ACC_OUT/$name.png" "$BACKGROUND" "$ACCENT"
}

# English: a wrong password shows the error icon; the right one logs admin in.
show login
acc_click_at login "$WIN" passEdit
xdotool type --delay 30 "wrong" || acc_fail "typing failed"
acc_click_at login "$WIN" loginButton
acc_wait_line login 'ERROR ' 20
acc_grab_styled window "$WIN" "$ACC_OUT/login-error.png" "$BACKGROUND" "$ACCENT"
acc_click_at login "$WIN" passEdit
acc_key "$WIN" ctrl+a
xdotool type --delay 30 "pw-admin" || acc_fail "typing failed"
acc_key "$WIN" Return
acc_expect_exit login 1
grep -q '^USER admin$' "$ACC_OUT/login.log" || acc_fail "admin is not logged in: $(cat "$ACC_OUT/login.log")"

# German: Escape asks whether to quit; OK ends the dialog rejected and asks to quit.
show login-de 1
acc_key "$WIN" Escape
acc_wait_line login-de 'QUESTION ' 20
QUESTION=${ACC_LINE#QUESTION }
acc_grab_styled window "$QUESTION" "$ACC_OUT/login-de-question.png" "$TITLE" "$ACCENT"
acc_click_at login-de "$QUESTION" question.acceptButton
acc_expect_exit login-de 0
grep -q '^QUIT$' "$ACC_OUT/login-de.log" || acc_fail "no quit request: $(cat "$ACC_OUT/login-de.log")"

echo "grabs in $ACC_OUT"

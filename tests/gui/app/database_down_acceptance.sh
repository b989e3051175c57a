#!/usr/bin/env bash
# Under Xvfb, quorel-client started while its database does not answer shows the
# database message (grabbed to PNG), ends with exit code 1 once it is dismissed by a
# key, and its log still ends with the TERMINATE line. Arguments: the program.
. "$ACC_HARNESS" || { echo "FAIL: no harness at ${ACC_HARNESS:-}" >&2; exit 1; }
CLIENT=$1
acc_start_xvfb

# A settings file of the run's own that names a port where nothing listens.
export XDG_CONFIG_HOME="$ACC_OUT/config"
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$XDG_CONFIG_HOME/QuorelDirurodo"
cat >"$XDG_CONFIG_HOME/QuorelDirurodo/QuorelDirurodo.Client.ini" <<'INI'
[database]
host=127.0.0.1
port=1
name=quorel_db
user=quorel_app
password=none
INI
chmod 600 "$XDG_CONFIG_HOME/QuorelDirurodo/QuorelDirurodo.Client.ini"

acc_start client "$CLIENT"
WIN=""
deadline=$((SECONDS + 180))
while [ -z "$WIN" ] && [ $SECONDS -lt $deadline ]; do
    acc_is_running client || acc_fail "the client ended before showing the message: $(tail -5 "$ACC_OUT/client.log")"
    WIN=$(xdotool search --onlyvisible --pid "${ACC_PID_OF[client]}" 2>/dev/null | head -1 || true)
    [ -n "$WIN" ] || sleep 0.2
done
[ -n "$WIN" ] || acc_fail "no database message within 180s"
# The title bar and the error icon of our skin, once it is painted.
acc_grab_styled window "$WIN" "$ACC_OUT/database-down.png" "#15181d" "#e5484d"

acc_key "$WIN" Escape
acc_wait_exit client 60
[ "$ACC_STATUS" -eq 1 ] || acc_fail "exit code $ACC_STATUS, expected 1"
LOG="$XDG_CONFIG_HOME/QuorelDirurodo/quorel-client.log"
grep -q "Can't open database" "$LOG" || acc_fail "the log does not name the failed open"
tail -1 "$LOG" | grep -q -- '----- TERMINATE -----$' || acc_fail "the log does not end with the TERMINATE line: $(tail -1 "$LOG")"
echo "PASS"

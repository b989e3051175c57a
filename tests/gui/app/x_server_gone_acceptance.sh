#!/usr/bin/env bash
# Under Xvfb, quorel-client logged in with its stored tab's tiles playing, then the X
# server goes away (as when the desktop session ends): Qt ends the program with exit
# code 1, and it ends cleanly, without a crash dump, a failed check or a sanitizer's
# report, its log holding the TERMINATE line. Arguments: source folder, quorel-client,
# quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS" || { echo "FAIL: no harness at ${ACC_HARNESS:-}" >&2; exit 1; }
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_xgone Acc-admin-9
acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Users\" SET autologin = (username = 'admin')"
acc_start_client client "$CLIENT"

# The stored tab's four tiles play: their players run in the stream threads when the
# server goes.
acc_wait_more_lines client '-> PLAY (' 3 120

kill "$ACC_XVFB_PID"
wait "$ACC_XVFB_PID" 2>/dev/null || true
ACC_XVFB_PID=""
acc_wait_exit client 120
[ "$ACC_STATUS" -eq 1 ] || acc_fail "exit code $ACC_STATUS, expected 1: $(tail -5 "$ACC_OUT/client.log")"

# The console output holds the program's log lines and whatever a check or a
# sanitizer writes to standard error.
if grep -n -m3 -E 'Sanitizer|runtime error|Assertion|MINIDUMPER: TopLevelFilter' "$ACC_OUT/client.log" >&2; then
    acc_fail "the program did not end cleanly (see client.log)"
fi
DUMPS=$(find "$XDG_CONFIG_HOME/QuorelDirurodo/dump" -type f 2>/dev/null | wc -l)
[ "$DUMPS" -eq 0 ] || acc_fail "$DUMPS crash dump(s) written"
grep -q -- '----- TERMINATE -----$' "$XDG_CONFIG_HOME/QuorelDirurodo/quorel-client.log" ||
    acc_fail "the log has no TERMINATE line"
echo "PASS"

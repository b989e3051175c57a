#!/usr/bin/env bash
# What ./run.sh does around the build and the client, tried without building the client:
# - the client's console copy goes to a file, not the terminal, so the set-up's lines stay
#   in view; a failing client shows the end of that file;
# - configuring a build tree a second time gives the same compile commands, so a second
#   ./run.sh with nothing changed builds nothing.
set -u
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

. "$SOURCE/scripts/client-console.sh"

# A stand-in client that talks a lot and ends as told.
cat >"$WORK/client" <<'CLIENT'
#!/usr/bin/env bash
for i in $(seq 1 500); do echo "20261213T100000 [INFO] MAIN: line $i" >&2; done
echo "stdout line"
exit "${1:-0}"
CLIENT
chmod +x "$WORK/client"

for case in "0 0" "3 3"; do
    set -- $case
    wanted=$1 expected=$2
    out=$(quorel_client_run "$WORK/console.log" "$WORK/client" "$wanted" 2>&1)
    status=$?
    [ "$status" -eq "$expected" ] || fail "client status $wanted: run gave $status"
    lines=$(printf '%s\n' "$out" | wc -l)
    if [ "$wanted" -eq 0 ]; then
        [ "$lines" -eq 1 ] || fail "a quiet end printed $lines lines to the terminal: $out"
    else
        [ "$lines" -le 20 ] || fail "a failing client printed $lines lines to the terminal"
        printf '%s\n' "$out" | grep -q "status 3" || fail "the failure does not say the status: $out"
        printf '%s\n' "$out" | grep -q "line 500" || fail "the failure does not show the end of the log: $out"
    fi
    printf '%s\n' "$out" | grep -q "console output goes to $WORK/console.log" || fail "the file is not named: $out"
    [ "$(grep -c 'MAIN: line' "$WORK/console.log")" -eq 500 ] || fail "the console file lacks lines"
    grep -q "stdout line" "$WORK/console.log" || fail "standard output did not reach the file"
    [ "$(stat -c %a "$WORK/console.log")" = "600" ] || fail "the console file is not owner-only"
done

# Configure twice, as the first and the second ./run.sh do; the compile commands must agree.
if command -v cmake >/dev/null && command -v ninja >/dev/null; then
    cmake -S "$SOURCE" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUOREL_BUILD_TESTS=OFF -DQUOREL_BUILD_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$WORK/configure1.log" 2>&1 \
        || fail "first configure failed (see output above)"
    cp "$WORK/build/compile_commands.json" "$WORK/first.json"
    cmake -S "$SOURCE" -B "$WORK/build" >"$WORK/configure2.log" 2>&1 || fail "second configure failed"
    if ! cmp -s "$WORK/first.json" "$WORK/build/compile_commands.json"; then
        fail "the second configure changed the compile commands:"
        diff "$WORK/first.json" "$WORK/build/compile_commands.json" | head -n 6
    fi
fi

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "run script checks passed"

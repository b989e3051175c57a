# How ./run.sh runs the client, sourced by run.sh:
#   . scripts/client-console.sh
#   quorel_client_run CONSOLE_LOG CLIENT [ARGS...]   # returns the client's exit status
# The client copies its whole log to its console; in the terminal that buried what the set-up
# printed there (the one-time admin password above all) within seconds. So the console copy
# goes to a file, the terminal gets one line naming it, and, when the client fails, the last
# lines of the file, which say why.

quorel_client_run() {
    local log=$1
    shift
    : >"$log"
    chmod 600 "$log"
    echo "run.sh: the client's console output goes to $log"
    local status=0
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    if [ $status -ne 0 ]; then
        echo "run.sh: the client ended with status $status; the end of $log:" >&2
        tail -n 15 "$log" >&2
    fi
    return $status
}

# Timing of the test scripts' steps, sourced by them. `step NAME` ends the step
# before it and starts NAME; `step_end` ends the current one. The script that
# started the record (the outermost) prints a line per step with its seconds
# when it exits, whether it passed or failed; a script it calls adds its own
# steps to the same record.

steps_record=${QVARO_STEP_RECORD:-}
steps_owner=""
if [ -z "$steps_record" ]; then
    steps_record=$(mktemp)
    steps_owner=1
    export QVARO_STEP_RECORD=$steps_record
fi
step_name=""
step_started=0
steps_started=$(date +%s)

step_end() {
    if [ -n "$step_name" ]; then
        printf '%6d s  %s\n' $(($(date +%s) - step_started)) "$step_name" >>"$steps_record"
        step_name=""
    fi
}

step() {
    step_end
    step_name=$*
    step_started=$(date +%s)
    printf '\n== %s\n' "$*"
}

steps_report() {
    local status=$? failed=$step_name
    step_end
    if [ -n "$steps_owner" ]; then
        printf '\n== time per step\n'
        cat "$steps_record"
        printf '%6d s  in all' $(($(date +%s) - steps_started))
        if [ "$status" -ne 0 ]; then
            printf ', failed (exit status %d)%s' "$status" "${failed:+ in: $failed}"
        fi
        printf '\n'
        rm -f "$steps_record"
    fi
    return "$status"
}
trap steps_report EXIT

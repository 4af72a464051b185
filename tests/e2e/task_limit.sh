#!/usr/bin/env bash
# The program under a task limit of LIMIT tasks (a pids cgroup, as systemd's
# TasksMax or a container's pids limit make), a tone at the default input,
# looked at after 6 s: either it reads (the trace has moved off 50), or it
# has said why it cannot (a refusal line on standard error) with the alert
# up or after exit status 1. Never an abort or a signal, never a window that
# silently never reads. Skipped (77) where no pids cgroup can be made.
#   task_limit.sh PROGRAM LIMIT...
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
shift
program=$(basename "$app")

# A pids cgroup of our own: the v1 controller's hierarchy, or the v2 one
# where it offers pids.
for parent in /sys/fs/cgroup/pids /sys/fs/cgroup; do
  [[ -w $parent && ( -e $parent/pids.max || -e $parent/tasks || $(cat "$parent/cgroup.subtree_control" 2>/dev/null) == *pids* ) ]] || continue
  group=$(mktemp -d "$parent/fretlume-limit.XXXXXX" 2>/dev/null) || continue
  [[ -e $group/pids.max ]] && break
  rmdir "$group"
  group=
done
[[ -n ${group:-} ]] || { echo "SKIP task_limit: no pids cgroup can be made here"; exit 77; }
# After the program has gone (pushed first, so run last).
cleanup_push rmdir "$group"

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
pulse_env_feed synth 3600 sine 113 vol 0.1 || e2e_fail "cannot play the tone"

for limit in "$@"; do
  echo "$limit" >"$group/pids.max"
  # The shell joins the group and becomes the program, so the program's
  # first task is the group's first.
  # shellcheck disable=SC2016 # expanded by that shell, not this one
  e2e_start_app sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2"' sh "$group" "$app"
  sleep 6
  refused=$(grep "^$program: the system refused the thread " "$E2E_ARTIFACTS/stderr")
  if kill -0 "$E2E_APP_PID" 2>/dev/null; then
    # Reading: the latest whole trace line is off 50.
    last=$(tr -d '\0' <"$E2E_ARTIFACTS/stdout" | grep -E '^slider value = -?[0-9]+$' | tail -n 1)
    if [[ -n $last && $last != "slider value = 50" ]]; then
      outcome="reads: $last${refused:+ ($refused)}"
    elif [[ $refused == *"cannot start"* ]]; then
      x_wait_window "The Tuner Cannot Start" 1 >/dev/null || e2e_fail "at $limit tasks: \"$refused\", but no alert"
      outcome="alert: $refused"
    else
      e2e_fail "at $limit tasks the tuner neither reads nor says why (trace: ${last:-none}; standard error: $(head -c 300 "$E2E_ARTIFACTS/stderr"))"
    fi
    e2e_stop_app 5
  else
    e2e_wait_exit 1
    [[ -n $refused && $E2E_STATUS == 1 ]] ||
      e2e_fail "at $limit tasks it ended with status $E2E_STATUS (standard error: $(head -c 300 "$E2E_ARTIFACTS/stderr"))"
    outcome="exit 1: $refused"
  fi
  echo "$limit tasks: $outcome"
done
echo "PASS task_limit"

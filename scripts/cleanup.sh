# shellcheck shell=bash
# What a script must undo on its way out, whichever way out it takes: one
# stack per shell, run last pushed first by the shell's only EXIT trap, so
# that what was started last is ended first. Source it; every script and
# library of the tree that needs undoing pushes here and sets no EXIT trap of
# its own.
#
#   cleanup_push COMMAND [ARGS...]
#       Runs COMMAND ARGS when the shell exits, before everything pushed
#       earlier. The words are kept as given, not expanded again.
#   cleanup_end PID...
#       Ends the given processes (the shell's own children, by pid) and
#       reaps them; what has not ended a few seconds after SIGTERM gets
#       SIGKILL. A pid that is gone already is passed over.
#   CLEANUP_STATUS
#       While the stack runs, the status the shell exits with; a pushed
#       command may set it (a summary that finds a failure, say).
#
# A signal (HUP, INT, TERM) ends the shell through the same stack, with the
# usual 128 + signal status, unless the script traps it otherwise. Every
# pushed command runs even when one before it fails, errexit or not. A
# subshell starts with the stack as it was but runs none of it: what it
# pushes is its own, run when it ends.

[[ -n ${_cleanup_loaded:-} ]] && return 0
_cleanup_loaded=1
_cleanup_stack=()
_cleanup_shell=

cleanup_push() {
  # The subshell a stack belongs to: a subshell that pushes makes its own,
  # and leaves its parent's alone.
  if [[ $_cleanup_shell != "$BASHPID" ]]; then
    _cleanup_stack=()
    _cleanup_shell=$BASHPID
    trap _cleanup_run EXIT
    [[ -n $(trap -p HUP) ]] || trap 'exit 129' HUP
    [[ -n $(trap -p INT) ]] || trap 'exit 130' INT
    [[ -n $(trap -p TERM) ]] || trap 'exit 143' TERM
  fi
  _cleanup_stack+=("$(printf '%q ' "$@")")
}

_cleanup_run() {
  CLEANUP_STATUS=$?
  # Only the shell that owns the stack runs it. A child forked for a
  # command keeps the parent's traps until it has become that command, and
  # one ended in that moment (cleanup_end on a job just started) would
  # otherwise run its parent's stack too: stop the parent's servers, write
  # the parent's summary.
  [[ $BASHPID == "$_cleanup_shell" ]] || exit "$CLEANUP_STATUS"
  local i
  for ((i = ${#_cleanup_stack[@]} - 1; i >= 0; i--)); do
    eval "${_cleanup_stack[i]}" || true
  done
  _cleanup_stack=()
  exit "$CLEANUP_STATUS"
}

cleanup_end() {
  local pid i alive
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
  done
  for ((i = 0; i < 100; i++)); do
    alive=
    for pid in "$@"; do
      kill -0 "$pid" 2>/dev/null && alive=1
    done
    [[ -n $alive ]] || break
    sleep 0.05
  done
  for pid in "$@"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

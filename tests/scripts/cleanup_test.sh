#!/usr/bin/env bash
# scripts/cleanup.sh in small scripts of its kind: each case is a script
# body run by bash with the stack sourced, the exit status it must end with,
# and what its pushed commands must have written, in the order they ran.
#   cleanup_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
# shellcheck source=tests/scripts/cases.sh
source "$here/tests/scripts/cases.sh"
work=$(mktemp -d)
cleanup_push rm -rf "$work"
export LOG=$work/log

# NAME | BODY | STATUS | LOG, its lines joined by commas
# shellcheck disable=SC2016  # each body is a script of its own, expanded as it runs
cases=(
  'last pushed first, status kept|cleanup_push echo a; cleanup_push echo b; exit 3|3|b,a'
  'words kept as given|cleanup_push printf "%s\n" "two  words" '"'"'$HOME'"'"'; exit 0|0|two  words,$HOME'
  'a failing command, errexit on|set -e; cleanup_push echo a; cleanup_push false; cleanup_push echo c; false|1|c,a'
  'a signal ends through the stack|cleanup_push echo a; sleep 30 & cleanup_push cleanup_end $!; kill -TERM $$; wait|143|a'
  'a pushed command fails the run|cleanup_push eval "echo a; CLEANUP_STATUS=1"; true|1|a'
  'a subshell runs its own, not its parent'"'"'s|cleanup_push echo parent; (cleanup_push echo child; exit 0); echo body|0|child,body,parent'
  # A child ended before it has become its command still has the parent's
  # traps, and so runs the exit trap: it must not run the parent's stack.
  'a child in the parent'"'"'s exit trap runs none of it|cleanup_push echo a; (_cleanup_run); echo body|0|body,a'
)

for case in "${cases[@]}"; do
  IFS='|' read -r name body want_status want_log <<<"$case"
  : >"$LOG"
  # The pushed commands write where the body writes: to the log.
  bash -c "source '$here/scripts/cleanup.sh'; exec >>\"\$LOG\"; $body" 2>"$work/stderr"
  status=$?
  log=$(paste -sd, "$LOG")
  if [[ $status != "$want_status" || $log != "$want_log" ]]; then
    case_failed "$name: status $status, log '$log'; expected $want_status, '$want_log' ($(head -c 200 "$work/stderr"))"
  fi
done

cases_verdict ${#cases[@]}

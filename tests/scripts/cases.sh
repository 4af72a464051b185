# shellcheck shell=bash
# The tally of a script test that runs a table of cases. Source it.
#   case_failed WHAT...    prints the failed case and counts it
#   cases_verdict COUNT    ends the test: 0 when no case of COUNT failed
_cases_failed=0
case_failed() {
  echo "FAIL $*"
  _cases_failed=$((_cases_failed + 1))
}
cases_verdict() {
  if ((_cases_failed)); then
    echo "$_cases_failed of $1 cases failed"
    exit 1
  fi
  echo "PASS: $1 cases"
}

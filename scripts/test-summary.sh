# shellcheck shell=bash
# The summary at the end of a test run: one line per flavour, "passed",
# "failed: ..." with what failed, or "not run". Sourced by scripts/test.sh,
# which records each flavour's result as it ends; .ci/run prints the summary
# a run inside a chroot left behind.
#
#   summary_start FILE FLAVOUR...   the flavours to run, every one "not run"
#                                   until recorded; the summary is kept in FILE
#   summary_passed FLAVOUR
#   summary_failed FLAVOUR WHAT     WHAT says what failed ("the build", ...)
#   summary_ctest FLAVOUR DIR       failed: the tests the last ctest in build
#                                   folder DIR names as failed
#   summary_print                   prints the summary and writes FILE; returns
#                                   1 unless every flavour passed
#   summary_finish                  summary_print, run as the script exits
#                                   (scripts/cleanup.sh): a summary short of
#                                   passing makes a status of 0 a 1
#   summary_show FILE [TITLE [FLAVOUR...]]
#                                   prints a summary FILE written by another
#                                   run; without FILE, the FLAVOURs as not run

_summary_file=
_summary_flavours=()
declare -A _summary_result=()

summary_start() {
  local flavour
  _summary_file=$1
  shift
  _summary_flavours=("$@")
  _summary_result=()
  for flavour in "$@"; do _summary_result[$flavour]="not run"; done
  rm -f "$_summary_file"
}

summary_passed() { _summary_result[$1]=passed; }
summary_failed() { _summary_result[$1]="failed: $2"; }

summary_ctest() {
  local flavour=$1 log=$2/Testing/Temporary/LastTestsFailed.log names
  names=$(sed -n 's/^[0-9]*://p' "$log" 2>/dev/null | paste -sd' ' -)
  summary_failed "$flavour" "${names:-ctest failed before naming a test (see its output above)}"
}

summary_print() {
  local flavour all=0 line
  {
    for flavour in "${_summary_flavours[@]}"; do
      line=${_summary_result[$flavour]}
      [[ $line == passed ]] || all=1
      printf '%-8s %s\n' "$flavour:" "$line"
    done
  } >"$_summary_file.new"
  mv "$_summary_file.new" "$_summary_file"
  summary_show "$_summary_file"
  return $all
}

summary_finish() {
  summary_print || ((CLEANUP_STATUS)) || CLEANUP_STATUS=1
}

summary_show() {
  local file=$1 title=${2:-} flavour
  shift $(($# < 2 ? $# : 2))
  echo "=== summary${title:+ ($title)}"
  if [[ -s $file ]]; then
    cat "$file"
  else
    for flavour in "$@"; do printf '%-8s %s\n' "$flavour:" "not run"; done
  fi
}

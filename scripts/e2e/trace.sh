# shellcheck shell=bash
# Reading the program's trace ("slider value = N" a line). Source this file.
#
#   trace_has_run FILE FROM VALUE RUN
#       true when FILE, after line FROM, has RUN consecutive lines
#       "slider value = VALUE"

trace_has_run() {
  tail -n +"$(($2 + 1))" "$1" | awk -v want="slider value = $3" -v run="$4" '
    $0 == want { n++; if (n >= run) found = 1; next } { n = 0 }
    END { exit found ? 0 : 1 }'
}

#!/usr/bin/env bash
# The earlier edition hears the same tone but writes no trace line and has no
# store button.
#   classic.sh PROGRAM
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1

e2e_setup pulseaudio --tone 84.79
e2e_open "$app"

# It hears the tone: the note button comes to read E2, the sharp light lit.
e2e_wait_shows "$E2E_WIN" E2 || e2e_fail "the note button never showed E2 (read: $E2E_TEXT)"
[[ $(e2e_lit_light "$E2E_SHOT") == sharp ]] || e2e_fail "expected the sharp light"
grep -qi "phone" <<<"$E2E_TEXT" && e2e_fail "the earlier edition shows a store button"

e2e_close "$E2E_WIN" ctrl+w 0
[[ ! -s $E2E_ARTIFACTS/stdout ]] || e2e_fail "the earlier edition wrote: $(head -c 200 "$E2E_ARTIFACTS/stdout")"
echo "PASS classic"

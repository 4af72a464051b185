#!/usr/bin/env bash
# What a screen reader is told while tuning, over AT-SPI on a private bus,
# with no key pressed: the window is a frame named by its title; the note
# button has the focus from the start; during each tone of the table the
# focused button's description becomes that tone's reading in words, and
# for a steady tone it is told at most once (so is its name); the needle's
# text is the cents of the trace's target in words ("41 cents sharp"), it
# offers no action and refuses a value, and its changes come about once a
# second at most. With `de` the program runs under LANG=de_DE.UTF-8, and
# every word is German ("E2, zu hoch, 41 Cent").
#   readings.sh PROGRAM [de]
# shellcheck source=tests/e2e/a11y-env.sh
source "$(dirname "$0")/a11y-env.sh"
app=$1
language=${2:-}

# The note button's name before any note, and per tone (Hz) the words the
# reading starts with, the needle target and the needle's words.
note=Note
table=("84.79|E2, sharp, 41 cents|91|41 cents sharp" "110|A2, in tune|50|in tune" "319|E4, flat, 56 cents|-6|56 cents flat")
app_env=(LANG=C.UTF-8)
if [[ $language == de ]]; then
  note=Ton
  table=("84.79|E2, zu hoch, 41 Cent|91|41 Cent zu hoch" "110|A2, gestimmt|50|gestimmt" "319|E4, zu tief, 56 Cent|-6|56 Cent zu tief")
  app_env=(LANG=de_DE.UTF-8)
fi

a11y_env_start || e2e_fail "no accessibility bus"
e2e_setup pulseaudio

events=$E2E_ARTIFACTS/events
a11y_listen readings "$events"

e2e_open --title "$(basename "$app")" env -u LANGUAGE -u LC_ALL -u LC_MESSAGES "${app_env[@]}" "$app"
xdotool windowfocus --sync "$E2E_WIN" || e2e_fail "cannot focus the window"
a11y_atspi window Fretlume >"$E2E_ARTIFACTS/window" 2>>"$E2E_ARTIFACTS/events.err"
grep -Pq '^frame\tFretlume$' "$E2E_ARTIFACTS/window" || e2e_fail "the window is not a frame named Fretlume: $(cat "$E2E_ARTIFACTS/window")"
focused() { a11y_atspi focus Fretlume 2>>"$E2E_ARTIFACTS/events.err"; }
for ((i = 0; i < 50; i++)); do focused | grep -Pq "^\\S+ button\\t$note\\t" && break; sleep 0.1; done
focused | grep -Pq "^\\S+ button\\t$note\\t" || e2e_fail "the note button does not have the focus at start: $(focused)"
for row in "${table[@]}"; do
  IFS='|' read -r hz words target needle <<<"$row"
  from=$(wc -l <"$events")
  pulse_env_feed synth 3600 sine "$hz" vol 0.1 || e2e_fail "cannot play $hz Hz"
  sleep 8
  e2e_wait_trace "$target" 50 20 || e2e_fail "the trace did not hold $target for $hz Hz"
  tail -n +"$((from + 1))" "$events" >"$E2E_ARTIFACTS/events-$hz"
  focused >"$E2E_ARTIFACTS/focus-$hz"
  grep -Pq "^\\S+ button\\t${words%%,*}\\t\\Q$words\\E\$" "$E2E_ARTIFACTS/focus-$hz" ||
    e2e_fail "after $hz Hz the focused object is not told \"$words\": $(cat "$E2E_ARTIFACTS/focus-$hz")"
  # The changes of the note button's description and name during the tone:
  # the reading, once. (Qt's own name events for new titles carry the name
  # standing: no change. The description's changes that carry no text, "-",
  # are not said: they keep it the reading of now between tellings.)
  for kind in description name; do
    changes=$(awk -F'\t' -v kind="accessible-$kind" -v from="$from" \
      'index($2, kind) && $4 == "focused" && $5 != "-" { if ($5 != last && NR > from) n++; last = $5 } END { print n + 0 }' "$events")
    ((changes <= 1)) || e2e_fail "the note button's $kind changed $changes times during $hz Hz: $(grep -P "accessible-$kind\t\S+ button\tfocused" "$E2E_ARTIFACTS/events-$hz" | cut -f 5 | tr '\n' '|')"
  done
  grep -Pq "accessible-description\t\S+ button\tfocused\t\Q$words\E\$" "$E2E_ARTIFACTS/events-$hz" ||
    e2e_fail "no description change to \"$words\" was sent during $hz Hz"
  # The needle, at rest on the target, reads its cents in words, offers no
  # action and refuses a value.
  a11y_atspi needle Fretlume >"$E2E_ARTIFACTS/needle-$hz" 2>>"$E2E_ARTIFACTS/events.err"
  [[ $(head -n 1 "$E2E_ARTIFACTS/needle-$hz") == "$needle" ]] ||
    e2e_fail "the needle reads \"$(head -n 1 "$E2E_ARTIFACTS/needle-$hz")\" after $hz Hz, not \"$needle\""
  [[ $(sed -n 2p "$E2E_ARTIFACTS/needle-$hz") == "actions: " ]] ||
    e2e_fail "the needle offers actions: $(sed -n 2p "$E2E_ARTIFACTS/needle-$hz")"
  [[ $(sed -n 3p "$E2E_ARTIFACTS/needle-$hz") == "set: refused" ]] ||
    e2e_fail "a value set on the needle was not refused: $(sed -n 3p "$E2E_ARTIFACTS/needle-$hz")"
  [[ $(sed -n 4p "$E2E_ARTIFACTS/needle-$hz") == "$needle" ]] ||
    e2e_fail "assistive technology moved the needle: $(tr '\n' ' ' <"$E2E_ARTIFACTS/needle-$hz")"
done

# The needle's changes: sent at most once a second (it walked 41, 41 and 56
# steps, one every 20 ms), so never two within 0.5 s as they arrive here
# (delivery on a loaded machine may bring two sent 1 s apart closer).
grep -P '\tobject:text-changed:insert\tslider\t' "$events" | cut -f 1 >"$E2E_ARTIFACTS/needle-times"
(($(wc -l <"$E2E_ARTIFACTS/needle-times") >= 3)) || e2e_fail "the needle's moves were not told: $(wc -l <"$E2E_ARTIFACTS/needle-times") text changes"
awk 'NR > 1 && $1 - last < 0.5 { print "gap " $1 - last " s at " $1; bad = 1 } { last = $1 } END { exit bad }' \
  "$E2E_ARTIFACTS/needle-times" >"$E2E_ARTIFACTS/needle-gaps" ||
  e2e_fail "needle changes came closer than 0.5 s: $(head -n 3 "$E2E_ARTIFACTS/needle-gaps" | tr '\n' ';')"
echo "PASS readings"

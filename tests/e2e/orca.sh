#!/usr/bin/env bash
# The screen reader itself: Orca, started first on a private accessibility
# bus, speaking through Speech Dispatcher and eSpeak NG into a null sink of
# its own that nobody hears (and that the tuner does not record). Then the
# tuner starts, its window is focused, and three tones of 8 s follow with
# no key pressed: 84.79 Hz (E2, sharp), 319 Hz (E4, flat), 110 Hz (A2, in
# tune); then a glide of 20 s from 321 to 329.5 Hz (E4, 42 cents flat to in
# tune), held. Orca's debug log holds what it said ("SPEECH OUTPUT" lines):
# during each tone it says that tone's note with its state, and at most four
# lines in any of the three tones; during the glide at least four cents
# values, each fewer than the one before, then in tune, in 14 lines at most;
# "where am I" (KP_Enter) half way through gives the cents of then, and
# after the glide in tune.
#   orca.sh PROGRAM [late] [--locale LOCALE CATALOGUE]
# With "late" the tuner starts first, before accessibility is on, and Orca
# after it: the tuner joins when Orca turns accessibility on.
# With --locale (de_DE.UTF-8) the whole desktop runs in that locale, made
# by the test in a folder of its own, and Orca speaks with eSpeak NG's voice
# of its language; what it must say is the tuner's catalogue's (CATALOGUE,
# the language's .ts) and Orca's own words in that language
# (orca_words.py). Without, the program's English.
# shellcheck source=tests/e2e/a11y-env.sh
source "$(dirname "$0")/a11y-env.sh"
app=$1
shift
late="" locale="" catalogue=()
while (($#)); do
  case "$1" in
    late) late=late ;;
    --locale) locale=$2 catalogue=("$3"); shift 2 ;;
    *) e2e_fail "orca.sh: unknown argument $1" ;;
  esac
  shift
done
here=$(cd "$(dirname "$0")" && pwd)

command -v orca >/dev/null || e2e_fail "orca is not installed"
command -v speech-dispatcher >/dev/null || e2e_fail "speech-dispatcher is not installed"
[[ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ]] || e2e_fail "the eSpeak NG module of Speech Dispatcher is not installed"

if [[ -n $locale ]]; then
  # The locale, compiled from the system's sources (the locales package)
  # into a folder of the test's own: Orca, GLib and Python find it through
  # LOCPATH, and a system with no locale generated needs none.
  mkdir -p "$A11Y_DIR/locale"
  localedef -i "${locale%%.*}" -f "${locale#*.}" "$A11Y_DIR/locale/$locale" >"$E2E_ARTIFACTS/localedef.out" 2>&1 ||
    e2e_fail "cannot make the locale $locale (the locales package): $(tail -n 3 "$E2E_ARTIFACTS/localedef.out")"
  # (This shell, which reads LOCPATH from its own start, warns that it
  # cannot take the locale: the programs it starts can.)
  {
    export LOCPATH=$A11Y_DIR/locale LANG=$locale
    unset LANGUAGE LC_ALL LC_MESSAGES LC_CTYPE
  } 2>/dev/null
  [[ $(locale 2>&1 >/dev/null) == "" ]] || e2e_fail "the locale $locale does not work: $(locale 2>&1 >/dev/null)"
fi
# What Orca must say, in the test's language.
declare -A say
words=$($A11Y_PY "$here/orca_words.py" "${catalogue[@]}") || e2e_fail "no words to listen for"
while IFS=$'\t' read -r name text; do say[$name]=$text; done <<<"$words"

if [[ $late == late ]]; then
  a11y_env_bus || e2e_fail "no session bus"
else
  a11y_env_start || e2e_fail "no accessibility bus"
fi
x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
pulse_env_add_sink fretlume_speech || e2e_fail "no sink for the speech"

# Orca and Speech Dispatcher keep their settings under a home of their own.
speech_home=$A11Y_DIR/home
mkdir -p "$speech_home/.config" "$speech_home/.local/share" "$speech_home/.cache" "$E2E_ARTIFACTS/speechd-log"
cp -r /etc/speech-dispatcher/. "$A11Y_DIR/speechd/"
cat >>"$A11Y_DIR/speechd/speechd.conf" <<EOF
AudioOutputMethod "pulse"
DefaultModule espeak-ng
LogDir "$E2E_ARTIFACTS/speechd-log"
LogLevel 5
EOF
speech_env=(env HOME="$speech_home" XDG_CONFIG_HOME="$speech_home/.config" XDG_DATA_HOME="$speech_home/.local/share"
  XDG_CACHE_HOME="$speech_home/.cache" PULSE_SINK=fretlume_speech
  SPEECHD_ADDRESS="unix_socket:$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock")
mkdir -p "$XDG_RUNTIME_DIR/speech-dispatcher"
"${speech_env[@]}" speech-dispatcher --run-single --timeout 0 --config-dir "$A11Y_DIR/speechd" \
  --socket-path "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" \
  --pid-file "$A11Y_DIR/speechd/pid" >"$E2E_ARTIFACTS/speechd.out" 2>&1 &
A11Y_PIDS+=($!)
for ((i = 0; i < 100; i++)); do [[ -S $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock ]] && break; sleep 0.1; done
[[ -S $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock ]] || e2e_fail "Speech Dispatcher did not start"

log=$E2E_ARTIFACTS/orca-debug
# Orca's log goes through a terminal of the test's own, which Orca writes
# line by line (a file it would buffer, and lose the rest of when killed).
# Each SPEECH OUTPUT line starts with the time of day, HH:MM:SS.micro.
$A11Y_PY "$here/pty_log.py" "$log" >"$A11Y_DIR/tty" &
A11Y_PIDS+=($!)
for ((i = 0; i < 100; i++)); do [[ -s $A11Y_DIR/tty ]] && break; sleep 0.05; done
orca_tty=$(head -n 1 "$A11Y_DIR/tty")
[[ -c $orca_tty ]] || e2e_fail "no terminal for Orca's log"
now() { date +%H:%M:%S.%6N; }
# spoken FROM TO: the words Orca said from time FROM up to TO, one a line
# (Orca writes each as 'WORDS' followed by the voice's settings, in braces
# or, for flat review, in a list).
spoken() {
  grep -a "SPEECH OUTPUT: '" "$log" | awk -v from="$1" -v to="$2" '$1 >= from && $1 < to' |
    sed -E "s/^.*SPEECH OUTPUT: '(.*)'( ?\{.*\}| ?\[\{.*\}\])?$/\1/"
}

begun=$(now)
if [[ $late == late ]]; then
  e2e_start_app "$app"
  win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
  sleep 2
fi
# Orca will not start beside another Orca of the same user, and its
# --replace would end that one. CTest runs the two Orca tests one after the
# other; against other test runs on the machine (and the user's own Orca),
# Orca runs in a process namespace of its own, where it is alone.
unshare --pid --fork --mount-proc --kill-child "${speech_env[@]}" orca --debug-file "$orca_tty" \
  >"$E2E_ARTIFACTS/orca.out" 2>&1 &
orca=$!
A11Y_PIDS+=("$orca")
# Orca is up once it has spoken its welcome.
for ((i = 0; i < 300; i++)); do grep -q "SPEECH OUTPUT" "$log" 2>/dev/null && break; sleep 0.1; done
grep -q "SPEECH OUTPUT" "$log" 2>/dev/null || e2e_fail "Orca did not start: $(tail -n 5 "$E2E_ARTIFACTS/orca.out")"

if [[ $late != late ]]; then
  e2e_start_app "$app"
  win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
fi
xdotool windowfocus --sync "$win" || e2e_fail "cannot focus the window"
sleep 3

# HZ:A READING OF A NEW STRING (a regular expression)
tones=("84.79:${say[tone_e2_sharp]}" "319:${say[tone_e4_flat]}" "110:${say[tone_a2_in_tune]}")
starts=()
for tone in "${tones[@]}"; do
  starts+=("$(now)")
  pulse_env_feed synth 3600 sine "${tone%%:*}" vol 0.1 || e2e_fail "cannot play ${tone%%:*} Hz"
  sleep 8
done
# A peg turned slowly: E4 from 42 cents flat up to in tune in 20 s, then held.
starts+=("$(now)")
pulse_env_feed synth 20 sine 321:329.5 vol 0.1 : synth 3600 sine 329.5 vol 0.1 || e2e_fail "cannot play the glide"
# Half way, "where am I" (KP_Enter) asks for the reading of now.
sleep 11
asked_at=$(now)
xdotool key KP_Enter
sleep 3
answered_at=$(now)
sleep 12
glide_end=$(now)
# "Where am I" asks for the reading of now: in tune.
xdotool key KP_Enter
sleep 3
asked_end=$(now)
# Flat review: the line of the focus (the lights), then the lines below it
# (the needle among them), each read as it is now.
# (Keypad 8 and 9 without Num Lock, as Orca wants them.)
for key in KP_Up KP_Prior KP_Prior; do
  xdotool key "$key"
  sleep 2
done
reviewed_end=$(now)
pulse_env_quiet

spoken 0 99 >"$E2E_ARTIFACTS/said"
# At start the focus is on the note button, and Orca presents it.
spoken "$begun" "${starts[0]}" >"$E2E_ARTIFACTS/said-start"
grep -Eq "^${say[note_button]} (push )?[^ ]+" "$E2E_ARTIFACTS/said-start" ||
  e2e_fail "Orca did not present the note button as the focus: $(tr '\n' '|' <"$E2E_ARTIFACTS/said-start")"
for ((t = 0; t < ${#tones[@]}; t++)); do
  reading=${tones[t]#*:}
  spoken "${starts[t]}" "${starts[t + 1]}" >"$E2E_ARTIFACTS/said-$t"
  grep -Eq "^$reading\$" "$E2E_ARTIFACTS/said-$t" ||
    e2e_fail "during the ${tones[t]%%:*} Hz tone Orca did not say $reading; it said: $(tr '\n' '|' <"$E2E_ARTIFACTS/said-$t")"
  count=$(wc -l <"$E2E_ARTIFACTS/said-$t")
  ((count <= 4)) || e2e_fail "Orca said $count lines during the ${tones[t]%%:*} Hz tone: $(tr '\n' '|' <"$E2E_ARTIFACTS/said-$t")"
done
# During the glide: the cents, fewer at each telling (four values at least),
# then in tune, and no more than 14 lines in all besides the answer to
# "where am I", which gives the cents of then, not those first said (42).
# Orca presents an object in sentences ("E4 push button E4, flat, 21
# cents." from Orca 43; "E4 button." and "E4, flat, 21 cents." from Orca
# 47), where the readings it is told carry no full stop; Orca 43 also
# echoes the key ("return").
spoken "${starts[3]}" "$glide_end" >"$E2E_ARTIFACTS/said-glide-all"
spoken "$asked_at" "$answered_at" | grep -E "\\.\$|^${say[key_return]} ?\$" >"$E2E_ARTIFACTS/said-answer" || true
{
  spoken "${starts[3]}" "$asked_at"
  spoken "$asked_at" "$answered_at" | grep -Ev "\\.\$|^${say[key_return]} ?\$"
  spoken "$answered_at" "$glide_end"
} >"$E2E_ARTIFACTS/said-glide"
glide=$(tr '\n' '|' <"$E2E_ARTIFACTS/said-glide-all")
count=$(wc -l <"$E2E_ARTIFACTS/said-glide")
((count <= 14)) || e2e_fail "Orca said $count lines during the glide: $glide"
asked=$(grep -Eo "${say[cents]}" "$E2E_ARTIFACTS/said-answer" | head -n 1 | grep -Eo '[0-9]+')
if [[ -z $asked ]] || ((asked >= 42)); then
  e2e_fail "where am I half way through the glide did not give the cents of then: $glide"
fi
grep -Eo "${say[cents]}|${say[in_tune]}" "$E2E_ARTIFACTS/said-glide" | awk -v in_tune="${say[in_tune]}" '
  $0 == in_tune { if (n >= 4) tuned = 1; next }
  { match($0, /[0-9]+/); cents = substr($0, RSTART, RLENGTH) + 0 }
  { if (n > 0 && cents >= last) bad = 1; last = cents; n++ }
  END { exit !(tuned && !bad) }' ||
  e2e_fail "during the glide Orca did not say four or more cents, each fewer, then in tune: $glide"
spoken "$glide_end" "$asked_end" >"$E2E_ARTIFACTS/said-asked"
grep -Fq "${say[in_tune]}" "$E2E_ARTIFACTS/said-asked" ||
  e2e_fail "where am I did not give the reading of now (${say[in_tune]}): $(tr '\n' '|' <"$E2E_ARTIFACTS/said-asked")"
spoken "$asked_end" "$reviewed_end" >"$E2E_ARTIFACTS/said-review"
review=$(tr '\n' '|' <"$E2E_ARTIFACTS/said-review")
if ! grep -Fq "${say[flat_off]}" "$E2E_ARTIFACTS/said-review" || ! grep -Fq "${say[e4_lit]}" "$E2E_ARTIFACTS/said-review"; then
  e2e_fail "flat review did not read the lights by whether they are lit: $review"
fi
if ! grep -Eq "^${say[needle]}\$" "$E2E_ARTIFACTS/said-review" ||
  grep -Fqi "${say[percent]}" "$E2E_ARTIFACTS/said-review"; then
  e2e_fail "flat review did not read the needle in cents: $review"
fi
# The voice: Speech Dispatcher set eSpeak NG to the locale's language for
# every message (its own log holds the settings it sends its speech
# module), and Orca's log, where it tells the voice, says the same of what
# Orca asked for and of what Speech Dispatcher answered.
if [[ -n $locale ]]; then
  language=${locale%%_*}
  speechd_log=$E2E_ARTIFACTS/speechd-log/speech-dispatcher.log
  grep -aq "Module espeak-ng started successfully" "$speechd_log" ||
    e2e_fail "Speech Dispatcher did not speak through eSpeak NG"
  speechd_languages=$(grep -a '^language=' "$speechd_log" | cut -d = -f 2 | sort -u)
  [[ -n $speechd_languages ]] || e2e_fail "Speech Dispatcher's log tells no language"
  orca_languages=$(grep -aE '^ *(ORCA|SD) rate .*language' "$log" | sed -E 's/.*language ([^ ,]*).*/\1/' | sort -u)
  while read -r said_language; do
    [[ -z $said_language || $said_language =~ ^$language(-[a-z]+)?$ ]] ||
      e2e_fail "the voice did not speak $language: $(tr '\n' ' ' <<<"$speechd_languages $orca_languages")"
  done <<<"$speechd_languages"$'\n'"$orca_languages"
fi
echo "Orca said:"
sed 's/^/  /' "$E2E_ARTIFACTS/said"
echo "PASS orca"

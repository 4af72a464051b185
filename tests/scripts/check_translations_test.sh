#!/usr/bin/env bash
# scripts/check-translations.py on copies of this tree's window side, each
# with one fault planted, and the finding the checker must print for it.
# Last, the checker on the copy as it is, which must pass.
#   check_translations_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
checker=$here/scripts/check-translations.py
# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
# shellcheck source=tests/scripts/cases.sh
source "$here/tests/scripts/cases.sh"
work=$(mktemp -d)
cleanup_push rm -rf "$work"

# A fresh copy of what the checker reads.
fresh() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$here/app" "$here/toolkit" "$here/translations" "$work/tree/"
}

# swap FILE OLD NEW: OLD, which FILE must hold, becomes NEW.
swap() {
  python3 - "$@" <<'PY' || return 1
import sys
path, old, new = sys.argv[1:4]
text = open(path, encoding="utf-8").read()
if old not in text:
    sys.exit(f"{path} does not hold {old!r}")
open(path, "w", encoding="utf-8").write(text.replace(old, new, 1))
PY
}
label='ui.setupUi(this);'
alert='toolkit::runAlertPanel(title.toStdString(), message.toStdString(), quitText());'
middle='<string extracomment="Label under the middle of the needle. Must be SHORT.">in tune</string>'

# Each case: its name, the fault planted (a command run in the copy), and
# what the finding says.
names=() plants=() findings=()
add() { names+=("$1"); plants+=("$2"); findings+=("$3"); }
add "words on a label in code" \
  "swap app/TunerWindow.cpp '$label' '$label ui.flatLabel->setText(QStringLiteral(\"too low\"));'" \
  '"too low" is a text outside the translation system'
add "one word on a button" \
  "swap app/TunerWindow.cpp '$label' '$label ui.storeButton->setText(QString::fromUtf8(\"Store\"));'" \
  '"Store" is a text outside the translation system'
add "an alert in plain English" \
  "swap app/VelmoraTuner.cpp '$alert' 'toolkit::runAlertPanel(\"Audio trouble\", \"No sound came in\", \"Quit\");'" \
  '"No sound came in" is a text outside the translation system'
add "a form's word marked untranslated" \
  "swap app/TunerWindow.ui '$middle' '<string notr=\"true\">in tune</string>'" \
  '"in tune" is marked untranslated but holds words'
add "a new text the catalogues lack" \
  "swap app/VelmoraTuner.cpp '\"Audio Initlization Error\"' '\"Audio Start Error\"'" \
  'Alert "Audio Start Error": not translated'
add "a translation taken back" \
  "swap translations/fretlume_de.ts '<translation>Beenden</translation>' '<translation type=\"unfinished\"></translation>'" \
  'translations/fretlume_de.ts: Alert "Quit": not translated'
add "an empty plural form" \
  "swap translations/fretlume_pl.ts '<numerusform>%n cent za nisko</numerusform>' '<numerusform></numerusform>'" \
  'translations/fretlume_pl.ts: Needle "%n cent(s) flat": an empty form'
add "a placeholder lost" \
  "swap translations/fretlume_de.ts '<translation>%1, gestimmt</translation>' '<translation>gestimmt</translation>'" \
  "placeholders [], the source has ['%1']"
add "a text after a block marked read by programs" \
  "swap app/ApplicationMain.cpp '// A refused thread' 'void shown() { toolkit::runAlertPanel(\"Sound gone\", \"Nothing came in\", \"Quit\"); }
// A refused thread'" \
  '"Nothing came in" is a text outside the translation system'
add "a language without its file" "echo xx >>translations/LINGUAS" \
  'LINGUAS names xx, but translations/fretlume_xx.ts is missing'
add "a file without its line" "cp translations/fretlume_de.ts translations/fretlume_nl.ts" \
  'translations/fretlume_nl.ts is not named in translations/LINGUAS'

for i in "${!names[@]}"; do
  fresh
  (cd "$work/tree" && eval "${plants[$i]}") || { case_failed "${names[$i]}: could not plant it"; continue; }
  if out=$("$checker" "$work/tree" 2>&1); then
    case_failed "${names[$i]}: passed"
  elif ! grep -qF -- "${findings[$i]}" <<<"$out"; then
    case_failed "${names[$i]}: no finding \"${findings[$i]}\" in: $out"
  fi
done
fresh
"$checker" "$work/tree" || case_failed "the tree as it is: findings above"
cases_verdict $((${#names[@]} + 1))

#!/usr/bin/env bash
# scripts/check-layers.sh on small planted trees: each case is one source
# file with one include line, and the rule the checker must name for it
# ("-" where the include is allowed). Last, the checker on this checkout,
# which must pass.
#   check_layers_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
checker=$here/scripts/check-layers.sh
# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
work=$(mktemp -d)
cleanup_push rm -rf "$work"

app_rule="only app/ includes app/"
qt_rule="only the toolkit's Qt files and app/ include Qt"
audio_rule="only capture/unit/ includes RtAudio and libpulse"
analysis_rule="analysis/ includes nothing of display/, app/ or toolkit/"
edition_rule="edition/ includes only itself"
toolkit_rule="toolkit/ includes only itself and what stands before it: edition/"
unit_rule="capture/unit/ includes only itself and what stands before it: edition/"
capture_rule="capture/ includes only itself and what stands before it: edition/, toolkit/, capture/unit/"

# FILE | INCLUDE LINE | RULE
cases=(
  "display/DisplayLoop.cpp|#include \"app/TunerWindow.h\"|$app_rule"
  "capture/TunerAudioInput.h|#include \"app/ApplicationMain.h\"|$app_rule"
  "app/TunerWindow.cpp|#include \"app/TunerWindow.h\"|-"
  "display/TunerDisplay.cpp|#include <QColor>|$qt_rule"
  "toolkit/Dictionary.cpp|#include <QHash>|$qt_rule"
  "toolkit/Controls.h|  #  include <QtWidgets/QSlider>|$qt_rule"
  "display/DisplayLoop.h|#include \"ui_TunerWindow.h\"|$qt_rule"
  "toolkit/QtControls.cpp|#include <QtWidgets/QSlider>|-"
  "toolkit/UiQueue.cpp|#include <QObject>|-"
  "toolkit/Desktop.cpp|#include <QMessageBox>|-"
  "app/TunerWindow.cpp|#include \"ui_TunerWindow.h\"|-"
  "capture/AudioBuffer.cpp|#include <pulse/simple.h>|$audio_rule"
  "app/ApplicationMain.cpp|#include <RtAudio.h>|$audio_rule"
  "toolkit/QtControls.cpp|#include <rtaudio/RtAudio.h>|$audio_rule"
  "capture/unit/RtAudioUnit.cpp|#include <rtaudio/RtAudio.h>|-"
  "capture/unit/PulseAudioUnit.cpp|#include <pulse/pulseaudio.h>|-"
  "analysis/FastFourier.cpp|#include \"toolkit/Threads.h\"|$analysis_rule"
  "analysis/AnalysisWorker.h|#include \"display/FreqKeyName.h\"|$analysis_rule"
  "analysis/reference/LiteralReference.cpp|#include \"../../display/FreqKeyName.h\"|$analysis_rule"
  "analysis/FastTransform.cpp|#include \"edition/Edition.h\"|-"
  "tests/display/WindowTest.cpp|#include \"app/TunerWindow.h\"|-"
  "edition/Edition.h|#include \"toolkit/Threads.h\"|$edition_rule"
  "toolkit/Controls.cpp|#include \"display/FreqKeyName.h\"|$toolkit_rule"
  "toolkit/StandardOutput.cpp|#include \"capture/unit/AudioUnit.h\"|$toolkit_rule"
  "capture/unit/UnitRules.cpp|#include \"capture/TunerAudioInput.h\"|$unit_rule"
  "capture/unit/live/LiveUnit.cpp|#include \"toolkit/StandardOutput.h\"|$unit_rule"
  "capture/unit/live/LiveUnit.cpp|#include \"toolkit/Threads.h\"|-"
  "capture/unit/live/LiveUnit.cpp|#include \"../../AudioBuffer.h\"|$unit_rule"
  "capture/unit/live/LiveUnit.cpp|#include \"edition/Edition.h\"|-"
  "capture/AudioBuffer.cpp|#include \"analysis/FastFourier.h\"|$capture_rule"
  "capture/TunerAudioInput.cpp|#include \"toolkit/StandardOutput.h\"|-"
  "analysis/AnalysisWorker.cpp|#include \"capture/AudioBuffer.h\"|-"
  "display/DisplayLoop.cpp|#include \"analysis/FastFourier.h\"|-"
  "bench/AnalysisBench.cpp|#include <QElapsedTimer>|-"
)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

n=0
for case in "${cases[@]}"; do
  IFS='|' read -r file line rule <<<"$case"
  n=$((n + 1))
  tree=$work/$n
  # Every include names a file that exists, so a relative one resolves.
  mkdir -p "$tree/$(dirname "$file")" "$tree/display" "$tree/edition" "$tree/capture"
  : >"$tree/display/FreqKeyName.h"
  : >"$tree/edition/Edition.h"
  : >"$tree/capture/AudioBuffer.h"
  printf '// planted\n%s\n' "$line" >"$tree/$file"
  output=$("$checker" "$tree" 2>&1)
  status=$?
  if [[ $rule == - ]]; then
    ((status == 0)) || fail "$file: '$line' is allowed, the checker said ($status): $output"
  elif ((status != 1)); then
    fail "$file: '$line' must fail with 1, got $status: $output"
  elif [[ $output != *"$file:2: "*": $rule"* ]]; then
    fail "$file: '$line' must be reported as '$file:2: ...: $rule', got: $output"
  fi
done

output=$("$checker" "$here" 2>&1) || fail "this checkout breaks the layering: $output"

echo "$((n + 1 - failures)) passed, $failures failed"
((failures == 0))

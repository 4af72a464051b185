// One QApplication for the whole test binary, made before the first test
// and destroyed after the last. Link fretlume_qt_testing into a test binary
// to get it. Listing the tests (as CTest's discovery does at build time)
// makes none, so no display is needed then.
//
// The platform is offscreen unless QT_QPA_PLATFORM says otherwise.
#pragma once

class QApplication;

namespace testqt {

QApplication& application();

}  // namespace testqt

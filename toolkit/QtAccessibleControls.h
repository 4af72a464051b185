// The accessibility interfaces of the controls' widgets: what assistive
// technology (AT-SPI) is told about a control's button and its needle
// (toolkit/QtControls.h says what it reads). Everything is read from the
// widget when asked, on the UI thread, so nothing needs keeping up to date
// while no one asks.
#pragma once

class QWidget;

namespace toolkit {

// Set on a button once it has been titled through its control.
inline constexpr const char* kTitledProperty = "titled";
// A button's reading, once told through its control: its accessible name
// and description from then on.
inline constexpr const char* kToldNameProperty = "toldName";
inline constexpr const char* kToldWordsProperty = "toldWords";

// Any thread: the widget answers assistive technology through its control
// from now on. Once per control, at start-up.
void adopt(QWidget* widget);

}  // namespace toolkit

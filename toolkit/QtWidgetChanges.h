// What a queued request does to its widget: the Qt controls' changes, which
// the UI-thread queue's drain (toolkit/UiQueue.cpp) calls, in call order.
// UI thread only.
//
// Each is defined beside what it needs: the light, title and font in
// toolkit/QtButtonLook.cpp, the needle's value in toolkit/QtNeedlePace.cpp,
// the readings in toolkit/QtSpokenReadings.cpp. None of them queues
// anything, so this header and the queue do not depend on each other's
// callers: the controls (toolkit/QtControls.cpp) call the queue, and the
// queue calls these.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Controls.h"

class QAbstractButton;
class QSlider;

namespace toolkit {

void showLit(QAbstractButton* button, bool on);
void showTitle(QAbstractButton* button, const std::string& title);
void showFont(QAbstractButton* button, const Font& font);
void showValue(QSlider* slider, int32_t value);
// The reading put into words here, in the user's language (toolkit/QtWords.h).
void showReading(QAbstractButton* button, const Reading& reading);
void showDescription(QAbstractButton* button, const Reading& reading);

}  // namespace toolkit

/*
 * Thin forwarding: each control keeps a bare, unowned widget pointer and hands it with every
 * request to the one queue instance, touching no widget property itself.
 */
#include "toolkit/QtControls.h"

#include <QAbstractButton>
#include <QSlider>

#include "toolkit/QtAccessibleControls.h"
#include "toolkit/UiQueue.h"

namespace toolkit {

QtButton::QtButton(QAbstractButton* button) : button_(button) {
    // Tracking and adopting happen only in the constructors, so a second control made on the same
    // widget would repeat both.
    UiQueue::instance().track(button);
    adopt(button);
}

void QtButton::highlight(bool on) { UiQueue::instance().highlight(button_, on); }

void QtButton::setTitle(const std::string& title) { UiQueue::instance().setTitle(button_, title); }

void QtButton::setFont(const Font& font) { UiQueue::instance().setFont(button_, font); }

void QtButton::tellReading(const Reading& reading) { UiQueue::instance().tellReading(button_, reading); }

void QtButton::describeReading(const Reading& reading) { UiQueue::instance().describeReading(button_, reading); }

QtSlider::QtSlider(QSlider* slider) : slider_(slider) {
    UiQueue::instance().track(slider);
    adopt(slider);
}

void QtSlider::setIntValue(int32_t value) { UiQueue::instance().setValue(slider_, value); }

}  // namespace toolkit

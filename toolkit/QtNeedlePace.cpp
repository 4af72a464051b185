// The needle's value on its slider, and the pace at which its changes are
// told to assistive technology.
#include <QAccessible>
#include <QElapsedTimer>
#include <QObject>
#include <QSlider>
#include <QString>
#include <QTimer>

#include "toolkit/QtWidgetChanges.h"

namespace toolkit {
namespace {

// At most one value change a second is told of a needle; the last one
// always is.
constexpr int kNeedleEventGapMs = 1000;

// Tells the needle's words to assistive technology at most once every
// kNeedleEventGapMs, and always its last ones. A child of the needle; UI
// thread.
class NeedlePace final : public QObject {
public:
    explicit NeedlePace(QSlider* slider) : QObject(slider), slider_(slider) {
        setObjectName(kName);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tell(); });
    }

    static NeedlePace* of(QSlider* slider) {
        // Found by name: a class without Q_OBJECT cannot be looked for by type.
        auto* pace = slider->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        return pace != nullptr ? static_cast<NeedlePace*>(pace) : new NeedlePace(slider);
    }

    void moved() {
        if (timer_.isActive()) {
            return;  // the value then is told when it fires
        }
        const qint64 since = told_.isValid() ? told_.elapsed() : kNeedleEventGapMs;
        if (since >= kNeedleEventGapMs) {
            tell();
        } else {
            timer_.start(static_cast<int>(kNeedleEventGapMs - since));
        }
    }

private:
    void tell() {
        told_.start();
        QAccessibleInterface* iface =
            QAccessible::isActive() ? QAccessible::queryAccessibleInterface(slider_) : nullptr;
        QAccessibleTextInterface* text = iface != nullptr ? iface->textInterface() : nullptr;
        if (text == nullptr) {
            return;
        }
        const QString words = text->text(0, text->characterCount());
        if (words != words_) {
            QAccessibleTextUpdateEvent event(slider_, 0, words_, words);
            QAccessible::updateAccessibility(&event);
            words_ = words;
        }
    }

    static constexpr const char* kName = "fretlume-needle-pace";

    QSlider* slider_;
    QTimer timer_;
    QElapsedTimer told_;
    QString words_;  // as last told
};

}  // namespace

void showValue(QSlider* slider, int32_t value) {
    const int before = slider->value();
    slider->setValue(value);
    if (QAccessible::isActive() && slider->value() != before) {
        NeedlePace::of(slider)->moved();
    }
}

}  // namespace toolkit

#include "toolkit/QtControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPair>
#include <QPalette>
#include <QSlider>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QVariant>
#include <mutex>
#include <unordered_set>

#include "toolkit/UiQueue.h"

namespace toolkit {
namespace {

// The lit palette for buttons whose palette would otherwise be `natural`:
// every role of every group set, Button and ButtonText replaced. UI thread only.
//
// Styles cache what they draw under the palette's cache key, and a widget
// gets a new key whenever a partly set palette is resolved against its
// natural one: toggling a light would then leave a new cached image behind
// on every change, without bound. A fully set palette is taken over as it
// is, so each button shares one of these few, and its key stays the same.
const QPalette& litPalette(const QPalette& natural, const QColor& fill) {
    // A new entry only when the theme changes (one per lit colour in use).
    static QHash<QPair<qint64, QRgb>, QPalette> byNatural;
    const QPair<qint64, QRgb> key(natural.cacheKey(), fill.rgba());
    auto found = byNatural.constFind(key);
    if (found != byNatural.constEnd()) {
        return *found;
    }
    QPalette lit = natural;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            lit.setBrush(g, r, natural.brush(g, r));
        }
    }
    lit.setColor(QPalette::Button, fill);
    lit.setColor(QPalette::ButtonText, kLitText);
    return *byNatural.insert(key, lit);
}

// Set on a button once it has been titled through its control.
constexpr const char* kTitledProperty = "titled";

// The buttons that have a control. Any thread adds (a control may be made
// anywhere); the UI thread asks, when it creates a button's accessible
// interface.
class ControlButtons {
public:
    static ControlButtons& instance() {
        static ControlButtons* const buttons = new ControlButtons;  // never destroyed, like the queue
        return *buttons;
    }
    // False if it was there already.
    bool add(const QObject* button) {
        const std::lock_guard lock(mutex_);
        return buttons_.insert(button).second;
    }
    void remove(const QObject* button) {
        const std::lock_guard lock(mutex_);
        buttons_.erase(button);
    }
    bool contains(const QObject* button) {
        const std::lock_guard lock(mutex_);
        return buttons_.count(button) != 0;
    }

private:
    std::mutex mutex_;
    std::unordered_set<const QObject*> buttons_;
};

// What assistive technology is told about a control's button. Everything
// is read from the widget when asked (UI thread), so nothing needs keeping
// up to date while no one asks.
class ControlButtonAccessible final : public QAccessibleWidget {
public:
    explicit ControlButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const auto* button = static_cast<const QAbstractButton*>(widget());
        if (t == QAccessible::Name && button->property(kTitledProperty).toBool() && !button->text().isEmpty()) {
            return button->text();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A light once it has been lit or put out through its control; a
        // button only pressed (the store button) stays a plain button.
        const QVariant lit = widget()->property(kLitProperty);
        state.checkable = lit.isValid();
        state.checked = lit.toBool();
        return state;
    }
};

QAccessibleInterface* controlButtonInterface(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button != nullptr && ControlButtons::instance().contains(button)) {
        return new ControlButtonAccessible(button);
    }
    return nullptr;
}

// Factories are asked last installed first, and Qt's own for its widgets is
// installed with the application object: this one goes in after it, with
// the first control.
void installAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(controlButtonInterface); });
}

// UI thread. The button may have a plain interface already: Qt makes one
// the first time anything about the widget's accessibility changes (the
// form names its buttons as it builds them), whether or not anyone listens.
// That one goes, so the next question makes the control's. Once per
// control, at start-up.
void dropPlainInterface(QAbstractButton* button) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    if (iface != nullptr && dynamic_cast<ControlButtonAccessible*>(iface) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

}  // namespace

void showLit(QAbstractButton* button, bool on) {

    const QVariant lit = button->property(kLitProperty);
    if (lit.isValid() && lit.toBool() == on) {
        return;  // the display re-asserts its lights on every tick
    }
    button->setProperty(kLitProperty, on);
    if (on) {
        const QVariant fill = button->property(kLitFillProperty);
        button->setPalette(litPalette(QApplication::palette(button),
                                      fill.canConvert<QColor>() ? fill.value<QColor>() : kLitFill));
    } else {
        // An empty palette resolves to the natural one itself, so the plain
        // look follows the theme again and keeps the theme's cache key.
        button->setPalette(QPalette());
    }
    // Styles draw a flat button's face only while it is pressed; filling the
    // background keeps a flat indicator visibly lit as well.
    button->setAutoFillBackground(on);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void showTitle(QAbstractButton* button, const std::string& title) {
    // Named by its title from now on; setText itself tells assistive
    // technology that the name changed.
    button->setProperty(kTitledProperty, true);
    button->setText(QString::fromStdString(title));
}

void showFont(QAbstractButton* button, const Font& font) {
    QFont qfont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    qfont.setPointSizeF(static_cast<qreal>(font.points));
    qfont.setBold(font.bold);
    button->setFont(qfont);
}

void showValue(QSlider* slider, int32_t value) { slider->setValue(value); }

QtButton::QtButton(QAbstractButton* button) : button_(button) {
    UiQueue::instance().track(button);
    installAccessibility();
    if (ControlButtons::instance().add(button)) {
        QObject::connect(button, &QObject::destroyed, [button] { ControlButtons::instance().remove(button); });
        if (QThread::currentThread() == button->thread()) {
            dropPlainInterface(button);
        } else {
            QMetaObject::invokeMethod(button, [button] { dropPlainInterface(button); }, Qt::QueuedConnection);
        }
    }
}

void QtButton::highlight(bool on) { UiQueue::instance().highlight(button_, on); }

void QtButton::setTitle(const std::string& title) { UiQueue::instance().setTitle(button_, title); }

void QtButton::setFont(const Font& font) { UiQueue::instance().setFont(button_, font); }

QtSlider::QtSlider(QSlider* slider) : slider_(slider) { UiQueue::instance().track(slider); }

void QtSlider::setIntValue(int32_t value) { UiQueue::instance().setValue(slider_, value); }

}  // namespace toolkit

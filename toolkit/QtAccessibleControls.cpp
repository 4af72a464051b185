#include "toolkit/QtAccessibleControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QRect>
#include <QSlider>
#include <QString>
#include <QThread>
#include <QVariant>
#include <mutex>
#include <unordered_set>

#include "toolkit/QtControls.h"
#include "toolkit/QtWords.h"

namespace toolkit {
namespace {

// The widgets that have a control. Any thread adds (a control may be made
// anywhere); the UI thread asks, when it creates a widget's accessible
// interface.
class ControlWidgets {
public:
    static ControlWidgets& instance() {
        static ControlWidgets* const widgets = new ControlWidgets;  // never destroyed, like the queue
        return *widgets;
    }
    // False if it was there already.
    bool add(const QObject* widget) {
        const std::lock_guard lock(mutex_);
        return widgets_.insert(widget).second;
    }
    void remove(const QObject* widget) {
        const std::lock_guard lock(mutex_);
        widgets_.erase(widget);
    }
    bool contains(const QObject* widget) {
        const std::lock_guard lock(mutex_);
        return widgets_.count(widget) != 0;
    }

private:
    std::mutex mutex_;
    std::unordered_set<const QObject*> widgets_;
};

// Whether a light is lit, in words: "off", or "lit: " and what it means.
QString lightWords(const QWidget* light, bool lit) {
    return lightState(lit, lit ? light->property(kLitDescriptionProperty).toString() : QString());
}

// Words as a widget's text for assistive technology: what a screen reader's
// review of the window (Orca's flat review) reads of an object that has a
// text, in place of its name or a value of its own making. Read-only, no
// caret, no selection; each character takes its share of the widget's width.
class WordsText : public QAccessibleTextInterface {
public:
    explicit WordsText(const QWidget* widget) : widget_(widget) {}

    virtual QString words() const = 0;

    QString text(int startOffset, int endOffset) const override {
        return words().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(words().size()); }
    QRect characterRect(int offset) const override {
        const int count = characterCount();
        if (offset < 0 || offset >= count) {
            return {};
        }
        const QRect area(widget_->mapToGlobal(QPoint(0, 0)), widget_->size());
        const int left = area.left() + area.width() * offset / count;
        return {left, area.top(), area.left() + area.width() * (offset + 1) / count - left, area.height()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QRect area(widget_->mapToGlobal(QPoint(0, 0)), widget_->size());
        if (!area.contains(point) || area.width() == 0) {
            return -1;
        }
        return (point.x() - area.left()) * characterCount() / area.width();
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}

private:
    const QWidget* widget_;
};

// What assistive technology is told about a control's button. Everything
// is read from the widget when asked (UI thread), so nothing needs keeping
// up to date while no one asks.
//
// Name: the reading's name once one was told, else the title once titled,
// else the accessible name (from the form). Description: the reading's
// words once told; for a light, whether it is lit, in words ("off", or
// "lit: " and what it means when lit, kLitDescriptionProperty); before its
// first light the accessible description (from the form).
//
// Text: the name, and for a light (once lit or put out through its control)
// whether it is lit: "Flat, off", "E2, lit: the string is in tune". Always
// there, so that a client that learnt the button's interfaces before its
// first light reads that too.
class ControlButtonAccessible final : public QAccessibleWidget, public WordsText {
public:
    explicit ControlButtonAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button), WordsText(button) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QString words() const override {
        const QVariant lit = widget()->property(kLitProperty);
        if (!lit.isValid()) {
            return text(QAccessible::Name);
        }
        return lightNameAndState(text(QAccessible::Name), lightWords(widget(), lit.toBool()));
    }

    using WordsText::text;
    QString text(QAccessible::Text t) const override {
        const auto* button = static_cast<const QAbstractButton*>(widget());
        if (t == QAccessible::Name) {
            QString told = button->property(kToldNameProperty).toString();
            if (!told.isEmpty()) {
                return told;
            }
            if (button->property(kTitledProperty).toBool() && !button->text().isEmpty()) {
                return button->text();
            }
        } else if (t == QAccessible::Description) {
            QString words = button->property(kToldWordsProperty).toString();
            if (!words.isEmpty()) {
                return words;
            }
            const QVariant lit = button->property(kLitProperty);
            if (lit.isValid()) {
                return lightWords(button, lit.toBool());
            }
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

// A control's slider is a needle: it shows, and takes nothing from
// assistive technology. It has no value to set or step (a value would come
// with increase and decrease actions, and a request to set it that reports
// success while nothing moves); what it shows is its text instead, the
// distance from the centre of its range in words (for the tuning needle,
// cents from in tune): "31 cents flat", "in tune", "1 cent sharp".
class NeedleAccessible final : public QAccessibleWidget, public WordsText {
public:
    explicit NeedleAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider), WordsText(slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}

    QString words() const override { return needleText(slider()->value() - centre()); }

private:
    const QSlider* slider() const { return static_cast<const QSlider*>(widget()); }
    int centre() const { return slider()->minimum() + (slider()->maximum() - slider()->minimum()) / 2; }
};

QAccessibleInterface* controlInterface(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !ControlWidgets::instance().contains(object)) {
        return nullptr;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        return new ControlButtonAccessible(button);
    }
    if (auto* slider = qobject_cast<QSlider*>(object)) {
        return new NeedleAccessible(slider);
    }
    return nullptr;
}

// Factories are asked last installed first, and Qt's own for its widgets is
// installed with the application object: this one goes in after it, with
// the first control.
void installAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(controlInterface); });
}

// UI thread. The widget may have a plain interface already: Qt makes one
// the first time anything about the widget's accessibility changes (the
// form names its buttons as it builds them), whether or not anyone listens.
// That one goes, so the next question makes the control's. Once per
// control, at start-up.
void dropPlainInterface(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface != nullptr && dynamic_cast<ControlButtonAccessible*>(iface) == nullptr &&
        dynamic_cast<NeedleAccessible*>(iface) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

}  // namespace

// Any thread: the widget answers assistive technology through its control.
void adopt(QWidget* widget) {
    installAccessibility();
    if (ControlWidgets::instance().add(widget)) {
        QObject::connect(widget, &QObject::destroyed, [widget] { ControlWidgets::instance().remove(widget); });
        if (QThread::currentThread() == widget->thread()) {
            dropPlainInterface(widget);
        } else {
            QMetaObject::invokeMethod(widget, [widget] { dropPlainInterface(widget); }, Qt::QueuedConnection);
        }
    }
}

}  // namespace toolkit

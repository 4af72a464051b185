#include "toolkit/QtControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QMetaObject>
#include <QPair>
#include <QPalette>
#include <QSlider>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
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
// A button's reading, once told through its control: its accessible name
// and description from then on.
constexpr const char* kToldNameProperty = "toldName";
constexpr const char* kToldWordsProperty = "toldWords";
// Set on a needle while its control moves it.
constexpr const char* kMovingProperty = "movingNeedle";

// At most one value change a second is told of a needle; the last one
// always is.
constexpr int kNeedleEventGapMs = 1000;
// How long after a reading's new name its words follow (showReading).
constexpr int kWordsAfterNameMs = 400;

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

// What assistive technology is told about a control's button. Everything
// is read from the widget when asked (UI thread), so nothing needs keeping
// up to date while no one asks.
//
// Name: the reading's name once one was told, else the title once titled,
// else the accessible name (from the form). Description: the reading's
// words once told; for a light, whether it is lit, in words ("off", or
// "lit: " and what it means when lit, kLitDescriptionProperty); before its
// first light the accessible description (from the form).
class ControlButtonAccessible final : public QAccessibleWidget {
public:
    explicit ControlButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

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
                if (!lit.toBool()) {
                    return QStringLiteral("off");
                }
                const QString about = button->property(kLitDescriptionProperty).toString();
                return about.isEmpty() ? QStringLiteral("lit") : QStringLiteral("lit: ") + about;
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
// assistive technology. Its value reads as the distance from the centre of
// its range (for the tuning needle, cents from in tune); setting it or
// stepping it does nothing.
class NeedleAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit NeedleAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            // While the control moves it, the slider's own value event finds
            // no value here and goes nowhere; the control tells the changes
            // itself, at its own pace.
            return widget()->property(kMovingProperty).toBool() ? nullptr
                                                                : static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QVariant currentValue() const override { return slider()->value() - centre(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return slider()->maximum() - centre(); }
    QVariant minimumValue() const override { return slider()->minimum() - centre(); }
    QVariant minimumStepSize() const override { return 1; }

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

// UI thread. Tells AT-SPI listeners that the widget's name or description
// is now `text`. Up to some Qt releases (6.4 among them) the bridge's own
// event for it carries the object instead of the text, and a screen reader
// speaks only a text. So the signal goes out here, in the form the bridge
// itself sends it in newer releases: from the object's path, on the
// accessibility bus connection the bridge opened ("a11y"). Without that
// connection, Qt's own event.
void tellProperty(QWidget* widget, QAccessibleInterface* iface, QAccessible::Event kind, const QString& text) {
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        QAccessibleEvent event(widget, kind);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << (kind == QAccessible::NameChanged ? QStringLiteral("accessible-name")
                                                : QStringLiteral("accessible-description"))
           << 0 << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    bus.send(signal);
}

// UI thread. Runs `change`, then tells assistive technology of what it did
// to the widget's name and description (the name first), if anything.
template <typename Change>
void telling(QWidget* widget, Change change) {
    QAccessibleInterface* iface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    if (iface == nullptr) {
        change();
        return;
    }
    const QString name = iface->text(QAccessible::Name);
    const QString description = iface->text(QAccessible::Description);
    change();
    const QString newName = iface->text(QAccessible::Name);
    if (newName != name) {
        tellProperty(widget, iface, QAccessible::NameChanged, newName);
    }
    const QString newDescription = iface->text(QAccessible::Description);
    if (newDescription != description) {
        tellProperty(widget, iface, QAccessible::DescriptionChanged, newDescription);
    }
}

// Tells the needle's value to assistive technology at most once every
// kNeedleEventGapMs, and always its last value. A child of the needle; UI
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
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(slider_, slider_->value());
            QAccessible::updateAccessibility(&event);
        }
    }

    static constexpr const char* kName = "fretlume-needle-pace";

    QSlider* slider_;
    QTimer timer_;
    QElapsedTimer told_;
};

}  // namespace

void showLit(QAbstractButton* button, bool on) {
    const QVariant lit = button->property(kLitProperty);
    if (lit.isValid() && lit.toBool() == on) {
        return;  // the display re-asserts its lights on every tick
    }
    if (button->hasFocus()) {
        // A screen reader says every new description of the focused button:
        // the focused button's light is told by its readings, calmly.
        button->setProperty(kLitProperty, on);
    } else {
        telling(button, [button, on] { button->setProperty(kLitProperty, on); });
    }
    if (on) {
        const QVariant fill = button->property(kLitFillProperty);
        button->setPalette(
            litPalette(QApplication::palette(button), fill.canConvert<QColor>() ? fill.value<QColor>() : kLitFill));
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

void showValue(QSlider* slider, int32_t value) {
    if (!QAccessible::isActive()) {
        slider->setValue(value);
        return;
    }
    const int before = slider->value();
    slider->setProperty(kMovingProperty, true);
    slider->setValue(value);
    slider->setProperty(kMovingProperty, false);
    if (slider->value() != before) {
        NeedlePace::of(slider)->moved();
    }
}

void showReading(QAbstractButton* button, const std::string& name, std::string_view words) {
    const QString newName = QString::fromStdString(name);
    QString newWords = QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
    const bool renamed = button->property(kToldNameProperty).toString() != newName;
    telling(button, [button, &newName] { button->setProperty(kToldNameProperty, newName); });
    if (!renamed || !QAccessible::isActive()) {
        telling(button, [button, &newWords] { button->setProperty(kToldWordsProperty, newWords); });
        return;
    }
    // A screen reader that presents the focused button anew on a name change
    // takes its description then as already said (Orca 47 does): the words
    // follow once it has, so that it says them too.
    QTimer::singleShot(kWordsAfterNameMs, button, [button, newWords = std::move(newWords)] {
        telling(button, [button, &newWords] { button->setProperty(kToldWordsProperty, newWords); });
    });
}

QtButton::QtButton(QAbstractButton* button) : button_(button) {
    UiQueue::instance().track(button);
    adopt(button);
}

void QtButton::highlight(bool on) { UiQueue::instance().highlight(button_, on); }

void QtButton::setTitle(const std::string& title) { UiQueue::instance().setTitle(button_, title); }

void QtButton::setFont(const Font& font) { UiQueue::instance().setFont(button_, font); }

void QtButton::tellReading(const std::string& name, std::string_view words) {
    UiQueue::instance().tellReading(button_, name, words);
}

QtSlider::QtSlider(QSlider* slider) : slider_(slider) {
    UiQueue::instance().track(slider);
    adopt(slider);
}

void QtSlider::setIntValue(int32_t value) { UiQueue::instance().setValue(slider_, value); }

}  // namespace toolkit

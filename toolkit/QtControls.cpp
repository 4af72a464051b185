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
#include <QRect>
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

// Whether a light is lit, in words: "off", or "lit: " and what it means.
QString lightWords(const QWidget* light, bool lit) {
    if (!lit) {
        return QStringLiteral("off");
    }
    const QString about = light->property(kLitDescriptionProperty).toString();
    return about.isEmpty() ? QStringLiteral("lit") : QStringLiteral("lit: ") + about;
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
        return text(QAccessible::Name) + QStringLiteral(", ") + lightWords(widget(), lit.toBool());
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

    QString words() const override {
        const int cents = slider()->value() - centre();
        if (cents == 0) {
            return QStringLiteral("in tune");
        }
        return QStringLiteral("%1 %2 %3")
            .arg(std::abs(cents))
            .arg(std::abs(cents) == 1 ? QStringLiteral("cent") : QStringLiteral("cents"),
                 cents < 0 ? QStringLiteral("flat") : QStringLiteral("sharp"));
    }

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
//
// Without `text` (a null QString) the event carries a number instead: a
// client drops the copy of the property it keeps and asks again when it
// needs it, and a screen reader has nothing to say.
void tellProperty(QWidget* widget, QAccessibleInterface* iface, QAccessible::Event kind, const QString& text) {
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        if (text.isNull()) {
            return;  // Qt's own event would carry the text, and be said
        }
        QAccessibleEvent event(widget, kind);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << (kind == QAccessible::NameChanged ? QStringLiteral("accessible-name")
                                                : QStringLiteral("accessible-description"))
           << 0 << 0 << QVariant::fromValue(QDBusVariant(text.isNull() ? QVariant(0) : QVariant(text)))
           << QVariantMap();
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
    const int before = slider->value();
    slider->setValue(value);
    if (QAccessible::isActive() && slider->value() != before) {
        NeedlePace::of(slider)->moved();
    }
}

namespace {

// Counts a button's readings and descriptions, so that words that were
// to follow a new name give way to any that came after them.
constexpr const char* kReadingCountProperty = "readingCount";

qulonglong nextReading(QAbstractButton* button) {
    const qulonglong count = button->property(kReadingCountProperty).toULongLong() + 1;
    button->setProperty(kReadingCountProperty, count);
    return count;
}

// The words as the button's description, said: the change is sent with
// its text even when the description was those words already (shown
// before they were told).
void sayWords(QAbstractButton* button, const QString& words) {
    button->setProperty(kToldWordsProperty, words);
    QAccessibleInterface* iface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(button) : nullptr;
    if (iface != nullptr) {
        tellProperty(button, iface, QAccessible::DescriptionChanged, iface->text(QAccessible::Description));
    }
}

}  // namespace

void showReading(QAbstractButton* button, const std::string& name, std::string_view words) {
    const QString newName = QString::fromStdString(name);
    QString newWords = QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
    const bool renamed = button->property(kToldNameProperty).toString() != newName;
    if (!renamed || !QAccessible::isActive()) {
        nextReading(button);
        telling(button, [button, &newName] { button->setProperty(kToldNameProperty, newName); });
        sayWords(button, newWords);
        return;
    }
    // A screen reader that presents the focused button anew on a name change
    // takes its description then as already said (Orca 47 does): the words
    // follow once it has, so that it says them too, and the description the
    // name comes with is not the words (as the reading of now, shown before,
    // may well be), or they would count as said already.
    if (button->property(kToldWordsProperty).toString() == newWords) {
        showDescription(button, {});
    }
    const qulonglong count = nextReading(button);
    telling(button, [button, &newName] { button->setProperty(kToldNameProperty, newName); });
    QTimer::singleShot(kWordsAfterNameMs, button, [button, count, newWords = std::move(newWords)] {
        if (button->property(kReadingCountProperty).toULongLong() == count) {
            sayWords(button, newWords);
        }
    });
}

void showDescription(QAbstractButton* button, std::string_view words) {
    nextReading(button);
    const QString newWords = QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
    if (button->property(kToldWordsProperty).toString() == newWords) {
        return;
    }
    button->setProperty(kToldWordsProperty, newWords);
    QAccessibleInterface* iface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(button) : nullptr;
    if (iface != nullptr) {
        tellProperty(button, iface, QAccessible::DescriptionChanged, QString());
    }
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

void QtButton::describeReading(std::string_view words) { UiQueue::instance().describeReading(button_, words); }

QtSlider::QtSlider(QSlider* slider) : slider_(slider) {
    UiQueue::instance().track(slider);
    adopt(slider);
}

void QtSlider::setIntValue(int32_t value) { UiQueue::instance().setValue(slider_, value); }

}  // namespace toolkit

#include "toolkit/QtControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPair>
#include <QFont>
#include <QFontDatabase>
#include <QMetaObject>
#include <QPalette>
#include <QSlider>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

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

// UI thread only.
void applyHighlight(QAbstractButton* button, bool on) {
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
}

// The one queue from the controls' callers to the UI thread.
//
// Callers append commands under the lock; the first command after a drain
// posts one drain event to the application object (which, unlike a widget,
// outlives every event posted to it, so a drain is never lost). The drain
// takes everything pending at once and applies it in order without the
// lock, since applying emits signals whose slots may call controls again.
//
// For each widget the queue also keeps what the commands so far leave it
// showing; a call asking for exactly that is dropped before it is queued.
class UiQueue {
public:
    // Never destroyed: widgets may die, and emit destroyed(), after static
    // destruction has begun.
    static UiQueue& instance() {
        static UiQueue* const queue = new UiQueue;
        return *queue;
    }

    // Any thread; once per control. The first control of a widget hooks its
    // destruction (and, for a slider, the changes made by others).
    void track(QAbstractButton* button) {
        if (startTracking(button)) {
            watchDestruction(button);
        }
    }
    void track(QSlider* slider) {
        if (!startTracking(slider)) {
            return;
        }
        watchDestruction(slider);
        // Direct connections: they run where the slider changes, the UI thread.
        QObject::connect(slider, &QAbstractSlider::valueChanged, [slider](int value) {
            instance().sliderChanged(slider, value);
        });
        QObject::connect(slider, &QAbstractSlider::rangeChanged, [slider](int, int) {
            instance().forgetValue(slider);
        });
    }

    void highlight(QAbstractButton* button, bool on) {
        Command command{Kind::Light, button};
        command.on = on;
        submit(std::move(command), [on](Shown& shown) {
            if (shown.lit == on) return false;
            shown.lit = on;
            return true;
        });
    }

    void setTitle(QAbstractButton* button, const std::string& title) {
        Command command{Kind::Title, button};
        // Note names fit std::string's inline buffer: no allocation here.
        command.text = title;
        submit(std::move(command), [&title](Shown& shown) {
            if (shown.hasTitle && shown.title == title) return false;
            shown.title = title;
            shown.hasTitle = true;
            return true;
        });
    }

    void setFont(QAbstractButton* button, const Font& font) {
        Command command{Kind::Font, button};
        command.font = font;
        submit(std::move(command), [](Shown&) { return true; });
    }

    void setValue(QSlider* slider, int32_t value) {
        Command command{Kind::Value, slider};
        command.value = value;
        submit(std::move(command), [value](Shown& shown) {
            if (shown.value == value) return false;
            shown.value = value;
            return true;
        });
    }

private:
    enum class Kind : uint8_t { Light, Title, Font, Value };

    struct Command {
        Kind kind;
        QObject* target;  // null once the widget is destroyed
        bool on = false;
        int32_t value = 0;
        Font font{};
        std::string text{};
    };

    // What the commands queued so far leave a widget showing; empty where
    // unknown (nothing asked yet, or changed by someone else since).
    struct Shown {
        std::optional<bool> lit;
        std::optional<int32_t> value;
        bool hasTitle = false;
        std::string title;
    };

    UiQueue() {
        // Both buffers keep their capacity, so a steady display allocates
        // nothing per command.
        pending_.reserve(64);
        batch_.reserve(64);
    }

    bool startTracking(QObject* widget) {
        const std::lock_guard lock(mutex_);
        return shown_.try_emplace(widget).second;
    }

    void watchDestruction(QObject* widget) {
        QObject::connect(widget, &QObject::destroyed, [widget] { instance().forget(widget); });
    }

    // `change` updates the widget's Shown and says whether the command would
    // change anything.
    template <typename Change>
    void submit(Command&& command, Change change) {
        bool post = false;
        {
            const std::lock_guard lock(mutex_);
            const auto found = shown_.find(command.target);
            if (found != shown_.end() && !change(found->second)) {
                return;
            }
            pending_.push_back(std::move(command));
            if (!posted_) {
                posted_ = true;
                post = true;
            }
        }
        if (post) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { instance().drain(); }, Qt::QueuedConnection);
        }
    }

    // UI thread. A slot run while applying may spin the event loop and so
    // reach a second drain: that one first finishes the batch the first one
    // was in, which keeps the order, and the first then finds nothing left.
    void drain() {
        applyBatch();
        {
            const std::lock_guard lock(mutex_);
            batch_.swap(pending_);
            posted_ = false;
        }
        applyBatch();
    }

    void applyBatch() {
        while (next_ < batch_.size()) {
            // A copy: a nested drain may clear the batch under this command.
            const Command command = std::move(batch_[next_]);
            ++next_;
            apply(command);
        }
        batch_.clear();
        next_ = 0;
    }

    static void apply(const Command& command) {
        if (command.target == nullptr) {
            return;
        }
        switch (command.kind) {
            case Kind::Light:
                applyHighlight(static_cast<QAbstractButton*>(command.target), command.on);
                break;
            case Kind::Title:
                static_cast<QAbstractButton*>(command.target)->setText(QString::fromStdString(command.text));
                break;
            case Kind::Font: {
                QFont qfont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
                qfont.setPointSizeF(static_cast<qreal>(command.font.points));
                qfont.setBold(command.font.bold);
                static_cast<QAbstractButton*>(command.target)->setFont(qfont);
                break;
            }
            case Kind::Value:
                static_cast<QSlider*>(command.target)->setValue(command.value);
                break;
        }
    }

    // On the thread that destroys the widget, which for a widget is the UI
    // thread, the only one that touches batch_.
    void forget(QObject* widget) {
        {
            const std::lock_guard lock(mutex_);
            shown_.erase(widget);
            for (Command& command : pending_) {
                if (command.target == widget) command.target = nullptr;
            }
        }
        for (std::size_t i = next_; i < batch_.size(); ++i) {
            if (batch_[i].target == widget) batch_[i].target = nullptr;
        }
    }

    // A value other than the one asked for: the user moved it, other code
    // set it, or the range clamped it. Either way the next call is queued.
    void sliderChanged(QSlider* slider, int value) {
        const std::lock_guard lock(mutex_);
        const auto found = shown_.find(slider);
        if (found != shown_.end() && found->second.value != value) {
            found->second.value.reset();
        }
    }

    void forgetValue(QSlider* slider) {
        const std::lock_guard lock(mutex_);
        const auto found = shown_.find(slider);
        if (found != shown_.end()) {
            found->second.value.reset();
        }
    }

    std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<Command> pending_;
    bool posted_ = false;  // a drain event is on its way and has not taken pending_ yet
    std::unordered_map<const QObject*, Shown> shown_;
    // UI thread only.
    std::vector<Command> batch_;
    std::size_t next_ = 0;
};

}  // namespace

QtButton::QtButton(QAbstractButton* button) : button_(button) { UiQueue::instance().track(button); }

void QtButton::highlight(bool on) { UiQueue::instance().highlight(button_, on); }

void QtButton::setTitle(const std::string& title) { UiQueue::instance().setTitle(button_, title); }

void QtButton::setFont(const Font& font) { UiQueue::instance().setFont(button_, font); }

QtSlider::QtSlider(QSlider* slider) : slider_(slider) { UiQueue::instance().track(slider); }

void QtSlider::setIntValue(int32_t value) { UiQueue::instance().setValue(slider_, value); }

}  // namespace toolkit

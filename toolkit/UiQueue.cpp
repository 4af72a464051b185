#include "toolkit/UiQueue.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSlider>
#include <algorithm>
#include <utility>

#include "toolkit/QtWidgetChanges.h"

namespace toolkit {

// Callers append commands under the lock; the first command after a drain
// posts one drain event to the application object (which, unlike a widget,
// outlives every event posted to it, so a drain is never lost). The drain
// takes everything pending at once and applies it in order without the
// lock, since applying emits signals whose slots may call controls again.

UiQueue& UiQueue::instance() {
    static UiQueue* const queue = new UiQueue;
    return *queue;
}

UiQueue::UiQueue() {
    // Both buffers keep their capacity, so a steady display allocates
    // nothing per command.
    pending_.reserve(64);
    batch_.reserve(64);
}

void UiQueue::track(QAbstractButton* button) {
    if (startTracking(button)) {
        watchDestruction(button);
    }
}

void UiQueue::track(QSlider* slider) {
    if (!startTracking(slider)) {
        return;
    }
    watchDestruction(slider);
    // Direct connections: they run where the slider changes, the UI thread.
    QObject::connect(slider, &QAbstractSlider::valueChanged,
                     [slider](int value) { instance().sliderChanged(slider, value); });
    QObject::connect(slider, &QAbstractSlider::rangeChanged, [slider](int, int) { instance().forgetValue(slider); });
}

void UiQueue::highlight(QAbstractButton* button, bool on) {
    Command command{Kind::Light, button};
    command.on = on;
    submit(std::move(command), [on](Shown& shown) {
        if (shown.lit == on) return false;
        shown.lit = on;
        return true;
    });
}

void UiQueue::setTitle(QAbstractButton* button, const std::string& title) {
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

void UiQueue::setFont(QAbstractButton* button, const Font& font) {
    Command command{Kind::Font, button};
    command.font = font;
    submit(std::move(command), [](Shown&) { return true; });
}

void UiQueue::setValue(QSlider* slider, int32_t value) {
    Command command{Kind::Value, slider};
    command.value = value;
    submit(std::move(command), [value](Shown& shown) {
        if (shown.value == value) return false;
        shown.value = value;
        return true;
    });
}

void UiQueue::tellReading(QAbstractButton* button, const Reading& reading) {
    Command command{Kind::Reading, button};
    command.reading = reading;
    submit(std::move(command), [](Shown&) { return true; });
}

void UiQueue::describeReading(QAbstractButton* button, const Reading& reading) {
    {
        // Descriptions are never said: one the UI thread has not yet got to
        // is of no use once there is a newer one.
        const std::lock_guard lock(mutex_);
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
            if (it->target != button) continue;
            if (it->kind == Kind::Description) {
                it->reading = reading;
                return;
            }
            break;
        }
    }
    Command command{Kind::Description, button};
    command.reading = reading;
    submit(std::move(command), [](Shown&) { return true; });
}

bool UiQueue::startTracking(QObject* widget) {
    const std::lock_guard lock(mutex_);
    return shown_.try_emplace(widget).second;
}

void UiQueue::watchDestruction(QObject* widget) {
    QObject::connect(widget, &QObject::destroyed, [widget] { instance().forget(widget); });
}

template <typename Change>
void UiQueue::submit(Command&& command, Change change) {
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
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { instance().drain(); }, Qt::QueuedConnection);
    }
}

// UI thread. A slot run while applying may spin the event loop and so
// reach a second drain: that one first finishes the batch the first one
// was in, which keeps the order, and the first then finds nothing left.
void UiQueue::drain() {
    applyBatch();
    {
        const std::lock_guard lock(mutex_);
        batch_.swap(pending_);
        posted_ = false;
    }
    applyBatch();
}

void UiQueue::applyBatch() {
    while (next_ < batch_.size()) {
        // A copy: a nested drain may clear the batch under this command.
        const Command command = std::move(batch_[next_]);
        ++next_;
        apply(command);
    }
    batch_.clear();
    next_ = 0;
}

void UiQueue::apply(const Command& command) {
    if (command.target == nullptr) {
        return;
    }
    switch (command.kind) {
        case Kind::Light:
            showLit(static_cast<QAbstractButton*>(command.target), command.on);
            break;
        case Kind::Title:
            showTitle(static_cast<QAbstractButton*>(command.target), command.text);
            break;
        case Kind::Font:
            showFont(static_cast<QAbstractButton*>(command.target), command.font);
            break;
        case Kind::Value:
            showValue(static_cast<QSlider*>(command.target), command.value);
            break;
        case Kind::Reading:
            showReading(static_cast<QAbstractButton*>(command.target), command.reading);
            break;
        case Kind::Description:
            showDescription(static_cast<QAbstractButton*>(command.target), command.reading);
            break;
    }
}

// On the thread that destroys the widget, which for a widget is the UI
// thread, the only one that touches batch_.
void UiQueue::forget(QObject* widget) {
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
void UiQueue::sliderChanged(QSlider* slider, int value) {
    const std::lock_guard lock(mutex_);
    const auto found = shown_.find(slider);
    if (found != shown_.end() && found->second.value != value) {
        found->second.value.reset();
    }
}

void UiQueue::forgetValue(QSlider* slider) {
    const std::lock_guard lock(mutex_);
    const auto found = shown_.find(slider);
    if (found != shown_.end()) {
        found->second.value.reset();
    }
}

}  // namespace toolkit

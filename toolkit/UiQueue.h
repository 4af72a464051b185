// The one queue from the Qt controls' callers to the UI thread.
//
// Qt widgets may only change on the thread that runs the event loop (the UI
// thread), while the display thread is the one that calls the controls. So
// every request is queued here and returns at once. One queue serves all
// widgets, so they change in call order, across widgets too; whatever
// requests pile up before the UI thread gets to them travel as one posted
// event.
//
// Calls that change nothing: for each widget the queue keeps what the
// requests so far leave it showing (light, title, slider value), and a
// request asking for exactly that is dropped before it is queued, so a
// display at rest never wakes the UI thread. The state compared is per
// widget, whatever control wraps it; a slider's value or range changed by
// anything else (the user, the UI thread) is noticed, so the next request
// puts it right again. Fonts and readings are always queued.
//
// Widget lifetime: a widget must outlive every request made for it (the
// program's widgets live until the process ends); requests still queued
// when a widget is destroyed are dropped.
//
// The queue decides when and whether a widget changes; how it changes (the
// lit look, the text, the font) is the Qt controls' part, the show*
// functions of toolkit/QtWidgetChanges.h, which the drain calls on the UI
// thread. The queue knows nothing of the controls that call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/Controls.h"

class QAbstractButton;
class QObject;
class QSlider;

namespace toolkit {

class UiQueue {
public:
    // Never destroyed: widgets may die, and emit destroyed(), after static
    // destruction has begun.
    static UiQueue& instance();

    // Any thread; once per control. The first control of a widget hooks its
    // destruction (and, for a slider, the changes made by others).
    void track(QAbstractButton* button);
    void track(QSlider* slider);

    // Any thread.
    void highlight(QAbstractButton* button, bool on);
    void setTitle(QAbstractButton* button, const std::string& title);
    void setFont(QAbstractButton* button, const Font& font);
    void setValue(QSlider* slider, int32_t value);
    // Always queued. A reading travels as data and is put into words on
    // the UI thread (toolkit/QtWords.h).
    void tellReading(QAbstractButton* button, const Reading& reading);
    // Queued unless the newest request for the button is a description
    // still waiting, which this reading then replaces.
    void describeReading(QAbstractButton* button, const Reading& reading);

    UiQueue(const UiQueue&) = delete;
    UiQueue& operator=(const UiQueue&) = delete;

private:
    enum class Kind : uint8_t { Light, Title, Font, Value, Reading, Description };

    struct Command {
        Kind kind;
        QObject* target;  // null once the widget is destroyed
        bool on = false;
        int32_t value = 0;
        Font font{};
        std::string text{};
        // A reading: data only (its note's name is the note table's), so
        // that queuing one allocates nothing.
        Reading reading{};
    };

    // What the commands queued so far leave a widget showing; empty where
    // unknown (nothing asked yet, or changed by someone else since).
    struct Shown {
        std::optional<bool> lit;
        std::optional<int32_t> value;
        bool hasTitle = false;
        std::string title;
    };

    UiQueue();

    bool startTracking(QObject* widget);
    static void watchDestruction(QObject* widget);

    // `change` updates the widget's Shown and says whether the command would
    // change anything.
    template <typename Change>
    void submit(Command&& command, Change change);

    void drain();
    void applyBatch();
    static void apply(const Command& command);
    void forget(QObject* widget);
    void sliderChanged(QSlider* slider, int value);
    void forgetValue(QSlider* slider);

    std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<Command> pending_;
    bool posted_ = false;  // a drain event is on its way and has not taken pending_ yet
    std::unordered_map<const QObject*, Shown> shown_;
    // UI thread only.
    std::vector<Command> batch_;
    std::size_t next_ = 0;
};

}  // namespace toolkit

// The controls on Qt 6 Widgets.
//
// Every call is handed to the UI-thread queue (toolkit/UiQueue.h) and
// returns at once: the widgets change on the UI thread, in call order, and a
// call that asks a widget for what the calls before it already gave it is
// dropped there. The widget must outlive every call made on its control
// (the program's widgets live until the process ends). A button's light and
// title belong to this layer: set them only through these controls.
//
// A highlighted button shows lit: its face is filled with kLitFill (or the
// colour in its kLitFillProperty) and its text drawn in kLitText, fixed
// colours that stand apart from light and dark palettes alike and from a
// pressed button. The widget also carries the dynamic property kLitProperty
// (true while lit), for style sheets and tests.
//
// Assistive technology (AT-SPI) sees the same: once lit or put out through
// its control, a button is checkable, and checked while lit, and its
// description says so in words ("off", or "lit: " and what it means,
// kLitDescriptionProperty); once titled through its control it is named by
// its title (until then by its accessible name, e.g. from the form). Its
// text is its name and, for a light, whether it is lit ("Flat, off"), which
// is what a review of the window by position reads. Once a reading is told
// (tellReading), the reading's name and words are the button's name and
// description instead, whatever it shows, until the next one: a screen
// reader on the focused button says each reading once, and not the titles
// that come and go between them. A reading described (describeReading)
// becomes the description without being said: the change goes out without
// its text, so clients ask for it again when they need it and a screen
// reader has nothing to say. Lighting a button sends a state change, titling
// it a name change, telling a reading a name change (when the name is new)
// and then a description change with the words, all from the UI thread
// where the widget changes.
//
// A slider's control makes it a needle for assistive technology: read-only,
// with no value to set or step and no action, its text the distance from
// the centre of its range in words ("31 cents flat", "in tune"), and its
// changes told at most once a second (the last one always), not on every
// step.
//
// Every word they show or tell is in the user's language, put into words on
// the UI thread (toolkit/QtWords.h): a note's title and name, a reading, the
// lights' and the needle's words. Without a catalogue they are English.
//
// With no assistive technology listening nothing is sent and nothing is
// kept: names, states and values are read from the widget only when asked.
#pragma once

#include <QColor>
#include <cstdint>
#include <string>

#include "toolkit/Controls.h"

class QAbstractButton;
class QSlider;

namespace toolkit {

inline constexpr const char* kLitProperty = "lit";
// A widget may name its own lit colour in this dynamic property (a QColor,
// e.g. set in the form); otherwise it lights in kLitFill.
inline constexpr const char* kLitFillProperty = "litFill";
inline constexpr QColor kLitFill{0xff, 0xc1, 0x07};  // amber
// What a light means while lit, in words (a QString, e.g. set in the form):
// assistive technology reads "lit: " and it.
inline constexpr const char* kLitDescriptionProperty = "litDescription";
inline constexpr QColor kLitText{0x00, 0x00, 0x00};

class QtButton final : public Button {
public:
    // Create it on any thread; `button` belongs to the UI thread.
    explicit QtButton(QAbstractButton* button);
    void highlight(bool on) override;
    void setTitle(const std::string& title) override;
    void setFont(const Font& font) override;
    void tellReading(const Reading& reading) override;
    void describeReading(const Reading& reading) override;
    QAbstractButton* widget() const { return button_; }

private:
    QAbstractButton* button_;
};

class QtSlider final : public Slider {
public:
    explicit QtSlider(QSlider* slider);
    // QSlider::setValue clamps to the slider's range.
    void setIntValue(int32_t value) override;
    QSlider* widget() const { return slider_; }

private:
    QSlider* slider_;
};

}  // namespace toolkit

// The controls the display changes, behind small interfaces.
//
// The program uses the Qt implementations (toolkit/QtControls.h); tests
// use the recording fakes (toolkit/Recording.h).
//
// Threads: every operation may be called from any thread. Implementations
// that need a particular thread (Qt widgets change only on the UI thread)
// carry the change over themselves and keep the callers' order.
//
// What a control shows is what the last call asked for. An implementation
// may skip a call that asks for exactly what the calls before it already
// asked (the same light, title or value): the Qt controls do, so a display
// that re-asserts its state changes nothing on screen. The recording fakes
// log every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/Object.h"

namespace toolkit {

// A font as the toolkit's callers ask for it: the system font, in a size.
struct Font {
    float points = 0.0f;  // typographic points
    bool bold = false;

    friend bool operator==(const Font&, const Font&) = default;
};

// The bold system font of the given size in points.
Font boldSystemFontOfSize(float points);

// A reading of the tuner as data: which note, which way it lies, how far,
// and which part of it is to be put into words. A control puts it into
// words itself, where it shows them and in the user's language; its caller
// (the display thread) hands on only this, and allocates nothing for it.
struct Reading {
    enum class Pitch : uint8_t { Flat, Sharp, InTune, Unknown };
    enum class Part : uint8_t {
        Whole,          // "E4, flat, 42 cents", "E4, in tune"
        StateAndCents,  // "flat, 42 cents", "in tune"
        Cents,          // "42 cents"; in tune: "in tune"
    };
    // The note's name as the note table has it (English, "E4"); the text it
    // views lives as long as the process. With Pitch::Unknown the words are
    // the name alone, whatever the part.
    std::string_view note;
    Pitch pitch = Pitch::Unknown;
    int32_t cents = 0;  // the distance from in tune, never negative
    Part part = Part::Whole;

    friend bool operator==(const Reading&, const Reading&) = default;
};

// The reading in English words, as above, written into `out` (cut to fit,
// no terminator); returns the length. Allocates nothing.
std::size_t englishWords(const Reading& reading, char* out, std::size_t size);

class Button : public Object {
public:
    // true: the button shows lit; false: it shows plain.
    virtual void highlight(bool on) = 0;
    // Replaces the button's text.
    virtual void setTitle(const std::string& title) = 0;
    // The font of the button's text from now on.
    virtual void setFont(const Font& font) = 0;
    // Tells assistive technology what the button stands for now, without
    // changing what it shows: the reading's note becomes its accessible name
    // and the reading in words its description, and a screen reader whose
    // focus is on the button says them. Callers decide how often (the
    // display: seldom). A button with no such audience ignores it.
    virtual void tellReading(const Reading& reading) { static_cast<void>(reading); }
    // The reading of now (in full) as the button's description, for
    // assistive technology to find when asked, without a screen reader
    // saying it; the name stays that of the reading last told. Callers may
    // call it on every change of the reading.
    virtual void describeReading(const Reading& reading) { static_cast<void>(reading); }
};

class Slider : public Object {
public:
    // Moves the slider to `value`; the slider clamps it to its own range.
    virtual void setIntValue(int32_t value) = 0;
};

}  // namespace toolkit

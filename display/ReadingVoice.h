// The reading in words, for a screen reader: "E2, sharp, 41 cents",
// "A2, in tune", "E4, flat, 51 cents".
//
// The display shows every analysis at once; a voice must not. ReadingVoice
// is fed every display tick and decides when the reading is told again:
// whenever the note, its state (flat, in tune, sharp) or its cents differ
// from what was told last, once the new reading has stood for
// kReadingHoldTicks ticks. That is longer than one analysis (a full store
// lasts 0.74 s, and a wrong note from a single store has stood for up to
// 0.88 s), so a reading that the next analysis takes back is never told, a
// steady string is told once, and two tellings are at least the hold apart:
// a peg turned slowly is told about once for each new value, whichever way
// it turns, and never faster than a voice can say it.
//
// A telling says only what is new since the last one: a new note in full
// ("E4, flat, 42 cents"), a new state with its cents ("sharp, 5 cents",
// "in tune"), new cents alone ("31 cents").
//
// Apart from the tellings, every change of the reading is handed on at once
// in full, to be shown without being said, so what a user asks for is the
// reading of now.
//
// A reading leaves the voice as data (toolkit::Reading): the control that
// tells it puts it into words, in the user's language, on the UI thread.
//
// Display thread only; allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/Controls.h"

namespace display {

// 60 ticks: 1.2 s at least (a tick is 20 ms of sleep plus its work).
inline constexpr int32_t kReadingHoldTicks = 60;

// Which part of a reading goes into words.
using ReadingPart = toolkit::Reading::Part;

// A reading from the note's name, the indicator mode (0 flat, 1 sharp,
// 2 in tune) and the needle target, whose distance from 50 is the cents.
// A mode other than 0..2 gives the note's name alone.
toolkit::Reading readingOf(std::string_view note, int32_t mode, int32_t target, ReadingPart part = ReadingPart::Whole);

class ReadingVoice {
public:
    enum class Say : uint8_t {
        Nothing,
        Show,  // the reading changed: reading() holds it, to be shown, not said
        Tell,  // the reading is to be said now: note() and told() hold it
    };

    // One display tick: the entry's name the tick matched, its mode and the
    // needle target; `note` is null when the tick matched nothing (the last
    // reading stays on screen, and so it stays the reading, standing on: it
    // may be told on such a tick, but nothing else is).
    Say tick(const std::string* note, int32_t mode, int32_t target);

    // The reading last told: its note (null before the first) and the part
    // of it that was said.
    const std::string* note() const { return told_.note; }
    const toolkit::Reading& told() const { return toldReading_; }
    // The reading standing now, in full.
    const toolkit::Reading& reading() const { return heldReading_; }

private:
    struct Reading {
        const std::string* note = nullptr;
        int32_t mode = -1;
        int32_t target = 0;
        bool operator==(const Reading&) const = default;
    };

    Reading told_;
    Reading held_;  // the reading standing now, and for how long
    int32_t heldTicks_ = 0;
    toolkit::Reading toldReading_;
    toolkit::Reading heldReading_;
};

}  // namespace display

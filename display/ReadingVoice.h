// The reading in words, for a screen reader: "E2, sharp, 41 cents",
// "A2, in tune", "E4, flat, 51 cents".
//
// The display shows every analysis at once; a voice must not. ReadingVoice
// is fed every display tick and decides when the reading is told again:
// only when the note or its state (flat, in tune, sharp) changed, and only
// once the new reading has stood for kReadingHoldTicks ticks. That is longer
// than one analysis (a full store lasts 0.74 s, and a wrong note from a
// single store has stood for up to 0.88 s), so a reading that the next
// analysis takes back is never told, and two tellings are at least that
// far apart. The cents are not part of what must change: a steady tone is
// told once, however its needle walks.
//
// Display thread only; allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace display {

// 60 ticks: 1.2 s at least (a tick is 20 ms of sleep plus its work).
inline constexpr int32_t kReadingHoldTicks = 60;

// The words for a reading: the note's name, the indicator mode (0 flat,
// 1 sharp, 2 in tune) and the needle target, whose distance from 50 is the
// cents. Written into `out` (cut to fit, no terminator); returns the length.
// A mode other than 0..2 gives the note's name alone.
std::size_t readingWords(std::string_view note, int32_t mode, int32_t target, char* out, std::size_t size);

class ReadingVoice {
public:
    // One display tick: the entry's name the tick matched, its mode and the
    // needle target; `note` is null when the tick matched nothing (the last
    // reading stays on screen, and so it stays the reading). True when the
    // reading is to be told now: note() and words() then hold it.
    bool tick(const std::string* note, int32_t mode, int32_t target);

    // The reading last told: its note (null before the first) and words.
    const std::string* note() const { return toldNote_; }
    std::string_view words() const { return {words_, length_}; }

private:
    const std::string* toldNote_ = nullptr;
    int32_t toldMode_ = -1;
    const std::string* heldNote_ = nullptr;  // the reading standing now, and for how long
    int32_t heldMode_ = -1;
    int32_t heldTicks_ = 0;
    char words_[48] = {};
    std::size_t length_ = 0;
};

}  // namespace display

#include "display/ReadingVoice.h"

#include <cstdlib>

#include "display/DisplayLoop.h"

namespace display {

toolkit::Reading readingOf(std::string_view note, int32_t mode, int32_t target, ReadingPart part) {
    using Pitch = toolkit::Reading::Pitch;
    const Pitch pitch = mode == kModeInTune  ? Pitch::InTune
                        : mode == kModeSharp ? Pitch::Sharp
                        : mode == kModeFlat  ? Pitch::Flat
                                             : Pitch::Unknown;
    // Above the note the needle's distance from 50 is cents; below, the
    // mirrored distance, which the needle shows the same way.
    return {note, pitch, std::abs(target - kNeedleInTune), part};
}

ReadingVoice::Say ReadingVoice::tick(const std::string* note, int32_t mode, int32_t target) {
    if (note == nullptr && held_.note == nullptr) {
        return Say::Nothing;
    }
    // A tick that matched nothing (a store whose estimate fell between the
    // windows, as a leaked sub-harmonic of a loud string does) leaves the
    // screen as it was: the reading on it goes on standing, and its hold
    // goes on running, or a store of that kind would hold back the telling
    // of a reading that has stood all along.
    // In tune is in tune, wherever the needle target was left.
    const Reading now = note == nullptr ? held_ : Reading{note, mode, mode == kModeInTune ? kNeedleInTune : target};
    if (now != held_) {
        held_ = now;
        heldTicks_ = 1;  // this tick is its first
        heldReading_ = readingOf(*note, mode, now.target);
        return Say::Show;
    }
    if (heldTicks_ < kReadingHoldTicks) {
        ++heldTicks_;
    }
    if (heldTicks_ < kReadingHoldTicks || now == told_) {
        return Say::Nothing;
    }
    const ReadingPart part = now.note != told_.note   ? ReadingPart::Whole
                             : now.mode != told_.mode ? ReadingPart::StateAndCents
                                                      : ReadingPart::Cents;
    told_ = now;
    toldReading_ = readingOf(*now.note, now.mode, now.target, part);
    return Say::Tell;
}

}  // namespace display

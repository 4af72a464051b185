#include "display/ReadingVoice.h"

#include <cstdio>
#include <cstdlib>

#include "display/DisplayLoop.h"

namespace display {

std::size_t readingWords(std::string_view note, int32_t mode, int32_t target, char* out, std::size_t size) {
    const int noteLength = static_cast<int>(note.size());
    // Above the note the needle's distance from 50 is cents; below, the
    // mirrored distance, which the needle shows the same way.
    const int32_t cents = std::abs(target - kNeedleInTune);
    int written = 0;
    if (mode == kModeInTune) {
        written = std::snprintf(out, size, "%.*s, in tune", noteLength, note.data());
    } else if (mode == kModeSharp || mode == kModeFlat) {
        written =
            std::snprintf(out, size, "%.*s, %s, %d %s", noteLength, note.data(), mode == kModeSharp ? "sharp" : "flat",
                          static_cast<int>(cents), cents == 1 ? "cent" : "cents");
    } else {
        written = std::snprintf(out, size, "%.*s", noteLength, note.data());
    }
    if (written < 0 || size == 0) {
        return 0;
    }
    // snprintf leaves room for its terminator, which is not part of the words.
    return static_cast<std::size_t>(written) < size ? static_cast<std::size_t>(written) : size - 1;
}

bool ReadingVoice::tick(const std::string* note, int32_t mode, int32_t target) {
    if (note == nullptr) {
        return false;  // nothing new on screen: the reading standing goes on standing
    }
    if (note != heldNote_ || mode != heldMode_) {
        heldNote_ = note;
        heldMode_ = mode;
        heldTicks_ = 0;
    }
    if (heldTicks_ < kReadingHoldTicks) {
        ++heldTicks_;
    }
    if (heldTicks_ < kReadingHoldTicks || (note == toldNote_ && mode == toldMode_)) {
        return false;
    }
    toldNote_ = note;
    toldMode_ = mode;
    length_ = readingWords(*note, mode, target, words_, sizeof words_);
    return true;
}

}  // namespace display

#include "display/ReadingVoice.h"

#include <charconv>
#include <cstdlib>

#include "display/DisplayLoop.h"

namespace display {
namespace {

// Appends to a fixed buffer, cutting what does not fit.
class Words {
public:
    Words(char* out, std::size_t size) : out_(out), size_(size) {}
    Words& operator<<(std::string_view text) {
        length_ += text.copy(out_ + length_, size_ - length_);
        return *this;
    }
    Words& operator<<(int32_t number) {
        char digits[12];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }
    std::size_t length() const { return length_; }

private:
    char* out_;
    std::size_t size_;
    std::size_t length_ = 0;
};

}  // namespace

std::size_t readingWords(std::string_view note, int32_t mode, int32_t target, char* out, std::size_t size,
                         ReadingPart part) {
    Words words(out, size);
    const bool known = mode == kModeInTune || mode == kModeSharp || mode == kModeFlat;
    if (part == ReadingPart::Whole || !known) {
        words << note;
        if (!known) {
            return words.length();
        }
        words << ", ";
    }
    if (mode == kModeInTune) {
        return (words << "in tune").length();
    }
    if (part != ReadingPart::Cents) {
        words << (mode == kModeSharp ? "sharp, " : "flat, ");
    }
    // Above the note the needle's distance from 50 is cents; below, the
    // mirrored distance, which the needle shows the same way.
    const int32_t cents = std::abs(target - kNeedleInTune);
    return (words << cents << (cents == 1 ? " cent" : " cents")).length();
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
        readingLength_ = readingWords(*note, mode, now.target, reading_, sizeof reading_);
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
    wordsLength_ = readingWords(*now.note, now.mode, now.target, words_, sizeof words_, part);
    return Say::Tell;
}

}  // namespace display

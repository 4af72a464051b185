/*
 * Puts a tuner reading into English through a small bounded writer, so the words go straight into
 * the caller's buffer with no allocation.
 */
#include "toolkit/Controls.h"

#include <charconv>

namespace toolkit {

Font boldSystemFontOfSize(float points) { return Font{points, true}; }

namespace {

// Appends to a fixed buffer, cutting what does not fit.
class Words {
public:
    Words(char* out, std::size_t size) : out_(out), size_(size) {}
    Words& operator<<(std::string_view text) {
        // copy() takes at most the room left and returns what it took, so length_ never passes
        // size_; once full, further pieces add nothing.
        length_ += text.copy(out_ + length_, size_ - length_);
        return *this;
    }
    Words& operator<<(int32_t number) {
        // The longest int32_t, "-2147483648", has 11 characters, so to_chars cannot run out of
        // room.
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

std::size_t englishWords(const Reading& reading, char* out, std::size_t size) {
    Words words(out, size);
    const bool known = reading.pitch != Reading::Pitch::Unknown;
    if (reading.part == Reading::Part::Whole || !known) {
        words << reading.note;
        if (!known) {
            return words.length();
        }
        words << ", ";
    }
    if (reading.pitch == Reading::Pitch::InTune) {
        return (words << "in tune").length();
    }
    // Flat by 42 gives "flat, 42 cents" for StateAndCents, but only "42 cents" for Cents.
    if (reading.part != Reading::Part::Cents) {
        words << (reading.pitch == Reading::Pitch::Sharp ? "sharp, " : "flat, ");
    }
    return (words << reading.cents << (reading.cents == 1 ? " cent" : " cents")).length();
}

}  // namespace toolkit

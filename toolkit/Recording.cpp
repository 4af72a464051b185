/*
 * Records calls as lines of text in a mutex-guarded log, in the order they are appended; described
 * readings are kept out of it, with only the latest words held.
 */
#include "toolkit/Recording.h"

#include <cstdio>
#include <utility>

namespace toolkit {

void CallLog::append(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

// Returns a copy made under the lock, so the caller can read it while other threads append.
std::vector<std::string> CallLog::calls() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void RecordingButton::highlight(bool on) { log_.append(name_ + (on ? ".highlight(on)" : ".highlight(off)")); }

void RecordingButton::setTitle(const std::string& title) { log_.append(name_ + ".setTitle(" + title + ")"); }

void RecordingButton::setFont(const Font& font) {
    char points[32];
    // %g drops trailing zeros: bold 48 is logged as "bold 48", plain 10.5 as "plain 10.5".
    std::snprintf(points, sizeof points, "%g", static_cast<double>(font.points));
    log_.append(name_ + ".setFont(" + (font.bold ? "bold " : "plain ") + points + ")");
}

namespace {

std::string inEnglish(const Reading& reading) {
    char words[64];
    return {words, englishWords(reading, words, sizeof words)};
}

}  // namespace

void RecordingButton::tellReading(const Reading& reading) {
    log_.append(name_ + ".tellReading(" + std::string(reading.note) + "|" + inEnglish(reading) + ")");
}

void RecordingButton::describeReading(const Reading& reading) {
    // Worded before locking, so mutex_ is held just for the assignment that replaces the previous
    // words.
    const std::string words = inEnglish(reading);
    const std::lock_guard lock(mutex_);
    described_ = words;
}

std::string RecordingButton::described() const {
    const std::lock_guard lock(mutex_);
    return described_;
}

void RecordingSlider::setIntValue(int32_t value) { log_.append(name_ + ".setIntValue(" + std::to_string(value) + ")"); }

Object* RecordingDictionary::objectForKey(std::string_view key) const {
    // Logged before the lookup, so a key that is not found leaves its line too.
    log_.append("lookup(" + std::string(key) + ")");
    return Dictionary::objectForKey(key);
}

}  // namespace toolkit

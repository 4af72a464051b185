// Recording fakes of the controls and of the keyed table, for tests.
//
// Every fake appends one line per call to a shared CallLog, so a test can
// assert the exact sequence of calls across all controls at once:
//   "<name>.highlight(on)"      "<name>.highlight(off)"
//   "<name>.setTitle(<title>)"  "<name>.setFont(bold 48)" / "(plain 12)"
//   "<name>.tellReading(<note>|<words>)"   (the reading in English words)
//   "<name>.setIntValue(<value>)"
//   "lookup(<key>)"             (RecordingDictionary::objectForKey)
// A button's describeReading is state, not an event (it may come on every
// tick that changes the reading): the button keeps the last reading's
// English words, for described(), and logs nothing.
//
// Threads: the log takes a lock per line, so fakes may be called from any
// thread (a display thread, say) while a test reads the log.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/Controls.h"
#include "toolkit/Dictionary.h"

namespace toolkit {

class CallLog {
public:
    void append(std::string line);
    // A copy of the lines so far, oldest first.
    std::vector<std::string> calls() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RecordingButton final : public Button {
public:
    RecordingButton(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {}
    void highlight(bool on) override;
    void setTitle(const std::string& title) override;
    void setFont(const Font& font) override;
    void tellReading(const Reading& reading) override;
    void describeReading(const Reading& reading) override;
    std::string described() const;

private:
    std::string name_;
    CallLog& log_;
    mutable std::mutex mutex_;
    std::string described_;  // guarded by mutex_
};

class RecordingSlider final : public Slider {
public:
    RecordingSlider(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {}
    void setIntValue(int32_t value) override;

private:
    std::string name_;
    CallLog& log_;
};

// A keyed table that also logs every lookup.
class RecordingDictionary final : public Dictionary {
public:
    explicit RecordingDictionary(CallLog& log) : log_(log) {}
    Object* objectForKey(std::string_view key) const override;

private:
    CallLog& log_;
};

}  // namespace toolkit

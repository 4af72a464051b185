// The sentence the audio alert gives below its text, one per cause the
// unit layer tells apart, with the address and the reasons filled in.
#include <gtest/gtest.h>

#include <string>

#include "app/VelmoraTuner.h"
#include "capture/unit/LiveAudioUnit.h"

namespace {

using live_unit::StartCause;

struct Case {
    StartCause cause;
    const char* address;
    const char* reason;
    const char* sentence;
};

TEST(audio_error_cause, names_each_cause_with_its_address_and_reason) {
    const Case cases[] = {
        {StartCause::NoServer, "unix:/run/user/0/pulse/native", "Connection refused",
         "What went wrong: no sound server answered at unix:/run/user/0/pulse/native (Connection refused)."},
        {StartCause::NoServerNoFallback, "", "",
         "What went wrong: no sound server answered, and no JACK server or ALSA input device could be opened "
         "either."},
        {StartCause::NoInputDevice, "unix:/tmp/p/native", "",
         "What went wrong: the sound server at unix:/tmp/p/native has no input device."},
        {StartCause::RateRefused, "", "", "What went wrong: the input device refused the rate of 44100 Hz."},
        {StartCause::ServerTimeout, "tcp:host:4713", "",
         "What went wrong: the sound server at tcp:host:4713 did not answer in time."},
        {StartCause::ServerRefused, "unix:/x", "Not supported",
         "What went wrong: the sound server refused the recording: Not supported."},
        {StartCause::Other, "", "the audio layer failed with status -10006",
         "What went wrong: the audio layer failed with status -10006."},
        // A value that looks like a marker is put in as it is, not filled in again.
        {StartCause::NoServer, "unix:/%2", "%1", "What went wrong: no sound server answered at unix:/%2 (%1)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VelmoraTuner::audioErrorCause({c.cause, c.address, c.reason}), c.sentence);
    }
}

TEST(audio_error_cause, says_something_where_the_layer_gave_nothing) {
    const std::string sentence = VelmoraTuner::audioErrorCause({});
    EXPECT_EQ(sentence.rfind("What went wrong: ", 0), 0u);
    EXPECT_GT(sentence.size(), std::string("What went wrong: .").size());
}

}  // namespace

// The record stream over the sound server's own protocol.
//
// The stream asks for 32-bit float at 44100 Hz in two channels, whatever
// the default source has: the server converts the rate, gives a one-channel
// source on both channels and a stereo one as it is, so the first channel
// (the one analysed) is the source's first, for the stream's whole life and
// wherever the user moves it. It is connected with no source name and may be
// moved, so the server takes it along whenever the user picks another
// default source. The server's fragments are of any size; the loop's thread
// (the unit's audio thread) gathers them into blocks of kRequestedFrames.
//
// A lost server: the context or the stream fails; the audio thread hands
// over one failed block (the program reports the failed read once), gives
// the stream up and tells the unit's supervisor, which asks for a reconnect
// (a new context, a new stream of the same shape) until one records.
#include <cstring>
#include <string>

#include "capture/unit/live/BlockGatherer.h"
#include "capture/unit/pulse/PulseBackend.h"

namespace pulse_backend {

namespace {

using live_backend::BlockView;
using live_backend::StreamShape;

constexpr const char* kStreamName = "Fretlume";

class PulseInput final : public live_backend::InputBackend {
public:
    explicit PulseInput(OpaqueAudioUnit* unit) : unit_(unit) {}
    ~PulseInput() override;
    PulseInput(const PulseInput&) = delete;
    PulseInput& operator=(const PulseInput&) = delete;

    OSStatus open(AudioDeviceID device, StreamShape* shape) override;
    OSStatus start() override;
    OSStatus stop() override;
    OSStatus reconnect() override;
    std::string name() const override { return "pulse"; }

private:
    static void onStreamState(pa_stream* stream, void* userData);
    static void onRead(pa_stream* stream, size_t bytes, void* userData);
    static void onContextFailed(void* userData);
    static void onBlock(void* userData, const BlockView& block);

    OSStatus connectStream();
    void dropStream();
    void dropContext();
    void giveUp();

    OpaqueAudioUnit* const unit_;

    // Replaced only under the supervisor's lock, with no stream recording.
    std::unique_ptr<Context> context_;

    // With the loop locked (the audio thread's callbacks run so).
    pa_stream* stream_ = nullptr;
    bool recording_ = false;  // callbacks hand blocks over
    bool lostReported_ = false;
    live_backend::BlockGatherer gatherer_;  // configured at open
};

PulseInput::~PulseInput() { dropContext(); }

OSStatus PulseInput::open(AudioDeviceID device, StreamShape* shape) {
    if (device != kDefaultSource) {
        return kAudioHardwareErr_BadDevice;
    }
    // The context that found the default source, if start-up just did; a
    // set-up that skipped the question connects here and asks it.
    context_ = takeFoundContext();
    if (!context_) {
        OSStatus status = noErr;
        context_ = Context::connect(&status);
        if (!context_) {
            return status == kPulseErr_NoServer ? kAudioHardwareErr_NoInputDevice : status;
        }
        if (!context_->hasDefaultSource()) {
            context_.reset();
            return kAudioHardwareErr_NoInputDevice;
        }
    }
    const StreamShape opened{kStreamChannels, live_backend::kRequestedFrames, kAudioUnitSampleRate};
    gatherer_.configure(opened.channels, opened.frames);
    *shape = opened;
    return noErr;
}

void PulseInput::onContextFailed(void* userData) { static_cast<PulseInput*>(userData)->giveUp(); }

void PulseInput::onStreamState(pa_stream* stream, void* userData) {
    auto* self = static_cast<PulseInput*>(userData);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->giveUp();
    }
    self->context_->signal();
}

// Audio thread: the stream is gone. The first time since it was started, a
// failed block reports the lost read; the supervisor is told.
void PulseInput::giveUp() {
    if (!recording_) {
        return;
    }
    recording_ = false;
    if (!lostReported_) {
        lostReported_ = true;
        live_backend::deliverBlock(unit_, gatherer_.current(kAudioUnitErr_StreamBroken));
    }
    live_backend::streamLost(unit_);
}

void PulseInput::onBlock(void* userData, const BlockView& block) {
    live_backend::deliverBlock(static_cast<PulseInput*>(userData)->unit_, block);
}

void PulseInput::onRead(pa_stream* stream, size_t /*bytes*/, void* userData) {
    auto* self = static_cast<PulseInput*>(userData);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Null data with a size is a hole; no size, nothing more to read.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        if (self->recording_) {
            self->gatherer_.append(static_cast<const float*>(data), bytes / sizeof(float), &PulseInput::onBlock, self);
        }
        pa_stream_drop(stream);
    }
}

// With the loop locked.
void PulseInput::dropStream() {
    recording_ = false;
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
}

// With the loop not locked.
void PulseInput::dropContext() {
    if (!context_) {
        return;
    }
    {
        const LoopLock lock(context_->loop());
        dropStream();
        context_->setOnFailure(nullptr, nullptr);
    }
    context_.reset();
}

// Creates and connects the record stream and waits, bounded, until it
// records. With the loop not locked.
OSStatus PulseInput::connectStream() {
    Context* context = context_.get();
    const LoopLock lock(context->loop());
    dropStream();
    context->setOnFailure(&PulseInput::onContextFailed, this);
    if (context->failed()) {
        return kAudioUnitErr_StreamBroken;
    }
    pa_sample_spec format{};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = static_cast<uint32_t>(kAudioUnitSampleRate);
    format.channels = static_cast<uint8_t>(gatherer_.channels());
    pa_channel_map map{};
    pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(context->get(), kStreamName, &format, &map);
    if (stream_ == nullptr) {
        return kPulseErr_OutOfMemory;
    }
    pa_stream_set_state_callback(stream_, &PulseInput::onStreamState, this);
    pa_stream_set_read_callback(stream_, &PulseInput::onRead, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(-1);
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    // One block per fragment: the server wakes this client once per block.
    attributes.fragsize = gatherer_.channels() * gatherer_.frames() * static_cast<uint32_t>(sizeof(float));
    gatherer_.restart();
    // No source name and no flag that pins the stream: it follows the default.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream_, nullptr, &attributes, flags) < 0) {
        const int error = pa_context_errno(context->get());
        noteAttempt(context->get(), error);
        dropStream();
        return libraryStatus(error);
    }
    pa_stream* stream = stream_;
    const bool settled = context->waitUntil([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
    });
    if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        const int error = pa_context_errno(context->get());
        noteAttempt(context->get(), settled ? error : 0);
        dropStream();
        return settled ? libraryStatus(error) : kAudioUnitErr_StreamBroken;
    }
    recording_ = true;
    lostReported_ = false;
    return noErr;
}

OSStatus PulseInput::reconnect() {
    dropContext();
    OSStatus status = noErr;
    context_ = Context::connect(&status);
    return context_ ? connectStream() : status;
}

OSStatus PulseInput::start() {
    if (!context_) {
        return kAudioUnitErr_NotReady;
    }
    bool lostWhileStopped = false;
    {
        const LoopLock lock(context_->loop());
        if (stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY) {
            // Started before and stopped since: uncorked, it records again.
            pa_operation* operation = pa_stream_cork(stream_, 0, nullptr, nullptr);
            if (operation != nullptr) {
                pa_operation_unref(operation);
            }
            gatherer_.restart();
            recording_ = true;
            return noErr;
        }
        lostWhileStopped = context_->failed();
    }
    // A server lost while stopped is reached afresh.
    return lostWhileStopped ? reconnect() : connectStream();
}

OSStatus PulseInput::stop() {
    if (context_) {
        // The read callback runs with the loop locked: once the lock is
        // held, none runs, and the next sees that recording is off.
        const LoopLock lock(context_->loop());
        recording_ = false;
        if (stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY) {
            pa_operation* operation = pa_stream_cork(stream_, 1, nullptr, nullptr);
            if (operation != nullptr) {
                pa_operation_unref(operation);
            }
        }
    }
    return noErr;
}

}  // namespace

std::unique_ptr<live_backend::InputBackend> makeBackend(OpaqueAudioUnit* unit) {
    return std::make_unique<PulseInput>(unit);
}

}  // namespace pulse_backend

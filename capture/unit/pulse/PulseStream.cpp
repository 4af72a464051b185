// The stream and its supervisor over the sound server's own protocol.
//
// The stream asks for 32-bit float at 44100 Hz with the default source's
// channel count (at most two); the server converts from whatever its source
// runs at. It is connected with no source name and may be moved, so the
// server takes it along whenever the user picks another default source. The
// server's fragments are of any size; the main loop's thread (the unit's
// audio thread) gathers them into blocks of exactly kRequestedFrames
// interleaved frames and hands each over whole.
//
// A lost server: the context or the stream fails; the audio thread hands
// over one failed block (the program reports the failed read once) and
// gives the stream up. A supervisor thread then tries, once a second while
// the unit is meant to run, to connect again and to get a new stream
// recording with the same shape. A server that comes back without any
// source refuses the stream; the next try comes a second later, and the
// first after a source appears succeeds.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/unit/pulse/PulseBackend.h"

namespace pulse_backend {

namespace {

using live_unit::BlockView;
using live_unit::StreamShape;

constexpr auto kReconnectInterval = std::chrono::seconds(1);
constexpr const char* kStreamName = "Fretlume";

class PulseInput final : public live_unit::InputBackend {
public:
    explicit PulseInput(OpaqueAudioUnit* unit) : unit_(unit) {}
    ~PulseInput() override;
    PulseInput(const PulseInput&) = delete;
    PulseInput& operator=(const PulseInput&) = delete;

    OSStatus open(AudioDeviceID device, StreamShape* shape) override;
    OSStatus start() override;
    OSStatus stop() override;
    std::string name() const override { return "pulse"; }

private:
    static void onStreamState(pa_stream* stream, void* userData);
    static void onRead(pa_stream* stream, size_t bytes, void* userData);
    static void onContextState(pa_context* context, void* userData);

    OSStatus connectStream();
    void dropStream();
    void giveUp();
    void gather(const float* samples, size_t count);
    // The gathered block as the unit reads it: interleaved, one frame after
    // another.
    BlockView gatheredBlock(OSStatus status) const;
    OSStatus reconnect();
    void supervise();
    bool startSupervisor();

    OpaqueAudioUnit* const unit_;

    // Whoever holds `control_`: the set-up thread's start and stop, or the
    // supervisor. Replaced only with `control_` held and no stream recording.
    std::mutex control_;
    std::unique_ptr<Connection> connection_;
    bool running_ = false;
    bool supervised_ = false;

    // With the loop locked (the audio thread's callbacks run so).
    pa_stream* stream_ = nullptr;
    bool recording_ = false;  // callbacks hand blocks over
    bool lostReported_ = false;
    StreamShape shape_;
    std::vector<float> block_;  // one block, interleaved; allocated at open
    size_t filled_ = 0;         // samples of block_ gathered so far

    // Raised by the audio thread when the stream is given up; lowered by the
    // supervisor as it starts a new one.
    std::atomic<uint32_t> lost_{0};
};

PulseInput::~PulseInput() {
    if (connection_) {
        const LoopLock lock(connection_->loop());
        dropStream();
    }
}

OSStatus PulseInput::open(AudioDeviceID device, StreamShape* shape) {
    if (device != kDefaultSource) {
        return kAudioHardwareErr_BadDevice;
    }
    OSStatus status = noErr;
    std::unique_ptr<Connection> connection = Connection::open(&status);
    if (!connection) {
        return status;
    }
    const std::optional<uint32_t> channels = connection->defaultSourceChannels();
    if (!channels) {
        return kAudioHardwareErr_NoInputDevice;
    }
    shape_.channels = *channels;
    shape_.frames = live_unit::kRequestedFrames;
    shape_.rate = kAudioUnitSampleRate;
    block_.assign(std::size_t{shape_.frames} * shape_.channels, 0.0f);
    filled_ = 0;
    connection_ = std::move(connection);
    *shape = shape_;
    return noErr;
}

void PulseInput::onContextState(pa_context* context, void* userData) {
    auto* self = static_cast<PulseInput*>(userData);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        self->giveUp();
    }
    self->connection_->signal();
}

void PulseInput::onStreamState(pa_stream* stream, void* userData) {
    auto* self = static_cast<PulseInput*>(userData);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->giveUp();
    }
    self->connection_->signal();
}

// Audio thread: the stream is gone. The first time since it was started, a
// failed block reports the lost read; the supervisor is woken.
void PulseInput::giveUp() {
    if (!recording_) {
        return;
    }
    recording_ = false;
    if (!lostReported_) {
        lostReported_ = true;
        live_unit::deliverBlock(unit_, gatheredBlock(kAudioUnitErr_StreamBroken));
    }
    lost_.store(1, std::memory_order_release);
    lost_.notify_one();
}

// Audio thread: appends `count` interleaved samples, handing over each block
// as it fills.
void PulseInput::gather(const float* samples, size_t count) {
    while (count > 0) {
        const size_t room = block_.size() - filled_;
        const size_t take = count < room ? count : room;
        if (samples != nullptr) {
            std::memcpy(block_.data() + filled_, samples, take * sizeof(float));
            samples += take;
        } else {
            std::memset(block_.data() + filled_, 0, take * sizeof(float));  // a gap in the stream: silence
        }
        filled_ += take;
        count -= take;
        if (filled_ == block_.size()) {
            filled_ = 0;
            live_unit::deliverBlock(unit_, gatheredBlock(noErr));
        }
    }
}

BlockView PulseInput::gatheredBlock(OSStatus status) const {
    BlockView block;
    block.samples = block_.data();
    block.frames = shape_.frames;
    block.channels = shape_.channels;
    block.channelStride = 1;
    block.frameStride = shape_.channels;
    block.status = status;
    return block;
}

void PulseInput::onRead(pa_stream* stream, size_t /*bytes*/, void* userData) {
    auto* self = static_cast<PulseInput*>(userData);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        if (self->recording_) {
            self->gather(static_cast<const float*>(data), bytes / sizeof(float));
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

// Creates and connects the record stream and waits, bounded, until it
// records. With `control_` held, the loop not locked.
OSStatus PulseInput::connectStream() {
    Connection* connection = connection_.get();
    const LoopLock lock(connection->loop());
    dropStream();
    pa_context_set_state_callback(connection->context(), &PulseInput::onContextState, this);
    if (connection->failed()) {
        return kAudioUnitErr_StreamBroken;
    }
    pa_sample_spec format{};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = static_cast<uint32_t>(kAudioUnitSampleRate);
    format.channels = static_cast<uint8_t>(shape_.channels);
    pa_channel_map map{};
    pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(connection->context(), kStreamName, &format, &map);
    if (stream_ == nullptr) {
        return libraryStatus(pa_context_errno(connection->context()));
    }
    pa_stream_set_state_callback(stream_, &PulseInput::onStreamState, this);
    pa_stream_set_read_callback(stream_, &PulseInput::onRead, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(-1);
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    // One block per fragment: the server wakes this client once per block.
    attributes.fragsize = static_cast<uint32_t>(block_.size() * sizeof(float));
    filled_ = 0;
    // No source name and no flag that pins the stream: it follows the default.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream_, nullptr, &attributes, flags) < 0) {
        const OSStatus status = libraryStatus(pa_context_errno(connection->context()));
        dropStream();
        return status;
    }
    pa_stream* stream = stream_;
    const bool ready = connection->waitUntil([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
    });
    if (!ready || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        const int error = pa_context_errno(connection->context());
        dropStream();
        return ready ? libraryStatus(error) : kAudioUnitErr_StreamBroken;
    }
    recording_ = true;
    lostReported_ = false;
    return noErr;
}

// One try to get a stream back: a new connection, a new stream with the
// same shape. Supervisor thread, with `control_` held.
OSStatus PulseInput::reconnect() {
    if (connection_) {
        {
            const LoopLock lock(connection_->loop());
            dropStream();
            pa_context_set_state_callback(connection_->context(), nullptr, nullptr);
        }
        connection_.reset();
    }
    OSStatus status = noErr;
    connection_ = Connection::open(&status);
    if (!connection_) {
        return status;
    }
    // Lowered before the stream starts: one that fails at once raises it
    // again, and that must not be lost.
    lost_.store(0, std::memory_order_release);
    status = connectStream();
    if (status != noErr) {
        lost_.store(1, std::memory_order_release);
    }
    return status;
}

void PulseInput::supervise() {
    for (;;) {
        lost_.wait(0, std::memory_order_acquire);
        std::this_thread::sleep_for(kReconnectInterval);
        const std::lock_guard<std::mutex> lock(control_);
        if (running_ && lost_.load(std::memory_order_acquire) != 0) {
            reconnect();
        }
    }
}

// False when no thread could be had (the next start tries again).
bool PulseInput::startSupervisor() {
    if (supervised_) {
        return true;
    }
    supervised_ = live_unit::startSupervisorThread([this] { supervise(); });
    return supervised_;
}

OSStatus PulseInput::start() {
    const std::lock_guard<std::mutex> lock(control_);
    if (running_) {
        return noErr;
    }
    if (!connection_) {
        return kAudioUnitErr_NotReady;
    }
    bool resumed = false;
    {
        const LoopLock loopLock(connection_->loop());
        if (stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY) {
            // Started before and stopped since: uncorked, it records again.
            pa_operation* operation = pa_stream_cork(stream_, 0, nullptr, nullptr);
            if (operation != nullptr) {
                pa_operation_unref(operation);
            }
            filled_ = 0;
            recording_ = true;
            resumed = true;
        }
    }
    if (!resumed && lost_.load(std::memory_order_acquire) == 0) {
        // A server lost while stopped is connected to afresh.
        const OSStatus status = connection_->failed() ? reconnect() : connectStream();
        if (status != noErr) {
            lost_.store(0, std::memory_order_release);
            return status;
        }
    }
    running_ = true;
    startSupervisor();
    return noErr;
}

OSStatus PulseInput::stop() {
    const std::lock_guard<std::mutex> lock(control_);
    running_ = false;
    if (connection_) {
        // The read callback runs with the loop locked: once the lock is
        // held, none runs, and the next sees that recording is off.
        const LoopLock loopLock(connection_->loop());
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

std::unique_ptr<live_unit::InputBackend> makeBackend(OpaqueAudioUnit* unit) {
    return std::make_unique<PulseInput>(unit);
}

}  // namespace pulse_backend

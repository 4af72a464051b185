// The stream on RtAudio 5.2 and 6.
//
// The stream is always opened for 32-bit float at 44100 Hz: the server
// converts from whatever rate its source runs at. Where 44100 Hz cannot be
// had the open fails with a status, so the user is asked for 44.1 kHz
// instead of getting every string read 8.8 % sharp. RtAudio's callback
// thread is the unit's audio thread, one block per callback.
//
// A lost server: when the server goes away every read fails at once, and the
// audio thread gives the stream up after a few failed blocks (it aborts it;
// it cannot close it, since closing joins the callback thread) and tells the
// unit's supervisor. Each reconnect the supervisor asks for closes the dead
// stream and opens a new one on the same API's default input device (the
// same API, so that a desktop whose server restarts is not left on a raw
// device found in the meantime), with the same block size and at 44100 Hz,
// and starts it. The new stream calls back into the same input callback with
// the same context, so the buffers the program set up for the old block size
// stay right.
#include <algorithm>
#include <atomic>
#include <string>

#include "capture/unit/rtaudio/RtAudioBackend.h"

namespace rtaudio_backend {

namespace {

using live_backend::BlockView;
using live_backend::StreamShape;

// A stream whose blocks keep failing this many times in a row is lost (the
// server went away): the callbacks are ended rather than left spinning.
constexpr uint32_t kLostAfterFailedBlocks = 8;

using rtaudio_compat::isWarning;
using rtaudio_compat::kNoError;

// Errors the library reports through its callback after a stream is open;
// the callback carries no context, and a process has one unit.
std::atomic<int> pendingLibraryError{kNoError};

void onLibraryError(rtaudio_compat::ErrorType type, const std::string& /*text*/) {
    pendingLibraryError.store(static_cast<int>(type), std::memory_order_release);
}

OSStatus libraryStatus(int kind) { return kAudioUnitErr_LibraryBase - kind; }
OSStatus unknownLibraryFailure() { return libraryStatus(rtaudio_compat::kUnknownError); }
// The status of the exception being handled; only inside a catch block.
OSStatus caughtLibraryFailure() { return libraryStatus(rtaudio_compat::caughtErrorKind()); }

// A stream opened (not started) on one input device.
struct InputStream {
    std::unique_ptr<RtAudio> audio;
    StreamShape shape;
};

class RtAudioInput final : public live_backend::InputBackend {
public:
    explicit RtAudioInput(OpaqueAudioUnit* unit) : unit_(unit) {}

    OSStatus open(AudioDeviceID device, StreamShape* shape) override;
    OSStatus start() override;
    OSStatus stop() override;
    OSStatus reconnect() override;
    std::string name() const override;

private:
    static int onInputBlock(void* output, void* input, unsigned int frames, double streamTime,
                            RtAudioStreamStatus status, void* userData) noexcept;
    OSStatus openInputStream(RtAudio::Api api, unsigned int number, unsigned int requestedFrames, InputStream* out);
    OSStatus startOpenStream();

    OpaqueAudioUnit* const unit_;

    // Set-up thread until the first start; afterwards under the
    // supervisor's lock. The audio thread reads `channels_`, which changes
    // only while no stream runs.
    std::unique_ptr<RtAudio> audio_;
    RtAudio::Api api_ = RtAudio::UNSPECIFIED;
    uint32_t channels_ = 0;
    uint32_t frames_ = 0;

    // Audio thread.
    uint32_t failedBlocksInRow_ = 0;
};

int RtAudioInput::onInputBlock(void* /*output*/, void* input, unsigned int frames, double /*streamTime*/,
                               RtAudioStreamStatus /*status*/, void* userData) noexcept {
    auto* self = static_cast<RtAudioInput*>(userData);
    // A failure the library reported since the last block (a failed read)
    // makes this block's render fail.
    const int failure = pendingLibraryError.exchange(kNoError, std::memory_order_acq_rel);
    BlockView block;
    block.samples = static_cast<const float*>(input);
    block.frames = frames;
    block.channels = self->channels_;
    block.channelStride = frames;  // non-interleaved
    block.frameStride = 1;
    block.status = failure == kNoError ? noErr : libraryStatus(failure);
    if (live_backend::deliverBlock(self->unit_, block) == noErr) {
        self->failedBlocksInRow_ = 0;
        return 0;
    }
    if (++self->failedBlocksInRow_ >= kLostAfterFailedBlocks) {
        live_backend::streamLost(self->unit_);
        return 2;  // abort the stream
    }
    return 0;
}

// Opens (does not start) a stream on device `number` of `api` for 32-bit
// float at 44100 Hz, up to two channels, one buffer per channel, asking for
// `requestedFrames` per block. May throw RtAudioError (RtAudio 5).
OSStatus RtAudioInput::openInputStream(RtAudio::Api api, unsigned int number, unsigned int requestedFrames,
                                       InputStream* out) {
    auto audio = rtaudio_compat::makeAudio(api);
    if (audio->getCurrentApi() != api || !rtaudio_compat::hasDevice(rtaudio_compat::deviceNumbers(*audio), number)) {
        return kAudioHardwareErr_BadDevice;
    }
    const RtAudio::DeviceInfo info = audio->getDeviceInfo(number);
    if (!rtaudio_compat::isDescribed(info) || info.inputChannels == 0) {
        return kAudioHardwareErr_BadDevice;
    }
    const auto& rates = info.sampleRates;
    if (!rates.empty() &&
        std::find(rates.begin(), rates.end(), static_cast<unsigned int>(kAudioUnitSampleRate)) == rates.end()) {
        return kAudioUnitErr_FormatNotSupported;
    }

    RtAudio::StreamParameters parameters;
    parameters.deviceId = number;
    parameters.nChannels = std::min(info.inputChannels, kAudioBufferListCapacity);
    parameters.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = "Fretlume";
    unsigned int frames = requestedFrames;
    pendingLibraryError.store(kNoError, std::memory_order_release);
    const int failure = rtaudio_compat::openStream(*audio, &parameters, RTAUDIO_FLOAT32,
                                                   static_cast<unsigned int>(kAudioUnitSampleRate), &frames,
                                                   &RtAudioInput::onInputBlock, this, &options, &onLibraryError);
    if (!audio->isStreamOpen()) {
        return failure != kNoError && !isWarning(failure) ? libraryStatus(failure) : unknownLibraryFailure();
    }
    if (frames == 0 || frames > live_backend::kMaxBlockFrames) {
        audio->closeStream();
        return kAudioHardwareErr_BadDevice;
    }
    out->shape.channels = parameters.nChannels;
    out->shape.frames = frames;
    out->shape.rate = static_cast<double>(audio->getStreamSampleRate());
    out->audio = std::move(audio);
    return noErr;
}

OSStatus RtAudioInput::open(AudioDeviceID device, StreamShape* shape) {
    if (!isDevice(device)) {
        return kAudioHardwareErr_BadDevice;
    }
    try {
        if (audio_ && audio_->isStreamOpen()) {
            audio_->closeStream();
        }
        audio_.reset();
        channels_ = 0;
        frames_ = 0;

        InputStream stream;
        const OSStatus status =
            openInputStream(deviceApi(device), deviceNumber(device), live_backend::kRequestedFrames, &stream);
        if (status != noErr) {
            return status;
        }
        channels_ = stream.shape.channels;
        frames_ = stream.shape.frames;
        audio_ = std::move(stream.audio);
        api_ = deviceApi(device);
        *shape = stream.shape;
        return noErr;
    } catch (...) {
        return caughtLibraryFailure();
    }
}

// Starts the open stream.
OSStatus RtAudioInput::startOpenStream() {
    if (!audio_) {
        return kAudioUnitErr_StreamBroken;  // a reconnect that failed left none
    }
    try {
        pendingLibraryError.store(kNoError, std::memory_order_release);
        const int returned = rtaudio_compat::startStream(*audio_);
        const int failure = returned != kNoError ? returned : pendingLibraryError.load(std::memory_order_acquire);
        if (failure != kNoError && !isWarning(failure)) {
            return libraryStatus(failure);
        }
        if (!audio_->isStreamRunning()) {
            return kAudioUnitErr_StreamBroken;
        }
    } catch (...) {
        return caughtLibraryFailure();
    }
    return noErr;
}

// One try to replace a lost stream: the dead one is closed (its callback
// thread, parked since the abort, is joined), and a new one is opened on
// the default input device of the same API and started. Only a stream at
// 44100 Hz whose blocks fit the buffers set up for the first one will do.
OSStatus RtAudioInput::reconnect() {
    try {
        if (audio_) {
            if (audio_->isStreamOpen()) {
                audio_->closeStream();
            }
            audio_.reset();
        }
        const std::optional<unsigned int> number = defaultInputOf(api_);
        if (!number) {
            return kAudioHardwareErr_NoInputDevice;
        }
        InputStream stream;
        const OSStatus status = openInputStream(api_, *number, frames_, &stream);
        if (status != noErr) {
            return status;
        }
        if (stream.shape.rate != kAudioUnitSampleRate || stream.shape.frames > frames_) {
            stream.audio->closeStream();
            return kAudioUnitErr_FormatNotSupported;
        }
        // No callback runs now: the old thread is joined and the new one
        // waits for the start, which orders these writes before its reads.
        channels_ = stream.shape.channels;
        failedBlocksInRow_ = 0;
        audio_ = std::move(stream.audio);
    } catch (...) {
        return caughtLibraryFailure();
    }
    return startOpenStream();
}

OSStatus RtAudioInput::start() { return startOpenStream(); }

OSStatus RtAudioInput::stop() {
    try {
        if (audio_ && audio_->isStreamRunning()) {
            const int failure = rtaudio_compat::stopStream(*audio_);
            if (failure != kNoError && !isWarning(failure)) {
                return libraryStatus(failure);
            }
        }
    } catch (...) {
        return caughtLibraryFailure();
    }
    return noErr;
}

std::string RtAudioInput::name() const {
    try {
        return "rtaudio/" + RtAudio::getApiName(api_);
    } catch (...) {
        return "rtaudio";
    }
}

}  // namespace

std::unique_ptr<live_backend::InputBackend> makeBackend(OpaqueAudioUnit* unit) {
    return std::make_unique<RtAudioInput>(unit);
}

}  // namespace rtaudio_backend

// The audio unit layer on RtAudio 5.2: live input from the desktop's sound server.
//
// The default input device is the sound server's default source, found
// through RtAudio's PulseAudio API (PipeWire desktops serve it too); when that
// API has no input device, the first other compiled API that has one. The
// stream is always opened for 32-bit float at 44100 Hz: the server converts
// from whatever rate its source runs at. Where 44100 Hz cannot be had the
// device binding or the client format fails with a status, so the user is
// asked for 44.1 kHz instead of getting every string read 8.8 % sharp.
//
// Mapping onto RtAudio:
//   default input device   -> an API and a device index, packed into the id
//   CurrentDevice          -> a stream is opened (not started) on that device,
//                             which fixes the block size and the rate
//   Start                  -> startStream; RtAudio's callback thread is the
//                             unit's audio thread, one block per callback
//   Render                 -> copies channel i of the current block to entry i
//
// RtAudio 5.x throws RtAudioError before a stream is open and afterwards
// reports through an error callback; both become statuses here, and nothing
// is thrown out of this file.
//
// A lost server: when the server goes away every read fails at once, and the
// audio thread gives the stream up after a few failed blocks (it aborts it;
// it cannot close it, since closing joins the callback thread). From then on
// a supervisor thread of the unit tries, once a second, to close the dead
// stream and open a new one on the same API's default input device (the
// same API, so that a desktop whose server restarts is not left on a raw
// device found in the meantime), with the same block size and at 44100 Hz,
// and to start it. The new stream calls back into the same input callback
// with the same context, so the buffers the program set up for the old block
// size stay right. The supervisor is started by the unit's first start and
// sleeps while the stream is healthy.
#include <RtAudio.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/PropertyData.h"
#include "capture/unit/RtAudioUnit.h"

struct OpaqueAudioComponent {};

struct OpaqueAudioUnit {
    // Set-up thread until the unit starts; afterwards the fields down to
    // `callback` belong to whoever holds `control` (the set-up thread's start
    // and stop, or the supervisor). The audio thread reads `channels` and
    // `callback`, which change only while no stream runs.
    std::unique_ptr<RtAudio> audio;
    RtAudio::Api api = RtAudio::UNSPECIFIED;
    AudioDeviceID device = 0;
    bool inputEnabled = false;
    bool clientFormatSet = false;
    bool initialized = false;
    bool running = false;
    uint32_t channels = 0;  // channels the stream carries: 1 or 2
    uint32_t frames = 0;    // frames of every block
    double rate = 0.0;      // the stream's rate
    AURenderCallbackStruct callback{};

    // Audio thread, during one callback.
    const float* block = nullptr;  // non-interleaved: channel c at block + c * frames
    uint32_t blockFrames = 0;
    OSStatus blockStatus = noErr;  // non-zero: the library failed this block
    bool inCallback = false;
    double sampleTime = 0.0;
    uint32_t failedBlocksInRow = 0;

    // Stopping: a callback marks itself busy before it looks at stopRequested,
    // and the stopping thread sets stopRequested before it waits for busy to
    // clear; so either the callback sees the request or the stop sees it busy.
    std::atomic<bool> busy{false};
    std::atomic<bool> stopRequested{false};

    // Reconnection. The audio thread raises `lost` when it gives its stream
    // up; the supervisor lowers it as it starts a new one. A 32-bit word, so
    // that raising it wakes the supervisor with one futex call and no lock.
    std::mutex control;
    std::atomic<uint32_t> lost{0};
    bool supervised = false;  // under control: the supervisor thread exists
};

namespace {

OpaqueAudioComponent halComponent;

// Frames asked for per block: about 93 ms at 44100 Hz, eight blocks to a
// capture store. A tuner gains nothing from shorter blocks (an estimate
// needs a whole store, about 0.74 s), while each block costs a wake-up of the
// sound server's client threads: at 512 frames those threads took most of
// the program's CPU. RtAudio's PulseAudio API takes a request of 0
// literally and then delivers empty blocks.
constexpr unsigned int kRequestedFrames = 4096;
// The largest block a stream may bring: a quarter of the capture store (and
// of the analysis frame), so that a store is always many blocks long. A
// library that grants more than this is refused like a device that cannot
// record; the request above is far below it.
constexpr unsigned int kMaxBlockFrames = 8192;
static_assert(kRequestedFrames > 0 && kRequestedFrames <= kMaxBlockFrames);
// A stream whose blocks keep failing this many times in a row is lost (the
// server went away): the callbacks are ended rather than left spinning.
constexpr uint32_t kLostAfterFailedBlocks = 8;
// How often the supervisor tries to get a lost stream back. Each try against
// an absent server is one refused connection.
constexpr auto kReconnectInterval = std::chrono::seconds(1);

constexpr int kNoLibraryError = -1;
// Errors the library reports through its callback after a stream is open;
// the callback carries no context, and a process has one unit.
std::atomic<int> pendingLibraryError{kNoLibraryError};

void onLibraryError(RtAudioError::Type type, const std::string& /*text*/) {
    pendingLibraryError.store(static_cast<int>(type), std::memory_order_release);
}

OSStatus libraryStatus(int kind) { return kAudioUnitErr_LibraryBase - kind; }
OSStatus libraryStatus(const RtAudioError& error) { return libraryStatus(static_cast<int>(error.getType())); }
OSStatus unknownLibraryFailure() { return libraryStatus(static_cast<int>(RtAudioError::UNSPECIFIED)); }

bool isWarning(int kind) {
    return kind == static_cast<int>(RtAudioError::WARNING) || kind == static_cast<int>(RtAudioError::DEBUG_WARNING);
}

// The device identifier packs the API above the device index; never 0.
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

AudioDeviceID packDevice(RtAudio::Api api, unsigned int index) {
    return (static_cast<uint32_t>(api) << kIndexBits) | (index & kIndexMask);
}
RtAudio::Api deviceApi(AudioDeviceID id) { return static_cast<RtAudio::Api>(id >> kIndexBits); }
unsigned int deviceIndex(AudioDeviceID id) { return id & kIndexMask; }

bool isCompiled(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

std::unique_ptr<RtAudio> makeAudio(RtAudio::Api api) {
    auto audio = std::make_unique<RtAudio>(api);
    // RtAudio writes its warnings to stderr unless told not to.
    audio->showWarnings(false);
    return audio;
}

// The index of `api`'s default input device, if it has any input device.
// Prefers the device the API marks as default input, then the one it names
// as default, then the first with an input channel.
std::optional<unsigned int> defaultInputOf(RtAudio::Api api) {
    try {
        auto audio = makeAudio(api);
        if (audio->getCurrentApi() != api) {
            return std::nullopt;
        }
        const unsigned int count = audio->getDeviceCount();
        std::optional<unsigned int> firstWithInput;
        for (unsigned int i = 0; i < count && i <= kIndexMask; ++i) {
            const RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
            if (!info.probed || info.inputChannels == 0) {
                continue;
            }
            if (info.isDefaultInput) {
                return i;
            }
            if (!firstWithInput) {
                firstWithInput = i;
            }
        }
        const unsigned int named = audio->getDefaultInputDevice();
        if (named < count && named <= kIndexMask && audio->getDeviceInfo(named).inputChannels > 0) {
            return named;
        }
        return firstWithInput;
    } catch (...) {
        return std::nullopt;
    }
}

OSStatus findDefaultInputDevice(AudioDeviceID* out) {
    std::vector<RtAudio::Api> order;
    if (isCompiled(RtAudio::LINUX_PULSE)) {
        order.push_back(RtAudio::LINUX_PULSE);
    }
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    for (RtAudio::Api api : compiled) {
        if (api != RtAudio::LINUX_PULSE && api != RtAudio::RTAUDIO_DUMMY) {
            order.push_back(api);
        }
    }
    for (RtAudio::Api api : order) {
        if (const auto index = defaultInputOf(api)) {
            *out = packDevice(api, *index);
            return noErr;
        }
    }
    return kAudioHardwareErr_NoInputDevice;
}

int onInputBlock(void* /*output*/, void* input, unsigned int frames, double /*streamTime*/,
                 RtAudioStreamStatus /*status*/, void* userData) noexcept {
    auto* unit = static_cast<OpaqueAudioUnit*>(userData);
    unit->busy.store(true, std::memory_order_seq_cst);
    if (unit->stopRequested.load(std::memory_order_seq_cst)) {
        unit->busy.store(false, std::memory_order_release);
        return 0;
    }
    // A failure the library reported since the last block (a failed read)
    // makes this block's render fail.
    const int failure = pendingLibraryError.exchange(kNoLibraryError, std::memory_order_acq_rel);
    unit->block = static_cast<const float*>(input);
    unit->blockFrames = frames;
    unit->blockStatus = failure == kNoLibraryError ? noErr : libraryStatus(failure);
    unit->inCallback = true;

    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp stamp{unit->sampleTime, 0, kAudioTimeStampSampleTimeValid, 0};
    const AURenderCallbackStruct callback = unit->callback;
    if (callback.inputProc != nullptr) {
        callback.inputProc(callback.inputProcRefCon, &flags, &stamp, 1, frames, nullptr);
    }

    unit->inCallback = false;
    unit->block = nullptr;
    unit->sampleTime += frames;
    int result = 0;
    if (unit->blockStatus != noErr) {
        if (++unit->failedBlocksInRow >= kLostAfterFailedBlocks) {
            result = 2;  // abort the stream
            unit->lost.store(1, std::memory_order_release);
            unit->lost.notify_one();
        }
    } else {
        unit->failedBlocksInRow = 0;
    }
    unit->busy.store(false, std::memory_order_release);
    return result;
}

// A stream opened (not started) on one input device.
struct InputStream {
    std::unique_ptr<RtAudio> audio;
    uint32_t channels = 0;
    uint32_t frames = 0;
    double rate = 0.0;
};

// Opens (does not start) a stream on device `index` of `api` for 32-bit float
// at 44100 Hz, up to two channels, one buffer per channel, asking for
// `requestedFrames` per block. May throw RtAudioError.
OSStatus openInputStream(OpaqueAudioUnit* unit, RtAudio::Api api, unsigned int index, unsigned int requestedFrames,
                         InputStream* out) {
    auto audio = makeAudio(api);
    if (audio->getCurrentApi() != api || index >= audio->getDeviceCount()) {
        return kAudioHardwareErr_BadDevice;
    }
    const RtAudio::DeviceInfo info = audio->getDeviceInfo(index);
    if (!info.probed || info.inputChannels == 0) {
        return kAudioHardwareErr_BadDevice;
    }
    const auto& rates = info.sampleRates;
    if (!rates.empty() &&
        std::find(rates.begin(), rates.end(), static_cast<unsigned int>(kAudioUnitSampleRate)) == rates.end()) {
        return kAudioUnitErr_FormatNotSupported;
    }

    RtAudio::StreamParameters parameters;
    parameters.deviceId = index;
    parameters.nChannels = std::min(info.inputChannels, kAudioBufferListCapacity);
    parameters.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = "Fretlume";
    unsigned int frames = requestedFrames;
    pendingLibraryError.store(kNoLibraryError, std::memory_order_release);
    audio->openStream(nullptr, &parameters, RTAUDIO_FLOAT32, static_cast<unsigned int>(kAudioUnitSampleRate),
                      &frames, &onInputBlock, unit, &options, &onLibraryError);
    if (!audio->isStreamOpen()) {
        return unknownLibraryFailure();
    }
    if (frames == 0 || frames > kMaxBlockFrames) {
        audio->closeStream();
        return kAudioHardwareErr_BadDevice;
    }
    out->channels = parameters.nChannels;
    out->frames = frames;
    out->rate = static_cast<double>(audio->getStreamSampleRate());
    out->audio = std::move(audio);
    return noErr;
}

// Opens (does not start) the unit's stream on `id`; see openInputStream.
OSStatus bindDevice(OpaqueAudioUnit* unit, AudioDeviceID id) {
    const RtAudio::Api api = deviceApi(id);
    if (id == 0 || api == RtAudio::UNSPECIFIED || api >= RtAudio::NUM_APIS || !isCompiled(api)) {
        return kAudioHardwareErr_BadDevice;
    }
    try {
        if (unit->audio && unit->audio->isStreamOpen()) {
            unit->audio->closeStream();
        }
        unit->audio.reset();
        unit->channels = 0;
        unit->frames = 0;
        unit->rate = 0.0;
        unit->clientFormatSet = false;

        InputStream stream;
        const OSStatus status = openInputStream(unit, api, deviceIndex(id), kRequestedFrames, &stream);
        if (status != noErr) {
            return status;
        }
        unit->channels = stream.channels;
        unit->frames = stream.frames;
        unit->rate = stream.rate;
        unit->audio = std::move(stream.audio);
        unit->api = api;
        unit->device = id;
        return noErr;
    } catch (const RtAudioError& error) {
        return libraryStatus(error);
    } catch (...) {
        return unknownLibraryFailure();
    }
}

// Starts the unit's open stream. Set-up thread, or the supervisor, with
// `control` held (or before the supervisor exists).
OSStatus startOpenStream(OpaqueAudioUnit* unit) {
    try {
        unit->stopRequested.store(false, std::memory_order_seq_cst);
        pendingLibraryError.store(kNoLibraryError, std::memory_order_release);
        unit->audio->startStream();
        const int failure = pendingLibraryError.load(std::memory_order_acquire);
        if (failure != kNoLibraryError && !isWarning(failure)) {
            return libraryStatus(failure);
        }
        if (!unit->audio->isStreamRunning()) {
            return kAudioUnitErr_StreamBroken;
        }
    } catch (const RtAudioError& error) {
        return libraryStatus(error);
    } catch (...) {
        return unknownLibraryFailure();
    }
    return noErr;
}

// One try to replace a lost stream: the dead one is closed (its callback
// thread, parked since the abort, is joined), and a new one is opened on
// the default input device of the same API and started. Only a stream at
// 44100 Hz whose blocks fit the buffers set up for the first one will do.
// Supervisor thread, with `control` held.
OSStatus reopenStream(OpaqueAudioUnit* unit) {
    try {
        if (unit->audio) {
            if (unit->audio->isStreamOpen()) {
                unit->audio->closeStream();
            }
            unit->audio.reset();
        }
        const std::optional<unsigned int> index = defaultInputOf(unit->api);
        if (!index) {
            return kAudioHardwareErr_NoInputDevice;
        }
        InputStream stream;
        const OSStatus status = openInputStream(unit, unit->api, *index, unit->frames, &stream);
        if (status != noErr) {
            return status;
        }
        if (stream.rate != kAudioUnitSampleRate || stream.frames > unit->frames) {
            stream.audio->closeStream();
            return kAudioUnitErr_FormatNotSupported;
        }
        // No callback runs now: the old thread is joined and the new one
        // waits for the start, which orders these writes before its reads.
        unit->channels = stream.channels;
        unit->device = packDevice(unit->api, *index);
        unit->failedBlocksInRow = 0;
        unit->audio = std::move(stream.audio);
    } catch (const RtAudioError& error) {
        return libraryStatus(error);
    } catch (...) {
        return unknownLibraryFailure();
    }
    // Lowered before the start: a new stream that fails at once raises it
    // again, and that must not be lost.
    unit->lost.store(0, std::memory_order_release);
    const OSStatus status = startOpenStream(unit);
    if (status != noErr) {
        unit->lost.store(1, std::memory_order_release);  // closed at the next try
    }
    return status;
}

// The supervisor's body: sleeps until the audio thread gives its stream up,
// then tries every kReconnectInterval, while the unit is meant to run, to
// get a stream back. Never ends; the unit lives until the process ends.
void superviseStream(OpaqueAudioUnit* unit) {
    for (;;) {
        unit->lost.wait(0, std::memory_order_acquire);
        std::this_thread::sleep_for(kReconnectInterval);
        const std::lock_guard<std::mutex> lock(unit->control);
        if (unit->running) {
            reopenStream(unit);
        }
    }
}

// Starts the supervisor once. Without a thread the unit still records; it
// only cannot come back after losing its server.
void startSupervisor(OpaqueAudioUnit* unit) {
    if (unit->supervised) {
        return;
    }
    try {
        std::thread supervisor(superviseStream, unit);
        pthread_setname_np(supervisor.native_handle(), "fl-audio-watch");
        supervisor.detach();
        unit->supervised = true;
    } catch (const std::system_error&) {
    }
}

AudioStreamBasicDescription streamLayout(double rate, uint32_t channels) {
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = sizeof(float);
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = sizeof(float);
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

// The client side takes 44100 Hz and either the unit's own layout or nothing
// said about the layout (every field but the rate 0).
OSStatus setClientFormat(OpaqueAudioUnit* unit, const AudioStreamBasicDescription& format) {
    if (!unit->audio) {
        return kAudioUnitErr_NotReady;
    }
    if (format.mSampleRate != kAudioUnitSampleRate || unit->rate != kAudioUnitSampleRate) {
        return kAudioUnitErr_FormatNotSupported;
    }
    AudioStreamBasicDescription unspecified{};
    unspecified.mSampleRate = format.mSampleRate;
    AudioStreamBasicDescription own = streamLayout(format.mSampleRate, unit->channels);
    own.mChannelsPerFrame = format.mChannelsPerFrame;  // any channel count: entries are one channel each
    if (format != unspecified && format != own) {
        return kAudioUnitErr_FormatNotSupported;
    }
    unit->clientFormatSet = true;
    return noErr;
}

using audio_unit::readValue;
using audio_unit::writeValue;

}  // namespace

Component FindNextComponent(Component aComponent, ComponentDescription* looking) {
    if (aComponent != nullptr || looking == nullptr) {
        return nullptr;
    }
    const bool matches = looking->componentType == kAudioUnitType_Output &&
                         looking->componentSubType == kAudioUnitSubType_HALOutput &&
                         looking->componentManufacturer == kAudioUnitManufacturer_Apple;
    return matches ? &halComponent : nullptr;
}

OSStatus OpenAComponent(Component component, AudioUnit* instance) {
    if (instance == nullptr) {
        return kAudioUnitErr_InvalidParameter;
    }
    *instance = nullptr;
    if (component != &halComponent) {
        return kAudioUnitErr_InvalidParameter;
    }
    *instance = new (std::nothrow) OpaqueAudioUnit;
    return *instance != nullptr ? noErr : kAudioUnitErr_InvalidUnit;
}

OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID property, uint32_t* ioPropertyDataSize,
                                  void* outPropertyData) {
    if (property != kAudioHardwarePropertyDefaultInputDevice) {
        return kAudioUnitErr_InvalidProperty;
    }
    if (ioPropertyDataSize == nullptr || outPropertyData == nullptr || *ioPropertyDataSize < sizeof(AudioDeviceID)) {
        return kAudioUnitErr_InvalidParameter;
    }
    AudioDeviceID device = 0;
    const OSStatus status = findDefaultInputDevice(&device);
    if (status != noErr) {
        return status;
    }
    return writeValue(device, outPropertyData, ioPropertyDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, uint32_t inDataSize) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    if (unit->initialized) {
        return kAudioUnitErr_NotReady;  // set-up is over
    }
    switch (property) {
    case kAudioOutputUnitProperty_EnableIO: {
        uint32_t on = 0;
        if (!readValue(inData, inDataSize, &on) || on > 1) {
            return kAudioUnitErr_InvalidParameter;
        }
        if (scope == kAudioUnitScope_Input && element == 1) {
            unit->inputEnabled = on == 1;
            return noErr;
        }
        if (scope == kAudioUnitScope_Output && element == 0) {
            return on == 0 ? noErr : kAudioUnitErr_InvalidParameter;  // this unit plays nothing
        }
        return kAudioUnitErr_InvalidProperty;
    }
    case kAudioOutputUnitProperty_CurrentDevice: {
        if (scope != kAudioUnitScope_Global || element != 0) {
            return kAudioUnitErr_InvalidProperty;
        }
        AudioDeviceID device = 0;
        if (!readValue(inData, inDataSize, &device)) {
            return kAudioUnitErr_InvalidParameter;
        }
        return bindDevice(unit, device);
    }
    case kAudioUnitProperty_StreamFormat: {
        if (scope != kAudioUnitScope_Output || element != 1) {
            return kAudioUnitErr_InvalidProperty;  // only the client side can be set
        }
        AudioStreamBasicDescription format{};
        if (!readValue(inData, inDataSize, &format)) {
            return kAudioUnitErr_InvalidParameter;
        }
        return setClientFormat(unit, format);
    }
    case kAudioOutputUnitProperty_SetInputCallback: {
        if (scope != kAudioUnitScope_Global || element > 1) {
            return kAudioUnitErr_InvalidProperty;
        }
        AURenderCallbackStruct callback{};
        if (!readValue(inData, inDataSize, &callback)) {
            return kAudioUnitErr_InvalidParameter;
        }
        unit->callback = callback;
        return noErr;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, uint32_t* ioDataSize) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    switch (property) {
    case kAudioUnitProperty_StreamFormat:
        if (element != 1 || (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)) {
            return kAudioUnitErr_InvalidProperty;
        }
        if (!unit->audio) {
            return kAudioUnitErr_NotReady;
        }
        // The device side is the stream as the server delivers it; the client
        // side is the same stream, one channel per buffer entry.
        return writeValue(streamLayout(unit->rate, scope == kAudioUnitScope_Input ? unit->channels : 1), outData,
                          ioDataSize);
    case kAudioDevicePropertyBufferFrameSize:
        if (scope != kAudioUnitScope_Global || element != 0) {
            return kAudioUnitErr_InvalidProperty;
        }
        if (!unit->audio) {
            return kAudioUnitErr_NotReady;
        }
        return writeValue(unit->frames, outData, ioDataSize);
    case kAudioOutputUnitProperty_CurrentDevice:
        if (scope != kAudioUnitScope_Global || element != 0) {
            return kAudioUnitErr_InvalidProperty;
        }
        return writeValue(unit->device, outData, ioDataSize);
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AudioUnitInitialize(AudioUnit unit) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    if (!unit->inputEnabled || !unit->audio || !unit->clientFormatSet || unit->callback.inputProc == nullptr) {
        return kAudioUnitErr_NotReady;
    }
    unit->initialized = true;
    return noErr;
}

OSStatus AudioOutputUnitStart(AudioUnit unit) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    const std::lock_guard<std::mutex> lock(unit->control);
    if (!unit->initialized) {
        return kAudioUnitErr_NotReady;
    }
    if (unit->running) {
        return noErr;
    }
    // A stream lost while stopped is the supervisor's to bring back.
    if (unit->lost.load(std::memory_order_acquire) == 0) {
        const OSStatus status = startOpenStream(unit);
        if (status != noErr) {
            return status;
        }
    }
    unit->running = true;
    startSupervisor(unit);
    return noErr;
}

OSStatus AudioOutputUnitStop(AudioUnit unit) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    const std::lock_guard<std::mutex> lock(unit->control);
    if (!unit->running) {
        return noErr;
    }
    unit->stopRequested.store(true, std::memory_order_seq_cst);
    while (unit->busy.load(std::memory_order_seq_cst)) {
        std::this_thread::yield();
    }
    unit->running = false;
    try {
        if (unit->audio && unit->audio->isStreamRunning()) {
            unit->audio->stopStream();
        }
    } catch (const RtAudioError& error) {
        return libraryStatus(error);
    } catch (...) {
        return unknownLibraryFailure();
    }
    return noErr;
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* /*ioActionFlags*/,
                         const AudioTimeStamp* /*inTimeStamp*/, uint32_t /*inOutputBusNumber*/,
                         uint32_t inNumberFrames, AudioBufferList* ioData) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    if (!unit->inCallback) {
        return kAudioUnitErr_NotReady;
    }
    if (ioData == nullptr || ioData->mNumberBuffers > kAudioBufferListCapacity) {
        return kAudioUnitErr_InvalidParameter;
    }
    if (inNumberFrames != unit->blockFrames) {
        return kAudioUnitErr_InvalidParameter;
    }
    const uint64_t bytes = uint64_t{inNumberFrames} * sizeof(float);
    for (uint32_t i = 0; i < ioData->mNumberBuffers; ++i) {
        const AudioBuffer& entry = ioData->mBuffers[i];
        if (entry.mNumberChannels != 1 || entry.mData == nullptr) {
            return kAudioUnitErr_InvalidParameter;
        }
        if (entry.mDataByteSize < bytes) {
            return kAudioUnitErr_TooManyFrames;
        }
    }
    if (unit->blockStatus != noErr) {
        return unit->blockStatus;
    }
    for (uint32_t i = 0; i < ioData->mNumberBuffers; ++i) {
        void* destination = ioData->mBuffers[i].mData;
        if (i < unit->channels) {
            std::memcpy(destination, unit->block + std::size_t{i} * inNumberFrames, static_cast<std::size_t>(bytes));
        } else {
            std::memset(destination, 0, static_cast<std::size_t>(bytes));  // no such channel: silence
        }
    }
    return noErr;
}

namespace rtaudio_unit {

std::string apiName(AudioUnit unit) {
    if (unit == nullptr || !unit->audio) {
        return {};
    }
    try {
        return RtAudio::getApiName(unit->api);
    } catch (...) {
        return {};
    }
}

}  // namespace rtaudio_unit

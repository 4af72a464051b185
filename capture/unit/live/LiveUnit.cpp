// The unit calls, the front of every set of backends: every check by the
// rules of capture/unit/UnitRules.h, the stream itself in a backend of the
// set the program links (LiveUnit.h).
//
// Mapping onto a backend:
//   default input device   -> the backend's device choice
//   CurrentDevice          -> a backend opens (not starts) a stream on that
//                             device, which fixes the block size and the rate
//   Start, Stop            -> the backend's; its audio thread calls
//                             deliverBlock once per block
//   Render                 -> copies channel i of the current block to entry i
#include "capture/unit/live/LiveUnit.h"

#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/LiveAudioUnit.h"
#include "capture/unit/PropertyData.h"
#include "capture/unit/UnitRules.h"
#include "toolkit/Threads.h"

// Empty on purpose: only the address of its one object counts. FindNextComponent hands that
// address out and OpenAComponent compares against it.
struct OpaqueAudioComponent {};

namespace {

using audio_unit::Reading;
using audio_unit::readValue;
using audio_unit::Setting;
using audio_unit::writeValue;
using live_backend::beforeStep;
using live_backend::Step;

OpaqueAudioComponent halComponent;

// The element the input callback and its renders are on.
constexpr uint32_t kInputElement = 1;

// Ties the property rules to the steps beforeStep is told of. None leaves the switch and becomes
// Unoffered, so a property outside the rules is still announced before it is refused.
Step stepOf(Setting setting) {
    switch (setting) {
        case Setting::EnableInput:
            return Step::EnableInput;
        case Setting::DisableOutput:
            return Step::DisableOutput;
        case Setting::CurrentDevice:
            return Step::CurrentDevice;
        case Setting::ClientFormat:
            return Step::SetFormat;
        case Setting::InputCallback:
            return Step::SetCallback;
        case Setting::None:
            break;
    }
    return Step::Unoffered;
}

// Every unit opened, kept until the process ends (units are never freed, and
// a supervisor may hold one): reachable, so a leak check does not count them.
std::vector<std::unique_ptr<OpaqueAudioUnit>>* const openedUnits = new std::vector<std::unique_ptr<OpaqueAudioUnit>>;

// The status of beforeStep is dropped here: the step is announced, but the answer stays
// InvalidProperty. AudioHardwareGetProperty passes null, having no unit.
OSStatus unoffered(const OpaqueAudioUnit* unit) {
    beforeStep(Step::Unoffered, unit);
    return kAudioUnitErr_InvalidProperty;
}

// Opens (does not start) the unit's stream on `id`, on the backend the
// device belongs to.
OSStatus bindDevice(OpaqueAudioUnit* unit, AudioDeviceID id) {
    // Chosen before the old stream is touched, so an id that belongs to no backend leaves the
    // present binding as it was.
    auto backend = live_backend::makeBackend(id, unit);
    if (!backend) {
        return kAudioHardwareErr_BadDevice;
    }
    // The old stream is closed before the new one is opened, so a failed open leaves the unit
    // without a device. The client format goes too: it was checked against the old device's rate
    // and has to be set again after each bind.
    unit->backend.reset();
    unit->shape = {};
    unit->setup.deviceBound = false;
    unit->setup.clientFormatSet = false;

    live_backend::StreamShape shape;
    // The new backend stays local until open succeeds; on failure it is destroyed on return and
    // the unit never sees a half-opened stream.
    const OSStatus status = backend->open(id, &shape);
    if (status != noErr) {
        return status;
    }
    unit->backend = std::move(backend);
    unit->shape = shape;
    unit->device = id;
    unit->setup.deviceBound = true;
    return noErr;
}

// The one refusal kept for live_unit::refusedThread. Set-up thread only.
live_unit::RefusedThread refused;

// The last failure of a call that reached a backend, for
// live_unit::startFailure. Set-up thread only.
live_unit::StartFailure lastFailure;

// Keeps what a failed step means and passes its status on.
OSStatus noted(Step step, OSStatus status) {
    // Described at once, because describeFailure also reads what the backends remember of their
    // latest attempt, which a later call could change. A success leaves the previous failure in
    // place, so startFailure means something only after a call that failed.
    if (status != noErr) {
        lastFailure = live_backend::describeFailure(step, status);
    }
    return status;
}

}  // namespace

namespace live_backend {

// Keeps only the latest refusal. An error of 0 means the caller has no system error to explain.
void threadRefused(const char* name, int error) {
    refused.name = name;
    refused.reason = error != 0 ? toolkit::ThreadStart{error}.reason() : "no reason given";
    refused.stackRefused = toolkit::stackWouldBeRefused();
}

// Runs one block through the client's callback on the audio thread. The callback gets no buffers;
// it fetches the samples by calling AudioUnitRender, which reads the block lent here. Its result
// goes back to the backend.
OSStatus deliverBlock(OpaqueAudioUnit* unit, const BlockView& block) noexcept {
    // Raised before stopRequested is read, while AudioOutputUnitStop raises stopRequested before
    // it reads busy. With both sides sequentially consistent, at least one sees the other's flag:
    // either this block is dropped or the stop waits for it. Weaker ordering would let both miss,
    // and a callback could run after the stop had returned.
    unit->busy.store(true, std::memory_order_seq_cst);
    if (unit->stopRequested.load(std::memory_order_seq_cst)) {
        unit->busy.store(false, std::memory_order_release);
        return noErr;
    }
    unit->callbackFlags = 0;
    // Carries the position of the block's first frame: if one block is stamped 4096 and holds 4096
    // frames, the next is stamped 8192. Flags and stamp live in the unit because AudioUnitRender
    // recognises them by address.
    unit->callbackStamp = AudioTimeStamp{unit->sampleTime, 0, kAudioTimeStampSampleTimeValid, 0};
    unit->block = &block;
    unit->inCallback = true;

    OSStatus result = noErr;
    // Read without a lock: AudioUnitSetProperty refuses changes once the unit is initialised, and
    // it cannot be started before that.
    const AURenderCallbackStruct callback = unit->setup.callback;
    if (callback.inputProc != nullptr) {
        result = callback.inputProc(callback.inputProcRefCon, &unit->callbackFlags, &unit->callbackStamp, kInputElement,
                                    block.frames, nullptr);
    }

    unit->inCallback = false;
    unit->block = nullptr;
    // Advances even when the callback failed, so the stamps keep counting delivered frames. Blocks
    // dropped for a stop are not counted.
    unit->sampleTime += block.frames;
    // Cleared last: a stop that sees false here also sees everything the callback wrote.
    unit->busy.store(false, std::memory_order_release);
    return result;
}

// Shares lock_ with stop and watch, so a start never overlaps a reconnect.
OSStatus Supervisor::start(InputBackend* backend) {
    const std::lock_guard<std::mutex> lock(lock_);
    if (running_) {
        return noErr;
    }
    backend_ = backend;
    // A stream lost while stopped is the thread's to bring back.
    const bool needsWatch = backend_->canLoseStream();
    // With the stream already lost, the backend is not started; the start succeeds, and the watch
    // thread reconnects once it finds running_ set.
    if (lost_.load(std::memory_order_acquire) == 0) {
        const OSStatus status = backend_->start();
        if (status != noErr) {
            return status;
        }
    }
    running_ = true;
    // One watch thread serves all later starts, as it never ends. If it was refused, watching_
    // stays false and the next start that gets this far tries again.
    if (needsWatch && !watching_) {
        const toolkit::ThreadStart watcher = toolkit::startNamedThread("fl-audio-watch", [this] { watch(); });
        watching_ = watcher.started();
        if (!watching_) {
            // The tuner records on; only a lost server is then lost for good.
            toolkit::reportRefusedThread("fl-audio-watch", watcher.reason(),
                                         "the tuner reads on, but will not come back by itself after a lost sound "
                                         "server");
        }
    }
    return noErr;
}

// Waits for a reconnect in progress, since watch holds lock_ throughout it. A loss not yet mended
// stays flagged for the next start to find.
OSStatus Supervisor::stop() {
    const std::lock_guard<std::mutex> lock(lock_);
    running_ = false;
    return backend_ != nullptr ? backend_->stop() : noErr;
}

// Takes no lock, so a loss can be reported even while another thread holds lock_ for a start, stop
// or reconnect. Several reports before the next try merge into one.
void Supervisor::streamLost() noexcept {
    lost_.store(1, std::memory_order_release);
    lost_.notify_one();
}

// Never ends; the unit lives until the process ends.
void Supervisor::watch() {
    for (;;) {
        // Returns at once while lost_ is still 1, so after a failed try the sleep below is what
        // spaces the attempts. It comes before the lock, so start and stop are not held up by it.
        lost_.wait(0, std::memory_order_acquire);
        std::this_thread::sleep_for(kRetryInterval);
        const std::lock_guard<std::mutex> lock(lock_);
        // Looked at again under the lock, as a stop may have come during the sleep. The flag then
        // stays up, and the loop looks again each interval until the unit runs.
        if (!running_ || lost_.load(std::memory_order_acquire) == 0) {
            continue;
        }
        // Lowered before the try: a new stream that fails at once raises it
        // again, and that must not be lost.
        lost_.store(0, std::memory_order_release);
        if (backend_->reconnect() != noErr) {
            lost_.store(1, std::memory_order_release);
        }
    }
}

}  // namespace live_backend

namespace live_unit {

// Empty for a null unit and while no device is bound, which includes the time after a failed bind.
std::string backendName(AudioUnit unit) {
    if (unit == nullptr || !unit->backend) {
        return {};
    }
    return unit->backend->name();
}

RefusedThread refusedThread() { return refused; }

StartFailure startFailure() { return lastFailure; }

}  // namespace live_unit

// There is one component, so a search continued from an earlier find ends here with null. A
// refused step looks the same to the caller as no match.
Component FindNextComponent(Component aComponent, ComponentDescription* looking) {
    if (aComponent != nullptr || beforeStep(Step::FindUnit, nullptr) != noErr) {
        return nullptr;
    }
    return audio_unit::describesInputUnit(looking) ? &halComponent : nullptr;
}

OSStatus OpenAComponent(Component component, AudioUnit* instance) {
    if (instance == nullptr) {
        return kAudioUnitErr_InvalidParameter;
    }
    *instance = nullptr;
    if (component != &halComponent) {
        return kAudioUnitErr_InvalidParameter;
    }
    const OSStatus status = beforeStep(Step::Open, nullptr);
    if (status != noErr) {
        return status;
    }
    try {
        // The list holds pointers, so its growth never moves a unit and the handles given out stay
        // valid. Running out of memory becomes a status instead of an exception leaving the call.
        openedUnits->push_back(std::make_unique<OpaqueAudioUnit>());
    } catch (const std::bad_alloc&) {
        return kAudioUnitErr_InvalidUnit;
    }
    *instance = openedUnits->back().get();
    return noErr;
}

OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID property, uint32_t* ioPropertyDataSize,
                                  void* outPropertyData) {
    if (property != kAudioHardwarePropertyDefaultInputDevice) {
        return unoffered(nullptr);
    }
    OSStatus status = beforeStep(Step::DefaultDevice, nullptr);
    if (status != noErr) {
        return status;
    }
    // Checked before the search, so bad arguments neither reach a sound server nor replace the
    // last failure.
    if (ioPropertyDataSize == nullptr || outPropertyData == nullptr || *ioPropertyDataSize < sizeof(AudioDeviceID)) {
        return kAudioUnitErr_InvalidParameter;
    }
    AudioDeviceID device = 0;
    status = noted(Step::DefaultDevice, live_backend::findDefaultInputDevice(&device));
    if (status != noErr) {
        return status;
    }
    return writeValue(device, outPropertyData, ioPropertyDataSize);
}

// Set-up order matters in one place: the device comes before the client format. The other settings
// may come in any order before AudioUnitInitialize.
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, uint32_t inDataSize) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    if (unit->setup.initialized) {
        return kAudioUnitErr_NotReady;  // set-up is over
    }
    const Setting setting = audio_unit::settingAt(property, scope, element);
    const OSStatus allowed = beforeStep(stepOf(setting), unit);
    // InvalidProperty wins over whatever beforeStep returned for a setting that is not offered.
    if (allowed != noErr || setting == Setting::None) {
        return setting == Setting::None ? kAudioUnitErr_InvalidProperty : allowed;
    }
    switch (setting) {
        case Setting::EnableInput:
            return audio_unit::readEnableInput(inData, inDataSize, &unit->setup.inputEnabled);
        case Setting::DisableOutput: {
            const OSStatus status = audio_unit::readDisableOutput(inData, inDataSize);
            // Once switched off, output stays off: a later call with a bad value fails but does
            // not undo it.
            unit->setup.outputDisabled = unit->setup.outputDisabled || status == noErr;
            return status;
        }
        case Setting::CurrentDevice: {
            AudioDeviceID device = 0;
            if (!readValue(inData, inDataSize, &device)) {
                return kAudioUnitErr_InvalidParameter;
            }
            return noted(Step::CurrentDevice, bindDevice(unit, device));
        }
        case Setting::ClientFormat: {
            AudioStreamBasicDescription format{};
            if (!readValue(inData, inDataSize, &format)) {
                return kAudioUnitErr_InvalidParameter;
            }
            // The format is judged against the bound device's rate, so there is nothing to judge
            // it by before a bind. A 44100 Hz client format passes on a 44100 Hz device and is
            // refused on a 48000 Hz one.
            if (!unit->setup.deviceBound) {
                return kAudioUnitErr_NotReady;
            }
            const OSStatus status = audio_unit::checkClientFormat(format, unit->shape.rate);
            if (status != noErr) {
                return status;
            }
            unit->setup.clientFormat = format;
            unit->setup.clientFormatSet = true;
            return noErr;
        }
        case Setting::InputCallback: {
            AURenderCallbackStruct callback{};
            if (!readValue(inData, inDataSize, &callback)) {
                return kAudioUnitErr_InvalidParameter;
            }
            unit->setup.callback = callback;
            return noErr;
        }
        case Setting::None:
            break;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, uint32_t* ioDataSize) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    const Reading reading = audio_unit::readingAt(property, scope, element);
    if (reading == Reading::None) {
        return unoffered(unit);
    }
    // Reading the current device is the one offered reading that is not announced as a step, and
    // it needs no bound device.
    if (reading != Reading::CurrentDevice) {
        const OSStatus allowed =
            beforeStep(reading == Reading::BufferFrames ? Step::BufferFrames : Step::GetFormat, unit);
        if (allowed != noErr) {
            return allowed;
        }
    }
    switch (reading) {
        case Reading::DeviceFormat:
        case Reading::ClientFormat:
            if (!unit->setup.deviceBound) {
                return kAudioUnitErr_NotReady;
            }
            // The device side is the stream as the server delivers it; the client
            // side is the same stream, one channel per buffer entry.
            return writeValue(
                audio_unit::streamLayout(unit->shape.rate, reading == Reading::DeviceFormat ? unit->shape.channels : 1),
                outData, ioDataSize);
        case Reading::BufferFrames:
            if (!unit->setup.deviceBound) {
                return kAudioUnitErr_NotReady;
            }
            // Fixed when the stream was opened, so a caller can size its render buffers from it
            // before starting.
            return writeValue(unit->shape.frames, outData, ioDataSize);
        case Reading::CurrentDevice:
            return writeValue(unit->device, outData, ioDataSize);
        case Reading::None:
            break;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AudioUnitInitialize(AudioUnit unit) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    OSStatus status = beforeStep(Step::Initialize, unit);
    if (status != noErr) {
        return status;
    }
    status = audio_unit::checkReadyToInitialize(unit->setup);
    if (status != noErr) {
        return status;
    }
    // From here on AudioUnitSetProperty refuses every change, which keeps the set-up steady for
    // the audio thread.
    unit->setup.initialized = true;
    return noErr;
}

OSStatus AudioOutputUnitStart(AudioUnit unit) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    const OSStatus allowed = beforeStep(Step::Start, unit);
    if (allowed != noErr) {
        return allowed;
    }
    if (!unit->setup.initialized) {
        return kAudioUnitErr_NotReady;
    }
    if (unit->running) {
        return noErr;
    }
    // Lowered before the backend starts, because blocks may arrive before start returns and would
    // otherwise be dropped.
    unit->stopRequested.store(false, std::memory_order_seq_cst);
    const OSStatus status = noted(Step::Start, unit->supervisor.start(unit->backend.get()));
    if (status != noErr) {
        return status;
    }
    unit->running = true;
    return noErr;
}

OSStatus AudioOutputUnitStop(AudioUnit unit) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    if (!unit->running) {
        return noErr;
    }
    unit->stopRequested.store(true, std::memory_order_seq_cst);
    // Waits out a callback already running; later blocks are dropped by deliverBlock. It must not
    // be called from the callback itself, as busy falls only after that returns and the loop would
    // never end.
    while (unit->busy.load(std::memory_order_seq_cst)) {
        std::this_thread::yield();
    }
    unit->running = false;
    return unit->supervisor.stop();
}

// Valid only inside the input callback, on the audio thread, while deliverBlock lends the block.
// It copies and keeps the block, so a second render in the same callback gives the same samples.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         uint32_t inOutputBusNumber, uint32_t inNumberFrames, AudioBufferList* ioData) {
    if (unit == nullptr) {
        return kAudioUnitErr_InvalidUnit;
    }
    // Counted and noted before any check, so refused renders show up too.
    ++unit->renders;
    if (ioData != nullptr && ioData->mNumberBuffers <= kAudioBufferListCapacity) {
        unit->lastRenderList = ioData;
    }
    if (!unit->inCallback) {
        return kAudioUnitErr_NotReady;
    }
    const live_backend::BlockView& block = *unit->block;
    // The callback's own arguments, passed on unchanged.
    if (ioActionFlags != &unit->callbackFlags || inTimeStamp != &unit->callbackStamp ||
        inOutputBusNumber != kInputElement || inNumberFrames != block.frames) {
        return kAudioUnitErr_InvalidParameter;
    }
    // Guarantees that each entry has room for the whole block, which the copies below rely on. A
    // bad list is reported ahead of the block's own failure.
    const OSStatus listStatus = audio_unit::checkRenderList(ioData, inNumberFrames);
    if (listStatus != noErr) {
        return listStatus;
    }
    if (block.status != noErr) {
        return block.status;
    }
    for (uint32_t i = 0; i < ioData->mNumberBuffers; ++i) {
        auto* destination = static_cast<float*>(ioData->mBuffers[i].mData);
        // A mono block rendered into two entries fills entry 0 with sound and entry 1 with zeros.
        if (i >= block.channels) {
            std::memset(destination, 0, std::size_t{inNumberFrames} * sizeof(float));  // no such channel: silence
        } else if (block.frameStride == 1) {
            std::memcpy(destination, block.samples + std::size_t{i} * block.channelStride,
                        std::size_t{inNumberFrames} * sizeof(float));
        } else {
            // Interleaved samples are picked out one by one. In a stereo block with channelStride
            // 1 and frameStride 2, frame 3 of channel 1 is at 1 + 3 * 2 = 7.
            const float* source = block.samples + std::size_t{i} * block.channelStride;
            for (uint32_t f = 0; f < inNumberFrames; ++f) {
                destination[f] = source[static_cast<std::size_t>(f) * block.frameStride];
            }
        }
    }
    return noErr;
}

// The scripted set of backends: one backend whose stream is the script's
// signal, delivered when a test says so.
#include "capture/unit/FakeAudioUnit.h"

#include <string>

namespace {

using fake_audio_unit::Call;
using fake_audio_unit::Record;
using fake_audio_unit::Script;
using live_backend::BlockView;
using live_backend::StreamShape;

// Keeps one shared state, holding the script, the record and a pointer to the current backend,
// through which the test's calls and the unit's calls meet. A test sets the script with reset,
// set-up steps are logged and made to fail in beforeStep, and makeBackend creates the backend that
// later blocks come from. deliverBlock then fills that backend's buffer from the signal and passes
// it on, so it needs a backend that is open, started and not retired.
class FakeInput final : public live_backend::InputBackend {
public:
    explicit FakeInput(OpaqueAudioUnit* unit) : unit_(unit) {}

    OSStatus open(AudioDeviceID device, StreamShape* shape) override;
    OSStatus start() override {
        started_ = true;
        return noErr;
    }
    OSStatus stop() override {
        started_ = false;
        return noErr;
    }
    OSStatus reconnect() override { return noErr; }
    std::string name() const override { return "fake"; }
    bool canLoseStream() const override { return false; }

    bool canDeliver(uint32_t frames) const {
        return started() && frames <= script_.bufferFrames && unit_->setup.callback.inputProc != nullptr;
    }
    OSStatus deliver(uint32_t frames, uint64_t firstFrame, OSStatus status);
    // The script this backend was made for is over.
    void retire() {
        retired_ = true;
        samples_ = {};
    }
    bool started() const { return started_ && !retired_; }

private:
    OpaqueAudioUnit* const unit_;
    Script script_;
    std::vector<float> samples_;  // channel c at c * frames of the block size
    bool started_ = false;
    bool retired_ = false;
};

struct Fake {
    Script script;
    Record record;
    const OpaqueAudioUnit* unit = nullptr;  // the one the steps were taken on
    // Not owned: makeBackend hands the owning pointer to its caller, so the backend must live
    // until it is replaced here or reset clears this.
    FakeInput* input = nullptr;             // the current unit's backend
    uint32_t failingRenders = 0;
    OSStatus renderFailure = noErr;
};

Fake& fake() {
    static Fake* const state = new Fake;  // outlives every unit, as they are never freed
    return *state;
}

OSStatus FakeInput::open(AudioDeviceID /*device*/, StreamShape* shape) {
    // A copy, so a later reset does not change the rate, sizes or signal of a backend already
    // open.
    script_ = fake().script;
    // Sized for the largest block here so that deliver need not allocate; 512 frames of 2 channels
    // take 1024 floats.
    samples_.assign(std::size_t{script_.bufferFrames} * script_.deviceChannels, 0.0f);
    *shape = StreamShape{script_.deviceChannels, script_.bufferFrames, script_.deviceRate};
    return noErr;
}

OSStatus FakeInput::deliver(uint32_t frames, uint64_t firstFrame, OSStatus status) {
    for (uint32_t c = 0; c < script_.deviceChannels; ++c) {
        // Channels are spaced by the full block size even when fewer frames come: with 512,
        // channel 1 starts at sample 512 for a block of 100 frames too, matching channelStride
        // below.
        float* channel = samples_.data() + std::size_t{c} * script_.bufferFrames;
        for (uint32_t f = 0; f < frames; ++f) {
            channel[f] = script_.signal != nullptr ? script_.signal(firstFrame + f, c) : 0.0f;
        }
    }
    BlockView block;
    block.samples = samples_.data();
    block.frames = frames;
    block.channels = script_.deviceChannels;
    block.channelStride = script_.bufferFrames;
    block.frameStride = 1;
    block.status = status;
    return live_backend::deliverBlock(unit_, block);
}

}  // namespace

namespace live_backend {

OSStatus beforeStep(Step step, const OpaqueAudioUnit* unit) {
    Fake& state = fake();
    if (unit != nullptr) {
        state.unit = unit;
    }
    const Script& script = state.script;
    switch (step) {
        case Step::FindUnit:
            return script.unitExists ? noErr : kAudioUnitErr_InvalidUnit;
        case Step::Open:
            state.record.opened = script.openStatus == noErr;
            return script.openStatus;
        case Step::Unoffered:
            ++state.record.unexpectedCalls;
            return noErr;
        // Logged before the outcome is chosen, so a failing call is listed too. An empty failAt
        // equals no step; one naming FindUnit, Open or Unoffered has no effect, as those cases
        // return earlier.
        default:
            state.record.calls.push_back(step);
            return script.failAt == step ? script.failStatus : noErr;
    }
}

live_unit::StartFailure describeFailure(Step /*step*/, OSStatus status) {
    return {live_unit::StartCause::Other, {}, "the scripted unit failed with status " + std::to_string(status)};
}

OSStatus findDefaultInputDevice(AudioDeviceID* out) {
    *out = fake().script.defaultDevice;
    return noErr;
}

std::unique_ptr<InputBackend> makeBackend(AudioDeviceID device, OpaqueAudioUnit* unit) {
    Fake& state = fake();
    // Any other device gets no backend, and the current one stays in place.
    if (device != state.script.defaultDevice) {
        return nullptr;
    }
    auto input = std::make_unique<FakeInput>(unit);
    if (state.input != nullptr) {
        state.input->retire();  // the unit drops it for this one
    }
    state.input = input.get();
    return input;
}

}  // namespace live_backend

namespace fake_audio_unit {

void reset(const Script& script) {
    Fake& state = fake();
    if (state.input != nullptr) {
        state.input->retire();
    }
    state.script = script;
    state.record = Record{};
    state.unit = nullptr;
    state.input = nullptr;
    state.failingRenders = 0;
    state.renderFailure = noErr;
}

// Unit fields are copied at the time of this call, and the reference is to the shared record, so
// call again after further steps and copy what must outlast a reset.
const Record& record() {
    Fake& state = fake();
    Record& record = state.record;
    if (state.unit != nullptr) {
        const OpaqueAudioUnit& unit = *state.unit;
        record.inputEnabled = unit.setup.inputEnabled;
        record.outputDisabled = unit.setup.outputDisabled;
        record.currentDevice = unit.device;
        record.clientFormat = unit.setup.clientFormat;
        record.callback = unit.setup.callback;
        record.initialized = unit.setup.initialized;
        record.renders = unit.renders;
        record.lastRenderList = unit.lastRenderList;
    }
    record.started = state.input != nullptr && state.input->started();
    return record;
}

void failRenders(uint32_t count, OSStatus status) {
    // Replaces any count still pending instead of adding to it.
    fake().failingRenders = count;
    fake().renderFailure = status;
}

OSStatus deliverBlock(uint32_t frames) {
    Fake& state = fake();
    // A refused block uses up no pending failure and does not advance the signal.
    if (state.input == nullptr || !state.input->canDeliver(frames)) {
        return kAudioUnitErr_NotReady;
    }
    OSStatus status = noErr;
    if (state.failingRenders > 0) {
        --state.failingRenders;
        status = state.renderFailure;
    }
    const OSStatus result = state.input->deliver(frames, state.record.framesDelivered, status);
    // Advanced after the callback and for failed blocks as well: with blocks of 512, the second
    // starts at frame 512 even if the first one failed.
    state.record.framesDelivered += frames;
    return result;
}

}  // namespace fake_audio_unit

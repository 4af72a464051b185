// The calls of RtAudio whose shape changed between its major versions, in one
// form for the backend, so that the backend is written once. The library's
// own version macros choose between the two, here and nowhere else.
//
//                  RtAudio 5 (Debian 12)             RtAudio 6 (Debian 13)
//   failures       RtAudioError thrown until a       returned as RtAudioErrorType
//                  stream is open; afterwards to     and also passed to the object's
//                  the callback given to openStream  error callback, without which
//                                                    they are printed on stderr
//   warnings       to that callback too              dropped unless showWarnings
//   devices        indices 0 .. getDeviceCount()-1   ids from getDeviceIds()
//   listed device  DeviceInfo::probed                DeviceInfo::ID non-zero
//
// An error kind is the library's error type as an int, or kNoError.
#pragma once

#include <RtAudio.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#if defined(RTAUDIO_VERSION_MAJOR) && RTAUDIO_VERSION_MAJOR >= 6
#define FRETLUME_RTAUDIO_RETURNS_ERRORS 1
#else
#define FRETLUME_RTAUDIO_RETURNS_ERRORS 0
#endif

namespace rtaudio_compat {

inline constexpr int kNoError = -1;

#if FRETLUME_RTAUDIO_RETURNS_ERRORS
using ErrorType = RtAudioErrorType;
inline constexpr int kUnknownError = RTAUDIO_UNKNOWN_ERROR;
inline bool isWarning(int kind) { return kind == RTAUDIO_WARNING; }
inline int errorKind(RtAudioErrorType type) { return type == RTAUDIO_NO_ERROR ? kNoError : static_cast<int>(type); }
#else
using ErrorType = RtAudioError::Type;
inline constexpr int kUnknownError = RtAudioError::UNSPECIFIED;
inline bool isWarning(int kind) { return kind == RtAudioError::WARNING || kind == RtAudioError::DEBUG_WARNING; }
#endif

// Where a stream's failures go: a plain function, since RtAudio 5 takes
// nothing else. It runs on whichever thread failed, the audio thread too.
using ErrorHandler = void (*)(ErrorType type, const std::string& text);

// The kind of the exception being handled; only inside a catch block.
// RtAudio 6 throws nothing of its own, so anything caught there is unknown.
inline int caughtErrorKind() noexcept {
#if FRETLUME_RTAUDIO_RETURNS_ERRORS
    return kUnknownError;
#else
    try {
        throw;
    } catch (const RtAudioError& error) {
        return static_cast<int>(error.getType());
    } catch (...) {
        return kUnknownError;
    }
#endif
}

// Keeps ALSA's library from printing its error lines (one for each device
// it cannot open, on every probe) on standard error; RtAudio's ALSA path
// passes them on from the library unasked. Any thread; the first call
// installs it. Defined in RtAudioDevices.cpp.
void silenceAlsaLibrary();

// A library object on `api` that prints nothing: failures before a stream
// is open are thrown (RtAudio 5) or only returned (RtAudio 6). May throw.
inline std::unique_ptr<RtAudio> makeAudio(RtAudio::Api api) {
    silenceAlsaLibrary();
#if FRETLUME_RTAUDIO_RETURNS_ERRORS
    auto audio = std::make_unique<RtAudio>(api, RtAudioErrorCallback([](RtAudioErrorType, const std::string&) {}));
#else
    auto audio = std::make_unique<RtAudio>(api);
#endif
    audio->showWarnings(false);
    return audio;
}

// The numbers the library names its devices by, in its order.
inline std::vector<unsigned int> deviceNumbers(RtAudio& audio) {
#if FRETLUME_RTAUDIO_RETURNS_ERRORS
    return audio.getDeviceIds();
#else
    std::vector<unsigned int> numbers(audio.getDeviceCount());
    std::iota(numbers.begin(), numbers.end(), 0u);
    return numbers;
#endif
}

inline bool hasDevice(const std::vector<unsigned int>& numbers, unsigned int number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// Whether the library could find out what the device is.
inline bool isDescribed(const RtAudio::DeviceInfo& info) {
#if FRETLUME_RTAUDIO_RETURNS_ERRORS
    return info.ID != 0;
#else
    return info.probed;
#endif
}

// Opens a stream whose every later failure, warnings included, goes to
// `handler`; the kind of the failure, or kNoError. RtAudio 5 may throw.
inline int openStream(RtAudio& audio, RtAudio::StreamParameters* input, RtAudioFormat format, unsigned int rate,
                      unsigned int* frames, RtAudioCallback callback, void* userData, RtAudio::StreamOptions* options,
                      ErrorHandler handler) {
#if FRETLUME_RTAUDIO_RETURNS_ERRORS
    // Warnings too: a read that fails on a lost server is only a warning.
    audio.setErrorCallback(handler);
    audio.showWarnings(true);
    return errorKind(audio.openStream(nullptr, input, format, rate, frames, callback, userData, options));
#else
    audio.openStream(nullptr, input, format, rate, frames, callback, userData, options, handler);
    return kNoError;
#endif
}

// The kind of the failure, or kNoError. RtAudio 5 may throw.
inline int startStream(RtAudio& audio) {
#if FRETLUME_RTAUDIO_RETURNS_ERRORS
    return errorKind(audio.startStream());
#else
    audio.startStream();
    return kNoError;
#endif
}

inline int stopStream(RtAudio& audio) {
#if FRETLUME_RTAUDIO_RETURNS_ERRORS
    return errorKind(audio.stopStream());
#else
    audio.stopStream();
    return kNoError;
#endif
}

}  // namespace rtaudio_compat

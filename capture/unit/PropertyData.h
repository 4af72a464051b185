// Property values in and out of the untyped buffers of the unit API, shared
// by the unit implementations.
#pragma once

#include <cstdint>
#include <cstring>

#include "capture/unit/AudioUnit.h"

namespace audio_unit {

// Reads a property value of exactly sizeof(T) bytes; false when the caller
// passed no data or a different size.
template <typename T>
bool readValue(const void* data, uint32_t size, T* value) {
    if (data == nullptr || size != sizeof(T)) {
        return false;
    }
    std::memcpy(value, data, sizeof(T));
    return true;
}

// Writes a property value into a caller's buffer of at least sizeof(T) bytes
// and reports the size written through the in-and-out size.
template <typename T>
OSStatus writeValue(const T& value, void* data, uint32_t* size) {
    if (data == nullptr || size == nullptr || *size < sizeof(T)) {
        return kAudioUnitErr_InvalidParameter;
    }
    std::memcpy(data, &value, sizeof(T));
    *size = sizeof(T);
    return noErr;
}

}  // namespace audio_unit
